#pragma once
// A debug session: one program run under a learner's control. It drives the
// machine one instruction at a time (through cMachineWatch, which names the
// stack cells) and steps by the source map's statements, so a While's condition
// is on the While line, a call enters on the procedure's first statement, and
// End Sub / End Function are reached only when they run.
//
// Step back: a run depends on nothing but its code, the random seed and the
// answers given to inputbox. The session fixes the seed at Start and records
// every answer, so any earlier step is reached again exactly by running the
// same code from the start with the same seed and answers, silently (message
// boxes are not shown again). Going forward after a step back answers inputbox
// from the record as long as it lasts, then asks the user again.
//
// A "statement position" is the statement of the instruction at the program
// counter together with the call depth. Step line stops as soon as that position
// changes to another statement (into a call, out of one, or on); step over only
// where the depth is not deeper than at the start; step out when a call returns.
// A line breakpoint stops when a statement of its line is entered where a run of
// its code begins (not when a call it made returns into it), an address
// breakpoint before the instruction at its address runs.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/Host.h"
#include "common/cError.h"
#include "compiler/cSourceMap.h"
#include "inspect/Decode.h"
#include "inspect/cMachineWatch.h"

namespace nbx {

class cByteCode;
class cSymbTable;

// A plain run ended by the machine's stop request: a stop, not an error.
bool IsStopRequest(const cError& oError);

// A compiled program as the compiler hands it out.
struct tProgramCode {
    std::shared_ptr<const cByteCode> oCode;
    std::shared_ptr<const cSymbTable> oSymbols;
    std::shared_ptr<const cSourceMap> oSourceMap;
};

// One cell of a machine stack, named.
struct tCell {
    std::int32_t lIndex = 0;
    std::int32_t iType = 0;
    std::string sName;      // variable or role; "" for a temporary
    std::string sTypeName;  // "integer", "string", ...
    std::string sValue;     // as a literal: strings quoted
    std::string sFrame;     // kMainFrame, the procedure's name, or kNewFrame
    bool operator==(const tCell&) const = default;
};

class cDebugSession {
public:
    // Why a command handed control back.
    enum class eHalt {
        Step,        // the one instruction asked for ran
        Statement,   // step line or step over reached the next statement
        Arrived,     // run to line reached its line; step out returned
        Breakpoint,  // a breakpoint stopped the run
        Paused,      // RequestPause
        End,         // the program ended
        Error,       // a run-time error or a fault; Failure() says which
        Stopped,     // Stop: ended by the user's request, not an error
        Slice,       // RunFreeSlice used up its slice: the plain run goes on with the next
    };
    enum class eOutcome { Running, Ended, Failed, Stopped };

    // Long runs look at pause and stop requests after this many instructions.
    static constexpr std::int32_t kCheckEvery = 256;
    // A replay longer than this goes at the speed of a plain run where it can.
    static constexpr std::int64_t kFastFrom = 4096;

    // oHost shows the built-ins' boxes and must outlive the session.
    cDebugSession(tProgramCode oProgram, Host* oHost);

    // Prepares the run at address 0. Without a seed one is taken from the clock;
    // Seed() tells which, so the same run can be made again.
    void Start(std::optional<std::uint64_t> lSeed = std::nullopt);

