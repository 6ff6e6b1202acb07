#pragma once
// The presentation model: everything a front end shows of one program and its
// run, worked out once, here, so that the workbench and the page draw the same
// picture and compute none of it themselves (nbx, which shows no moment of a run,
// prints the same core's views and runs the machine directly).
//
// It holds
//  - the program: its name, its text and a version that changes with every edit,
//    and the result of the last compilation (the log as diagnostics with line,
//    column and advice, the listing as columns, the symbol table's lines);
//  - the breakpoints: lines tied to the text they were set in (they move with its
//    edits and go when another text is opened; a run of the program compiled
//    before the edits stops where they stand in that program's text) and
//    instruction addresses tied to the compiled program;
//  - the run: a debug session, driven by the commands below. A plain run (Run
//    without breakpoints) is the session's free run, in slices for a front end
//    that must return to its event loop, or whole for one that pumps events;
//    a pause or a run-time error takes it up under watch, by the same code on
//    every front end;
//  - for any moment one view: the status ("Paused at line 7"), the registers,
//    the current line, the listing row of the program counter, the cells of both
//    stacks with their names and frames (asked for by range: a view of a stack a
//    million cells deep costs what the rows shown cost), and the output printed
//    since the last look.
//
// The links between the text and the listing (a line's instructions, an
// instruction's span) hold only while the text is the one compiled: after an
// edit they are off until the next compilation, and IsStale says so.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/Host.h"
#include "compiler/cSourceMap.h"
#include "inspect/Diagnostics.h"
#include "inspect/FrontEndModel.h"
#include "inspect/cCodeMap.h"
#include "inspect/cDebugSession.h"
#include "inspect/cLineBreakpoints.h"

namespace nbx {

class GrammarParser;

// One row of the bytecode listing, in columns.
struct tListingRow {
    std::int32_t lAddress = 0;
    std::string sMnemonic;
    std::string sOperands;
    std::int32_t lLine = 0;  // the program line of its statement; 0 for none (or the library's)
    bool operator==(const tListingRow&) const = default;
};

// Where the run stands, in the words every front end shows.
enum class eRunState {
    NoProgram,    // nothing compiled yet (or a new text)
    NotCompiled,  // the last compilation failed
    Ready,        // compiled, not run
    Running,      // a command or a plain run is on its way
    Stepped,      // a step command reached its goal
    Paused,       // a pause stopped the run
    Breakpoint,   // a breakpoint stopped the run
    Ended,        // the program ended
    Error,        // a run-time error ended it
    Stopped,      // the user ended it
};

struct tStatus {
    eRunState eState = eRunState::NoProgram;
    std::int32_t lLine = 0;  // the line the run stands on, 0 for none
    std::string sText;       // "Paused at line 7", "Runtime Error: ...", ...
    bool operator==(const tStatus&) const = default;
};

// The machine at this moment, without its cells (Cells asks for those by range).
struct tMachineView {
    bool bShown = false;      // a run exists whose machine can be shown
    bool bNamed = false;      // its cells have names and frames (a watched run)
    std::int32_t lPC = 0;
    std::int32_t lBP = 0;
    std::int32_t lLine = 0;        // the current line, 0 for none (ended, library code)
    std::int32_t lListingRow = -1;  // the listing row of the program counter, -1 for none
    std::int64_t lSteps = 0;
    std::int32_t lDepth = 0;
    std::int32_t lVarCount = 0;
    std::int32_t lAddrCount = 0;
    // The cells of the current procedure's frame, [from, to); empty in the main code.
    std::int32_t lFrameVarFrom = -1;
    std::int32_t lFrameVarTo = -1;
    std::int32_t lFrameAddrFrom = -1;
    std::int32_t lFrameAddrTo = -1;
    std::int32_t lBaseCell = -1;  // the variable cell the base pointer names, -1 in the main code
    std::string sRegisters;       // "PC 12  BP 3  Line 7"
    bool operator==(const tMachineView&) const = default;
};

// What the program printed since the last TakeOutput: to append, or (bReplace)
// to show instead of all before, when the run was made anew.
struct tOutputUpdate {
    std::string sText;
    bool bReplace = false;
};

class cPresentation {
public:
    // The commands that take a watched run on; Step Back undoes the last one.
    enum class eStep { Instruction, Line, Over, Out, Continue, ToLine };

