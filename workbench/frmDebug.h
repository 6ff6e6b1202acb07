#pragma once
// The Execution Window: draws the presentation model (inspect/cPresentation.h)
// of the program in the editor: its listing and symbol table, the run's status
// and registers, both stacks with their cells' names and frames, and the output.
// It computes nothing the model knows: every word in it (the status line, the
// registers, the frames, the type names) is the model's, and every command
// (Re-Run, Step, Line, Over, Out, Back, Continue, Pause, Stop, Animate) is one
// of the model's commands followed by a redraw.
//
// frmDebug.cpp builds the window and keeps its looks; frmDebug_Run.cpp holds the
// commands and how their end is told (status line, log, error box);
// frmDebug_Panes.cpp draws the model into the panes, after a command and, while
// one runs, from the event pump; frmDebug_Breakpoints.cpp the breakpoints on
// instructions of the listing.
//
// The panes lie in splitters; their sizes are kept by SaveState and RestoreState.

#include "workbench/cColourScheme.h"

#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QModelIndex;
class QSplitter;
class QTableView;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTimer;
class QToolBar;

namespace nbx {

class cBusyFlag;
class cDebugSession;
class cFrontEndPanes;
class cListingModel;
class cMachineWatch;
class cPresentation;
class cQtOutputBox;
class cRunHost;
class cStackModel;
class iDialogs;

class frmDebug : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinSpeed = 1;
    static constexpr int kMaxSpeed = 10;
    // While a command runs, the panes follow the run at least this often.
    static constexpr qint64 kRefreshMs = 50;

    // oModel and oHost (the host of the model's runs) must outlive the window.
    frmDebug(iDialogs& oDialogs, cBusyFlag& oBusy, cPresentation& oModel, cRunHost& oHost);
    ~frmDebug() override;

    cPresentation& Model() const { return moModel; }

    // Re-Run: the compiled program from its start (a watched run to the first
    // breakpoint when there are any).
    void Execute();
    // After a compilation: the listing and the symbol table of the model's
    // program anew, then everything else.
    void ShowProgram();
    // Draws everything the model says now: title, status, registers, listing
    // marks, stacks, output.
    void Redraw();
    // The text changed since it was compiled: the status line says so.
    void ShowTextChanged();
    // Ends the run (one on its way ends when its command hands back).
    void Stop();
    // True while a command of the model runs; the window then answers Stop,
    // Pause and closing only.
    bool IsRunning() const;

    void StepInstruction();
    void StepLine();
    void StepOver();
    void StepOut();
    void Continue();
    // Back by the unit of the last step (Model().StepBackUnit()).
    void StepBack();
    void Pause();
    void Animate();
    bool IsWatching() const;
    bool IsAnimating() const;
    bool CanPause() const { return IsRunning() || IsAnimating(); }
    // The model's run, also one that has ended, or nullptr.
    const cDebugSession* Session() const;
    const cMachineWatch* Watch() const;

    // Instruction addresses; only the start of an instruction of the listing counts.
    bool ToggleAddressBreakpoint(std::int32_t lAddr);
    std::set<std::int32_t> AddressBreakpoints() const;

    // Animation speed from kMinSpeed (about a step a second) to kMaxSpeed.
    void SetSpeed(int iSpeed);
    int Speed() const;
    int AnimationInterval() const;

    // Selects the instructions of the statements on a source line in the listing
    // (none while the text changed since it was compiled).
    void SelectSourceRow(std::int32_t lRow);
    // Selects the instructions at these addresses in the listing.
    void SelectAddresses(const std::vector<std::int32_t>& tAddresses);
    // The Tokens, Parse Tree and Parser panes, below the others.
    cFrontEndPanes* FrontEnd() const { return moFrontEnd; }
    // Font size steps of every pane, and the colours.
    void SetZoom(int iStep);
    void SetScheme(const cColourScheme& oScheme);

    // The status line.
    QString Status() const;

    // The splitters' sizes, for the settings.
    QByteArray SaveState() const;
    bool RestoreState(const QByteArray& oState);

