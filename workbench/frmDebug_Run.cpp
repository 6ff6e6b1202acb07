// The Execution Window's commands: each is one command of the presentation
// model, run while the workbench counts as busy, then the panes are drawn anew
// and the end of a run is told in the log (and a run-time error in its box).
// The rules of stepping, breakpoints, pausing and taking up a plain run live in
// the model; this file only says when to ask it.

#include "workbench/frmDebug.h"

#include "inspect/cPresentation.h"
#include "workbench/cBusyFlag.h"
#include "workbench/modMain.h"

#include <QAction>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTimer>

#include <cmath>

namespace nbx {

using eStep = cPresentation::eStep;

bool frmDebug::IsRunning() const { return mbInCommand || moModel.IsBusy(); }

bool frmDebug::IsWatching() const { return moModel.IsWatching(); }

bool frmDebug::IsAnimating() const { return moAnimTimer->isActive(); }

const cDebugSession* frmDebug::Session() const { return moModel.Session(); }

const cMachineWatch* frmDebug::Watch() const { return Session() ? &Session()->Watch() : nullptr; }

// One command of the model. Events are processed while it runs: the pump draws
// the run as it goes, Pause and Stop reach the model's requests, and a second
// command cannot start inside the first.
void frmDebug::RunCommand(const std::function<void()>& fnCommand) {
    if (moBusy.IsBusy() || moModel.IsBusy()) return;
    {
        cBusyFlag::Scope oBusy(moBusy);
        mbInCommand = true;
        mbFirstPump = true;
        struct tDone {
            bool& b;
            ~tDone() { b = false; }
        } oDone{mbInCommand};
        UpdateCommands();
        try {
            fnCommand();
        } catch (const std::exception& oError) {
            // Nothing of the core should throw past the model; if it does, it is told.
            ShowError(moDialogs, this, QStringLiteral("Runtime Error: ") + QString::fromUtf8(oError.what()));
        }
    }
    AfterCommand();
}

void frmDebug::AfterCommand() {
    Redraw();
    ReportOutcome();
    if (mbCloseAfterRun) {
        mbCloseAfterRun = false;
        close();
    }
}

// The end of a run, a stop and a pause go into the log; a run-time error also
// marks its line and opens its box, and its advice follows it in the log.
void frmDebug::ReportOutcome() {
    const tStatus oStatus = moModel.Status();
    const QString sText = QString::fromStdString(oStatus.sText);
    switch (oStatus.eState) {
        case eRunState::Ended:
            StopAnimation();
            emit runOutcome(sText, 0);
            return;
        case eRunState::Stopped:
        case eRunState::Paused: emit runOutcome(sText, oStatus.lLine); return;
        case eRunState::Error: {
            StopAnimation();
            emit runTimeErrorAt(oStatus.lLine);
            emit runOutcome(sText, oStatus.lLine);
            const std::string sHint = moModel.RunHint();
            if (!sHint.empty()) emit runOutcome(QStringLiteral("Hint: ") + QString::fromStdString(sHint), oStatus.lLine);
            ShowError(moDialogs, this, sText);
            return;
        }
        default: return;
    }
}

void frmDebug::Execute() {
    if (!moModel.HasProgram() || moBusy.IsBusy() || moModel.IsBusy()) return;
    StopAnimation();
    lstByteCode->scrollToTop();
    RunCommand([this] { moModel.Run(); });
}

void frmDebug::StepInstruction() { RunCommand([this] { moModel.Step(eStep::Instruction); }); }
void frmDebug::StepLine() { RunCommand([this] { moModel.Step(eStep::Line); }); }
void frmDebug::StepOver() { RunCommand([this] { moModel.Step(eStep::Over); }); }
void frmDebug::StepOut() { RunCommand([this] { moModel.Step(eStep::Out); }); }
void frmDebug::Continue() { RunCommand([this] { moModel.Step(eStep::Continue); }); }
// Nothing to go back to leaves the run, and what was told of it, as it is.
void frmDebug::StepBack() {
    if (moModel.CanStepBack()) RunCommand([this] { moModel.StepBack(); });
}

// During a command the model takes it as a request and the command hands back
// paused; between commands it stops an animation.
void frmDebug::Pause() {
    StopAnimation();
    if (moModel.IsBusy()) {
        moModel.RequestPause();
        return;
    }
    if (moModel.IsRunning()) {
        moModel.Pause();
        Redraw();
    }
}

void frmDebug::Stop() {
    StopAnimation();
    if (moModel.IsBusy()) {
        moModel.RequestStop();
        return;
    }
    if (!moModel.IsRunning()) return;
    moModel.Stop();
    Redraw();
    ReportOutcome();
}

int frmDebug::AnimationInterval() const {
    // From a second per step at the slowest to a few milliseconds at the fastest.
    return static_cast<int>(std::lround(1000.0 * std::pow(0.55, sldSpeed->value() - kMinSpeed)));
}

void frmDebug::SetSpeed(int iSpeed) { sldSpeed->setValue(iSpeed); }
int frmDebug::Speed() const { return sldSpeed->value(); }

void frmDebug::Animate() {
    if (moBusy.IsBusy() || IsRunning() || IsAnimating() || !moModel.HasProgram()) return;
    // Without a watched run a new one stands before its first instruction.
    if (!moModel.IsWatching()) RunCommand([this] { moModel.Step(eStep::Instruction); });
    if (!moModel.IsWatching()) return;
    moAnimTimer->start(AnimationInterval());
    UpdateCommands();
}

void frmDebug::StopAnimation() {
    if (!moAnimTimer->isActive()) return;
    moAnimTimer->stop();
    UpdateCommands();
}

// One instruction a tick; the model says when the animation is over (the end,
// an error, a breakpoint).
void frmDebug::AnimationTick() {
    // A step that waits in a box of the program lets timer events through.
    if (IsRunning() || moBusy.IsBusy()) return;
    bool bGoesOn = false;
    RunCommand([this, &bGoesOn] { bGoesOn = moModel.AnimationStep(); });
    if (!bGoesOn) StopAnimation();
}

void frmDebug::UpdateCommands() {
    const bool bRunning = IsRunning();
    const bool bIdle = !bRunning && moModel.HasProgram();
    btnRun->setEnabled(bIdle);
    btnStop->setEnabled(bRunning || IsWatching());
    actStepIstro->setEnabled(bIdle);
    actStepLine->setEnabled(bIdle);
    actStepOver->setEnabled(bIdle);
    actStepOut->setEnabled(bIdle);
    actStepBack->setEnabled(bIdle && IsWatching());
    actStepBack->setToolTip(QStringLiteral("Step Back (%1): undo the last step (Shift+F11)")
                                .arg(QString::fromStdString(moModel.StepBackUnit())));
    actContinue->setEnabled(bIdle);
    actAnimate->setEnabled(bIdle && !IsAnimating());
    actPause->setEnabled(CanPause());
    emit stateChanged();
}

}  // namespace nbx
