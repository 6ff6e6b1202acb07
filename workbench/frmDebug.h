#pragma once
// The Execution Window: lists the symbol table and the bytecode of a compiled
// program, runs it in a new machine writing into the output box, then lists the
// machine's two stacks. "Re-Run" does it all again with the same program; "Stop"
// (or Esc) ends a run that does not end by itself.
//
// Besides that plain run the window offers a watched run (cMachineWatch): step by
// instruction or by source line, continue to a breakpoint, pause, or animate at a
// chosen speed. Step over runs a statement's calls whole; step out runs until the
// current call returns (in the main program, where there is none, to the end or
// a breakpoint). After every stop the stack tables show the machine's cells with
// the names of the variables they hold, their types, values and frames, the
// current frame marked, and the instruction at the program counter is selected.
// Run and Re-Run without any breakpoint are the plain run; with breakpoints they
// start a watched run that stops at the first one.
//
// A plain run is a debug session's free run (the machine's fast loop), so Pause
// turns it into a watched run at the instruction it reached ("Paused at line N")
// at once, with the machine as it stands: Step, Line, Continue and Back go on
// from the pause and the output printed so far stays. Only Back runs anything
// again (from the run's seed and inputbox answers), and the window keeps
// answering while it does.
//
// Every end of a run is told in the status line and by the signal runOutcome:
// "Run ended", "Runtime Error: ..." or "Stopped at line N"; the panes then show the
// machine as it stood at that moment (the failing instruction selected), never
// what an earlier run left. A program that did not compile clears the window and
// disables Re-Run until a Run hands it a new program.
//
// The panes lie in splitters; their sizes are kept by SaveState and RestoreState.

#include "workbench/cColourScheme.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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
class cError;
class cFrontEndPanes;
class cByteCode;
class cCodeMap;
class cDebugSession;
class cMachineWatch;
class cSourceMap;
class cPaneModel;
class cStack;
class cSymbTable;
class cVirtualMachine;
class iDialogs;

class frmDebug : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinSpeed = 1;
    static constexpr int kMaxSpeed = 10;

    frmDebug(iDialogs& oDialogs, cBusyFlag& oBusy);
    ~frmDebug() override;

    // Set before Execute; both stay until the next Run replaces them.
    std::shared_ptr<const cByteCode> moByteCode;
    std::shared_ptr<const cSymbTable> moSymbTable;
    // Which statement each instruction belongs to: stepping, breakpoints, the
    // status line and error marks follow it.
    std::shared_ptr<const cSourceMap> moSourceMap;

    // Lists, runs and reports. A failure shows "Runtime Error: " and its description.
    void Execute();
    // Lists the program without running it (a parse walk shows its code); the
    // stacks and the output are cleared.
    void ShowProgram();
    // Asks the run in progress, if any, to end; ends a watched run.
    void Stop();
    // True while a machine runs inside a command (a plain run, or a watched run
    // going on by itself); the window then only answers Stop, Pause and closing.
    bool IsRunning() const { return moFreeRun != nullptr || mbWatchRunning; }

    // The watched run. Each command starts a new watched run of the program when
    // none is in progress; the new run stands before its first instruction.
    void StepInstruction();
    void StepLine();
    void StepOver();
    void StepOut();
    void Continue();
    // Back one instruction: the run is made again from its start, silently, with
    // the same random seed and inputbox answers.
    void StepBack();
    void Pause();
    void Animate();
    // True while a watched run exists that has not ended.
    bool IsWatching() const;
    bool IsAnimating() const;
    // A watched run going on by itself or an animation: what Pause can stop.
    bool CanPause() const { return IsRunning() || IsAnimating(); }
    // The watched run, also one that has ended, or nullptr.
    const cMachineWatch* Watch() const;
    const cDebugSession* Session() const;

    void SetLineBreakpoints(std::set<std::int32_t> tRows);
    std::set<std::int32_t> LineBreakpoints() const { return mtRowBreaks; }
    // Instruction addresses; only the start of an instruction of the listing counts.
    bool ToggleAddressBreakpoint(std::int32_t lAddr);
    std::set<std::int32_t> AddressBreakpoints() const { return mtAddrBreaks; }
    void ClearAddressBreakpoints();

    // Animation speed from kMinSpeed (about a step a second) to kMaxSpeed.
    void SetSpeed(int iSpeed);
    int Speed() const;
    int AnimationInterval() const;

    // Selects the instructions of the statements on a source line in the listing.
    void SelectSourceRow(std::int32_t lRow);
    // Selects the instructions at these addresses in the listing.
    void SelectAddresses(const std::vector<std::int32_t>& tAddresses);
    // The Tokens, Parse Tree and Parser panes, below the others.
    cFrontEndPanes* FrontEnd() const { return moFrontEnd; }
    // Font size steps of every pane, and the colours.
    void SetZoom(int iStep);
    void SetScheme(const cColourScheme& oScheme);

    // The program did not compile: the window forgets the program it had, says so,
    // and Re-Run waits for the next Run.
    void ShowNotCompiled();
    // The status line: what the last run did.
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
    // The source row of the instruction the watched machine stands on, 0 when none.
    void executionRowChanged(int iRow);
    // A run ended with a run-time error of the program at source row iRow.
    void runTimeErrorAt(int iRow);
    // Running, watching or animating began or ended.
    void stateChanged();
    // A run ended, failed or was stopped; sText is the line for the log.
    void runOutcome(const QString& sText);

