#include "workbench/frmNimbraComp.h"

#include "common/TextFile.h"
#include "common/cError.h"
#include "compiler/cProgram.h"
#include "workbench/cCodeEditor.h"
#include "workbench/cFindDialog.h"
#include "workbench/cMachineWatch.h"
#include "workbench/cQtListBox.h"
#include "workbench/cRecovery.h"
#include "workbench/frmDebug.h"
#include "workbench/iDialogs.h"
#include "workbench/modCommDialogs.h"
#include "workbench/modMain.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>

namespace nbx {

namespace {

// Design places, in pixels: the editor and the log share the client area, the log
// keeping its height at the bottom.
constexpr int kEditTop = 2;
constexpr int kLogHeight = 69;
constexpr QSize kDesignClient(504, 360);

const QString kOpenFilter = QStringLiteral("NBX Files (*.vb)") + QChar(0) + "*.vb" + QChar(0) +
                            "All Files (*.*)" + QChar(0) + "*.*" + QChar(0) + QChar(0);
const QString kSaveFilter = QStringLiteral("NBX File (*.vb)") + QChar(0) + "*.vb" + QChar(0) +
                            "All Files (*.*)" + QChar(0) + "*.*" + QChar(0) + QChar(0);
constexpr unsigned kOpenFlags = 0x81800;  // explorer style, file and path must exist
constexpr unsigned kSaveFlags = 0x2;      // ask before overwriting

QString Describe(const cError& oError) { return QString::fromStdString(oError.Description()); }

const QString kSchemeKey = QStringLiteral("ColourScheme");
const QString kZoomKey = QStringLiteral("Zoom");

// The line and column a compile-log line names: "SYNTAX ERROR. Line:3, Column:5.",
// "LEXICAL ERROR. Line 3. ..." or "Compiler Error: (...) ... Line: 3 Col: 7".
bool LogLinePosition(const QString& sText, int& iLine, int& iColumn) {
    static const QRegularExpression oLine(QStringLiteral("\\bLine:?\\s*(\\d+)"));
    static const QRegularExpression oColumn(QStringLiteral("\\bCol(?:umn)?:?\\s*(\\d+)"));
    // The last mention counts: an error's own text comes before its position.
    QRegularExpressionMatch oFound;
    for (auto it = oLine.globalMatch(sText); it.hasNext();) oFound = it.next();
    if (!oFound.hasMatch()) return false;
    iLine = oFound.captured(1).toInt();
    iColumn = 1;
    const QRegularExpressionMatch oCol = oColumn.match(sText, oFound.capturedEnd());
    if (oCol.hasMatch()) iColumn = oCol.captured(1).toInt();
    return iLine > 0;
}

}  // namespace

frmNimbraComp::frmNimbraComp(const cWorkbenchSetup& oSetup)
    : moSetup(oSetup), moRecent(oSetup.oSettings), moDesktopPalette(QApplication::palette()) {
    setWindowTitle(QStringLiteral("Nimbra Compiler 3"));
    CreateControls();
    CreateMenus();
    if (moSetup.oSettings) {
        SetZoom(moSetup.oSettings->value(kZoomKey, 0).toInt());
        meScheme = cColourScheme::FromKey(moSetup.oSettings->value(kSchemeKey).toString());
    }
    SetScheme(meScheme);
    resize(kDesignClient.width(), kDesignClient.height() + menuBar()->sizeHint().height());
    if (const QScreen* oScreen = QGuiApplication::primaryScreen())
        move(oScreen->availableGeometry().center() - rect().center());

    if (!moSetup.bDebugRun) moHook.Hook(this, kWhKeyboard, true);
    msFileName = kNewFile;
    if (!moSetup.sRecoveryFolder.isEmpty()) {
        moRecovery = std::make_unique<cRecovery>(
            moSetup.sRecoveryFolder,
            [this]() -> std::optional<cRecoveredText> {
                if (!mbChanged) return std::nullopt;
                return cRecoveredText{msFileName, txtProgram->toPlainText()};
            },
            moSetup.iRecoveryDelayMs);
    }
    FileNew();
    LoadFile(moSetup.sProgramFolder + QStringLiteral("/start.txt"));
    RestoreLostWork();
}

void frmNimbraComp::RestoreLostWork() {
    if (!moRecovery) return;
    const std::optional<cRecoveredText> oLost =
        moRecovery->OfferRestore(*moSetup.oDialogs, this, !moSetup.bRestoreWithoutAsking);
    if (!oLost) return;
    txtProgram->setPlainText(oLost->sText);
    SetFileName(oLost->sFileName);
    mbChanged = true;
    moRecovery->WriteNow();  // the restored text is this window's unsaved text now
}

frmNimbraComp::~frmNimbraComp() {
    moBusy.SetOnIdle(nullptr);
    moDebug.reset();
    if (mbPaletteSet) QApplication::setPalette(moDesktopPalette);
}

void frmNimbraComp::CreateControls() {
    auto* oClient = new QWidget(this);
    setCentralWidget(oClient);
    txtProgram = new cCodeEditor(oClient);
    txtProgram->setObjectName(QStringLiteral("txtProgram"));
    txtProgram->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtProgram->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtProgram->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtProgram->setGeometry(2, kEditTop, 503, 289);
    lstLog = new QListWidget(oClient);
    lstLog->setObjectName(QStringLiteral("lstLog"));
    lstLog->setGeometry(2, 296, 503, kLogHeight);
    lstLog->setToolTip(QStringLiteral("Double-click an error to go to its place"));
    moLogFont = lstLog->font();

    connect(txtProgram, &QPlainTextEdit::textChanged, this, &frmNimbraComp::OnTextChanged);
    connect(txtProgram, &cCodeEditor::breakpointsChanged, this, &frmNimbraComp::OnBreakpointsChanged);
    connect(txtProgram, &QPlainTextEdit::cursorPositionChanged, this, &frmNimbraComp::OnCaretMoved);
    connect(lstLog, &QListWidget::itemDoubleClicked, this, &frmNimbraComp::OnLogDoubleClicked);
    txtProgram->installEventFilter(this);
    oClient->installEventFilter(this);
    moBusy.SetOnIdle([this] {
        if (mbCloseAfterRun) close();
    });
}

QAction* frmNimbraComp::AddCommand(QMenu* oMenu, const char* sName, const QString& sCaption,
                                   const QKeySequence& oShortcut, void (frmNimbraComp::*pCommand)()) {
    QAction* oAction = oMenu->addAction(sCaption);
    oAction->setObjectName(QString::fromLatin1(sName));
    oAction->setShortcut(oShortcut);
    if (pCommand) connect(oAction, &QAction::triggered, this, pCommand);
    return oAction;
}

void frmNimbraComp::CreateMenus() {
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    AddCommand(mnuFile, "mnuNew", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N), &frmNimbraComp::FileNew);
    AddCommand(mnuFile, "mnuOpen", QStringLiteral("&Open"), QKeySequence(), &frmNimbraComp::FileOpen);
    AddCommand(mnuFile, "mnuSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), &frmNimbraComp::FileSave);
    AddCommand(mnuFile, "mnuSaveAs", QStringLiteral("Save &As..."), QKeySequence(), &frmNimbraComp::FileSaveAs);
    mnuRecent = mnuFile->addMenu(QStringLiteral("&Recent Files"));
    mnuRecent->setObjectName(QStringLiteral("mnuRecent"));
    RebuildRecentMenu();
    mnuFile->addSeparator()->setObjectName(QStringLiteral("sep0"));
    AddCommand(mnuFile, "mnuExit", QStringLiteral("&Exit"), QKeySequence(), &frmNimbraComp::FileExit);

    QMenu* mnuEdit = menuBar()->addMenu(QStringLiteral("Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    CreateEditMenu(mnuEdit);

    QMenu* mnuDebug = menuBar()->addMenu(QStringLiteral("Debug"));
    mnuDebug->setObjectName(QStringLiteral("mnuDebug"));
    CreateDebugMenu(mnuDebug);

    QAction* mnuAbout = menuBar()->addAction(QStringLiteral("&About"));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    connect(mnuAbout, &QAction::triggered, this, &frmNimbraComp::ShowAbout);
}

QString frmNimbraComp::SourceText() const { return EditorTextToSource(txtProgram->toPlainText()); }

void frmNimbraComp::SetFileName(const QString& sPath) {
    msFileName = sPath;
    setWindowTitle(sPath);
}

void frmNimbraComp::OnTextChanged() {
    mbChanged = true;
    if (moRecovery) moRecovery->Changed();
}

// Saved, loaded or deliberately thrown away: no copy of the text is kept any more.
void frmNimbraComp::SetUnchanged() {
    mbChanged = false;
    if (moRecovery) moRecovery->Discard();
}

bool frmNimbraComp::LoadFile(const QString& sPath) {
    std::string sText;
    try {
        sText = ReadTextFile(sPath.toStdString());
    } catch (const cError& oError) {
        ShowError(*moSetup.oDialogs, this, Describe(oError));
        return false;
    }
    txtProgram->setPlainText(SourceToEditorText(QString::fromStdString(sText)));
    SetFileName(sPath);
    SetUnchanged();
    return true;
}

// Asked before the text is thrown away; false means the command that asked stops.
bool frmNimbraComp::ConfirmDiscard() {
    if (!mbChanged) return true;
    const eAnswer eReply = moSetup.oDialogs->MessageBox(this, QStringLiteral("Current file has changed, save it now?"),
                                                        AppTitle(), eButtons::YesNoCancel, eIcon::None);
    if (eReply == eAnswer::Yes) {
        FileSave();
        return !mbChanged;
    }
    return eReply == eAnswer::No;
}

void frmNimbraComp::FileNew() {
    if (!ConfirmDiscard()) return;
    txtProgram->clear();
    SetUnchanged();
    SetFileName(kNewFile);
}

void frmNimbraComp::FileOpen() {
    if (!ConfirmDiscard()) return;
    QString sPath = OpenFileDialog(*moSetup.oDialogs, this, kOpenFilter, QStringLiteral("Open File..."), kOpenFlags, QString());
    if (sPath.isEmpty()) return;
    const qsizetype iNul = sPath.indexOf(QChar(0));
    if (iNul >= 0) sPath.truncate(iNul);
    if (LoadFile(sPath)) moRecent.Add(sPath);
    RebuildRecentMenu();
}

void frmNimbraComp::OpenRecent(const QString& sPath) {
    if (!ConfirmDiscard()) return;
    // A file that cannot be read any more leaves the list after its error box.
    if (LoadFile(sPath)) moRecent.Add(sPath);
    else moRecent.Remove(sPath);
    RebuildRecentMenu();
}

void frmNimbraComp::RebuildRecentMenu() {
    mnuRecent->clear();
    const QStringList tFiles = moRecent.Files();
    for (int i = 0; i < tFiles.size(); ++i) {
        const QString sPath = tFiles[i];
        QAction* oAction = mnuRecent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(sPath));
        connect(oAction, &QAction::triggered, this, [this, sPath] { OpenRecent(sPath); });
    }
    if (!tFiles.isEmpty()) mnuRecent->addSeparator();
    QAction* oClear = mnuRecent->addAction(QStringLiteral("&Clear List"));
    oClear->setObjectName(QStringLiteral("mnuClearRecent"));
    oClear->setEnabled(!tFiles.isEmpty());
    connect(oClear, &QAction::triggered, this, [this] {
        moRecent.Clear();
        RebuildRecentMenu();
    });
}

void frmNimbraComp::SaveTo(const QString& sPath) { WriteTextFile(sPath.toStdString(), SourceText().toStdString()); }

void frmNimbraComp::FileSave() {
    if (msFileName == QLatin1String(kNewFile)) {
        FileSaveAs();
        return;
    }
    try {
        SaveTo(msFileName);
        SetUnchanged();
    } catch (const cError& oError) {
        ShowError(*moSetup.oDialogs, this, Describe(oError));
    }
}

void frmNimbraComp::FileSaveAs() {
    int iFilterIndex = 1;
    QString sPath = SaveFileDialog(*moSetup.oDialogs, this, kSaveFilter, QStringLiteral("Save File..."), kSaveFlags,
                                   QString(), QString(), iFilterIndex);
    if (sPath.isEmpty()) return;
    const QString sExtension = iFilterIndex == 1 ? QStringLiteral(".vb") : QString();
    if (!sPath.toLower().endsWith(sExtension)) sPath += sExtension;
    try {
        SaveTo(sPath);
        SetFileName(sPath);
        SetUnchanged();
        moRecent.Add(sPath);
        RebuildRecentMenu();
    } catch (const cError& oError) {
        ShowError(*moSetup.oDialogs, this, Describe(oError));
    }
}

void frmNimbraComp::FileExit() {
    if (moDebug && moDebug->isVisible()) moDebug->close();
    close();
}

void frmNimbraComp::EditSelectAll() { txtProgram->selectAll(); }

void frmNimbraComp::ShowAbout() {
    const QString sText = QStringLiteral("NimbraComp3, copyright (c) 2024-2025 the NimbraComp3 authors") +
                          QStringLiteral("\r\nWritten by the NimbraComp3 developers") +
                          QStringLiteral("\r\nhttps://example.org/nimbracomp3");
    moSetup.oDialogs->MessageBox(this, sText, AppTitle(), eButtons::Ok, eIcon::None);
}

void frmNimbraComp::ShowDebugWindow() {
    // A window the user closed is made anew, so it starts with empty listings.
    if (moDebug && !moDebug->isVisible()) moDebug.reset();
    if (!moDebug) {
        moDebug = std::make_unique<frmDebug>(*moSetup.oDialogs, moBusy);
        frmDebug* oDebug = moDebug.get();
        connect(oDebug, &frmDebug::sourceRowSelected, txtProgram, &cCodeEditor::SetTiedLine);
        connect(oDebug, &frmDebug::executionRowChanged, txtProgram, &cCodeEditor::SetExecutionLine);
        connect(oDebug, &frmDebug::runTimeErrorAt, txtProgram, &cCodeEditor::MarkErrorLine);
        connect(oDebug, &frmDebug::stateChanged, this, &frmNimbraComp::UpdateDebugCommands);
        oDebug->SetZoom(miZoom);
        oDebug->SetScheme(txtProgram->Scheme());
        oDebug->SetLineBreakpoints(txtProgram->Breakpoints());
    }
    moDebug->show();
    moDebug->raise();
}

// Compiles the editor text and hands the program to the Execution Window; false
// when it did not compile (the log says why).
bool frmNimbraComp::CompileProgram() {
    cQtListBox oLog(lstLog);
    txtProgram->MarkErrorLine(0);
    txtProgram->SetTiedLine(0);
    // Without an engine the compiler says so in the log.
    cProgram oProgram = moSetup.oParser != nullptr
                            ? cProgram(*moSetup.oParser, (moSetup.sProgramFolder + QStringLiteral("/nbxres.vb")).toStdString())
                            : cProgram();
    if (!oProgram.Compile(SourceText().toStdString(), oLog)) return false;
    if (mbCloseAfterRun) return false;  // the window was closed while compiling
    AddLine("Compilation was ok!", oLog);
    ShowDebugWindow();
    moDebug->moByteCode = oProgram.GetByteCode();
    moDebug->moSymbTable = oProgram.GetSymbTable();
    return true;
}

void frmNimbraComp::DebugRun() {
    if (moBusy.IsBusy()) return;
    cBusyFlag::Scope oBusy(moBusy);
    if (!CompileProgram()) return;
    moDebug->Execute();
}

void frmNimbraComp::DebugCommand(void (frmDebug::*pCommand)()) {
    if (moBusy.IsBusy()) return;
    if (!moDebug || !moDebug->IsWatching()) {
        cBusyFlag::Scope oBusy(moBusy);
        if (!CompileProgram()) return;
    }
    if (moDebug) (moDebug.get()->*pCommand)();
}

void frmNimbraComp::DebugStepInstruction() { DebugCommand(&frmDebug::StepInstruction); }
void frmNimbraComp::DebugStepLine() { DebugCommand(&frmDebug::StepLine); }
void frmNimbraComp::DebugContinue() { DebugCommand(&frmDebug::Continue); }
void frmNimbraComp::DebugAnimate() { DebugCommand(&frmDebug::Animate); }

void frmNimbraComp::DebugPause() {
    if (moDebug) moDebug->Pause();
}

void frmNimbraComp::DebugStop() {
    if (moDebug) moDebug->Stop();
}

void frmNimbraComp::DebugToggleBreakpoint() { txtProgram->ToggleBreakpoint(txtProgram->CurrentLine()); }

void frmNimbraComp::DebugClearBreakpoints() {
    txtProgram->ClearBreakpoints();
    if (moDebug) moDebug->ClearAddressBreakpoints();
}

void frmNimbraComp::OnBreakpointsChanged() {
    if (moDebug) moDebug->SetLineBreakpoints(txtProgram->Breakpoints());
}

// Moving the caret to another line selects that line's code in the listing.
void frmNimbraComp::OnCaretMoved() {
    const int iLine = txtProgram->CurrentLine();
    if (iLine == miCaretLine) return;
    miCaretLine = iLine;
    if (moDebug && moDebug->isVisible()) moDebug->SelectSourceRow(iLine);
}

void frmNimbraComp::UpdateDebugCommands() {
    const bool bRunning = moDebug && moDebug->IsRunning();
    const bool bAnimating = moDebug && moDebug->IsAnimating();
    for (QAction* oAction : {mnuStepIstro, mnuStepLine, mnuContinue}) oAction->setEnabled(!bRunning);
    mnuAnimate->setEnabled(!bRunning && !bAnimating);
    mnuPause->setEnabled(moDebug && moDebug->CanPause());
    mnuStop->setEnabled(moDebug && (bRunning || moDebug->IsWatching()));
}

void frmNimbraComp::OnLogDoubleClicked(QListWidgetItem* oItem) { ShowLogPosition(lstLog->row(oItem)); }

bool frmNimbraComp::ShowLogPosition(int iLogLine) {
    // The lines a syntax error adds below its first one carry no position.
    for (int i = iLogLine; i >= 0 && i < lstLog->count(); --i) {
        int iLine = 0;
        int iColumn = 1;
        if (!LogLinePosition(lstLog->item(i)->text(), iLine, iColumn)) continue;
        txtProgram->GoToLine(iLine, iColumn);
        txtProgram->MarkErrorLine(iLine);
        txtProgram->setFocus();
        return true;
    }
    return false;
}

void frmNimbraComp::CreateEditMenu(QMenu* mnuEdit) {
    QAction* mnuUndo = AddCommand(mnuEdit, "mnuUndo", QStringLiteral("&Undo"), QKeySequence::Undo, nullptr);
    connect(mnuUndo, &QAction::triggered, txtProgram, &QPlainTextEdit::undo);
    connect(txtProgram, &QPlainTextEdit::undoAvailable, mnuUndo, &QAction::setEnabled);
    mnuUndo->setEnabled(false);
    QAction* mnuRedo = AddCommand(mnuEdit, "mnuRedo", QStringLiteral("&Redo"), QKeySequence::Redo, nullptr);
    connect(mnuRedo, &QAction::triggered, txtProgram, &QPlainTextEdit::redo);
    connect(txtProgram, &QPlainTextEdit::redoAvailable, mnuRedo, &QAction::setEnabled);
    mnuRedo->setEnabled(false);
    mnuEdit->addSeparator();
    AddCommand(mnuEdit, "mnuSelectAll", QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
               &frmNimbraComp::EditSelectAll);
    mnuEdit->addSeparator();
    AddCommand(mnuEdit, "mnuFind", QStringLiteral("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F),
               &frmNimbraComp::EditFind);
    AddCommand(mnuEdit, "mnuReplace", QStringLiteral("&Replace..."), QKeySequence(Qt::CTRL | Qt::Key_H),
               &frmNimbraComp::EditReplace);
    AddCommand(mnuEdit, "mnuFindNext", QStringLiteral("Find &Next"), QKeySequence(Qt::Key_F3),
               &frmNimbraComp::EditFindNext);
    AddCommand(mnuEdit, "mnuGoToLine", QStringLiteral("&Go to Line..."), QKeySequence(Qt::CTRL | Qt::Key_G),
               &frmNimbraComp::EditGoToLine);
    mnuEdit->addSeparator();
    // Zoom reaches every pane of both windows, so its keys work in either.
    QAction* mnuZoomIn = AddCommand(mnuEdit, "mnuZoomIn", QStringLiteral("Zoom &In"), QKeySequence(), &frmNimbraComp::ZoomIn);
    mnuZoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* mnuZoomOut = AddCommand(mnuEdit, "mnuZoomOut", QStringLiteral("Zoom &Out"),
                                     QKeySequence(Qt::CTRL | Qt::Key_Minus), &frmNimbraComp::ZoomOut);
    QAction* mnuZoomReset = AddCommand(mnuEdit, "mnuZoomReset", QStringLiteral("Reset &Zoom"),
                                       QKeySequence(Qt::CTRL | Qt::Key_0), &frmNimbraComp::ZoomReset);
    for (QAction* oAction : {mnuZoomIn, mnuZoomOut, mnuZoomReset}) oAction->setShortcutContext(Qt::ApplicationShortcut);
    mnuEdit->addSeparator();

    QMenu* mnuScheme = mnuEdit->addMenu(QStringLiteral("&Colour Scheme"));
    mnuScheme->setObjectName(QStringLiteral("mnuScheme"));
    auto* oGroup = new QActionGroup(mnuScheme);
    const std::pair<const char*, eScheme> tChoices[] = {
        {"mnuSchemeDesktop", eScheme::Desktop}, {"mnuSchemeLight", eScheme::Light}, {"mnuSchemeDark", eScheme::Dark}};
    const QString tCaptions[] = {QStringLiteral("Follow the &Desktop"), QStringLiteral("&Light"), QStringLiteral("&Dark")};
    for (int i = 0; i < 3; ++i) {
        QAction* oAction = mnuScheme->addAction(tCaptions[i]);
        oAction->setObjectName(QString::fromLatin1(tChoices[i].first));
        oAction->setCheckable(true);
        oAction->setData(static_cast<int>(tChoices[i].second));
        oGroup->addAction(oAction);
        const eScheme eChoice = tChoices[i].second;
        connect(oAction, &QAction::triggered, this, [this, eChoice] { SetScheme(eChoice); });
    }
}

void frmNimbraComp::CreateDebugMenu(QMenu* mnuDebug) {
    AddCommand(mnuDebug, "mnuRun", QStringLiteral("Run"), QKeySequence(Qt::Key_F5), &frmNimbraComp::DebugRun);
    mnuDebug->addSeparator();
    // These keys reach the Execution Window too, where the stepping is watched.
    mnuStepIstro = AddCommand(mnuDebug, "mnuStepIstro", QStringLiteral("Step &Instruction"), QKeySequence(Qt::Key_F11),
                              &frmNimbraComp::DebugStepInstruction);
    mnuStepLine = AddCommand(mnuDebug, "mnuStepLine", QStringLiteral("Step &Line"), QKeySequence(Qt::Key_F10),
                             &frmNimbraComp::DebugStepLine);
    mnuContinue = AddCommand(mnuDebug, "mnuContinue", QStringLiteral("&Continue"), QKeySequence(Qt::Key_F6),
                             &frmNimbraComp::DebugContinue);
    mnuPause = AddCommand(mnuDebug, "mnuPause", QStringLiteral("&Pause"), QKeySequence(Qt::Key_F7),
                          &frmNimbraComp::DebugPause);
    mnuStop = AddCommand(mnuDebug, "mnuStop", QStringLiteral("&Stop"), QKeySequence(Qt::SHIFT | Qt::Key_F5),
                         &frmNimbraComp::DebugStop);
    mnuAnimate = AddCommand(mnuDebug, "mnuAnimate", QStringLiteral("&Animate"), QKeySequence(Qt::Key_F8),
                            &frmNimbraComp::DebugAnimate);
    for (QAction* oAction : {mnuStepIstro, mnuStepLine, mnuContinue, mnuPause, mnuStop, mnuAnimate})
        oAction->setShortcutContext(Qt::ApplicationShortcut);
    mnuDebug->addSeparator();
    AddCommand(mnuDebug, "mnuToggleBreakpoint", QStringLiteral("Toggle &Breakpoint"), QKeySequence(Qt::Key_F9),
               &frmNimbraComp::DebugToggleBreakpoint);
    AddCommand(mnuDebug, "mnuClearBreakpoints", QStringLiteral("Clear All Breakpoints"), QKeySequence(),
               &frmNimbraComp::DebugClearBreakpoints);
    mnuPause->setEnabled(false);
    mnuStop->setEnabled(false);
}

void frmNimbraComp::EditFind() {
    if (!moFind) moFind = new cFindDialog(txtProgram, this);
    moFind->ShowFind();
}

void frmNimbraComp::EditReplace() {
    if (!moFind) moFind = new cFindDialog(txtProgram, this);
    moFind->ShowReplace();
}

void frmNimbraComp::EditFindNext() {
    if (!moFind) {
        EditFind();
        return;
    }
    moFind->FindNext();
}

void frmNimbraComp::EditGoToLine() {
    const std::optional<QString> sAnswer = moSetup.oDialogs->InputBox(
        this, QStringLiteral("Line number (1 - %1):").arg(txtProgram->LineCount()), QStringLiteral("Go to Line"));
    if (!sAnswer) return;
    bool bNumber = false;
    const int iLine = sAnswer->trimmed().toInt(&bNumber);
    if (bNumber && iLine > 0) txtProgram->GoToLine(iLine);
}

void frmNimbraComp::ZoomIn() { SetZoom(miZoom + 1); }
void frmNimbraComp::ZoomOut() { SetZoom(miZoom - 1); }
void frmNimbraComp::ZoomReset() { SetZoom(0); }

void frmNimbraComp::SetZoom(int iStep) {
    const bool bChanged = mbChanged;
    txtProgram->SetZoom(iStep);
    mbChanged = bChanged;
    miZoom = txtProgram->Zoom();
    QFont oFont = moLogFont;
    if (miZoom != 0) oFont.setPointSizeF(std::max(4.0, moLogFont.pointSizeF() + miZoom));
    lstLog->setFont(oFont);
    if (moDebug) moDebug->SetZoom(miZoom);
    if (moSetup.oSettings) moSetup.oSettings->setValue(kZoomKey, miZoom);
}

void frmNimbraComp::SetScheme(eScheme eChoice) {
    meScheme = eChoice;
    const QPalette oPalette = cColourScheme::PaletteFor(eChoice, moDesktopPalette);
    if (mbPaletteSet || oPalette != moDesktopPalette) {
        QApplication::setPalette(oPalette);
        mbPaletteSet = oPalette != moDesktopPalette;
    }
    const cColourScheme oScheme = cColourScheme::For(eChoice, moDesktopPalette);
    // Colouring the text again reports a change of the document; the text stays.
    const bool bChanged = mbChanged;
    txtProgram->SetScheme(oScheme);
    mbChanged = bChanged;
    if (moDebug) moDebug->SetScheme(oScheme);
    for (QAction* oAction : findChild<QMenu*>(QStringLiteral("mnuScheme"))->actions())
        oAction->setChecked(oAction->data().toInt() == static_cast<int>(eChoice));
    if (moSetup.oSettings) moSetup.oSettings->setValue(kSchemeKey, cColourScheme::Key(eChoice));
}

void frmNimbraComp::closeEvent(QCloseEvent* oEvent) {
    if (moBusy.IsBusy()) {
        // Stop the run first; the close is carried out once the work has ended.
        mbCloseAfterRun = true;
        if (moDebug) moDebug->Stop();
        oEvent->ignore();
        return;
    }
    mbCloseAfterRun = false;
    if (!ConfirmDiscard()) {
        oEvent->ignore();
        return;
    }
    moHook.UnHook();
    if (moFind) moFind->close();
    if (moRecovery) moRecovery->Discard();
    oEvent->accept();
}

bool frmNimbraComp::eventFilter(QObject* oWatched, QEvent* oEvent) {
    if (oWatched == txtProgram) {
        if (oEvent->type() == QEvent::FocusIn) mbHasFocus = true;
        if (oEvent->type() == QEvent::FocusOut) mbHasFocus = false;
    } else if (oWatched == centralWidget() && oEvent->type() == QEvent::Resize) {
        LayoutControls();
    }
    return QMainWindow::eventFilter(oWatched, oEvent);
}

// Each step stands on its own: one that would give a negative size is skipped and
// the next still runs, as when the window is made very small.
void frmNimbraComp::LayoutControls() {
    const int iWidth = centralWidget()->width();
    const int iHeight = centralWidget()->height();
    lstLog->move(0, iHeight - lstLog->height());
    if (iWidth - 1 >= 0) lstLog->resize(iWidth - 1, lstLog->height());
    txtProgram->move(0, txtProgram->y());
    if (iWidth - 1 >= 0) txtProgram->resize(iWidth - 1, txtProgram->height());
    const int iEditHeight = iHeight - txtProgram->y() - lstLog->height();
    if (iEditHeight >= 0) txtProgram->resize(txtProgram->width(), iEditHeight);
}

void frmNimbraComp::Proc(bool bBefore, bool& bHandled, std::int32_t& lReturn, std::int32_t& nCode,
                         std::int32_t& wParam, std::int32_t& lParam) {
    (void)bBefore;
    const bool bFirstPress = (static_cast<std::uint32_t>(lParam) & 0xC0000000u) == 0;
    if (nCode != kHcAction || !mbHasFocus || !bFirstPress || wParam != kVkTab) return;
    IndentSelection(IsShiftDown());
    lReturn = 1;
    bHandled = true;
}

// Rewrites the selection with "\r\n" line ends, so the rules read as on the text
// the files and the compiler see: indent puts a tab at the start of the selection
// and after every line end in it, outdent drops one tab after every line end.
void frmNimbraComp::IndentSelection(bool bOutdent) {
    QTextCursor oCursor = txtProgram->textCursor();
    QString sSelected = oCursor.selectedText();
    sSelected.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    QString sNew;
    if (bOutdent) {
        sNew = sSelected.replace(QLatin1String("\r\n\t"), QLatin1String("\r\n"));
    } else {
        sNew = QLatin1String("\t") + sSelected.replace(QLatin1String("\r\n"), QLatin1String("\r\n\t"));
    }
    oCursor.insertText(SourceToEditorText(sNew));
    txtProgram->setTextCursor(oCursor);
}

}  // namespace nbx
