/*
 * Builds the Execution Window from tables over the listing and the machine's stacks, an output box
 * and the front end's panes, and ties the window to the run host. The constructor creates the
 * controls before it gives the host an owner and a pump callback, because a command can reach the
 * panes from then on; the destructor takes both back. Buttons, shortcuts and toolbar actions lead
 * to slots of the window. Since events are handled while a command runs, ReRun() and closeEvent()
 * check for a running command first. Fonts, colours and splitter positions can change without
 * touching the run.
 */
#include "workbench/frmDebug.h"

#include "inspect/cPresentation.h"
#include "workbench/cBusyFlag.h"
#include "workbench/cFrontEndPanes.h"
#include "workbench/cLegend.h"
#include "workbench/cPaneModel.h"
#include "workbench/cPlainTextEdit.h"
#include "workbench/cQtOutputBox.h"
#include "workbench/cRunHost.h"
#include "workbench/modMain.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDataStream>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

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
QTableView* NewTable(const char* sName, QAbstractItemModel* oModel, const std::vector<QHeaderView::ResizeMode>& tModes) {
    auto* oTable = new QTableView;
    oTable->setObjectName(QString::fromLatin1(sName));
    oTable->setModel(oModel);
    // A view does not own the model it shows; as the table's child the model is deleted together
    // with it.
    oModel->setParent(oTable);
    oTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    oTable->setSelectionMode(QAbstractItemView::SingleSelection);
    oTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    oTable->setShowGrid(false);
    oTable->setWordWrap(false);
    oTable->setTextElideMode(Qt::ElideMiddle);
    oTable->verticalHeader()->hide();
    // Fixed rows take the header's default height, which SetRowHeights() sets, so no row has to be
    // measured.
    oTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* oHeader = oTable->horizontalHeader();
    oHeader->setHighlightSections(false);
    oHeader->setMinimumSectionSize(24);
    // Modes belong to header sections, which exist only once the model is set, so setModel() has
    // to come first and tModes must not be longer than the model has columns.
    for (int i = 0; i < static_cast<int>(tModes.size()); ++i)
        oHeader->setSectionResizeMode(i, tModes[static_cast<std::size_t>(i)]);
    // Columns fit the rows on screen, not the whole table: a stack may be
    // millions of cells deep, and only the rows shown are ever read.
    oHeader->setResizeContentsPrecision(0);
    return oTable;
}

// A pane: its caption above it.
QWidget* NewPane(QLabel*& oLabel, const char* sLabelName, const QString& sCaption, QWidget* oContent) {
    // The layout makes the label and oContent children of the pane, so they are deleted with it;
    // the caller gets the label back through oLabel and must not delete it.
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

}  // namespace

frmDebug::frmDebug(iDialogs& oDialogs, cBusyFlag& oBusy, cPresentation& oModel, cRunHost& oHost)
    : moDialogs(oDialogs), moBusy(oBusy), moModel(oModel), moHost(oHost) {
    setObjectName(QStringLiteral("frmDebug"));
    CreateControls();
    resize(760, 560);
    // The model's runs show their boxes over this window, and while a command
    // runs the panes follow it from the event pump.
    moHost.SetOwner(this);
    moHost.SetBeforeEvents([this] { OnPump(); });
    moSinceRefresh.start();
    ShowProgram();
}

