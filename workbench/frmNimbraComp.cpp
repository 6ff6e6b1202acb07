/*
 * Builds the main window, its menus and its looks, and handles how it starts and closes. The
 * constructor makes the model first, then the controls and menus, then applies the stored zoom and
 * scheme, and loads a text only when all of these exist. Zoom and scheme each pass through one
 * setter that updates the editor, the log or menu, an open Execution Window and the settings
 * together. A close asked for during busy work is put off: closeEvent sets mbCloseAfterRun, and
 * the idle callback of moBusy closes the window again later.
 */
#include "workbench/frmNimbraComp.h"

#include "grammar/GrammarParser.h"
#include "inspect/cPresentation.h"
#include "workbench/cCodeEditor.h"
#include "workbench/cFindDialog.h"
#include "workbench/cLegend.h"
#include "workbench/cRecovery.h"
#include "workbench/frmDebug.h"
#include "workbench/iDialogs.h"
#include "workbench/modMain.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>

namespace nbx {

namespace {
const QString kSchemeKey = QStringLiteral("ColourScheme");
const QString kZoomKey = QStringLiteral("Zoom");
}  // namespace

// The order of the steps matters: SetZoom and SetScheme reach into the editor, the log and the
// mnuScheme menu without checking for them, so controls and menus come first. The desktop palette
// is taken in the initialiser list, before SetScheme can replace the application's palette.
frmNimbraComp::frmNimbraComp(const cWorkbenchSetup& oSetup)
    : moSetup(oSetup),
      moRunHost(*oSetup.oDialogs, this),
      moRecent(oSetup.oSettings),
      moDesktopPalette(QApplication::palette()) {
    setWindowTitle(QStringLiteral("Nimbra Compiler 3"));
    // Without an engine the compiler says so in the log.
    if (!moSetup.oParser) moNoGrammar = std::make_unique<GrammarParser>();
    // The model gets a parser by reference, so there has to be an object even without an engine.
    // moNoGrammar is declared before moModel and is therefore destroyed after it.
    moModel = std::make_unique<cPresentation>(moSetup.oParser ? *moSetup.oParser : *moNoGrammar,
                                              (moSetup.sProgramFolder + QStringLiteral("/nbxres.vb")).toStdString(),
                                              moRunHost);
    CreateControls();
    CreateMenus();
    if (moSetup.oSettings) {
        // A missing key gives 0, the unzoomed size. SetZoom writes the value straight back to the
        // settings.
        SetZoom(moSetup.oSettings->value(kZoomKey, 0).toInt());
        meScheme = cColourScheme::FromKey(moSetup.oSettings->value(kSchemeKey).toString());
    }
    // Runs without settings too; meScheme then still has its default, the desktop scheme.
    SetScheme(meScheme);
    PlaceWindow();

    if (!moSetup.bDebugRun) moHook.Hook(this, kWhKeyboard, true);
    msFileName = kNewFile;
    if (!moSetup.sRecoveryFolder.isEmpty()) {
        // The callback hands over a copy only while the text has unsaved changes; nullopt means
        // there is nothing to keep.
        moRecovery = std::make_unique<cRecovery>(
            moSetup.sRecoveryFolder,
            [this]() -> std::optional<cRecoveredText> {
                if (!mbChanged) return std::nullopt;
                return cRecoveredText{msFileName, txtProgram->toPlainText()};
            },
            moSetup.iRecoveryDelayMs, moSetup.fnRecoveryTimer ? moSetup.fnRecoveryTimer() : nullptr);
    }
    FileNew();
    if (moSetup.tFiles.isEmpty()) LoadFile(moSetup.sProgramFolder + QStringLiteral("/start.txt"));
    else OpenCommandLineFiles(moSetup.tFiles);
    // Comes last because the restored text replaces whatever the start has just loaded; done
    // earlier, the load would overwrite it.
    RestoreLostWork();
}

void frmNimbraComp::RestoreLostWork() {
    if (!moRecovery) return;
    // The last argument is the setup flag turned round: bRestoreWithoutAsking = true passes false.
    const std::optional<cRecoveredText> oLost =
        moRecovery->OfferRestore(*moSetup.oDialogs, this, !moSetup.bRestoreWithoutAsking);
    if (!oLost) return;
    // setPlainText emits textChanged before it returns, so the flag has to be up around the call
    // for the change to count as another text and not as an edit.
    mbOpening = true;
    txtProgram->setPlainText(oLost->sText);
    mbOpening = false;
    SetFileName(oLost->sFileName);
    OpenInModel();
    // Must be set before WriteNow, because the recovery callback returns no text while mbChanged
    // is false.
    mbChanged = true;
    moRecovery->WriteNow();  // the restored text is this window's unsaved text now
}

frmNimbraComp::~frmNimbraComp() {
    // Takes the callback away first, so that work ending during destruction cannot call close() on
    // a half-destroyed window.
    moBusy.SetOnIdle(nullptr);
    // The Execution Window draws moModel, so it goes while the model and the other members still
    // exist.
    moDebug.reset();
    if (mbPaletteSet) QApplication::setPalette(moDesktopPalette);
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
    // Extra height is shared about 4 to 1: of 100 more pixels the editor gets some 80 and the log
    // 20.
    splEditor->setStretchFactor(0, 4);
    splEditor->setStretchFactor(1, 1);
    // The unzoomed font, from which SetZoom works out each size, so repeated zooming does not add
    // up.
    moLogFont = lstLog->font();

    connect(txtProgram, &QPlainTextEdit::textChanged, this, &frmNimbraComp::OnTextChanged);
    connect(txtProgram, &cCodeEditor::breakpointToggleRequested, this, &frmNimbraComp::ToggleBreakpointAt);
    connect(txtProgram, &QPlainTextEdit::cursorPositionChanged, this, &frmNimbraComp::OnCaretMoved);
    connect(lstLog, &QListWidget::itemDoubleClicked, this, &frmNimbraComp::OnLogDoubleClicked);
    // Lets eventFilter keep mbHasFocus, which Proc needs to tell whether a Tab is meant for the
    // editor.
    txtProgram->installEventFilter(this);
    moBusy.SetOnIdle([this] {
        if (mbCloseAfterRun) close();
    });
}

// The object name makes the action findable with findChild. A null pCommand leaves triggered
// unconnected, for callers that connect a signal of their own.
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
    // No command is given here: SetDebugDocked needs the checked state, which toggled carries, and
    // toggled also fires when code changes the check mark.
    mnuDockDebug = AddCommand(mnuOptions, "mnuDockDebug", QStringLiteral("Execution Window &Inside This Window"),
                              QKeySequence(), nullptr);
    mnuDockDebug->setCheckable(true);
    mnuDockDebug->setToolTip(QStringLiteral("Show the Execution Window docked at the right of the editor instead of "
                                            "as a window of its own"));
    connect(mnuDockDebug, &QAction::toggled, this, &frmNimbraComp::SetDebugDocked);
    // CreateParseMenu creates this action, so the Parse menu has to be built before Options.
    mnuOptions->addAction(mnuFrontEndTabs);

    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    // The application-wide context lets F1 work while another window of the program, such as the
    // Execution Window, is active.
    AddCommand(mnuHelp, "mnuLanguage", QStringLiteral("&Language Reference"), QKeySequence(Qt::Key_F1),
               &frmNimbraComp::ShowLanguageReference)
        ->setShortcutContext(Qt::ApplicationShortcut);
    AddCommand(mnuHelp, "mnuInstructions", QStringLiteral("&Instructions and Codes"), QKeySequence(),
               &frmNimbraComp::ShowInstructionReference);
    AddCommand(mnuHelp, "mnuGrammar", QStringLiteral("&Grammar"), QKeySequence(), &frmNimbraComp::ShowGrammarWindow);
    mnuHelp->addSeparator();
    AddCommand(mnuHelp, "mnuAbout", QStringLiteral("&About"), QKeySequence(), &frmNimbraComp::ShowAbout);
}