    // oParser holds the dialect's table; sLibraryPath is the resource library;
    // oHost shows the program's boxes. All three must outlive the model.
    cPresentation(GrammarParser& oParser, std::string sLibraryPath, Host& oHost);
    ~cPresentation();

    // ---- the program
    // Another text in place of the one before (New opens an empty one): the run,
    // the compiled program and every breakpoint go.
    void Open(std::string sName, std::string sText);
    // The text after an edit: line breakpoints move with their lines.
    void Edit(std::string sText);
    const std::string& Name() const { return msName; }
    const std::string& Text() const { return msText; }
    std::uint64_t Version() const { return mlVersion; }
    // The version the shown program was compiled from.
    std::uint64_t CompiledVersion() const { return mlCompiledVersion; }
    // A compiled program is shown and the text changed since.
    bool IsStale() const { return mbHasCompiled && mlCompiledVersion != mlVersion; }
    // "Execution Window - hello.vb"; "Execution Window - Untitled" for a new text.
    std::string Title() const;

    // Compiles the text; ends any run first. True when it compiled.
    bool Compile();
    bool HasProgram() const { return moProgram.oCode != nullptr; }
    const std::vector<std::string>& CompileLog() const { return mtLog; }
    const std::vector<tDiagnostic>& Diagnostics() const { return mtDiagnostics; }
    const std::vector<tListingRow>& Listing() const { return mtListing; }
    const std::vector<std::string>& SymbolLines() const { return mtSymbols; }
    const tProgramCode& Program() const { return moProgram; }
    // The text compiled last (what the panes show while IsStale).
    const std::string& CompiledText() const { return msCompiledText; }
    // The Tokens, Parse Tree and Parser panes of the text compiled last, parsed by
    // oGrammar, with each node's instructions when it compiled; made once per
    // compilation and kept.
    const tFrontEnd& FrontEnd(cViewGrammar& oGrammar);

    // ---- links between the text and the listing; none while IsStale
    std::vector<std::int32_t> InstructionsOfLine(std::int32_t lLine) const;
    tSourceSpan SpanOfInstruction(std::int32_t lAddr) const;
    std::int32_t ListingRowOf(std::int32_t lAddr) const;
    std::int32_t AddressOfRow(std::int32_t lRow) const;

    // ---- breakpoints
    bool ToggleLineBreakpoint(std::int32_t lLine);
    void SetLineBreakpoints(std::set<std::int32_t> tLines);
    const std::set<std::int32_t>& LineBreakpoints() const { return moLines.Lines(); }
    // Only where an instruction of the listing begins; true when it is now set.
    bool ToggleAddressBreakpoint(std::int32_t lAddr);
    const std::set<std::int32_t>& AddressBreakpoints() const { return mtAddrBreaks; }
    void ClearBreakpoints();
    bool HasBreakpoints() const { return !moLines.Lines().empty() || !mtAddrBreaks.empty(); }

