#include "workbench/frmDebug.h"

#include "common/cError.h"
#include "compiler/cSymbTable.h"
#include "vm/cByteCode.h"
#include "vm/cVirtualMachine.h"
#include "workbench/cBusyFlag.h"
#include "workbench/cCodeMap.h"
#include "workbench/cMachineWatch.h"
#include "workbench/cQtHost.h"
#include "workbench/cQtListBox.h"
#include "workbench/cQtOutputBox.h"
#include "workbench/cStackCellDelegate.h"
#include "workbench/modMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QToolBar>

#include <cmath>

namespace nbx {

namespace {

constexpr QSize kDesignClient(554, 351);
constexpr int kToolBarLeft = 132;
constexpr int kToolBarHeight = 27;

QListWidget* NewList(QWidget* oParent, const char* sName, const QRect& oPlace) {
    auto* oList = new QListWidget(oParent);
    oList->setObjectName(QString::fromLatin1(sName));
    oList->setUniformItemSizes(true);  // listings can be long; equal rows keep them fast
    oList->setGeometry(oPlace);
    return oList;
}

QLabel* NewLabel(QWidget* oParent, const char* sName, const QString& sCaption, QPoint oPlace) {
    auto* oLabel = new QLabel(sCaption, oParent);
    oLabel->setObjectName(QString::fromLatin1(sName));
    oLabel->move(oPlace);
    oLabel->adjustSize();
    return oLabel;
}

QString Describe(const cError& oError) { return QString::fromStdString(oError.Description()); }

// The marks of the listing's gutter: a breakpoint dot, the program counter's arrow.
QIcon MarkIcon(bool bBreak, bool bPC, const cColourScheme& oScheme) {
    QPixmap oPixmap(14, 14);
    oPixmap.fill(Qt::transparent);
    QPainter oPainter(&oPixmap);
    oPainter.setRenderHint(QPainter::Antialiasing);
    if (bBreak) {
        oPainter.setPen(Qt::NoPen);
        oPainter.setBrush(oScheme.cBreakpoint);
        oPainter.drawEllipse(QRectF(1, 1, 12, 12));
    }
    if (bPC) {
        QPainterPath oArrow;
        oArrow.moveTo(2, 2);
        oArrow.lineTo(12, 7);
        oArrow.lineTo(2, 12);
        oArrow.closeSubpath();
        oPainter.setPen(QPen(oScheme.cText, 1));
        oPainter.setBrush(oScheme.bDark ? QColor(0xf0, 0xd0, 0x40) : QColor(0xff, 0xd8, 0x20));
        oPainter.drawPath(oArrow);
    }
    return QIcon(oPixmap);
}

}  // namespace

// What a watched run holds: its output box and host (the machine keeps pointers
// to both) and the watch with the machine.
struct frmDebug::cSession {
    cSession(frmDebug& oForm, std::shared_ptr<const cByteCode> oCode, std::shared_ptr<const cSymbTable> oSymbols)
        : oOutput(oForm.txtOutput), oHost(oForm.moDialogs, &oForm), oWatch(std::move(oCode), std::move(oSymbols), &oHost) {
        oHost.SetBeforeEvents([this] { oOutput.Flush(); });
    }
    cQtOutputBox oOutput;
    cQtHost oHost;
    cMachineWatch oWatch;
};

frmDebug::frmDebug(iDialogs& oDialogs, cBusyFlag& oBusy) : moDialogs(oDialogs), moBusy(oBusy) {
    setObjectName(QStringLiteral("frmDebug"));
    setWindowTitle(QStringLiteral("Execution Window"));
    CreateControls();
    resize(kDesignClient);
    if (const QScreen* oScreen = QGuiApplication::primaryScreen())
        move(oScreen->availableGeometry().center() - rect().center());
}

frmDebug::~frmDebug() = default;

void frmDebug::CreateControls() {
    btnRun = new QPushButton(QStringLiteral("Re-Run"), this);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    btnRun->setGeometry(2, 2, 63, 23);
    btnStop = new QPushButton(QStringLiteral("Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setGeometry(67, 2, 63, 23);
    btnStop->setEnabled(false);

    Label1 = NewLabel(this, "Label1", QStringLiteral("Byte Code"), {6, 32});
    lstByteCode = NewList(this, "lstByteCode", {2, 48, 185, 303});
    lstByteCode->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lblProgramOut = NewLabel(this, "lblProgramOut", QStringLiteral("Program Output"), {190, 32});
    txtOutput = new QPlainTextEdit(this);
    txtOutput->setObjectName(QStringLiteral("txtOutput"));
    txtOutput->setGeometry(190, 48, 197, 237);
    txtOutput->setReadOnly(true);
    txtOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtOutput->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtOutput->setFont(OutputFont());
    lblSymbTable = NewLabel(this, "lblSymbTable", QStringLiteral("Symbol Table"), {194, 288});
    lstSymbolTable = NewList(this, "lstSymbolTable", {190, 308, 197, 43});
    lblStackAddr = NewLabel(this, "lblStackAddr", QStringLiteral("Stack Addresses"), {390, 34});
    lstAddr = NewList(this, "lstAddr", {390, 48, 163, 160});
    lblStackVar = NewLabel(this, "lblStackVar", QStringLiteral("Stack Variables"), {392, 212});
    lstVar = NewList(this, "lstVar", {390, 230, 163, 121});
    moAddrDelegate = new cStackCellDelegate(lstAddr);
    lstAddr->setItemDelegate(moAddrDelegate);
    moVarDelegate = new cStackCellDelegate(lstVar);
    lstVar->setItemDelegate(moVarDelegate);
    for (QWidget* oPane : {static_cast<QWidget*>(lstByteCode), static_cast<QWidget*>(txtOutput),
                           static_cast<QWidget*>(lstSymbolTable), static_cast<QWidget*>(lstAddr),
                           static_cast<QWidget*>(lstVar)})
        mtBaseFonts.emplace_back(oPane, oPane->font());

    connect(btnRun, &QPushButton::clicked, this, &frmDebug::ReRun);
    connect(btnStop, &QPushButton::clicked, this, &frmDebug::Stop);
    auto* oEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(oEscape, &QShortcut::activated, this, &frmDebug::Stop);

    // F9 or the context menu on an instruction sets or clears its breakpoint.
    auto* actBreak = new QAction(QStringLiteral("Toggle Breakpoint"), lstByteCode);
    actBreak->setObjectName(QStringLiteral("actToggleAddrBreak"));
    actBreak->setShortcut(QKeySequence(Qt::Key_F9));
    actBreak->setShortcutContext(Qt::WidgetShortcut);
    lstByteCode->addAction(actBreak);
    lstByteCode->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(actBreak, &QAction::triggered, this, &frmDebug::ToggleSelectedBreakpoint);
    connect(lstByteCode, &QListWidget::currentRowChanged, this, &frmDebug::OnByteCodeRowChanged);

    moAnimTimer = new QTimer(this);
    connect(moAnimTimer, &QTimer::timeout, this, &frmDebug::AnimationTick);
    CreateToolBar();
    UpdateCommands();
}

void frmDebug::CreateToolBar() {
    tbrDebug = new QToolBar(this);
    tbrDebug->setObjectName(QStringLiteral("tbrDebug"));
    tbrDebug->setIconSize(QSize(16, 16));
    tbrDebug->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this](const char* sName, const QString& sCaption, const QString& sTip, void (frmDebug::*pSlot)()) {
        QAction* oAction = tbrDebug->addAction(sCaption);
        oAction->setObjectName(QString::fromLatin1(sName));
        oAction->setToolTip(sTip);
        connect(oAction, &QAction::triggered, this, pSlot);
        return oAction;
    };
    actStepIstro = add("actStepIstro", QStringLiteral("Step"), QStringLiteral("Step one instruction (F11)"),
                       &frmDebug::StepInstruction);
    actStepLine = add("actStepLine", QStringLiteral("Line"), QStringLiteral("Step to the next source line (F10)"),
                      &frmDebug::StepLine);
    actContinue = add("actContinue", QStringLiteral("Continue"), QStringLiteral("Run to the next breakpoint (F6)"),
                      &frmDebug::Continue);
    actPause = add("actPause", QStringLiteral("Pause"), QStringLiteral("Pause the run (F7)"), &frmDebug::Pause);
    actAnimate = add("actAnimate", QStringLiteral("Animate"), QStringLiteral("Run step by step, slowly (F8)"),
                     &frmDebug::Animate);
    sldSpeed = new QSlider(Qt::Horizontal, tbrDebug);
    sldSpeed->setObjectName(QStringLiteral("sldSpeed"));
    sldSpeed->setRange(kMinSpeed, kMaxSpeed);
    sldSpeed->setValue(4);
    sldSpeed->setFixedWidth(60);
    sldSpeed->setToolTip(QStringLiteral("Animation speed"));
    tbrDebug->addWidget(sldSpeed);
    connect(sldSpeed, &QSlider::valueChanged, this, [this] {
        if (moAnimTimer->isActive()) moAnimTimer->setInterval(AnimationInterval());
    });
    tbrDebug->addSeparator();
    lblRegisters = new QLabel(tbrDebug);
    lblRegisters->setObjectName(QStringLiteral("lblRegisters"));
    lblRegisters->setToolTip(QStringLiteral("Program counter, base pointer and source row"));
    tbrDebug->addWidget(lblRegisters);
    tbrDebug->setGeometry(kToolBarLeft, 0, kDesignClient.width() - kToolBarLeft - 1, kToolBarHeight);
}

void frmDebug::ReRun() {
    if (moBusy.IsBusy()) return;
    Execute();
}

void frmDebug::Stop() {
    if (moMachine != nullptr) moMachine->RequestStop();
    else EndWatch();
}

void frmDebug::SetRunning(cVirtualMachine* oMachine) {
    moMachine = oMachine;
    UpdateCommands();
}

void frmDebug::UpdateCommands() {
    const bool bRunning = IsRunning();
    const bool bIdle = !bRunning && moByteCode != nullptr;
    btnRun->setEnabled(!bRunning);
    btnStop->setEnabled(bRunning || IsWatching());
    actStepIstro->setEnabled(bIdle);
    actStepLine->setEnabled(bIdle);
    actContinue->setEnabled(bIdle);
    actAnimate->setEnabled(bIdle && !IsAnimating());
    actPause->setEnabled(CanPause());
    emit stateChanged();
}

void frmDebug::ListProgram() {
    cQtListBox oSymbols(lstSymbolTable);
    moSymbTable->Output(0, oSymbols);
    cQtListBox oByteCode(lstByteCode);
    moMap.reset();
    mlMarkedPC = -1;
    mtMarkedLines.clear();  // the listing is made anew
    moByteCode->Output(oByteCode);
    moMap = std::make_unique<cCodeMap>(*moByteCode, cStackNames(moSymbTable).Entries());
    if (moListed != moByteCode) mtAddrBreaks.clear();
    moListed = moByteCode;
    MarkByteCode();
}

void frmDebug::Execute() {
    if (!moByteCode || !moSymbTable) return;
    EndWatch();
    if (moSession) return;  // a watched run is still on its way out
    // Breakpoints on addresses belong to the program they were set in.
    if (moListed != moByteCode) mtAddrBreaks.clear();
    if (HasBreakpoints()) {
        if (StartWatch()) RunCommand(eCommand::Continue);
        return;
    }
    cBusyFlag::Scope oBusy(moBusy);
    try {
        RunMachine();
    } catch (const cError& oError) {
        ShowError(moDialogs, this, QStringLiteral("Runtime Error: ") + Describe(oError));
    } catch (const std::exception& oError) {
        ShowError(moDialogs, this, QStringLiteral("Runtime Error: ") + QString::fromUtf8(oError.what()));
    }
    if (mbCloseAfterRun) {
        mbCloseAfterRun = false;
        close();
    }
}

void frmDebug::RunMachine() {
    moVarDelegate->SetNameWidth(0);
    moAddrDelegate->SetNameWidth(0);
    ListProgram();

    cQtOutputBox oOutput(txtOutput);
    cQtHost oHost(moDialogs, this);
    oHost.SetBeforeEvents([&oOutput] { oOutput.Flush(); });
    cVirtualMachine oMachine(&oHost);
    {
        // Stop and Re-Run follow the run, also when it ends with an error.
        struct cRunning {
            frmDebug& oForm;
            cRunning(frmDebug& oF, cVirtualMachine& oM) : oForm(oF) { oForm.SetRunning(&oM); }
            ~cRunning() { oForm.SetRunning(nullptr); }
        } oRunning(*this, oMachine);
        try {
            oMachine.Execute(*moByteCode, oOutput);
        } catch (const cError& oError) {
            if (oError.Number() == kErrRunTime) emit runTimeErrorAt(oMachine.GetRow());
            throw;
        }
    }

    cQtListBox oAddr(lstAddr);
    oMachine.GetStackAddr().Output(oAddr);
    cQtListBox oVar(lstVar);
    oMachine.GetStackVar().Output(oVar);
}

// ---------------------------------------------------------------- the watched run

bool frmDebug::IsWatching() const { return moSession && !moSession->oWatch.IsFinished(); }

bool frmDebug::IsAnimating() const { return moAnimTimer->isActive(); }

const cMachineWatch* frmDebug::Watch() const { return moSession ? &moSession->oWatch : nullptr; }

bool frmDebug::StartWatch() {
    if (!moByteCode || !moSymbTable) return false;
    EndWatch();
    if (moSession) return false;
    try {
        ListProgram();
    } catch (const cError& oError) {
        ShowError(moDialogs, this, QStringLiteral("Runtime Error: ") + Describe(oError));
        return false;
    }
    moSession = std::make_unique<cSession>(*this, moByteCode, moSymbTable);
    moSession->oWatch.SetRowBreakpoints(mtRowBreaks);
    moSession->oWatch.SetAddressBreakpoints(mtAddrBreaks);
    moSession->oWatch.Start(moSession->oOutput);
    Refresh();
    UpdateCommands();
    return true;
}

// Ends the watched run; one that is going on is asked to stop and ends when its
// command returns.
void frmDebug::EndWatch() {
    if (mbWatchRunning) {
        mbEndRequested = true;
        return;
    }
    StopAnimation();
    if (!moSession) return;
    moSession.reset();
    mlMarkedPC = -1;
    MarkByteCode();
    lblRegisters->clear();
    emit executionRowChanged(0);
    UpdateCommands();
}

void frmDebug::StepInstruction() { Command(eCommand::Step); }
void frmDebug::StepLine() { Command(eCommand::Line); }
void frmDebug::Continue() { Command(eCommand::Continue); }

// The commands of the toolbar and the Debug menu. Without a watched run in
// progress they start one, which stands before its first instruction.
void frmDebug::Command(eCommand eWhat) {
    if (moBusy.IsBusy() || IsRunning()) return;
    StopAnimation();
    if (!IsWatching()) {
        if (StartWatch() && eWhat == eCommand::Continue) RunCommand(eWhat);
        return;
    }
    RunCommand(eWhat);
}

void frmDebug::RunCommand(eCommand eWhat) {
    if (!moSession || mbWatchRunning) return;
    cBusyFlag::Scope oBusy(moBusy);
    mbWatchRunning = true;
    mbPauseRequested = false;
    mbEndRequested = false;
    UpdateCommands();
    cSession& oSession = *moSession;
    // Long runs let the window answer in between, so Pause and Stop can reach them.
    auto fnKeepGoing = [this, &oSession] {
        oSession.oHost.PumpEvents();
        return !mbPauseRequested && !mbEndRequested;
    };
    cMachineWatch::eHalt eHalt = cMachineWatch::eHalt::Step;
    switch (eWhat) {
        case eCommand::Step: eHalt = oSession.oWatch.StepInstruction(); break;
        case eCommand::Line: eHalt = oSession.oWatch.StepLine(fnKeepGoing); break;
        case eCommand::Continue: eHalt = oSession.oWatch.Continue(fnKeepGoing); break;
    }
    mbWatchRunning = false;
    oSession.oOutput.Flush();
    if (mbEndRequested || mbCloseAfterRun) {
        mbEndRequested = false;
        Refresh();
        EndWatch();
        if (mbCloseAfterRun) {
            mbCloseAfterRun = false;
            close();
        }
        return;
    }
    Refresh();
    if (eHalt == cMachineWatch::eHalt::End || eHalt == cMachineWatch::eHalt::Error) StopAnimation();
    if (eHalt == cMachineWatch::eHalt::Error) {
        const cError& oError = *oSession.oWatch.Failure();
        if (oError.Number() == kErrRunTime) emit runTimeErrorAt(oSession.oWatch.Machine().GetRow());
        ShowError(moDialogs, this, QStringLiteral("Runtime Error: ") + Describe(oError));
    }
    UpdateCommands();
}

void frmDebug::Pause() {
    if (mbWatchRunning) mbPauseRequested = true;
    StopAnimation();
}

int frmDebug::AnimationInterval() const {
    // From a second per step at the slowest to a few milliseconds at the fastest.
    return static_cast<int>(std::lround(1000.0 * std::pow(0.55, sldSpeed->value() - kMinSpeed)));
}

void frmDebug::SetSpeed(int iSpeed) { sldSpeed->setValue(iSpeed); }
int frmDebug::Speed() const { return sldSpeed->value(); }

void frmDebug::Animate() {
    if (moBusy.IsBusy() || IsRunning() || IsAnimating()) return;
    if (!IsWatching() && !StartWatch()) return;
    // The run stands on a breakpoint only when it stopped there; the first step
    // leaves it.
    mbAnimFirstTick = true;
    moAnimTimer->start(AnimationInterval());
    UpdateCommands();
}

void frmDebug::StopAnimation() {
    if (!moAnimTimer->isActive()) return;
    moAnimTimer->stop();
    UpdateCommands();
}

void frmDebug::AnimationTick() {
    // A step that waits in a box of the program lets timer events through.
    if (IsRunning() || moBusy.IsBusy()) return;
    if (!IsWatching()) {
        StopAnimation();
        return;
    }
    if (!mbAnimFirstTick && moSession->oWatch.IsBreakpoint(moSession->oWatch.Machine().GetPC())) {
        StopAnimation();
        return;
    }
    mbAnimFirstTick = false;
    RunCommand(eCommand::Step);
}

// ---------------------------------------------------------------- showing the machine

void frmDebug::Refresh() {
    if (!moSession) return;
    const cMachineWatch& oWatch = moSession->oWatch;
    const cVirtualMachine& oMachine = oWatch.Machine();
    const cMachineWatch::tFrame* oFrame = oWatch.CurrentFrame();
    const std::int32_t lVarCount = oMachine.GetStackVar().Count();
    const std::int32_t lAddrCount = oMachine.GetStackAddr().Count();
    FillStack(lstVar, moVarDelegate, oMachine.GetStackVar(), oWatch.VarNames(), true, oFrame ? oFrame->lBase : -1,
              oFrame ? lVarCount : -1, oFrame ? oMachine.GetBP() : -1);
    FillStack(lstAddr, moAddrDelegate, oMachine.GetStackAddr(), oWatch.AddrNames(), false,
              oFrame ? oFrame->lAddrBase : -1, oFrame ? std::min(lAddrCount, oFrame->lAddrBase + 3) : -1, -1);

    const bool bEnded = oWatch.HasEnded();
    mlMarkedPC = bEnded ? -1 : oMachine.GetPC();
    MarkByteCode();
    const int iLine = moMap ? moMap->LineOf(mlMarkedPC) : -1;
    if (iLine >= 0) {
        mbSelecting = true;
        lstByteCode->setCurrentRow(iLine);
        lstByteCode->scrollToItem(lstByteCode->item(iLine));
        mbSelecting = false;
    }
    QString sState;
    if (bEnded) sState = QStringLiteral("  (ended)");
    else if (oWatch.Failure()) sState = QStringLiteral("  (error)");
    lblRegisters->setText(QStringLiteral("PC %1  BP %2  Row %3%4")
                              .arg(oMachine.GetPC())
                              .arg(oMachine.GetBP())
                              .arg(oMachine.GetRow())
                              .arg(sState));
    emit executionRowChanged(bEnded || !moMap ? 0 : moMap->RowOf(oMachine.GetPC()));
}

// Lists a stack as the plain run does, then names the cells and marks the cells
// from lMarkFrom up to lMarkTo and the cell lBold.
void frmDebug::FillStack(QListWidget* oList, cStackCellDelegate* oDelegate, const cStack& oStack,
                         const std::vector<std::string>& tNames, bool bWithValues, std::int32_t lMarkFrom,
                         std::int32_t lMarkTo, std::int32_t lBold) {
    cQtListBox oBox(oList);
    oStack.Output(oBox);
    QFont oBoldFont = oList->font();
    oBoldFont.setBold(true);
    const QFontMetrics oMetrics(oBoldFont);
    int iWidest = 0;
    for (int i = 0; i < oList->count(); ++i) {
        QListWidgetItem* oItem = oList->item(i);
        const auto u = static_cast<std::size_t>(i);
        if (u < tNames.size() && !tNames[u].empty()) {
            QString sName = QString::fromStdString(tNames[u]);
            if (bWithValues) {
                const QString sText = oItem->text();
                const qsizetype iVal = sText.indexOf(QLatin1String("Val:"));
                sName += QStringLiteral(" = ") + (iVal >= 0 ? sText.mid(iVal + 4) : QString());
            }
            oItem->setData(kRoleCellName, sName);
            // The narrow list may cut the listing line; the tip shows both whole.
            oItem->setToolTip(sName + QStringLiteral("\n") + oItem->text());
            iWidest = std::max(iWidest, oMetrics.horizontalAdvance(sName));
        }
        if (i >= lMarkFrom && i < lMarkTo) oItem->setBackground(moScheme.cFrame);
        if (i == lBold) oItem->setFont(oBoldFont);
    }
    // The names come first, in a column that leaves the listing some room.
    const int iLimit = std::max(oList->viewport()->width() * 3 / 5, 40);
    oDelegate->SetNameWidth(iWidest == 0 ? 0 : std::min(iWidest + 10, iLimit));
    oDelegate->SetNameColour(moScheme.cKeyword);
    oList->doItemsLayout();
    oList->viewport()->update();
}

// Only the lines that carry a mark are touched: listings can be very long.
void frmDebug::MarkByteCode() {
    if (!moMap) return;
    for (const int iLine : mtMarkedLines) {
        if (QListWidgetItem* oItem = lstByteCode->item(iLine)) {
            oItem->setData(Qt::DecorationRole, QVariant());
            oItem->setData(Qt::BackgroundRole, QVariant());
        }
    }
    mtMarkedLines.clear();
    std::set<std::int32_t> tMarked = mtAddrBreaks;
    if (mlMarkedPC >= 0) tMarked.insert(mlMarkedPC);
    for (const std::int32_t lAddr : tMarked) {
        const int iLine = moMap->LineOf(lAddr);
        QListWidgetItem* oItem = lstByteCode->item(iLine);
        if (!oItem) continue;
        const bool bPC = lAddr == mlMarkedPC;
        oItem->setIcon(MarkIcon(mtAddrBreaks.count(lAddr) != 0, bPC, moScheme));
        if (bPC) oItem->setBackground(moScheme.cPC);
        mtMarkedLines.push_back(iLine);
    }
}

void frmDebug::OnByteCodeRowChanged(int iLine) {
    if (mbSelecting || !moMap) return;
    const std::int32_t lAddr = moMap->AddressAt(iLine);
    if (lAddr >= 0) emit sourceRowSelected(moMap->RowOf(lAddr));
}

void frmDebug::SelectSourceRow(std::int32_t lRow) {
    if (!moMap) return;
    const std::vector<std::int32_t> tLines = moMap->LinesOfRow(lRow);
    mbSelecting = true;
    lstByteCode->clearSelection();
    for (const std::int32_t lLine : tLines)
        if (QListWidgetItem* oItem = lstByteCode->item(lLine)) oItem->setSelected(true);
    if (!tLines.empty()) {
        lstByteCode->setCurrentRow(tLines.front(), QItemSelectionModel::Current);
        lstByteCode->scrollToItem(lstByteCode->item(tLines.front()));
    }
    mbSelecting = false;
}

// ---------------------------------------------------------------- breakpoints

void frmDebug::SetLineBreakpoints(std::set<std::int32_t> tRows) {
    mtRowBreaks = std::move(tRows);
    if (moSession) moSession->oWatch.SetRowBreakpoints(mtRowBreaks);
}

bool frmDebug::ToggleAddressBreakpoint(std::int32_t lAddr) {
    if (!moMap || moMap->LineOf(lAddr) < 0) return false;
    const bool bOn = mtAddrBreaks.erase(lAddr) == 0;
    if (bOn) mtAddrBreaks.insert(lAddr);
    if (moSession) moSession->oWatch.SetAddressBreakpoints(mtAddrBreaks);
    MarkByteCode();
    return bOn;
}

void frmDebug::ClearAddressBreakpoints() {
    mtAddrBreaks.clear();
    if (moSession) moSession->oWatch.SetAddressBreakpoints(mtAddrBreaks);
    MarkByteCode();
}

void frmDebug::ToggleSelectedBreakpoint() {
    if (moMap) ToggleAddressBreakpoint(moMap->AddressAt(lstByteCode->currentRow()));
}

// ---------------------------------------------------------------- looks

void frmDebug::SetZoom(int iStep) {
    for (auto& [oPane, oBase] : mtBaseFonts) {
        QFont oFont = oBase;
        if (iStep != 0) oFont.setPointSizeF(std::max(4.0, oBase.pointSizeF() + iStep));
        oPane->setFont(oFont);
    }
    Refresh();
}

void frmDebug::SetScheme(const cColourScheme& oScheme) {
    moScheme = oScheme;
    MarkByteCode();
    Refresh();
}

void frmDebug::closeEvent(QCloseEvent* oEvent) {
    if (IsRunning()) {
        // End the run first; the window closes as soon as Execute is back.
        mbCloseAfterRun = true;
        Stop();
        oEvent->ignore();
        return;
    }
    EndWatch();
    oEvent->accept();
}

void frmDebug::resizeEvent(QResizeEvent* oEvent) {
    QWidget::resizeEvent(oEvent);
    LayoutControls();
}

// The steps run in this order and each on its own: a step that would give a
// negative size is skipped and the next one still runs. The toolbar of the
// watched run takes the rest of the top row.
void frmDebug::LayoutControls() {
    const int iWidth = width();
    const int iHeight = height();
    auto setLeft = [](QWidget* oControl, int iLeft) { oControl->move(iLeft, oControl->y()); };
    auto setWidth = [](QWidget* oControl, int iValue) {
        if (iValue >= 0) oControl->resize(iValue, oControl->height());
    };
    auto setHeight = [](QWidget* oControl, int iValue) {
        if (iValue >= 0) oControl->resize(oControl->width(), iValue);
    };
    setLeft(lstByteCode, 0);
    setHeight(lstByteCode, iHeight - lstByteCode->y());
    setLeft(lstAddr, iWidth - lstAddr->width() - 1);
    setLeft(lblStackAddr, lstAddr->x());
    setLeft(lstVar, lstAddr->x());
    setHeight(lstVar, iHeight - lstVar->y());
    setLeft(lblStackVar, lstVar->x());
    setLeft(txtOutput, lstByteCode->x() + lstByteCode->width() + 1);
    setWidth(txtOutput, lstAddr->x() - txtOutput->x());
    setLeft(lblProgramOut, txtOutput->x());
    setLeft(lstSymbolTable, txtOutput->x());
    setWidth(lstSymbolTable, txtOutput->width());
    setHeight(lstSymbolTable, iHeight - lstSymbolTable->y());
    setLeft(lblSymbTable, lstSymbolTable->x());
    setWidth(tbrDebug, iWidth - kToolBarLeft - 1);
}

}  // namespace nbx