void frmNimbraComp::ShowAbout() {
    const QString sText = QStringLiteral("NimbraComp3, copyright (c) 2024-2025 the NimbraComp3 authors") +
                          QStringLiteral("\r\nWritten by the NimbraComp3 developers") +
                          QStringLiteral("\r\nThe language reference and the instructions are in the Help menu (F1).");
    moSetup.oDialogs->MessageBox(this, sText, AppTitle(), eButtons::Ok, eIcon::None);
}

// The file is read anew at each call, and a file that cannot be opened is reported inside the
// dialog with its path. The dialog is not modal and deletes itself when closed, so no pointer to
// it is kept.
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

// Setting the editor's zoom may report a change of the document, so mbChanged is saved before and
// put back after. miZoom is read back from the editor, so the log, the Execution Window and the
// settings use the step the editor really has.
void frmNimbraComp::SetZoom(int iStep) {
    const bool bChanged = mbChanged;
    txtProgram->SetZoom(iStep);
    SetChanged(bChanged);
    miZoom = txtProgram->Zoom();
    QFont oFont = moLogFont;
    // The log font never goes below 4 points: from a 9 point base, step 3 gives 12, while step -7
    // would give 2 and is raised to 4.
    if (miZoom != 0) oFont.setPointSizeF(std::max(4.0, moLogFont.pointSizeF() + miZoom));
    lstLog->setFont(oFont);
    if (moDebug) moDebug->SetZoom(miZoom);
    if (moSetup.oSettings) moSetup.oSettings->setValue(kZoomKey, miZoom);
}

