#pragma once
// The main window: the program editor above the log, with the commands that
// create, open, save and run it, and the commands that run it under watch in the
// Execution Window (step, continue to a breakpoint, pause, animate). The log keeps
// the compiler's messages and then how the run ended.
//
// It holds the presentation model of the program (inspect/cPresentation.h): the
// text goes to the model with every edit and with New and Open, the breakpoints
// are the model's (the gutter draws them), compiling and running are the model's
// commands, and the Execution Window draws it. frmNimbraComp.cpp builds the
// window, its menus and looks; frmNimbraComp_Windows.cpp places both windows;
// frmNimbraComp_File.cpp opens and saves the
// text; frmNimbraComp_Edit.cpp holds the editing commands and the looks;
// frmNimbraComp_Debug.cpp compiles, runs, steps and keeps the log;
// frmNimbraCompParse.cpp the front end's panes.
//
// At the first start the editor takes the left half of the screen and the
// Execution Window the right half (or, as Options chooses, a dock inside this
// window); the places, the splitters and the choice are kept in the settings.
// Closing this window ends the application.

#include "common/TextFile.h"
#include "workbench/cBusyFlag.h"
#include "workbench/cColourScheme.h"
#include "workbench/cHook.h"
#include "workbench/cRecentFiles.h"
#include "workbench/cRunHost.h"

#include <QMainWindow>
#include <QPalette>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QDockWidget;
class QSettings;
class QSplitter;

namespace nbx {

class GrammarParser;
class cCodeEditor;
class cSymbTable;
class cFindDialog;
class cFrontEndPanes;
class cGrammarWindow;
struct cViewGrammar;
struct SourceSpan;
class cByteCode;
class cSourceMap;
class cPresentation;
class cRecovery;
class iRecoveryTimer;
class frmDebug;
class iDialogs;

// What the main window needs from the start-up.
struct cWorkbenchSetup {
    iDialogs* oDialogs = nullptr;
    GrammarParser* oParser = nullptr;  // the single engine instance, tables loaded
    QString sProgramFolder;            // holds nbxres.vb and start.txt
    bool bDebugRun = false;            // "DEBUG" on the command line: no keyboard hook
    // Where the recent files, the colour scheme and the zoom are kept; none keeps
    // them for the session only.
    QSettings* oSettings = nullptr;
    // Where unsaved text is copied against a crash; none keeps no copies.
    QString sRecoveryFolder;
    int iRecoveryDelayMs = 3000;
    // Makes the timer of that delay; none takes a QTimer (the tests give a fake clock).
    std::function<std::unique_ptr<iRecoveryTimer>()> fnRecoveryTimer;
    bool bRestoreWithoutAsking = false;  // a copy an ended session left is restored at once
    // The files of the command line: the first is opened instead of start.txt, the
    // others go to the top of the recent files in this order.
    QStringList tFiles;
};

class frmNimbraComp : public QMainWindow, public iHook {
    Q_OBJECT
public:
    static constexpr const char* kNewFile = "NewFile";

    // Builds the window and runs its load steps: the hook, New, then start.txt (or
    // the first file of the command line).
    explicit frmNimbraComp(const cWorkbenchSetup& oSetup);
    ~frmNimbraComp() override;

    // The commands of the menu.
    void FileNew();
    void FileOpen();
    void FileSave();
    void FileSaveAs();
    void FileExit();
    void EditSelectAll();
    void DebugRun();
    void DebugCompile();
    void ShowAbout();
    void ShowLanguageReference();
    void ShowInstructionReference();
    // The Execution Window as a dock of this window instead of a window of its own.
    void SetDebugDocked(bool bDocked);
    bool IsDebugDocked() const;

    // Editor commands.
    void EditFind();
    void EditReplace();
    void EditFindNext();
    void EditGoToLine();
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
    void SetZoom(int iStep);
    int Zoom() const { return miZoom; }
    void SetScheme(eScheme eChoice);
    eScheme Scheme() const { return meScheme; }
    QStringList RecentFiles() const { return moRecent.Files(); }
    void OpenRecent(const QString& sPath);

    // Debug commands; without a watched run in progress they compile the text and
    // start one.
    void DebugStepInstruction();
    void DebugStepLine();
    void DebugStepOver();
    void DebugStepOut();
    void DebugStepBack();
    void DebugContinue();
    void DebugPause();
    void DebugStop();
    void DebugAnimate();
    void DebugToggleBreakpoint();
    void DebugClearBreakpoints();
    // Sets or clears the breakpoint of a line (F9 on the caret's line, a click
    // into the gutter); false when the text has no such line.
    bool ToggleBreakpointAt(int iLine);

    // Walking the parse in the Execution Window's front-end panes. Without a walk in
    // progress a command compiles the text first (a syntax error still gives the
    // steps up to it) and starts at the first step.
    void ParseStepAction();
    void ParseStepReduction();
    void ParseStepStatement();
    void ParseContinue();
    void ParseAnimate();
    void ParseStepBack();
    void ParseRestart();
    // Tokens, Parse Tree and Parser as tabs instead of panes side by side.
    void SetFrontEndTabbed(bool bTabbed);
    bool IsFrontEndTabbed() const;
    // The Grammar window, on the dialect's grammar (nbx.grm) when it first opens.
    void ShowGrammarWindow();
    cGrammarWindow* GrammarWindow() const { return moGrammarWindow; }