    eHalt StepInstruction();
    eHalt StepLine();
    eHalt StepOver();
    eHalt StepOut();
    eHalt RunToLine(std::int32_t lLine);
    eHalt Continue();
    // Goes on with the latest step line/over/out, run to line or continue where
    // it was cut short (by a pause, or by a box the host could not show at once and
    // left with an exception before the instruction ran): the same goal, measured
    // from where that command began. Without one, as Continue.
    eHalt Resume();
    // Goes back lSteps instructions (to the start at most); false when already at
    // the start or nothing is running.
    bool StepBack(std::int64_t lSteps = 1);
    // Puts the run where it stood after lStep instructions; forward it runs on,
    // ignoring breakpoints. False for a negative step. A stop asked for before
    // (RequestStop) ends the run where it stands instead.
    bool GoToStep(std::int64_t lStep);
    // Takes up a plain run where it stopped: a run of the same code with the seed
    // lSeed, given the answers tInputs by inputbox, that had run lSteps
    // instructions. The session makes that run again silently (boxes not shown,
    // inputbox answered from tInputs) up to there and goes on under watch; false
    // when the run ended or failed on the way.
    bool TakeUpPlainRun(std::uint64_t lSeed, std::vector<std::optional<std::string>> tInputs, std::int64_t lSteps);
    // A plain run from the start at the machine's full speed, printing into
    // txtLive, which must outlive the call (Start first to choose the seed). It
    // ends as a plain run ends, or on a request: a stop ends it as Stopped, a
    // pause hands back Paused with the session standing where the run stood, the
    // machine as it is, nothing made again, and watched from there on. Either way
    // the session keeps the output printed so far, and the seed and the inputbox
    // answers, so that a step back reaches any earlier step by replay. Steps() is
    // exact after a pause or a stop, a lower bound after the end or an error.
    eHalt RunFree(OutputBox& txtLive);
    // A plain run in slices, for a caller that cannot wait for the whole run:
    // the first call starts it from address 0, each later one goes on for at most
    // lSlice more instructions (0: to the end). Slice while the run goes on; End,
    // Error or Stopped when it is over; Paused when a pause was asked for
    // (RequestPause) during the slice: the session then watches the run from
    // where it stands, as after PauseFreeRun. Output goes into the session's own
    // output. Any other command ends the plain run first.
    eHalt RunFreeSlice(std::uint64_t lSlice);
    // Between two slices of a plain run: watches it on from where it stands,
    // nothing run again (unless the calls in progress cannot be read off the
    // stack, when the same run is made again silently up to there). Paused, or
    // how the run ended.
    eHalt PauseFreeRun();
    // A plain run of RunFreeSlice is on its way.
    bool IsRunningFree() const { return mbFreeSliced; }
    // Changes whenever the run is made anew from its start (a step back), so that
    // a view that shows the output as it grows knows to show it anew.
    std::uint64_t OutputGeneration() const { return mlOutputGeneration; }

    // Each command (and each Resume) runs at most lSteps instructions and then
    // hands back Slice, its goal kept for Resume (0: no limit).
    void SetSlice(std::uint64_t lSteps) { mlSlice = lSteps; }

    // Safe from any thread: the running command halts with Paused soon.
    void RequestPause() noexcept {
        mbPause.store(true, std::memory_order_relaxed);
        if (mbFree.load(std::memory_order_relaxed)) moWatch.Machine().RequestStop();
    }
    // Safe from any thread: the running command (or the next) ends the run as
    // stopped; a replay on its way (a step back) ends too.
    void RequestStop() noexcept {
        mbStop.store(true, std::memory_order_relaxed);
        moWatch.Machine().RequestStop();
    }
    // Instructions run again by replays since Start (step back, GoToStep,
    // TakeUpPlainRun).
    std::int64_t ReplayedSteps() const { return mlReplayed; }
    // Ends the run now as stopped (a running program only).
    void Stop();

    void SetLineBreakpoints(std::set<std::int32_t> tLines) { mtLineBreaks = std::move(tLines); }
    void SetAddressBreakpoints(std::set<std::int32_t> tAddrs) { mtAddrBreaks = std::move(tAddrs); }

    eOutcome Outcome() const { return meOutcome; }
    const std::optional<cError>& Failure() const { return moWatch.Failure(); }
    std::int64_t Steps() const { return moWatch.Steps(); }
    std::uint64_t Seed() const { return mlSeed; }
    // Every inputbox answer so far (nullopt: Cancel), in order.
    const std::vector<std::optional<std::string>>& Inputs() const { return moReplay.tAnswers; }

    std::int32_t PC() const { return moWatch.Machine().GetPC(); }
    // The statement of the instruction at the program counter, or kNoStatement.
    std::int32_t Statement() const;
    // Its first line in the program text; 0 for none (or a library statement).
    std::int32_t Line() const;
    std::int32_t LineOfStatement(std::int32_t lStatement) const;
    std::int32_t Depth() const { return moWatch.Depth(); }
    std::string Output() const { return moOutput.Text(); }
    // lCount bytes of the output from byte lFrom on (fewer at its end), and the
    // output's length: a view that shows the output as it grows reads the new part
    // only, never a copy of it all.
    std::string OutputPart(std::size_t lFrom, std::size_t lCount = std::string::npos) const;
    std::size_t OutputSize() const;

    // After a failed instruction that met two types it cannot combine (an
    // operator on an integer and a string, a condition that is no boolean): the
    // two type names, left operand first; empty otherwise.
    const std::vector<std::string>& MismatchTypes() const { return mtMismatch; }