    // ---- the run
    // Each command below runs at most this many instructions (0: no limit) and
    // then hands back with the command unfinished (IsMidCommand): a front end that
    // must return to its event loop runs a long command in slices, calling Resume
    // for the next. A front end that pumps events (Host::PumpEvents) needs none.
    void SetSlice(std::uint64_t lSteps) { mlSlice = lSteps; }
    // Runs the compiled program from its start: a plain run without breakpoints,
    // a watched run to the first breakpoint with them.
    void Run();
    // Goes on with the command a slice (or a box the host left the machine with)
    // cut short.
    void Resume();
    bool IsMidCommand() const { return mbMidCommand; }
    // A watched run's command; without a watched run one starts, standing before
    // its first instruction (Continue also runs on from there).
    void Step(eStep eWhat, std::int32_t lLine = 0);
    // Goes back over the last step command by its own unit: a line after Step
    // Line, an instruction after Step Instruction; one instruction when none is
    // left to undo.
    void StepBack();
    bool CanStepBack() const;
    // "line", "instruction", "step over", "step out", "continue", "run to line":
    // the unit StepBack goes back by now.
    std::string StepBackUnit() const;
    // Runs one instruction of an animation; false when the animation is over: the
    // run ended, or it stands on a breakpoint.
    bool AnimationStep();
    // A plain run between slices, or a watched one between commands: stands
    // where it is, watched from there. During a command (from the host's event
    // pump or another thread) RequestPause.
    void Pause();
    void RequestPause() noexcept;
    void RequestStop() noexcept;
    // Ends the run as stopped.
    void Stop();
    // Ends the run and forgets it (the panes show the program, not run).
    void EndRun();

    bool IsWatching() const;      // a watched run that has not ended
    bool IsRunningFree() const { return moSession && !mbWatched && IsRunning(); }  // a plain run is on its way
    bool IsRunning() const;       // a run exists that has not ended
    bool IsBusy() const { return mbBusy; }  // a command is running (seen from the event pump)
    bool StandsOnBreakpoint() const;

    // ---- the view
    tStatus Status() const;
    tMachineView Machine() const;
    std::vector<tCell> VarCells(std::int32_t lFrom, std::int32_t lCount) const;
    std::vector<tCell> AddrCells(std::int32_t lFrom, std::int32_t lCount) const;
    // The output printed since the last call.
    tOutputUpdate TakeOutput();
    // The advice for the run-time error the run ended with, "" for none.
    std::string RunHint() const;
    // The run-time error's line in the program, 0 for none.
    std::int32_t ErrorLine() const;
    const cDebugSession* Session() const { return moSession.get(); }

private:
    struct tBusy;
    void ForgetProgram();
    bool StartWatch();
    void AfterHalt(cDebugSession::eHalt eHalt);
    cDebugSession::eHalt RunStep(eStep eWhat, std::int32_t lLine);
    void TakeUpError();
    std::int32_t LineAt(std::int32_t lAddr) const;
    // The line breakpoints in the lines of the text the run's code was compiled from.
    std::set<std::int32_t> RunLines() const;

    GrammarParser& moParser;
    std::string msLibraryPath;
    Host& moHost;

    std::string msName;
    std::string msText;
    std::uint64_t mlVersion = 1;
    std::uint64_t mlCompiledVersion = 0;
    bool mbHasCompiled = false;  // a compilation ran since the text was opened
    bool mbCompiledOk = false;
    std::string msCompiledText;
    std::optional<tFrontEnd> moFrontEnd;
    std::vector<std::string> mtLog;
    std::vector<tDiagnostic> mtDiagnostics;
    tProgramCode moProgram;
    std::unique_ptr<cCodeMap> moMap;
    std::vector<tListingRow> mtListing;
    std::vector<std::string> mtSymbols;

    cLineBreakpoints moLines;
    std::set<std::int32_t> mtAddrBreaks;

    std::unique_ptr<cDebugSession> moSession;
    bool mbWatched = false;  // the session watches (not a plain run on its way)
    bool mbBusy = false;
    tStatus moStatus;
    struct tUndo {
        std::int64_t lSteps = 0;
        eStep eWhat = eStep::Instruction;
    };
    std::vector<tUndo> mtUndo;
    bool mbOutOfMain = false;  // the last command was a Step Out in the main program
    std::uint64_t mlSlice = 0;
    bool mbMidCommand = false;
    eStep meLast = eStep::Continue;  // the command Resume goes on with
    std::uint64_t mlShownGeneration = 0;
    std::size_t mlShownOutput = 0;
    bool mbClearOutput = false;  // the run the output came from is gone
};

}  // namespace nbx
