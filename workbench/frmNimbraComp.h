#pragma once
// The main window: a plain editor for one program text above the compile log, with
// the commands that create, open, save and run it.

#include "workbench/cBusyFlag.h"
#include "workbench/cHook.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QListWidget;
class QPlainTextEdit;

namespace nbx {

class GrammarParser;
class frmDebug;
class iDialogs;

// What the main window needs from the start-up.
struct cWorkbenchSetup {
    iDialogs* oDialogs = nullptr;
    GrammarParser* oParser = nullptr;  // the single engine instance, tables loaded
    QString sProgramFolder;            // holds nbxres.vb and start.txt
    bool bDebugRun = false;            // "DEBUG" on the command line: no keyboard hook
};

class frmNimbraComp : public QMainWindow, public iHook {
    Q_OBJECT
public:
    static constexpr const char* kNewFile = "NewFile";

    // Builds the window and runs its load steps: the hook, New, then start.txt.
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
    void ShowAbout();

    bool LoadFile(const QString& sPath);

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

    // Places the editor and the log for the current size of the window.
    void LayoutControls();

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
    void ShowDebugWindow();
    void IndentSelection(bool bOutdent);

    cWorkbenchSetup moSetup;
    cHook moHook;
    cBusyFlag moBusy;
    std::unique_ptr<frmDebug> moDebug;
    QPlainTextEdit* txtProgram = nullptr;
    QListWidget* lstLog = nullptr;
    QString msFileName;
    bool mbHasFocus = false;
    bool mbChanged = false;
    bool mbCloseAfterRun = false;
};

}  // namespace nbx