    // The cells from lFrom on, lCount of them (all to the top when negative). Each
    // cell costs the same however deep the calls go: a view asks for the rows it
    // shows, not for the whole stack.
    std::vector<tCell> VarCells(std::int32_t lFrom = 0, std::int32_t lCount = -1) const;
    std::vector<tCell> AddrCells(std::int32_t lFrom = 0, std::int32_t lCount = -1) const;
    tInstruction Instruction(std::int32_t lAddr) const;

    // The whole machine state at this moment.
    struct tSnapshot {
        std::int64_t lSteps = 0;
        std::int32_t lPC = 0;
        std::int32_t lBP = 0;
        std::int32_t lRow = 0;
        std::int32_t lStatement = cSourceMap::kNoStatement;
        tSourceSpan oSpan;
        std::string sInstruction;
        std::vector<tCell> tVar;
        std::vector<tCell> tAddr;
        std::string sOutput;
        eOutcome eState = eOutcome::Running;
        std::string sError;
        bool operator==(const tSnapshot&) const = default;
    };
    tSnapshot Snapshot() const;

    const cMachineWatch& Watch() const { return moWatch; }
    const tProgramCode& Program() const { return moProgram; }

private:
    // Answers inputbox from the record first, then from the user (recording);
    // shows nothing while silent.
    struct cReplayHost : Host {
        Host* pUser = nullptr;
        std::vector<std::optional<std::string>> tAnswers;
        std::size_t lNext = 0;
        bool bSilent = false;
        void MessageBox(std::string_view sText, std::string_view sCaption) override;
        std::optional<std::string> InputBox(std::string_view sPrompt, std::string_view sCaption) override;
        void PumpEvents() override;
    };
    // What the machine prints into: the session's own buffer, or during a free run
    // the user's box, whose text the buffer takes over when the run hands back.
    struct cOutput : OutputBox {
        TextBuffer oBuffer;
        OutputBox* pLive = nullptr;
        OutputBox& Target() { return pLive ? *pLive : oBuffer; }
        void Clear() override { Target().Clear(); }
        void SetReadOnly(bool bReadOnly) override { Target().SetReadOnly(bReadOnly); }
        void InsertAtCaret(std::string_view sText) override { Target().InsertAtCaret(sText); }
        std::string Text() const override { return pLive ? pLive->Text() : oBuffer.Text(); }
    };
    // Where the text stands: a statement at a call depth.
    struct tPosition {
        std::int32_t lStatement = cSourceMap::kNoStatement;
        std::int32_t lDepth = 0;
        bool operator==(const tPosition&) const = default;
    };
    enum class eGoal { Continue, Statement, Over, Out, Line };
    struct tCommand {
        eGoal eWhat = eGoal::Continue;
        std::int32_t lLine = 0;
        tPosition oStart;
    };

    void Restart();
    void Replay(std::int64_t lStep);
    eHalt Advance();
    // A stop asked for since the last look (RequestStop) ends the run where it stands.
    void TakeStopRequest();
    eHalt Run(eGoal eWhat, std::int32_t lLine);
    eHalt RunCommand();
    bool IsStopped() const { return meOutcome != eOutcome::Running; }
    eHalt Halted() const;
    tPosition Here() const { return {Statement(), Depth()}; }
    // A run of a statement's code begins at lAddr.
    bool IsRunStart(std::int32_t lAddr) const;

    tProgramCode moProgram;
    cReplayHost moReplay;
    cOutput moOutput;
    cMachineWatch moWatch;
    std::uint64_t mlSeed = 0;
    eOutcome meOutcome = eOutcome::Running;
    bool mbStarted = false;
    bool mbRan = false;           // a command has run since Start
    bool mbEntered = false;       // the last instruction entered a statement
    tPosition moLastStatement;    // the latest position with a statement
    tCommand moCommand;           // the latest command that runs to a goal
    std::vector<std::string> mtMismatch;
    std::set<std::int32_t> mtLineBreaks;
    std::set<std::int32_t> mtAddrBreaks;
    std::atomic<bool> mbPause{false};
    std::atomic<bool> mbStop{false};
    std::atomic<bool> mbFree{false};  // a free run is on its way: a pause stops the machine
    std::int64_t mlReplayed = 0;
    std::uint64_t mlSlice = 0;
    bool mbFreeSliced = false;    // a plain run of RunFreeSlice is on its way
    std::uint64_t mlOutputGeneration = 0;
    eHalt TakeUpWatched(std::int64_t lStoppedAt);
};

}  // namespace nbx