frmDebug::~frmDebug() {
    // The host outlives this window and its callback holds this, so both ties are cut here.
    // SetOwner(nullptr) then builds a host over the default window, whose hook finds the callback
    // empty and does nothing.
    moHost.SetBeforeEvents(nullptr);
    moHost.SetOwner(nullptr);
}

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

    moCodeModel = new cListingModel;
    // Short columns as wide as their text; the operands take what is left.
    lstByteCode = NewTable("lstByteCode", moCodeModel,
                           {QHeaderView::Interactive, QHeaderView::ResizeToContents, QHeaderView::Stretch,
                            QHeaderView::ResizeToContents});
    // Replaces the single selection of NewTable(), so that several instructions can be selected at
    // once.
    lstByteCode->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const std::vector<QHeaderView::ResizeMode> tStackModes = {QHeaderView::Interactive, QHeaderView::Stretch,
                                                              QHeaderView::ResizeToContents, QHeaderView::Stretch,
                                                              QHeaderView::ResizeToContents};
    // Both stack models read from moModel by reference and differ only in the stack they show;
    // NewTable() makes each the child of its table.
    moAddrModel = new cStackModel(moModel, cStackModel::eStack::Addresses);
    lstAddr = NewTable("lstAddr", moAddrModel, tStackModes);
    moVarModel = new cStackModel(moModel, cStackModel::eStack::Variables);
    lstVar = NewTable("lstVar", moVarModel, tStackModes);
    txtOutput = new cPlainTextEdit;
    txtOutput->setObjectName(QStringLiteral("txtOutput"));
    txtOutput->setReadOnly(true);
    txtOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtOutput->setFont(OutputFont());
    // The output box keeps a plain pointer to txtOutput and flushes into it when destroyed. As a
    // member it goes before the base class deletes the child widgets, so the pointer still holds
    // then.
    moOutput = std::make_unique<cQtOutputBox>(txtOutput);
    moOutput->SetOnDropped([this](bool bDropped) { ShowOutputDropped(bDropped); });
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
    // Stretch factors go by the order in which the panes were added: 0 is the stacks, 1 the
    // output, 2 the symbol table. A pane inserted between them shifts the numbers.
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
    // Given as a function, not a number, so that each call works the interval out anew.
    moFrontEnd->SetIntervalSource([this] { return AnimationInterval(); });
    splFrontEnd = new QSplitter(Qt::Vertical);
    splFrontEnd->setObjectName(QStringLiteral("splFrontEndPanes"));
    splFrontEnd->setChildrenCollapsible(false);
    splFrontEnd->addWidget(splPanes);
    splFrontEnd->addWidget(moFrontEnd);
    splFrontEnd->setStretchFactor(0, 3);
    splFrontEnd->setStretchFactor(1, 2);
    // The sizes act as proportions: a height of 480 would be split into about 280 and 200, as far
    // as the panes' minimum sizes allow.
    splFrontEnd->setSizes({560, 400});

    // Has to run before the row below is laid out, which places tbrDebug.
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
    lblRegisters->setToolTip(QStringLiteral("Program counter, base pointer and line"));
    lblRegisters->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblRegisters->hide();  // shown while a watched run has registers to show
    auto* oState = new QHBoxLayout;
    oState->setSpacing(12);
    oState->addWidget(lblRegisters, 0, Qt::AlignTop);
    oState->addWidget(lblStatus, 1);
    oLayout->addLayout(oState);
    oLayout->addWidget(splFrontEnd, 1);

    // The fonts are recorded once, after txtOutput got its own font and before any zoom, because
    // SetZoom() works from them. A pane left out of this list does not follow the zoom.
    for (QWidget* oPane : {static_cast<QWidget*>(lstByteCode), static_cast<QWidget*>(txtOutput),
                           static_cast<QWidget*>(lstSymbolTable), static_cast<QWidget*>(lstAddr),
                           static_cast<QWidget*>(lstVar), static_cast<QWidget*>(moFrontEnd->TokensView()),
                           static_cast<QWidget*>(moFrontEnd->TreeView()), static_cast<QWidget*>(moFrontEnd->StepsView())})
        mtBaseFonts.emplace_back(oPane, oPane->font());
    SetRowHeights();

    connect(btnLegend, &QPushButton::clicked, this, &frmDebug::ShowLegend);
    connect(btnRun, &QPushButton::clicked, this, &frmDebug::ReRun);
    connect(btnStop, &QPushButton::clicked, this, &frmDebug::Stop);
    // The shortcut holds for the whole window and does not go through btnStop, so Escape calls
    // Stop() even while the button is disabled.
    auto* oEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(oEscape, &QShortcut::activated, this, &frmDebug::Stop);

    // F9 or the context menu on an instruction sets or clears its breakpoint.
    auto* actBreak = new QAction(QStringLiteral("Toggle Breakpoint"), lstByteCode);
    actBreak->setObjectName(QStringLiteral("actToggleAddrBreak"));
    actBreak->setShortcut(QKeySequence(Qt::Key_F9));
    // F9 acts only while the listing itself has the focus.
    actBreak->setShortcutContext(Qt::WidgetShortcut);
    lstByteCode->addAction(actBreak);
    lstByteCode->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(actBreak, &QAction::triggered, this, &frmDebug::ToggleSelectedBreakpoint);
    // The selection model came with setModel() in NewTable(); giving the table another model would
    // replace it and leave this connection on the old one.
    connect(lstByteCode->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &frmDebug::OnByteCodeCurrentChanged);

    moAnimTimer = new QTimer(this);
    connect(moAnimTimer, &QTimer::timeout, this, &frmDebug::AnimationTick);
}

void frmDebug::CreateToolBar() {
    tbrDebug = new QToolBar;
    tbrDebug->setObjectName(QStringLiteral("tbrDebug"));
    tbrDebug->setIconSize(QSize(16, 16));
    tbrDebug->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Makes one toolbar action and ties it to a slot without arguments; the checked flag of
    // triggered is dropped. The keys named in the tips are text only and set no shortcut here, so
    // a changed key needs its tip changed too.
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
    // Set before valueChanged is connected: the slot uses moAnimTimer, which CreateControls()
    // creates only after the toolbar, so a signal at this point would find no timer.
    sldSpeed->setValue(4);
    sldSpeed->setFixedWidth(60);
    sldSpeed->setToolTip(QStringLiteral("Animation speed"));
    tbrDebug->addWidget(sldSpeed);
    connect(sldSpeed, &QSlider::valueChanged, this, [this] {
        // A running timer starts counting again with the new interval; an idle one is left alone,
        // so moving the slider never starts an animation.
        if (moAnimTimer->isActive()) moAnimTimer->setInterval(AnimationInterval());
    });
}