void frmNimbraComp::SetScheme(eScheme eChoice) {
    meScheme = eChoice;
    const QPalette oPalette = cColourScheme::PaletteFor(eChoice, moDesktopPalette);
    // The application's palette stays untouched as long as the choice equals the desktop's. Once
    // another was set, going back to the desktop's must still be applied, and the flag then drops
    // so that the destructor has nothing to restore.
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
    // Each action of the menu carries its scheme's number as data, so exactly the matching ones
    // are checked, also when the scheme was set from code.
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
    // Cleared before the question, so that a refused close does not shut the window when later
    // work ends.
    mbCloseAfterRun = false;
    if (!ConfirmDiscard()) {
        oEvent->ignore();
        return;
    }
    // From here on the close is certain; a refusal above leaves the hook, the find dialog and the
    // recovery copy as they were.
    moHook.UnHook();
    if (moFind) moFind->close();
    // Saved before the Execution Window is closed, while its place can still be read as the user
    // left it.
    SaveWindowState();
    // The application ends with its editor: the Execution Window goes too.
    if (moDebug) moDebug->close();
    // ConfirmDiscard has let the text go, so no copy should be offered at the next start.
    if (moRecovery) moRecovery->Discard();
    oEvent->accept();
}

// Only watches the focus; the event goes on to the base class and reaches the editor as usual.
bool frmNimbraComp::eventFilter(QObject* oWatched, QEvent* oEvent) {
    if (oWatched == txtProgram) {
        if (oEvent->type() == QEvent::FocusIn) mbHasFocus = true;
        if (oEvent->type() == QEvent::FocusOut) mbHasFocus = false;
    }
    return QMainWindow::eventFilter(oWatched, oEvent);
}

// Called by the keyboard hook. It takes Tab over to indent the selection, or with Shift to outdent
// it, and leaves any other key, or a Tab outside the editor, unhandled.
void frmNimbraComp::Proc(bool bBefore, bool& bHandled, std::int32_t& lReturn, std::int32_t& nCode,
                         std::int32_t& wParam, std::int32_t& lParam) {
    (void)bBefore;
    // In a keyboard hook's lParam, bit 30 is set when the key was already down and bit 31 when it
    // is released. 0x000F0001 is a first press; a repeat, 0x400F0001, leaves 0x40000000 after the
    // mask and is passed on.
    const bool bFirstPress = (static_cast<std::uint32_t>(lParam) & 0xC0000000u) == 0;
    if (nCode != kHcAction || !mbHasFocus || !bFirstPress || wParam != kVkTab) return;
    IndentSelection(IsShiftDown());
    // A nonzero result tells a keyboard hook to swallow the key, so the Tab does not also replace
    // the selection in the editor.
    lReturn = 1;
    bHandled = true;
}

}  // namespace nbx