protected:
    void closeEvent(QCloseEvent* oEvent) override;

private:
    enum class eCommand { Step, Line, Over, Out, Continue, Back };
    struct cSession;

    void CreateControls();
    void CreateToolBar();
    void ReRun();
    void RunMachine();
    void SetRunning(cDebugSession* oFreeRun);
    void UpdateCommands();

    void ListProgram();
    bool StartWatch();
    void EndWatch();
    void Command(eCommand eWhat);
    void RunCommand(eCommand eWhat);
    void AnimationTick();
    void StopAnimation();
    void Refresh();
    void FillStack(cPaneModel* oModel, const cStack& oStack, const std::vector<std::string>& tNames,
                   const std::vector<std::string>& tFrames, std::int32_t lMarkFrom, std::int32_t lMarkTo,
                   std::int32_t lBold);
    void ShowMachine(const cVirtualMachine& oMachine);
    void ClearStacks();
    void ShowOutputDropped(bool bDropped);
    void SelectInstruction(std::int32_t lAddr);
    void ReportEnd(const QString& sText);
    void ReportError(const cError& oError, std::int32_t lRow);
    void ReportFailure(const QString& sText);
    void OnByteCodeCurrentChanged(const QModelIndex& oCurrent);
    void SetRowHeights();
    void MarkByteCode();
    void ToggleSelectedBreakpoint();
    std::int32_t LineAt(std::int32_t lAddr, std::int32_t lFallback) const;
    bool StandsOnBreakpoint() const;
    bool HasBreakpoints() const { return !mtRowBreaks.empty() || !mtAddrBreaks.empty(); }

    iDialogs& moDialogs;
    cBusyFlag& moBusy;
    cDebugSession* moFreeRun = nullptr;  // the plain run on its way
    bool mbCloseAfterRun = false;

    std::unique_ptr<cSession> moSession;
    std::unique_ptr<cCodeMap> moMap;            // of the program in the listing
    std::shared_ptr<const cByteCode> moListed;  // the program in the listing
    std::set<std::int32_t> mtRowBreaks;
    std::set<std::int32_t> mtAddrBreaks;
    bool mbWatchRunning = false;
    bool mbPauseRequested = false;
    bool mbEndRequested = false;
    bool mbAnimFirstTick = false;
    bool mbSelecting = false;  // the window itself changes the listing's selection
    std::int32_t mlMarkedPC = -1;
    std::vector<int> mtMarkedLines;  // listing lines that carry a mark
    cColourScheme moScheme = cColourScheme::Light();
    QTimer* moAnimTimer = nullptr;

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
    cPaneModel* moCodeModel = nullptr;
    cPaneModel* moAddrModel = nullptr;
    cPaneModel* moVarModel = nullptr;
    std::vector<std::pair<QWidget*, QFont>> mtBaseFonts;
};

}  // namespace nbx