    // The Legend of instructions and codes.
    void ShowLegend();

signals:
    // The user selected an instruction: the stretch of source of its statement,
    // from its first token to just behind its last; line 0 when it has none.
    void sourceSpanSelected(int iFirstLine, int iFirstCol, int iLastLine, int iLastCol);
    // The line the watched machine stands on, 0 when none.
    void executionRowChanged(int iRow);
    // A run ended with a run-time error of the program at line iRow.
    void runTimeErrorAt(int iRow);
    // Running, watching or animating began or ended.
    void stateChanged();
    // A run ended, failed, was stopped or paused: the line for the log, and the
    // program line it names (0 for none).
    void runOutcome(const QString& sText, int iLine);

protected:
    void closeEvent(QCloseEvent* oEvent) override;

private:
    void CreateControls();
    void CreateToolBar();
    void ReRun();
    void UpdateCommands();

    // frmDebug_Run.cpp
    void RunCommand(const std::function<void()>& fnCommand);
    void AfterCommand();
    void ReportOutcome();
    void AnimationTick();
    void StopAnimation();

    // frmDebug_Panes.cpp
    void OnPump();
    void DrawStatus();
    void DrawMachine(bool bScrollToFrame);
    void DrawOutput();
    void MarkByteCode();
    void ListProgram();
    void SelectInstruction(std::int32_t lRow);
    void OnByteCodeCurrentChanged(const QModelIndex& oCurrent);
    void ShowOutputDropped(bool bDropped);
    void SetRowHeights();

    // frmDebug_Breakpoints.cpp
    void ToggleSelectedBreakpoint();

    iDialogs& moDialogs;
    cBusyFlag& moBusy;
    cPresentation& moModel;
    cRunHost& moHost;
    bool mbCloseAfterRun = false;
    bool mbInCommand = false;  // a command of the model is on its way
    bool mbFirstPump = false;  // the command's first look from the event pump is still to come
    bool mbSelecting = false;  // the window itself changes the listing's selection
    std::uint64_t mlListedVersion = 0;  // the compilation the listing shows
    const void* moListed = nullptr;     // the program the listing shows
    int miExecLine = 0;
    QElapsedTimer moSinceRefresh;
    cColourScheme moScheme = cColourScheme::Light();
    QTimer* moAnimTimer = nullptr;
    std::unique_ptr<cQtOutputBox> moOutput;

    QPushButton* btnRun = nullptr;
    QPushButton* btnStop = nullptr;
    QToolBar* tbrDebug = nullptr;
    QAction* actStepIstro = nullptr;
    QAction* actStepLine = nullptr;
    QAction* actStepOver = nullptr;
    QAction* actStepOut = nullptr;
    QAction* actStepBack = nullptr;
    QAction* actContinue = nullptr;
    QAction* actPause = nullptr;
    QAction* actAnimate = nullptr;
    QSlider* sldSpeed = nullptr;
    QLabel* lblRegisters = nullptr;
    QPushButton* btnLegend = nullptr;
    QLabel* lblStatus = nullptr;
    QSplitter* splPanes = nullptr;
    QSplitter* splMiddle = nullptr;
    QSplitter* splStacks = nullptr;
    QSplitter* splFrontEnd = nullptr;
    cFrontEndPanes* moFrontEnd = nullptr;
    QLabel* Label1 = nullptr;
    QTableView* lstByteCode = nullptr;
    QLabel* lblProgramOut = nullptr;
    QPlainTextEdit* txtOutput = nullptr;
    QLabel* lblSymbTable = nullptr;
    QListWidget* lstSymbolTable = nullptr;
    QLabel* lblStackAddr = nullptr;
    QTableView* lstAddr = nullptr;
    QLabel* lblStackVar = nullptr;
    QTableView* lstVar = nullptr;
    cListingModel* moCodeModel = nullptr;
    cStackModel* moAddrModel = nullptr;
    cStackModel* moVarModel = nullptr;
    std::vector<std::pair<QWidget*, QFont>> mtBaseFonts;
};

}  // namespace nbx
