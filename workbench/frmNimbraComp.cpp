#include "workbench/frmNimbraComp.h"

#include "common/TextFile.h"
#include "common/cError.h"
#include "compiler/cProgram.h"
#include "inspect/Hints.h"
#include "workbench/cCodeEditor.h"
#include "workbench/cFindDialog.h"
#include "inspect/cMachineWatch.h"
#include "workbench/cQtListBox.h"
#include "workbench/cRecovery.h"
#include "workbench/cFrontEndPanes.h"
#include "workbench/frmDebug.h"
#include "workbench/iDialogs.h"
#include "workbench/modCommDialogs.h"
#include "workbench/modMain.h"

#include "workbench/cLegend.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSplitter>

namespace nbx {

namespace {

// The size without a screen to share.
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
const QString kGeometryKey = QStringLiteral("EditorGeometry");
const QString kSplitterKey = QStringLiteral("EditorSplitter");
const QString kDockedKey = QStringLiteral("ExecutionWindowDocked");
const QString kDebugGeometryKey = QStringLiteral("ExecutionWindowGeometry");
const QString kDebugPanesKey = QStringLiteral("ExecutionWindowPanes");

// The line and column a compile-log line names: "SYNTAX ERROR. Line:3, Column:5.",
// "LEXICAL ERROR. Line 3. ..." or "Compiler Error: (...) ... Line: 3 Col: 7".
bool LogLinePosition(const QString& sText, int& iLine, int& iColumn) {
    // "Stopped at line 7" counts too.
    static const QRegularExpression oLine(QStringLiteral("\\bLine:?\\s*(\\d+)"),
                                          QRegularExpression::CaseInsensitiveOption);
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
    PlaceWindow();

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

// The share of the screen each window takes at its first start: the editor the
// left two fifths, the Execution Window, with its many columns, the rest. Later
// starts put both back where the user left them.
QRect frmNimbraComp::ScreenHalf(bool bRight) {
    const QScreen* oScreen = QGuiApplication::primaryScreen();
    if (!oScreen) return {};
    const QRect oArea = oScreen->availableGeometry();
    const int iHalf = oArea.width() * 2 / 5;
    return bRight ? QRect(oArea.x() + iHalf, oArea.y(), oArea.width() - iHalf, oArea.height())
                  : QRect(oArea.x(), oArea.y(), iHalf, oArea.height());
}

// A frame's title bar and borders come on top of a geometry; this keeps room for them.
namespace {
QRect InsideFrame(const QRect& oArea) { return oArea.adjusted(4, 30, -4, -8); }
}  // namespace

void frmNimbraComp::PlaceWindow() {
    QSettings* oSettings = moSetup.oSettings;
    const bool bDocked = oSettings && oSettings->value(kDockedKey, false).toBool();
    {
        const QSignalBlocker oQuiet(mnuDockDebug);
        mnuDockDebug->setChecked(bDocked);
    }
    if (!oSettings || !restoreGeometry(oSettings->value(kGeometryKey).toByteArray())) {
        const QRect oArea = bDocked ? ScreenHalf(false).united(ScreenHalf(true)) : ScreenHalf(false);
        if (oArea.isValid()) setGeometry(InsideFrame(oArea));
        else resize(kDesignClient.width(), kDesignClient.height() + menuBar()->sizeHint().height());
    }
    if (oSettings) splEditor->restoreState(oSettings->value(kSplitterKey).toByteArray());
}

void frmNimbraComp::SaveWindowState() {
    QSettings* oSettings = moSetup.oSettings;
    if (!oSettings) return;
    oSettings->setValue(kGeometryKey, saveGeometry());
    oSettings->setValue(kSplitterKey, splEditor->saveState());
    oSettings->setValue(kDockedKey, mnuDockDebug->isChecked());
    if (moDebug) {
        oSettings->setValue(kDebugPanesKey, moDebug->SaveState());
        if (!mnuDockDebug->isChecked()) oSettings->setValue(kDebugGeometryKey, moDebug->saveGeometry());
    }
}

void frmNimbraComp::CreateControls() {
    splEditor = new QSplitter(Qt::Vertical, this);
    splEditor->setObjectName(QStringLiteral("splEditor"));
    splEditor->setChildrenCollapsible(false);
    setCentralWidget(splEditor);
    txtProgram = new cCodeEditor;
    txtProgram->setObjectName(QStringLiteral("txtProgram"));
    txtProgram->setLineWrapMode(QPlainTextEdit::NoWrap);
    lstLog = new QListWidget;
    lstLog->setObjectName(QStringLiteral("lstLog"));
    lstLog->setToolTip(QStringLiteral("Double-click a line that names a place to go there"));
    // A hint is one long line: it wraps at the log's width so that it reads whole.
    lstLog->setWordWrap(true);
    lstLog->setTextElideMode(Qt::ElideNone);
    lstLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstLog->setResizeMode(QListView::Adjust);
    splEditor->addWidget(txtProgram);
    splEditor->addWidget(lstLog);
    splEditor->setStretchFactor(0, 4);
    splEditor->setStretchFactor(1, 1);
    moLogFont = lstLog->font();

    connect(txtProgram, &QPlainTextEdit::textChanged, this, &frmNimbraComp::OnTextChanged);
    connect(txtProgram, &cCodeEditor::breakpointsChanged, this, &frmNimbraComp::OnBreakpointsChanged);
    connect(txtProgram, &QPlainTextEdit::cursorPositionChanged, this, &frmNimbraComp::OnCaretMoved);
    connect(lstLog, &QListWidget::itemDoubleClicked, this, &frmNimbraComp::OnLogDoubleClicked);
    txtProgram->installEventFilter(this);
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
    AddCommand(mnuFile, "mnuOpen", QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O), &frmNimbraComp::FileOpen);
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

    QMenu* mnuParse = menuBar()->addMenu(QStringLiteral("&Parse"));
    mnuParse->setObjectName(QStringLiteral("mnuParse"));
    CreateParseMenu(mnuParse);

    QMenu* mnuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    mnuDockDebug = AddCommand(mnuOptions, "mnuDockDebug", QStringLiteral("Execution Window &Inside This Window"),
                              QKeySequence(), nullptr);
    mnuDockDebug->setCheckable(true);
    mnuDockDebug->setToolTip(QStringLiteral("Show the Execution Window docked at the right of the editor instead of "
                                            "as a window of its own"));
    connect(mnuDockDebug, &QAction::toggled, this, &frmNimbraComp::SetDebugDocked);
    mnuOptions->addAction(mnuFrontEndTabs);

    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    AddCommand(mnuHelp, "mnuLanguage", QStringLiteral("&Language Reference"), QKeySequence(Qt::Key_F1),
               &frmNimbraComp::ShowLanguageReference)
        ->setShortcutContext(Qt::ApplicationShortcut);
    AddCommand(mnuHelp, "mnuInstructions", QStringLiteral("&Instructions and Codes"), QKeySequence(),
               &frmNimbraComp::ShowInstructionReference);
    AddCommand(mnuHelp, "mnuGrammar", QStringLiteral("&Grammar"), QKeySequence(), &frmNimbraComp::ShowGrammarWindow);
    mnuHelp->addSeparator();
    AddCommand(mnuHelp, "mnuAbout", QStringLiteral("&About"), QKeySequence(), &frmNimbraComp::ShowAbout);
}

QString frmNimbraComp::SourceText() const { return EditorTextToSource(txtProgram->toPlainText()); }

void frmNimbraComp::SetFileName(const QString& sPath) {
    msFileName = sPath;
    setWindowTitle(sPath + QStringLiteral("[*]"));
}

void frmNimbraComp::SetChanged(bool bChanged) {
    mbChanged = bChanged;
    setWindowModified(bChanged);
    // Saved, loaded or deliberately thrown away: no copy of the text is kept any more.
    if (!bChanged && moRecovery) moRecovery->Discard();
}

// Marks of a compiled text (an error's line, the code tied to a listing line, the
// line the machine stands on) mean nothing once the text is another.
void frmNimbraComp::OnTextChanged() {
    SetChanged(true);
    if (moRecovery) moRecovery->Changed();
    EndStaleWalk();
    const bool bMarked = txtProgram->ErrorLine() != 0 || txtProgram->TiedLine() != 0 || txtProgram->ExecutionLine() != 0;
    if (!bMarked || txtProgram->toPlainText() == msMarkedText) return;
    txtProgram->MarkErrorLine(0);
    txtProgram->SetTiedLine(0);
    txtProgram->SetExecutionLine(0);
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
    SetChanged(false);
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
    SetChanged(false);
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
        SetChanged(false);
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
        SetChanged(false);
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
                          QStringLiteral("\r\nThe language reference and the instructions are in the Help menu (F1).");
    moSetup.oDialogs->MessageBox(this, sText, AppTitle(), eButtons::Ok, eIcon::None);
}

void frmNimbraComp::ShowLanguageReference() {
    const QString sPath = moSetup.sProgramFolder + QStringLiteral("/language.md");
    QFile oFile(sPath);
    auto* oDialog = new cTextDialog(QStringLiteral("Language Reference"), this);
    oDialog->setObjectName(QStringLiteral("dlgLanguage"));
    oDialog->setAttribute(Qt::WA_DeleteOnClose);
    if (oFile.open(QIODevice::ReadOnly | QIODevice::Text))
        oDialog->SetMarkdown(QString::fromUtf8(oFile.readAll()));
    else
        oDialog->SetPlainText(QStringLiteral("The language reference was not found: ") + sPath);
    oDialog->show();
}

void frmNimbraComp::ShowInstructionReference() {
    auto* oLegend = new cLegendDialog(this);
    oLegend->setAttribute(Qt::WA_DeleteOnClose);
    oLegend->show();
}

void frmNimbraComp::ShowDebugWindow() {
    // A window the user closed is made anew, so it starts with empty listings.
    if (moDebug && !moDebug->isVisible()) moDebug.reset();
    if (!moDebug) {
        moDebug = std::make_unique<frmDebug>(*moSetup.oDialogs, moBusy);
        frmDebug* oDebug = moDebug.get();
        connect(oDebug, &frmDebug::sourceSpanSelected, txtProgram, &cCodeEditor::SetTiedSpan);
        connect(oDebug, &frmDebug::executionRowChanged, txtProgram, &cCodeEditor::SetExecutionLine);
        connect(oDebug, &frmDebug::runTimeErrorAt, txtProgram, &cCodeEditor::MarkErrorLine);
        connect(oDebug, &frmDebug::stateChanged, this, &frmNimbraComp::UpdateDebugCommands);
        connect(oDebug, &frmDebug::runOutcome, this, [this](const QString& sText) {
            cQtListBox oLog(lstLog);
            AddLine(sText.toStdString(), oLog);
            lstLog->scrollToBottom();
        });
        oDebug->SetZoom(miZoom);
        oDebug->SetScheme(txtProgram->Scheme());
        oDebug->SetLineBreakpoints(txtProgram->Breakpoints());
        if (moSetup.oSettings) oDebug->RestoreState(moSetup.oSettings->value(kDebugPanesKey).toByteArray());
        ConnectFrontEnd(oDebug);
        PlaceDebugWindow();
    }
    if (dckDebug && mnuDockDebug->isChecked()) {
        dckDebug->show();
        dckDebug->raise();
    }
    moDebug->show();
    if (!mnuDockDebug->isChecked()) moDebug->raise();
}

// The Execution Window goes into the dock at the right of the editor, or is a
// window of its own on the right half of the screen (or where the user left it).
void frmNimbraComp::PlaceDebugWindow() {
    if (!moDebug) return;
    if (mnuDockDebug->isChecked()) {
        if (!dckDebug) {
            dckDebug = new QDockWidget(QStringLiteral("Execution Window"), this);
            dckDebug->setObjectName(QStringLiteral("dckDebug"));
            dckDebug->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
            addDockWidget(Qt::RightDockWidgetArea, dckDebug);
            resizeDocks({dckDebug}, {width() * 3 / 5}, Qt::Horizontal);
        }
        dckDebug->setWidget(moDebug.get());
        return;
    }
    if (dckDebug && dckDebug->widget() == moDebug.get()) {
        dckDebug->setWidget(nullptr);
        dckDebug->hide();
    }
    moDebug->setParent(nullptr);
    moDebug->setWindowFlags(Qt::Window);
    const bool bPlaced =
        moSetup.oSettings && moDebug->restoreGeometry(moSetup.oSettings->value(kDebugGeometryKey).toByteArray());
    const QRect oArea = ScreenHalf(true);
    if (!bPlaced && oArea.isValid()) moDebug->setGeometry(InsideFrame(oArea));
}

bool frmNimbraComp::IsDebugDocked() const { return mnuDockDebug->isChecked(); }

void frmNimbraComp::SetDebugDocked(bool bDocked) {
    if (mnuDockDebug->isChecked() != bDocked) {
        const QSignalBlocker oQuiet(mnuDockDebug);
        mnuDockDebug->setChecked(bDocked);
    }
    if (moSetup.oSettings) moSetup.oSettings->setValue(kDockedKey, bDocked);
    if (!moDebug) return;
    const bool bShown = moDebug->isVisible();
    if (!bDocked && moSetup.oSettings) moSetup.oSettings->remove(kDebugGeometryKey);
    PlaceDebugWindow();
    if (!bShown) return;
    // Moving it hid it; ShowDebugWindow would take a hidden window for a closed one.
    if (bDocked) dckDebug->show();
    moDebug->show();
    moDebug->raise();
}

// Under the compiler's error, unchanged, a line of advice for the classic
// mistakes; the names the compilation had declared serve to suggest one.
void frmNimbraComp::AddCompileHint(const std::string& sSource, const cSymbTable* pSymbols) {
    for (int i = lstLog->count() - 1; i >= 0; --i) {
        const tCompileErrorFacts oFacts = ExplainCompileError(lstLog->item(i)->text().toStdString(), sSource, pSymbols);
        if (oFacts.iNumber == 0) continue;
        if (!oFacts.sHint.empty()) {
            cQtListBox oLog(lstLog);
            AddLine("Hint: " + oFacts.sHint, oLog);
        }
        return;
    }
}

// Compiles the editor text and hands the program to the Execution Window; false
// when it did not compile (the log says why).
bool frmNimbraComp::CompileProgram() {
    cQtListBox oLog(lstLog);
    txtProgram->MarkErrorLine(0);
    txtProgram->SetTiedLine(0);
    msMarkedText = txtProgram->toPlainText();
    // Without an engine the compiler says so in the log.
    cProgram oProgram = moSetup.oParser != nullptr
                            ? cProgram(*moSetup.oParser, (moSetup.sProgramFolder + QStringLiteral("/nbxres.vb")).toStdString())
                            : cProgram();
    const std::string sSource = SourceText().toStdString();
    if (!oProgram.Compile(sSource, oLog)) {
        AddCompileHint(sSource, oProgram.GetSymbTable().get());
        // The Execution Window must not go on showing the program that compiled before.
        if (moDebug) moDebug->ShowNotCompiled();
        ShowFrontEnd(sSource, nullptr, nullptr);
        return false;
    }
    if (mbCloseAfterRun) return false;  // the window was closed while compiling
    AddLine("Compilation was ok!", oLog);
    ShowDebugWindow();
    moDebug->moByteCode = oProgram.GetByteCode();
    moDebug->moSymbTable = oProgram.GetSymbTable();
    moDebug->moSourceMap = oProgram.GetSourceMap();
    ShowFrontEnd(sSource, oProgram.GetByteCode().get(), oProgram.GetSourceMap().get());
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
void frmNimbraComp::DebugStepOver() { DebugCommand(&frmDebug::StepOver); }
void frmNimbraComp::DebugStepOut() { DebugCommand(&frmDebug::StepOut); }
void frmNimbraComp::DebugContinue() { DebugCommand(&frmDebug::Continue); }
void frmNimbraComp::DebugStepBack() { DebugCommand(&frmDebug::StepBack); }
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
    for (QAction* oAction : {mnuStepIstro, mnuStepLine, mnuStepOver, mnuStepOut, mnuStepBack, mnuContinue})
        oAction->setEnabled(!bRunning);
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
    QAction* mnuCut = AddCommand(mnuEdit, "mnuCut", QStringLiteral("Cu&t"), QKeySequence::Cut, nullptr);
    connect(mnuCut, &QAction::triggered, txtProgram, &QPlainTextEdit::cut);
    QAction* mnuCopy = AddCommand(mnuEdit, "mnuCopy", QStringLiteral("&Copy"), QKeySequence::Copy, nullptr);
    connect(mnuCopy, &QAction::triggered, txtProgram, &QPlainTextEdit::copy);
    for (QAction* oAction : {mnuCut, mnuCopy}) {
        connect(txtProgram, &QPlainTextEdit::copyAvailable, oAction, &QAction::setEnabled);
        oAction->setEnabled(false);
    }
    QAction* mnuPaste = AddCommand(mnuEdit, "mnuPaste", QStringLiteral("&Paste"), QKeySequence::Paste, nullptr);
    connect(mnuPaste, &QAction::triggered, txtProgram, &QPlainTextEdit::paste);
    // The editor's own keys do the same; the menu's must not take them away from it.
    for (QAction* oAction : {mnuCut, mnuCopy, mnuPaste}) oAction->setShortcutContext(Qt::WidgetShortcut);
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
    // The F10 family steps by line, the F11 family by instruction.
    mnuStepOver = AddCommand(mnuDebug, "mnuStepOver", QStringLiteral("Step &Over"),
                             QKeySequence(Qt::SHIFT | Qt::Key_F10), &frmNimbraComp::DebugStepOver);
    mnuStepOut = AddCommand(mnuDebug, "mnuStepOut", QStringLiteral("Step O&ut"),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F10), &frmNimbraComp::DebugStepOut);
    mnuStepBack = AddCommand(mnuDebug, "mnuStepBack", QStringLiteral("Step &Back"),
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
    SetChanged(bChanged);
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
    SetChanged(bChanged);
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
    SaveWindowState();
    // The application ends with its editor: the Execution Window goes too.
    if (moDebug) moDebug->close();
    if (moRecovery) moRecovery->Discard();
    oEvent->accept();
}

bool frmNimbraComp::eventFilter(QObject* oWatched, QEvent* oEvent) {
    if (oWatched == txtProgram) {
        if (oEvent->type() == QEvent::FocusIn) mbHasFocus = true;
        if (oEvent->type() == QEvent::FocusOut) mbHasFocus = false;
    }
    return QMainWindow::eventFilter(oWatched, oEvent);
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
