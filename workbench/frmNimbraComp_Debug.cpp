// Compiling, running and stepping from the main window: every command is the
// presentation model's, the Execution Window draws it. The log shows the
// model's diagnostics (each item keeps the line and column it names, for the
// double-click) with their advice, then how each run ended.

#include "workbench/frmNimbraComp.h"

#include "inspect/cPresentation.h"
#include "workbench/cCodeEditor.h"
#include "workbench/frmDebug.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>

namespace nbx {

namespace {
// Where a log item keeps the place it names: line and column from 1, 0 for none.
constexpr int kRoleLogLine = Qt::UserRole;
constexpr int kRoleLogColumn = Qt::UserRole + 1;
}  // namespace

void frmNimbraComp::CreateDebugMenu(QMenu* mnuDebug) {
    AddCommand(mnuDebug, "mnuRun", QStringLiteral("Run"), QKeySequence(Qt::Key_F5), &frmNimbraComp::DebugRun);
    AddCommand(mnuDebug, "mnuCompile", QStringLiteral("Co&mpile"), QKeySequence(Qt::CTRL | Qt::Key_F7),
               &frmNimbraComp::DebugCompile);
    mnuDebug->addSeparator();
    // These keys reach the Execution Window too, where the stepping is watched.
    mnuStepIstro = AddCommand(mnuDebug, "mnuStepIstro", QStringLiteral("Step &Instruction"), QKeySequence(Qt::Key_F11),
                              &frmNimbraComp::DebugStepInstruction);
    mnuStepLine = AddCommand(mnuDebug, "mnuStepLine", QStringLiteral("Step &Line"), QKeySequence(Qt::Key_F10),
                             &frmNimbraComp::DebugStepLine);
    // The F10 family steps by line, the F11 family by instruction.
    mnuStepOver = AddCommand(mnuDebug, "mnuStepOver", QStringLiteral("Step &Over"),
                             QKeySequence(Qt::SHIFT | Qt::Key_F10), &frmNimbraComp::DebugStepOver);
    mnuStepOut = AddCommand(mnuDebug, "mnuStepOut", QStringLiteral("Step O&ut"),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F10), &frmNimbraComp::DebugStepOut);
    mnuStepBack = AddCommand(mnuDebug, "mnuStepBack", QStringLiteral("Step &Back (instruction)"),
                             QKeySequence(Qt::SHIFT | Qt::Key_F11), &frmNimbraComp::DebugStepBack);
    mnuContinue = AddCommand(mnuDebug, "mnuContinue", QStringLiteral("&Continue"), QKeySequence(Qt::Key_F6),
                             &frmNimbraComp::DebugContinue);
    mnuPause = AddCommand(mnuDebug, "mnuPause", QStringLiteral("&Pause"), QKeySequence(Qt::Key_F7),
                          &frmNimbraComp::DebugPause);
    mnuStop = AddCommand(mnuDebug, "mnuStop", QStringLiteral("&Stop"), QKeySequence(Qt::SHIFT | Qt::Key_F5),
                         &frmNimbraComp::DebugStop);
    mnuAnimate = AddCommand(mnuDebug, "mnuAnimate", QStringLiteral("&Animate"), QKeySequence(Qt::Key_F8),
                            &frmNimbraComp::DebugAnimate);
    for (QAction* oAction :
         {mnuStepIstro, mnuStepLine, mnuStepOver, mnuStepOut, mnuStepBack, mnuContinue, mnuPause, mnuStop, mnuAnimate})
        oAction->setShortcutContext(Qt::ApplicationShortcut);
    mnuDebug->addSeparator();
    AddCommand(mnuDebug, "mnuToggleBreakpoint", QStringLiteral("Toggle &Breakpoint"), QKeySequence(Qt::Key_F9),
               &frmNimbraComp::DebugToggleBreakpoint);
    AddCommand(mnuDebug, "mnuClearBreakpoints", QStringLiteral("Clear All Breakpoints"), QKeySequence(),
               &frmNimbraComp::DebugClearBreakpoints);
    mnuPause->setEnabled(false);
    mnuStop->setEnabled(false);
}


void frmNimbraComp::AddLogLine(const QString& sText, int iLine, int iColumn) {
    auto* oItem = new QListWidgetItem(sText, lstLog);
    oItem->setData(kRoleLogLine, iLine);
    oItem->setData(kRoleLogColumn, iColumn);
}

// The compiler's log line by line, each followed by its advice when it has some.
void frmNimbraComp::ShowCompileLog(bool bCompiled) {
    lstLog->clear();
    for (const tDiagnostic& o : moModel->Diagnostics()) {
        AddLogLine(QString::fromStdString(o.sText), o.lLine, o.lCol);
        if (!o.sHint.empty()) AddLogLine(QStringLiteral("Hint: ") + QString::fromStdString(o.sHint), o.lLine, o.lCol);
    }
    if (bCompiled) AddLogLine(QStringLiteral("Compilation was ok!"), 0, 0);
    lstLog->scrollToBottom();
}

