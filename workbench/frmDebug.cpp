#include "workbench/frmDebug.h"

#include "common/cError.h"
#include "compiler/cSymbTable.h"
#include "vm/cByteCode.h"
#include "vm/cVirtualMachine.h"
#include "workbench/cBusyFlag.h"
#include "inspect/cCodeMap.h"
#include "workbench/cFrontEndPanes.h"
#include "workbench/cPlainTextEdit.h"
#include "inspect/Hints.h"
#include "inspect/cDebugSession.h"
#include "inspect/SourceLinks.h"
#include "vm/cRunTimeError.h"
#include "inspect/cMachineWatch.h"
#include "workbench/cQtHost.h"
#include "workbench/cQtListBox.h"
#include "workbench/cQtOutputBox.h"
#include "workbench/cLegend.h"
#include "workbench/cPaneModel.h"
#include "inspect/cStackNames.h"
#include "workbench/modMain.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDataStream>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <cmath>

namespace nbx {

namespace {

QListWidget* NewList(const char* sName) {
    auto* oList = new QListWidget;
    oList->setObjectName(QString::fromLatin1(sName));
    oList->setUniformItemSizes(true);  // listings can be long; equal rows keep them fast
    return oList;
}

// A table over a pane model: whole rows selected, no grid, no row numbers (the
// first column is the address or the cell), columns that share the width.
QTableView* NewTable(const char* sName, cPaneModel* oModel, const std::vector<QHeaderView::ResizeMode>& tModes) {
    auto* oTable = new QTableView;
    oTable->setObjectName(QString::fromLatin1(sName));
    oTable->setModel(oModel);
    oModel->setParent(oTable);
    oTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    oTable->setSelectionMode(QAbstractItemView::SingleSelection);
    oTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    oTable->setShowGrid(false);
    oTable->setWordWrap(false);
    oTable->setTextElideMode(Qt::ElideMiddle);
    oTable->verticalHeader()->hide();
    oTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* oHeader = oTable->horizontalHeader();
    oHeader->setHighlightSections(false);
    oHeader->setMinimumSectionSize(24);
    for (int i = 0; i < static_cast<int>(tModes.size()); ++i)
        oHeader->setSectionResizeMode(i, tModes[static_cast<std::size_t>(i)]);
    return oTable;
}

// A pane: its caption above it.
QWidget* NewPane(QLabel*& oLabel, const char* sLabelName, const QString& sCaption, QWidget* oContent) {
    auto* oPane = new QWidget;
    auto* oLayout = new QVBoxLayout(oPane);
    oLayout->setContentsMargins(0, 0, 0, 0);
    oLayout->setSpacing(2);
    oLabel = new QLabel(sCaption);
    oLabel->setObjectName(QString::fromLatin1(sLabelName));
    oLabel->setBuddy(oContent);
    oLayout->addWidget(oLabel);
    oLayout->addWidget(oContent, 1);
    return oPane;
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

// What a watched run holds: its host (the session keeps a pointer to it) and the
// debug session, which steps by the statements of the source map. The session
// writes the program's output into a buffer of its own; the box shows it as it
// grows, and anew when a step back made the run again from the start.
struct frmDebug::cSession {
    cSession(frmDebug& oForm, tProgramCode oProgram)
        : oOutput(oForm.txtOutput), oHost(oForm.moDialogs, &oForm), oRun(std::move(oProgram), &oHost) {
        // A free run prints into the box itself.
        oHost.SetBeforeEvents([this] {
            if (bFree) oOutput.Flush();
            else ShowOutput();
        });
        oOutput.SetOnDropped([&oForm](bool bDropped) { oForm.ShowOutputDropped(bDropped); });
    }
    void ShowOutput() {
        const std::size_t lSize = oRun.OutputSize();
        // Only a run made anew (a step back) starts the box over; otherwise the box
        // gets what was printed since, so that a pump costs the new output only.
        if (lSize < lShown || oRun.OutputPart(0, sShownHead.size()) != sShownHead) {
            oOutput.Clear();
            lShown = 0;
        }
        if (lSize > lShown) oOutput.InsertAtCaret(oRun.OutputPart(lShown));
        AssumeShown();
        oOutput.Flush();
    }
    // The box already shows the run's output (a plain run printed it).
    void AssumeShown() {
        lShown = oRun.OutputSize();
        sShownHead = oRun.OutputPart(0, kHeadChars);
    }
    static constexpr std::size_t kHeadChars = 64;
    cQtOutputBox oOutput;
    cQtHost oHost;
    cDebugSession oRun;
    std::size_t lShown = 0;
    bool bFree = false;
    std::string sShownHead;  // the start of what the box shows, to see a run made anew
};

frmDebug::frmDebug(iDialogs& oDialogs, cBusyFlag& oBusy) : moDialogs(oDialogs), moBusy(oBusy) {
    setObjectName(QStringLiteral("frmDebug"));
    setWindowTitle(QStringLiteral("Execution Window"));
    CreateControls();
    resize(760, 560);
}

frmDebug::~frmDebug() = default;

void frmDebug::CreateControls() {
    btnRun = new QPushButton(QStringLiteral("Re-Run"));
    btnRun->setObjectName(QStringLiteral("btnRun"));
    btnStop = new QPushButton(QStringLiteral("Stop"));
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setEnabled(false);
    btnLegend = new QPushButton(QStringLiteral("Legend"));
    btnLegend->setObjectName(QStringLiteral("btnLegend"));
    btnLegend->setToolTip(QStringLiteral("What the instructions, operators and type codes mean"));
    lblStatus = new QLabel;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblStatus->setWordWrap(true);

    moCodeModel = new cPaneModel({QStringLiteral("Address"), QStringLiteral("Instruction"), QStringLiteral("Operands")},
                                 &ByteCodeColumns);
    // Short columns as wide as their text (the header measures the first thousand
    // rows or so, which keeps long listings fast); the rest share what is left.
    lstByteCode = NewTable("lstByteCode", moCodeModel,
                           {QHeaderView::ResizeToContents, QHeaderView::ResizeToContents, QHeaderView::Stretch});
    lstByteCode->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const std::vector<QHeaderView::ResizeMode> tStackModes = {QHeaderView::ResizeToContents, QHeaderView::Stretch,
                                                              QHeaderView::ResizeToContents, QHeaderView::Stretch,
                                                              QHeaderView::ResizeToContents};
    const QStringList tStackHeaders = {QStringLiteral("Cell"), QStringLiteral("Name"), QStringLiteral("Type"),
                                       QStringLiteral("Value"), QStringLiteral("Frame")};
    moAddrModel = new cPaneModel(tStackHeaders, &StackColumns);
    lstAddr = NewTable("lstAddr", moAddrModel, tStackModes);
    moVarModel = new cPaneModel(tStackHeaders, &StackColumns);
    moVarModel->SetNameWithValue(true);
    lstVar = NewTable("lstVar", moVarModel, tStackModes);
    txtOutput = new cPlainTextEdit;
    txtOutput->setObjectName(QStringLiteral("txtOutput"));
    txtOutput->setReadOnly(true);
    txtOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtOutput->setFont(OutputFont());
    lstSymbolTable = NewList("lstSymbolTable");

    // Byte Code on the left; the stacks, the output and the symbol table beside it.
    splPanes = new QSplitter(Qt::Horizontal);
    splPanes->setObjectName(QStringLiteral("splPanes"));
    splPanes->setChildrenCollapsible(false);
    splPanes->addWidget(NewPane(Label1, "Label1", QStringLiteral("Byte Code"), lstByteCode));
    splStacks = new QSplitter(Qt::Vertical);
    splStacks->setObjectName(QStringLiteral("splStacks"));
    splStacks->setChildrenCollapsible(false);
    splStacks->addWidget(NewPane(lblStackVar, "lblStackVar", QStringLiteral("Stack Variables"), lstVar));
    splStacks->addWidget(NewPane(lblStackAddr, "lblStackAddr", QStringLiteral("Stack Addresses"), lstAddr));
    splMiddle = new QSplitter(Qt::Vertical);
    splMiddle->setObjectName(QStringLiteral("splMiddle"));
    splMiddle->setChildrenCollapsible(false);
    splMiddle->addWidget(splStacks);
    splMiddle->addWidget(NewPane(lblProgramOut, "lblProgramOut", QStringLiteral("Program Output"), txtOutput));
    splMiddle->addWidget(NewPane(lblSymbTable, "lblSymbTable", QStringLiteral("Symbol Table"), lstSymbolTable));
    splMiddle->setStretchFactor(0, 3);
    splMiddle->setStretchFactor(1, 2);
    splMiddle->setStretchFactor(2, 1);
    splStacks->setStretchFactor(0, 2);
    splStacks->setStretchFactor(1, 1);
    splPanes->addWidget(splMiddle);
    splPanes->setStretchFactor(0, 4);
    splPanes->setStretchFactor(1, 5);

    // The front end's panes below the machine's.
    moFrontEnd = new cFrontEndPanes;
    moFrontEnd->SetIntervalSource([this] { return AnimationInterval(); });
    splFrontEnd = new QSplitter(Qt::Vertical);
    splFrontEnd->setObjectName(QStringLiteral("splFrontEndPanes"));
    splFrontEnd->setChildrenCollapsible(false);
    splFrontEnd->addWidget(splPanes);
    splFrontEnd->addWidget(moFrontEnd);
    splFrontEnd->setStretchFactor(0, 3);
    splFrontEnd->setStretchFactor(1, 2);
    splFrontEnd->setSizes({560, 400});

    CreateToolBar();
    auto* oTop = new QHBoxLayout;
    oTop->setSpacing(4);
    oTop->addWidget(btnRun);
    oTop->addWidget(btnStop);
    oTop->addWidget(tbrDebug, 1);
    oTop->addWidget(btnLegend);
    auto* oLayout = new QVBoxLayout(this);
    oLayout->setContentsMargins(4, 4, 4, 4);
    oLayout->setSpacing(4);
    oLayout->addLayout(oTop);
    // The registers lead the status line, where a narrow window cannot push
    // them out of sight as it pushes the end of the toolbar into its overflow menu.
    lblRegisters = new QLabel;
    lblRegisters->setObjectName(QStringLiteral("lblRegisters"));
    lblRegisters->setToolTip(QStringLiteral("Program counter, base pointer and source row"));
    lblRegisters->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblRegisters->hide();  // shown while a watched run has registers to show
    auto* oState = new QHBoxLayout;
    oState->setSpacing(12);
    oState->addWidget(lblRegisters, 0, Qt::AlignTop);
    oState->addWidget(lblStatus, 1);
    oLayout->addLayout(oState);
    oLayout->addWidget(splFrontEnd, 1);

    for (QWidget* oPane : {static_cast<QWidget*>(lstByteCode), static_cast<QWidget*>(txtOutput),
                           static_cast<QWidget*>(lstSymbolTable), static_cast<QWidget*>(lstAddr),
                           static_cast<QWidget*>(lstVar), static_cast<QWidget*>(moFrontEnd->TokensView()),
                           static_cast<QWidget*>(moFrontEnd->TreeView()), static_cast<QWidget*>(moFrontEnd->StepsView())})
        mtBaseFonts.emplace_back(oPane, oPane->font());
    SetRowHeights();

    connect(btnLegend, &QPushButton::clicked, this, &frmDebug::ShowLegend);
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
    connect(lstByteCode->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &frmDebug::OnByteCodeCurrentChanged);

    moAnimTimer = new QTimer(this);
    connect(moAnimTimer, &QTimer::timeout, this, &frmDebug::AnimationTick);
    UpdateCommands();
}

void frmDebug::CreateToolBar() {
    tbrDebug = new QToolBar;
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
    actStepOver = add("actStepOver", QStringLiteral("Over"),
                      QStringLiteral("Step to the next source line, running calls whole (Shift+F10)"),
                      &frmDebug::StepOver);
    actStepOut = add("actStepOut", QStringLiteral("Out"),
                     QStringLiteral("Run until the current procedure returns (Ctrl+Shift+F10)"), &frmDebug::StepOut);
    actStepBack = add("actStepBack", QStringLiteral("Back"), QStringLiteral("Step back one instruction (Shift+F11)"),
                      &frmDebug::StepBack);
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
}

void frmDebug::ReRun() {
    if (moBusy.IsBusy()) return;
    Execute();
}

void frmDebug::Stop() {
    if (moFreeRun != nullptr) {
        moFreeRun->RequestStop();
        return;
    }
    // A watched run that stands between two commands ends here; one going on
    // reports its stop when its command returns.
    if (IsWatching() && !mbWatchRunning)
        ReportEnd(QStringLiteral("Stopped at line %1").arg(moSession->oRun.Line()));
    EndWatch();
}

void frmDebug::SetRunning(cDebugSession* oFreeRun) {
    moFreeRun = oFreeRun;
    UpdateCommands();
}

void frmDebug::UpdateCommands() {
    const bool bRunning = IsRunning();
    const bool bIdle = !bRunning && moByteCode != nullptr;
    btnRun->setEnabled(bIdle);
    btnStop->setEnabled(bRunning || IsWatching());
    actStepIstro->setEnabled(bIdle);
    actStepLine->setEnabled(bIdle);
    actStepOver->setEnabled(bIdle);
    actStepOut->setEnabled(bIdle);
    actStepBack->setEnabled(bIdle && IsWatching());
    actContinue->setEnabled(bIdle);
    actAnimate->setEnabled(bIdle && !IsAnimating());
    actPause->setEnabled(CanPause());
    emit stateChanged();
}

void frmDebug::ListProgram() {
    cQtListBox oSymbols(lstSymbolTable);
    moSymbTable->Output(0, oSymbols);
    moMap.reset();
    mlMarkedPC = -1;
    mtMarkedLines.clear();  // the listing is made anew
    const cStackNames oNames(moSymbTable);
    moCodeModel->SetRows(ByteCodeRows(*moByteCode, &oNames));
    lstByteCode->scrollToTop();
    moMap = std::make_unique<cCodeMap>(*moByteCode, oNames.Entries());
    if (moListed != moByteCode) mtAddrBreaks.clear();
    moListed = moByteCode;
    MarkByteCode();
}

void frmDebug::ShowNotCompiled() {
    EndWatch();
    moByteCode.reset();
    moSymbTable.reset();
    moSourceMap.reset();
    moListed.reset();
    moMap.reset();
    mtAddrBreaks.clear();
    mtMarkedLines.clear();
    mlMarkedPC = -1;
    moCodeModel->Clear();
    lstSymbolTable->clear();
    txtOutput->clear();
    ShowOutputDropped(false);
    ClearStacks();
    moFrontEnd->Clear();
    lblStatus->setText(QStringLiteral("The program did not compile: the log of the editor window says why. "
                                      "Re-Run waits for a Run that compiles."));
    UpdateCommands();
}

void frmDebug::ShowProgram() {
    if (!moByteCode || !moSymbTable || IsRunning()) return;
    EndWatch();
    ClearStacks();
    txtOutput->clear();
    try {
        ListProgram();
    } catch (const cError& oError) {
        ReportFailure(QStringLiteral("Runtime Error: ") + Describe(oError));
        return;
    }
    lblStatus->setText(QStringLiteral("Compiled, not run: Run or a step command runs it"));
    UpdateCommands();
}

QString frmDebug::Status() const { return lblStatus->text(); }

void frmDebug::ReportEnd(const QString& sText) {
    lblStatus->setText(sText);
    emit runOutcome(sText);
}

// A run-time error marks its line in the editor, selects the failing instruction,
// and stays in the status line and the log after its box is closed. A stop by the
// user is no error: it is told as a stop.
void frmDebug::ReportError(const cError& oError, std::int32_t lRow) {
    if (IsStopRequest(oError)) {
        ReportEnd(QString::fromLatin1(mbPauseRequested ? "Paused at line %1" : "Stopped at line %1").arg(lRow));
        mbPauseRequested = false;
        return;
    }
    if (oError.Number() == kErrRunTime) emit runTimeErrorAt(lRow);
    ReportFailure(QStringLiteral("Runtime Error: ") + Describe(oError));
    // A type mismatch gets a line of advice under it, naming the types a watched
    // run saw meet; a plain run does not follow its operands' types.
    if (!IsRunTimeError(oError, kRteTypeMismatch)) return;
    const std::vector<std::string> tTypes =
        moSession ? moSession->oRun.MismatchTypes() : std::vector<std::string>{};
    emit runOutcome(QStringLiteral("Hint: ") +
                    (tTypes.size() == 2 ? QString::fromStdString(TypeMismatchHint(tTypes[0], tTypes[1]))
                                        : QStringLiteral("an operator met two values of different types. Both sides "
                                                         "must have one type: cstr(n) turns a number into text, "
                                                         "clng(s) text into a number.")));
}

void frmDebug::ReportFailure(const QString& sText) {
    ReportEnd(sText);
    ShowError(moDialogs, this, sText);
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
        ReportFailure(QStringLiteral("Runtime Error: ") + Describe(oError));
    } catch (const std::exception& oError) {
        ReportFailure(QStringLiteral("Runtime Error: ") + QString::fromUtf8(oError.what()));
    }
    if (mbCloseAfterRun) {
        mbCloseAfterRun = false;
        close();
    }
}

// A plain run: a debug session's free run, so that a pause can take it up where
// it stands. Whatever way it ends, the stacks show the machine as it stood then.
void frmDebug::RunMachine() {
    ClearStacks();
    mbPauseRequested = false;
    lblStatus->setText(QStringLiteral("Running..."));
    ListProgram();

    auto oSession = std::make_unique<cSession>(*this, tProgramCode{moByteCode, moSymbTable, moSourceMap});
    cDebugSession& oRun = oSession->oRun;
    oRun.SetLineBreakpoints(mtRowBreaks);
    oRun.SetAddressBreakpoints(mtAddrBreaks);
    cDebugSession::eHalt eHalt = cDebugSession::eHalt::End;
    {
        // Stop, Pause and Re-Run follow the run, also when it ends with an error.
        struct cRunning {
            frmDebug& oForm;
            cSession& oSession;
            cRunning(frmDebug& oF, cSession& oS) : oForm(oF), oSession(oS) {
                oSession.bFree = true;
                oForm.SetRunning(&oSession.oRun);
            }
            ~cRunning() {
                oSession.bFree = false;
                oForm.SetRunning(nullptr);
            }
        } oRunning(*this, *oSession);
        eHalt = oRun.RunFree(oSession->oOutput);
    }
    oSession->oOutput.Flush();
    if (eHalt == cDebugSession::eHalt::Paused) {
        mbPauseRequested = false;
        moSession = std::move(oSession);
        moSession->AssumeShown();
        Refresh();
        const QString sPaused = QStringLiteral("Paused at line %1").arg(moSession->oRun.Line());
        emit runOutcome(sPaused);
        lblStatus->setText(sPaused +
                           QStringLiteral(": Step, Line, Over, Out, Continue or Animate go on; Stop ends the run"));
        UpdateCommands();
        return;
    }
    const cVirtualMachine& oMachine = oRun.Watch().Machine();
    ShowMachine(oMachine);
    if (eHalt == cDebugSession::eHalt::End) {
        ReportEnd(QStringLiteral("Run ended"));
        return;
    }
    SelectInstruction(oMachine.GetPC());
    const std::int32_t lLine = LineAt(oMachine.GetPC(), oMachine.GetRow());
    if (eHalt == cDebugSession::eHalt::Stopped || !oRun.Failure()) {
        mbPauseRequested = false;
        ReportEnd(QStringLiteral("Stopped at line %1").arg(lLine));
        return;
    }
    ReportError(*oRun.Failure(), lLine);
}

// The stacks of a machine that no watch followed: the globals are named, frames
// are not known.
void frmDebug::ShowMachine(const cVirtualMachine& oMachine) {
    std::vector<std::string> tNames = cStackNames(moSymbTable).Globals();
    std::vector<std::string> tFrames(tNames.size(), "global");
    FillStack(moVarModel, oMachine.GetStackVar(), tNames, tFrames, -1, -1, -1);
    FillStack(moAddrModel, oMachine.GetStackAddr(), {}, {}, -1, -1, -1);
}

// The caption says when the pane holds only the end of a long output.
void frmDebug::ShowOutputDropped(bool bDropped) {
    lblProgramOut->setText(bDropped ? QStringLiteral("Program Output (earlier lines dropped: the last %1 are kept)")
                                          .arg(cQtOutputBox::kMaxLines)
                                    : QStringLiteral("Program Output"));
}

void frmDebug::ClearStacks() {
    moVarModel->Clear();
    moAddrModel->Clear();
}

// ---------------------------------------------------------------- the watched run

bool frmDebug::IsWatching() const {
    return moSession && moSession->oRun.Outcome() == cDebugSession::eOutcome::Running;
}

bool frmDebug::IsAnimating() const { return moAnimTimer->isActive(); }

const cMachineWatch* frmDebug::Watch() const { return moSession ? &moSession->oRun.Watch() : nullptr; }

const cDebugSession* frmDebug::Session() const { return moSession ? &moSession->oRun : nullptr; }

// The first line of the statement the instruction at lAddr belongs to; lFallback
// when the source map does not know it (code of the resource library).
std::int32_t frmDebug::LineAt(std::int32_t lAddr, std::int32_t lFallback) const {
    if (!moSourceMap) return lFallback;
    const std::int32_t lStatement = moSourceMap->StatementAt(lAddr);
    if (lStatement == cSourceMap::kNoStatement) return lFallback;
    const tSourceStatement& oStatement = moSourceMap->Statement(lStatement);
    return oStatement.bLibrary || !oStatement.oSpan.IsKnown() ? lFallback : oStatement.oSpan.lFirstLine;
}

// A line breakpoint holds where a run of its statement's code begins.
bool frmDebug::StandsOnBreakpoint() const {
    if (!moSession) return false;
    const std::int32_t lPC = moSession->oRun.PC();
    if (mtAddrBreaks.count(lPC) != 0) return true;
    if (!moSourceMap || mtRowBreaks.count(moSession->oRun.Line()) == 0) return false;
    for (const auto& oRunStart : moSourceMap->Runs())
        if (oRunStart.first == lPC) return true;
    return false;
}

bool frmDebug::StartWatch() {
    if (!moByteCode || !moSymbTable) return false;
    EndWatch();
    if (moSession) return false;
    try {
        ClearStacks();
        ListProgram();
    } catch (const cError& oError) {
        ReportFailure(QStringLiteral("Runtime Error: ") + Describe(oError));
        return false;
    }
    lblStatus->setText(QStringLiteral("Watching the run: Step, Line, Over, Out, Continue or Animate go on"));
    moSession = std::make_unique<cSession>(*this, tProgramCode{moByteCode, moSymbTable, moSourceMap});
    moSession->oRun.SetLineBreakpoints(mtRowBreaks);
    moSession->oRun.SetAddressBreakpoints(mtAddrBreaks);
    moSession->oOutput.Clear();
    moSession->oRun.Start();
    Refresh();
    UpdateCommands();
    return true;
}

// Ends the watched run; one that is going on is asked to stop and ends when its
// command returns.
void frmDebug::EndWatch() {
    if (mbWatchRunning) {
        mbEndRequested = true;
        moSession->oRun.RequestStop();
        return;
    }
    StopAnimation();
    if (!moSession) return;
    moSession.reset();
    mlMarkedPC = -1;
    MarkByteCode();
    lblRegisters->clear();
    lblRegisters->hide();
    emit executionRowChanged(0);
    UpdateCommands();
}

void frmDebug::StepInstruction() { Command(eCommand::Step); }
void frmDebug::StepLine() { Command(eCommand::Line); }
void frmDebug::StepOver() { Command(eCommand::Over); }
void frmDebug::StepOut() { Command(eCommand::Out); }
void frmDebug::Continue() { Command(eCommand::Continue); }
void frmDebug::StepBack() { Command(eCommand::Back); }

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
    cDebugSession& oRun = oSession.oRun;
    cDebugSession::eHalt eHalt = cDebugSession::eHalt::Step;
    // The main program has no call to return from: a step out there runs on, to
    // the end or a breakpoint, and the status line says why.
    const bool bOutOfMain = eWhat == eCommand::Out && oRun.Depth() == 0;
    switch (eWhat) {
        case eCommand::Step: eHalt = oRun.StepInstruction(); break;
        case eCommand::Line: {
            // Statements of the resource library have no line in the program: a
            // step by line goes through them. A new run already stands on its
            // first statement, which the session enters only with its first
            // instruction: the step goes on to the next one.
            bool bOnFirst = oRun.Steps() == 0 && oRun.Statement() != cSourceMap::kNoStatement;
            const std::int32_t lFirst = oRun.Statement();
            for (;;) {
                eHalt = oRun.StepLine();
                if (eHalt != cDebugSession::eHalt::Statement) break;
                const bool bStillFirst = bOnFirst && oRun.Statement() == lFirst && oRun.Depth() == 0;
                bOnFirst = false;
                if (!bStillFirst && oRun.Line() != 0) break;
            }
            break;
        }
        case eCommand::Over:
        case eCommand::Out: {
            eHalt = eWhat == eCommand::Over ? oRun.StepOver() : oRun.StepOut();
            // A stop in the resource library's code has no line to show: go on
            // over it, back to the program's own statements.
            while ((eHalt == cDebugSession::eHalt::Statement || eHalt == cDebugSession::eHalt::Arrived) &&
                   oRun.Line() == 0)
                eHalt = oRun.StepOver();
            break;
        }
        case eCommand::Continue: eHalt = oRun.Continue(); break;
        case eCommand::Back: {
            // A step back runs the program again from its start: a long way back
            // leaves the window answering, and Stop cancels it.
            const QString sBefore = lblStatus->text();
            if (oRun.Steps() > cDebugSession::kFastFrom)
                lblStatus->setText(QStringLiteral("Stepping back: the run is made again from its start (Stop ends it)"));
            oRun.StepBack();
            lblStatus->setText(sBefore);
            break;
        }
    }
    mbWatchRunning = false;
    oSession.ShowOutput();
    if (mbEndRequested || mbCloseAfterRun) {
        mbEndRequested = false;
        Refresh();
        ReportEnd(QStringLiteral("Stopped at line %1").arg(oRun.Line()));
        EndWatch();
        if (mbCloseAfterRun) {
            mbCloseAfterRun = false;
            close();
        }
        return;
    }
    Refresh();
    const bool bEnded = eHalt == cDebugSession::eHalt::End;
    const bool bFailed = eHalt == cDebugSession::eHalt::Error && oRun.Failure();
    if (bEnded || bFailed) StopAnimation();
    if (bEnded) ReportEnd(QStringLiteral("Run ended"));
    if (bFailed) {
        SelectInstruction(oRun.PC());
        ReportError(*oRun.Failure(), LineAt(oRun.PC(), oRun.Watch().Machine().GetRow()));
    }
    if (bOutOfMain && bEnded)
        lblStatus->setText(QStringLiteral("Run ended: Step Out in the main program has no call to return from"));
    if (bOutOfMain && eHalt == cDebugSession::eHalt::Breakpoint)
        lblStatus->setText(QStringLiteral("No call to return from in the main program: Step Out ran on to the "
                                          "breakpoint on line %1")
                               .arg(oRun.Line()));
    UpdateCommands();
}

// A plain run stops where it stands and goes on as a watched run from there.
void frmDebug::Pause() {
    if (mbWatchRunning) {
        mbPauseRequested = true;
        moSession->oRun.RequestPause();
    }
    if (moFreeRun != nullptr) {
        mbPauseRequested = true;
        moFreeRun->RequestPause();
    }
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
    if (!mbAnimFirstTick && StandsOnBreakpoint()) {
        StopAnimation();
        return;
    }
    mbAnimFirstTick = false;
    RunCommand(eCommand::Step);
}

// ---------------------------------------------------------------- showing the machine

void frmDebug::Refresh() {
    if (!moSession) return;
    const cDebugSession& oRun = moSession->oRun;
    const cMachineWatch& oWatch = oRun.Watch();
    const cVirtualMachine& oMachine = oWatch.Machine();
    const cMachineWatch::tFrame* oFrame = oWatch.CurrentFrame();
    const std::int32_t lVarCount = oMachine.GetStackVar().Count();
    const std::int32_t lAddrCount = oMachine.GetStackAddr().Count();
    // Which call's frame holds each cell: the globals below the first frame, then
    // each frame up to the next one.
    std::vector<std::string> tVarFrames(static_cast<std::size_t>(std::max(lVarCount, 0)));
    std::vector<std::string> tAddrFrames(static_cast<std::size_t>(std::max(lAddrCount, 0)));
    const std::size_t lGlobals = std::min(oWatch.Names().Globals().size(), tVarFrames.size());
    std::fill_n(tVarFrames.begin(), lGlobals, std::string("global"));
    for (const cMachineWatch::tFrame& oCall : oWatch.Frames()) {
        const std::string sProc = oCall.oProc ? oCall.oProc->sName : std::string();
        // A frame whose arguments are still being worked out belongs to no procedure yet.
        const std::string sLabel = oCall.bActive ? sProc : "new call";
        for (std::int32_t i = std::max(oCall.lBase, 0); i < lVarCount; ++i) tVarFrames[static_cast<std::size_t>(i)] = sLabel;
        for (std::int32_t i = std::max(oCall.lAddrBase, 0); i < std::min(lAddrCount, oCall.lAddrBase + 3); ++i)
            tAddrFrames[static_cast<std::size_t>(i)] = sLabel;
    }
    FillStack(moVarModel, oMachine.GetStackVar(), oWatch.VarNames(), tVarFrames, oFrame ? oFrame->lBase : -1,
              oFrame ? lVarCount : -1, oFrame ? oMachine.GetBP() : -1);
    FillStack(moAddrModel, oMachine.GetStackAddr(), oWatch.AddrNames(), tAddrFrames,
              oFrame ? oFrame->lAddrBase : -1, oFrame ? std::min(lAddrCount, oFrame->lAddrBase + 3) : -1, -1);

    const bool bEnded = oRun.Outcome() == cDebugSession::eOutcome::Ended;
    mlMarkedPC = bEnded ? -1 : oMachine.GetPC();
    MarkByteCode();
    SelectInstruction(mlMarkedPC);
    QString sState;
    if (bEnded) sState = QStringLiteral("  (ended)");
    else if (oWatch.Failure()) sState = QStringLiteral("  (error)");
    lblRegisters->show();
    lblRegisters->setText(QStringLiteral("PC %1  BP %2  Row %3%4")
                              .arg(oMachine.GetPC())
                              .arg(oMachine.GetBP())
                              .arg(bEnded ? 0 : oRun.Line())
                              .arg(sState));
    emit executionRowChanged(bEnded ? 0 : oRun.Line());
}

// Makes the instruction at lAddr the current row of the listing and shows it.
void frmDebug::SelectInstruction(std::int32_t lAddr) {
    const int iLine = moMap ? moMap->LineOf(lAddr) : -1;
    if (iLine < 0) return;
    mbSelecting = true;
    const QModelIndex oIndex = moCodeModel->index(iLine, 0);
    lstByteCode->selectionModel()->setCurrentIndex(
        oIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lstByteCode->scrollTo(oIndex);
    mbSelecting = false;
}

// Lists a stack with its cells' names and frames, then marks the cells from
// lMarkFrom up to lMarkTo and the cell lBold.
void frmDebug::FillStack(cPaneModel* oModel, const cStack& oStack, const std::vector<std::string>& tNames,
                         const std::vector<std::string>& tFrames, std::int32_t lMarkFrom, std::int32_t lMarkTo,
                         std::int32_t lBold) {
    oModel->SetRows(StackRows(oStack, tNames, tFrames));
    for (std::int32_t i = std::max(lMarkFrom, 0); i < std::min(lMarkTo, oModel->Count()); ++i)
        oModel->SetBackground(i, moScheme.cFrame);
    if (lBold >= 0) oModel->SetBold(lBold, true);
}

// Only the lines that carry a mark are touched: listings can be very long.
void frmDebug::MarkByteCode() {
    if (!moMap) return;
    moCodeModel->ClearMarks();
    mtMarkedLines.clear();
    std::set<std::int32_t> tMarked = mtAddrBreaks;
    if (mlMarkedPC >= 0) tMarked.insert(mlMarkedPC);
    for (const std::int32_t lAddr : tMarked) {
        const int iLine = moMap->LineOf(lAddr);
        if (iLine < 0) continue;
        const bool bPC = lAddr == mlMarkedPC;
        moCodeModel->SetIcon(iLine, MarkIcon(mtAddrBreaks.count(lAddr) != 0, bPC, moScheme));
        if (bPC) moCodeModel->SetBackground(iLine, moScheme.cPC);
        mtMarkedLines.push_back(iLine);
    }
}

void frmDebug::OnByteCodeCurrentChanged(const QModelIndex& oCurrent) {
    if (mbSelecting || !moMap || !oCurrent.isValid()) return;
    const std::int32_t lAddr = moMap->AddressAt(oCurrent.row());
    if (lAddr < 0) return;
    const tSourceSpan oSpan = moSourceMap ? StatementSpanAt(*moSourceMap, lAddr) : tSourceSpan{};
    emit sourceSpanSelected(oSpan.lFirstLine, oSpan.lFirstCol, oSpan.lLastLine, oSpan.lLastCol);
    moFrontEnd->SelectNodeOfAddress(lAddr);
}

void frmDebug::SelectSourceRow(std::int32_t lRow) {
    if (!moMap) return;
    std::vector<std::int32_t> tLines;
    if (moSourceMap)
        for (const std::int32_t lAddr : InstructionsOfLine(*moSourceMap, *moMap, lRow)) tLines.push_back(moMap->LineOf(lAddr));
    mbSelecting = true;
    QItemSelection oSelection;
    for (const std::int32_t lLine : tLines)
        oSelection.select(moCodeModel->index(lLine, 0), moCodeModel->index(lLine, moCodeModel->columnCount() - 1));
    lstByteCode->selectionModel()->select(oSelection, QItemSelectionModel::ClearAndSelect);
    if (!tLines.empty()) {
        const QModelIndex oFirst = moCodeModel->index(tLines.front(), 0);
        lstByteCode->selectionModel()->setCurrentIndex(oFirst, QItemSelectionModel::NoUpdate);
        lstByteCode->scrollTo(oFirst);
    }
    mbSelecting = false;
}

void frmDebug::SelectAddresses(const std::vector<std::int32_t>& tAddresses) {
    if (!moMap) return;
    mbSelecting = true;
    QItemSelection oSelection;
    int iFirst = -1;
    for (const std::int32_t lAddr : tAddresses) {
        const int iLine = moMap->LineOf(lAddr);
        if (iLine < 0) continue;
        if (iFirst < 0) iFirst = iLine;
        oSelection.select(moCodeModel->index(iLine, 0), moCodeModel->index(iLine, moCodeModel->columnCount() - 1));
    }
    lstByteCode->selectionModel()->select(oSelection, QItemSelectionModel::ClearAndSelect);
    if (iFirst >= 0) {
        const QModelIndex oFirst = moCodeModel->index(iFirst, 0);
        lstByteCode->selectionModel()->setCurrentIndex(oFirst, QItemSelectionModel::NoUpdate);
        lstByteCode->scrollTo(oFirst);
    }
    mbSelecting = false;
}

// ---------------------------------------------------------------- breakpoints

void frmDebug::SetLineBreakpoints(std::set<std::int32_t> tRows) {
    mtRowBreaks = std::move(tRows);
    if (moSession) moSession->oRun.SetLineBreakpoints(mtRowBreaks);
}

bool frmDebug::ToggleAddressBreakpoint(std::int32_t lAddr) {
    if (!moMap || moMap->LineOf(lAddr) < 0) return false;
    const bool bOn = mtAddrBreaks.erase(lAddr) == 0;
    if (bOn) mtAddrBreaks.insert(lAddr);
    if (moSession) moSession->oRun.SetAddressBreakpoints(mtAddrBreaks);
    MarkByteCode();
    return bOn;
}

void frmDebug::ClearAddressBreakpoints() {
    mtAddrBreaks.clear();
    if (moSession) moSession->oRun.SetAddressBreakpoints(mtAddrBreaks);
    MarkByteCode();
}

void frmDebug::ToggleSelectedBreakpoint() {
    if (moMap) ToggleAddressBreakpoint(moMap->AddressAt(lstByteCode->currentIndex().row()));
}

// ---------------------------------------------------------------- looks

void frmDebug::SetZoom(int iStep) {
    for (auto& [oPane, oBase] : mtBaseFonts) {
        QFont oFont = oBase;
        if (iStep != 0) oFont.setPointSizeF(std::max(4.0, oBase.pointSizeF() + iStep));
        oPane->setFont(oFont);
    }
    SetRowHeights();
    Refresh();
}

// Rows as high as their font.
void frmDebug::SetRowHeights() {
    for (QTableView* oTable : {lstByteCode, lstAddr, lstVar, moFrontEnd->TokensView(), moFrontEnd->StepsView()}) {
        const QFontMetrics oMetrics(oTable->font());
        oTable->verticalHeader()->setDefaultSectionSize(oMetrics.height() + 4);
        oTable->horizontalHeader()->setFont(oTable->font());
    }
}

void frmDebug::SetScheme(const cColourScheme& oScheme) {
    moScheme = oScheme;
    moFrontEnd->SetDark(oScheme.bDark);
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

QByteArray frmDebug::SaveState() const {
    QByteArray oState;
    QDataStream oOut(&oState, QIODevice::WriteOnly);
    oOut << splPanes->saveState() << splMiddle->saveState() << splStacks->saveState() << splFrontEnd->saveState();
    return oState;
}

bool frmDebug::RestoreState(const QByteArray& oState) {
    QDataStream oIn(oState);
    QByteArray oPanes;
    QByteArray oMiddle;
    QByteArray oStacks;
    oIn >> oPanes >> oMiddle >> oStacks;
    if (oIn.status() != QDataStream::Ok) return false;
    // A state kept before the front end's panes came has no place for them.
    QByteArray oFrontEnd;
    oIn >> oFrontEnd;
    if (oIn.status() == QDataStream::Ok) splFrontEnd->restoreState(oFrontEnd);
    return splPanes->restoreState(oPanes) && splMiddle->restoreState(oMiddle) && splStacks->restoreState(oStacks);
}

void frmDebug::ShowLegend() {
    auto* oLegend = findChild<cLegendDialog*>();
    if (!oLegend) {
        oLegend = new cLegendDialog(this);
        oLegend->setModal(false);
    }
    oLegend->show();
    oLegend->raise();
}

}  // namespace nbx