void frmDebug::ReRun() {
    // The button can be clicked while a command is pumping events; without this check a second run
    // would start inside the first.
    if (moBusy.IsBusy()) return;
    Execute();
}

// ---------------------------------------------------------------- looks

void frmDebug::SetZoom(int iStep) {
    for (auto& [oPane, oBase] : mtBaseFonts) {
        QFont oFont = oBase;
        // Always reckoned from the recorded font, so repeated calls do not add up. With a base of
        // 10 points, step 3 gives 13 and step -8 gives 4, the lower limit; step 0 restores the
        // base font exactly.
        if (iStep != 0) oFont.setPointSizeF(std::max(4.0, oBase.pointSizeF() + iStep));
        oPane->setFont(oFont);
    }
    SetRowHeights();
}

// Rows as high as their font; the listing's address as wide as its mark and five digits.
void frmDebug::SetRowHeights() {
    // Column 0 is in Interactive mode, so a width set here holds until the user drags it or the
    // zoom changes. With digits 8 pixels wide it is 6 * 8 + 32 = 80.
    lstByteCode->horizontalHeader()->resizeSection(
        0, QFontMetrics(lstByteCode->font()).horizontalAdvance(QStringLiteral("000000")) + 16 + 16);
    for (QTableView* oTable : {lstByteCode, lstAddr, lstVar, moFrontEnd->TokensView(), moFrontEnd->StepsView()}) {
        const QFontMetrics oMetrics(oTable->font());
        // A font 15 pixels high gives rows of 19. This must follow each font change, as fixed rows
        // do not adapt by themselves.
        oTable->verticalHeader()->setDefaultSectionSize(oMetrics.height() + 4);
        oTable->horizontalHeader()->setFont(oTable->font());
    }
}

void frmDebug::SetScheme(const cColourScheme& oScheme) {
    moScheme = oScheme;
    moFrontEnd->SetDark(oScheme.bDark);
    Redraw();
}

// A window closed during a command ends the run first and closes as soon as the
// command hands back; one closed between commands ends the run it shows.
void frmDebug::closeEvent(QCloseEvent* oEvent) {
    if (IsRunning()) {
        // The close event arrived through the event pump, so the command is still on the call
        // stack below and uses this window. The wish to close is noted before Stop() is called,
        // and the event is refused for now.
        mbCloseAfterRun = true;
        Stop();
        oEvent->ignore();
        return;
    }
    // Stopped before the run ends, so that no later tick tries to step a run that is gone.
    StopAnimation();
    if (IsWatching()) {
        moModel.EndRun();
        // Both signals come after EndRun(), so a slot that asks the model finds the run already
        // ended.
        emit executionRowChanged(0);
        emit stateChanged();
    }
    oEvent->accept();
}

QByteArray frmDebug::SaveState() const {
    QByteArray oState;
    QDataStream oOut(&oState, QIODevice::WriteOnly);
    // RestoreState() reads in this same order. The front end's splitter stands last because older
    // states end after the first three; a further splitter would have to be appended behind it.
    oOut << splPanes->saveState() << splMiddle->saveState() << splStacks->saveState() << splFrontEnd->saveState();
    return oState;
}

bool frmDebug::RestoreState(const QByteArray& oState) {
    QDataStream oIn(oState);
    QByteArray oPanes;
    QByteArray oMiddle;
    QByteArray oStacks;
    // All three are read before one is applied, so an empty or cut-off state returns false and
    // leaves the splitters as they are.
    oIn >> oPanes >> oMiddle >> oStacks;
    if (oIn.status() != QDataStream::Ok) return false;
    // A state kept before the front end's panes came has no place for them.
    QByteArray oFrontEnd;
    oIn >> oFrontEnd;
    // Without a fourth part the read fails, splFrontEnd keeps its present sizes, and the result
    // depends on the other three alone.
    if (oIn.status() == QDataStream::Ok) splFrontEnd->restoreState(oFrontEnd);
    // The chain ends at the first splitter that refuses its state, so those after it stay
    // unchanged.
    return splPanes->restoreState(oPanes) && splMiddle->restoreState(oMiddle) && splStacks->restoreState(oStacks);
}

void frmDebug::ShowLegend() {
    // An existing legend is found among the window's children and used again, so repeated clicks
    // do not pile up dialogs. It is not modal, so the run can be stepped while it is open.
    auto* oLegend = findChild<cLegendDialog*>();
    if (!oLegend) {
        oLegend = new cLegendDialog(this);
        oLegend->setModal(false);
    }
    oLegend->show();
    // For a legend that is already visible show() changes nothing, so raise() brings it to the
    // front.
    oLegend->raise();
}

}  // namespace nbx