    cCodeEditor* Editor() const { return txtProgram; }
    cFindDialog* FindDialog() const { return moFind; }
    cRecovery* Recovery() const { return moRecovery.get(); }
    // Puts the caret at the line and column a log line names (the compiler's
    // diagnostic, or the line a run ended on) and marks the line; false when the
    // line names none (nor does an error line above it).
    bool ShowLogPosition(int iLogLine);
    // The model the windows draw.
    cPresentation& Model() const { return *moModel; }

    bool LoadFile(const QString& sPath);
    void OpenCommandLineFiles(const QStringList& tFiles);

    QString FileName() const { return msFileName; }
    bool IsChanged() const { return mbChanged; }
    bool HasEditorFocus() const { return mbHasFocus; }
    bool IsHooked() const { return moHook.IsHooked(); }
    // The editor text with "\r\n" line ends, as the compiler and the files get it.
    QString SourceText() const;
    // The Execution Window, or nullptr before the first successful Run.
    frmDebug* DebugWindow() const { return moDebug.get(); }

    void Proc(bool bBefore, bool& bHandled, std::int32_t& lReturn, std::int32_t& nCode,
              std::int32_t& wParam, std::int32_t& lParam) override;

    // Keeps the places and sizes of both windows and their panes in the settings.
    void SaveWindowState();

protected:
    void closeEvent(QCloseEvent* oEvent) override;
    bool eventFilter(QObject* oWatched, QEvent* oEvent) override;

private:
    void CreateControls();
    void CreateMenus();
    QAction* AddCommand(QMenu* oMenu, const char* sName, const QString& sCaption,
                        const QKeySequence& oShortcut, void (frmNimbraComp::*pCommand)());
    bool ConfirmDiscard();
    void SetFileName(const QString& sPath);
    void SaveTo(const QString& sPath);
    void OnTextChanged();
    void SetChanged(bool bChanged);
    void PlaceWindow();
    void PlaceDebugWindow();
    static QRect ScreenHalf(bool bRight);
    void RestoreLostWork();
    void ShowDebugWindow();
    bool CompileProgram();
    void ShowCompileLog(bool bCompiled);
    void AddLogLine(const QString& sText, int iLine, int iColumn);
    // The text in the editor is another one now (New, Open, a copy restored).
    void OpenInModel();
    bool CanOpen() const;
    void DebugCommand(void (frmDebug::*pCommand)());
    void UpdateDebugCommands();
    void IndentSelection(bool bOutdent);
    void CreateEditMenu(QMenu* mnuEdit);
    void CreateDebugMenu(QMenu* mnuDebug);
    void RebuildRecentMenu();
    void OnLogDoubleClicked(QListWidgetItem* oItem);
    void OnCaretMoved();
    // The front end (frmNimbraCompParse.cpp).
    void CreateParseMenu(QMenu* mnuParse);
    cViewGrammar* ViewGrammar();
    void ShowFrontEnd();
    void ConnectFrontEnd(frmDebug* oDebug);
    void SelectSpan(const SourceSpan& oSpan);
    void ParseCommand(void (cFrontEndPanes::*pCommand)());
    void EndStaleWalk();

    cWorkbenchSetup moSetup;
    cHook moHook;
    cBusyFlag moBusy;
    // The model's runs show their boxes through this host; it and the model
    // outlive the Execution Window, which draws the model.
    cRunHost moRunHost;
    std::unique_ptr<GrammarParser> moNoGrammar;  // stands in when the start-up had no engine
    std::unique_ptr<cPresentation> moModel;
    std::unique_ptr<frmDebug> moDebug;
    std::unique_ptr<cRecovery> moRecovery;
    cCodeEditor* txtProgram = nullptr;
    QListWidget* lstLog = nullptr;
    QSplitter* splEditor = nullptr;
    QDockWidget* dckDebug = nullptr;
    QAction* mnuDockDebug = nullptr;
    cFindDialog* moFind = nullptr;
    QMenu* mnuRecent = nullptr;
    cRecentFiles moRecent;
    QPalette moDesktopPalette;
    bool mbPaletteSet = false;
    eScheme meScheme = eScheme::Desktop;
    int miZoom = 0;
    QFont moLogFont;
    int miCaretLine = 0;
    QAction* mnuStepIstro = nullptr;
    QAction* mnuStepLine = nullptr;
    QAction* mnuStepOver = nullptr;
    QAction* mnuStepOut = nullptr;
    QAction* mnuStepBack = nullptr;
    QAction* mnuContinue = nullptr;
    QAction* mnuPause = nullptr;
    QAction* mnuStop = nullptr;
    QAction* mnuAnimate = nullptr;
    QAction* mnuFrontEndTabs = nullptr;
    QAction* mnuParseBack = nullptr;
    std::unique_ptr<cViewGrammar> moViewGrammar;
    bool mbViewGrammarTried = false;
    cGrammarWindow* moGrammarWindow = nullptr;
    bool mbFollowingPanes = false;  // the editor's selection follows the panes' one
    QString msFileName;
    eLineEnds meLineEnds = kPlatformLineEnds;  // those the file was read with, for its saves
    bool mbHasFocus = false;
    bool mbChanged = false;
    bool mbCloseAfterRun = false;
    bool mbOpening = false;  // the editor takes another text: no edit of the model's
};

}  // namespace nbx