// Compiles the editor text in the model and shows its program in the Execution
// Window; false when it did not compile (the log says why).
bool frmNimbraComp::CompileProgram() {
    txtProgram->MarkErrorLine(0);
    txtProgram->SetTiedLine(0);
    moModel->Edit(SourceText().toStdString());
    const bool bCompiled = moModel->Compile();
    ShowCompileLog(bCompiled);
    if (!bCompiled) {
        // The Execution Window must not go on showing the program that compiled before.
        if (moDebug) moDebug->ShowProgram();
        ShowFrontEnd();
        return false;
    }
    if (mbCloseAfterRun) return false;  // the window was closed while compiling
    ShowDebugWindow();
    moDebug->ShowProgram();
    ShowFrontEnd();
    return true;
}

// The busy mark covers the compilation; the run is the Execution Window's command.
void frmNimbraComp::DebugRun() {
    if (moBusy.IsBusy() || moModel->IsBusy()) return;
    {
        cBusyFlag::Scope oBusy(moBusy);
        if (!CompileProgram()) return;
    }
    moDebug->Execute();
}

// The listing, the symbols and the front end's panes of the text, not run.
void frmNimbraComp::DebugCompile() {
    if (moBusy.IsBusy() || moModel->IsBusy()) return;
    cBusyFlag::Scope oBusy(moBusy);
    CompileProgram();
}

// Without a watched run the text is compiled first; the command then starts one.
void frmNimbraComp::DebugCommand(void (frmDebug::*pCommand)()) {
    if (moBusy.IsBusy() || moModel->IsBusy()) return;
    if (!moModel->IsWatching()) {
        cBusyFlag::Scope oBusy(moBusy);
        if (!CompileProgram()) return;
    }
    if (moDebug) (moDebug.get()->*pCommand)();
}

void frmNimbraComp::DebugStepInstruction() { DebugCommand(&frmDebug::StepInstruction); }
void frmNimbraComp::DebugStepLine() { DebugCommand(&frmDebug::StepLine); }
void frmNimbraComp::DebugStepOver() { DebugCommand(&frmDebug::StepOver); }
void frmNimbraComp::DebugStepOut() { DebugCommand(&frmDebug::StepOut); }
void frmNimbraComp::DebugContinue() { DebugCommand(&frmDebug::Continue); }
void frmNimbraComp::DebugStepBack() { DebugCommand(&frmDebug::StepBack); }
void frmNimbraComp::DebugAnimate() { DebugCommand(&frmDebug::Animate); }

// Pause and Stop reach the model also from inside a command (the event pump).
void frmNimbraComp::DebugPause() {
    if (moDebug) moDebug->Pause();
    else moModel->RequestPause();
}

void frmNimbraComp::DebugStop() {
    if (moDebug) moDebug->Stop();
    else moModel->RequestStop();
}

// ---------------------------------------------------------------- breakpoints

void frmNimbraComp::DebugToggleBreakpoint() { ToggleBreakpointAt(txtProgram->CurrentLine()); }

bool frmNimbraComp::ToggleBreakpointAt(int iLine) {
    if (iLine < 1 || iLine > txtProgram->LineCount()) return false;
    moModel->ToggleLineBreakpoint(iLine);
    txtProgram->SetBreakpoints(moModel->LineBreakpoints());
    return true;
}

// Lines and instructions alike.
void frmNimbraComp::DebugClearBreakpoints() {
    moModel->ClearBreakpoints();
    txtProgram->SetBreakpoints(moModel->LineBreakpoints());
    if (moDebug) moDebug->Redraw();
}

// Moving the caret to another line selects that line's code in the listing.
void frmNimbraComp::OnCaretMoved() {
    const int iLine = txtProgram->CurrentLine();
    if (iLine == miCaretLine) return;
    miCaretLine = iLine;
    if (moDebug && moDebug->isVisible()) moDebug->SelectSourceRow(iLine);
}

void frmNimbraComp::UpdateDebugCommands() {
    const bool bRunning = moModel->IsBusy() || (moDebug && moDebug->IsRunning());
    const bool bAnimating = moDebug && moDebug->IsAnimating();
    for (QAction* oAction : {mnuStepIstro, mnuStepLine, mnuStepOver, mnuStepOut, mnuStepBack, mnuContinue})
        oAction->setEnabled(!bRunning);
    mnuStepBack->setText(QStringLiteral("Step &Back (%1)").arg(QString::fromStdString(moModel->StepBackUnit())));
    mnuAnimate->setEnabled(!bRunning && !bAnimating);
    mnuPause->setEnabled(moDebug && moDebug->CanPause());
    mnuStop->setEnabled(bRunning || moModel->IsWatching());
}

// ---------------------------------------------------------------- the log

void frmNimbraComp::OnLogDoubleClicked(QListWidgetItem* oItem) { ShowLogPosition(lstLog->row(oItem)); }

bool frmNimbraComp::ShowLogPosition(int iLogLine) {
    // The lines a syntax error adds below its first one carry no place: the
    // error's does.
    for (int i = iLogLine; i >= 0 && i < lstLog->count(); --i) {
        const int iLine = lstLog->item(i)->data(kRoleLogLine).toInt();
        if (iLine <= 0) continue;
        txtProgram->GoToLine(iLine, std::max(1, lstLog->item(i)->data(kRoleLogColumn).toInt()));
        txtProgram->MarkErrorLine(iLine);
        txtProgram->setFocus();
        return true;
    }
    return false;
}

}  // namespace nbx
