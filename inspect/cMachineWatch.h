#pragma once
// One watched run of a compiled program: the machine driven instruction by
// instruction through its single-step interface, with breakpoints, and a record of
// the calls in progress so that every stack cell can be named.
//
// The machine's stacks do not say which procedure a frame belongs to, so the
// watch follows the calls as they happen: IFRAME opens a frame whose arguments are
// being prepared, IFCALL makes it the frame of the procedure at the call's target,
// IPCALL (a built-in) and IRETURN close it again. Everything here runs the
// reference stepper, never the fast loop, so a watched run stops exactly where
// asked and can be inspected after every instruction.

#include "common/cError.h"
#include "vm/cVirtualMachine.h"
#include "inspect/cCodeMap.h"
#include "inspect/cStackNames.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nbx {

class cByteCode;
class cSymbTable;

// The words for frames that belong to no procedure, the same in every view.
inline constexpr const char* kMainFrame = "main";
inline constexpr const char* kNewFrame = "new frame";

// True when oError is the machine's run-time error iErr (kRteStopped, ...).
bool IsRunTimeError(const cError& oError, std::int32_t iErr);

class cMachineWatch {
public:
    // Why a command handed control back.
    enum class eHalt {
        Step,        // the one instruction asked for ran
        Row,         // Step line reached another source row
        Breakpoint,  // the next instruction carries a breakpoint
        Paused,      // the caller's keep-going check said stop
        End,         // IEND ran
        Error,       // the instruction failed; Failure() says why
    };

    // A call in progress: IFRAME has run, and IFCALL too once bActive is set.
    struct tFrame {
        std::int32_t lBase = 0;      // variable-stack index of the result cell
        std::int32_t lAddrBase = 0;  // address-stack index of the saved base pointer
        const cSymbTableEl* oProc = nullptr;
        bool bActive = false;
    };

    // Long runs ask the caller's keep-going check after this many instructions.
    static constexpr std::int32_t kCheckEvery = 256;

    // oHost shows the built-ins' boxes and must outlive the watch.
    cMachineWatch(std::shared_ptr<const cByteCode> oCode, std::shared_ptr<const cSymbTable> oSymbols, Host* oHost);

    // Prepares the run; txtOut receives the output and must outlive the watch.
    void Start(OutputBox& txtOut);

    // Runs from the start at the speed of a plain run (the machine's fast loop)
    // until lSteps instructions have run, then reads the calls in progress off
    // the address stack. False when the run does not get that far or the stack
    // can be read in more ways than one; the watch then stands at the start again
    // and stepping there is the way.
    bool FastForward(std::int64_t lSteps);
    // Runs from the start at the speed of a plain run until the end, an error or
    // the machine's stop request (Machine().RequestStop()). After a stop the run
    // stands where it stopped, lStoppedAt instructions in, and the calls in
    // progress are read off the address stack: nothing is run again, so a pause
    // costs the same after a second as after an hour. Paused then; when the stack
    // can be read in more ways than one the watch stands at the start again
    // (Steps() is 0, not lStoppedAt) and stepping there is the way. After the end
    // or an error, Steps() counts no more than the instructions that ran.
    eHalt RunFree(std::int64_t& lStoppedAt);
    // A plain run in slices: at the speed of a plain run, from the start on the
    // first call after Start and on from where the last slice stood after that,
    // for at most lSlice instructions (0: no limit) or until the machine's stop
    // request. Paused when the slice is used up or a stop was asked for; the calls
    // in progress are not read, so a slice costs nothing but its instructions
    // (ReadFrames reads them once the run is to be watched from there). Steps()
    // counts every instruction of every slice. An exception a box of the host
    // leaves the machine with passes through; the next slice runs that
    // instruction again.
    eHalt RunFreeOn(std::uint64_t lSlice);
    // Reads the calls in progress off the address stack where the run stands, so
    // that it can be watched on from there; false when the stack can be read in
    // more ways than one.
    bool ReadFrames() { return RebuildFrames(); }

    eHalt StepInstruction();
    // Runs until the next instruction belongs to another source row.
    eHalt StepLine(const std::function<bool()>& fnKeepGoing = {});
    // Runs until a breakpoint, the end or an error. The instruction the run stands
    // on is not checked (it is where the last command stopped), except when no
    // command has run since Start.
    eHalt Continue(const std::function<bool()>& fnKeepGoing = {});

    // A row breakpoint stops at every start of a run of that row's code.
    void SetRowBreakpoints(std::set<std::int32_t> tRows) { mtRowBreaks = std::move(tRows); }
    void SetAddressBreakpoints(std::set<std::int32_t> tAddrs) { mtAddrBreaks = std::move(tAddrs); }
    bool IsBreakpoint(std::int32_t lAddr) const;

    bool IsFinished() const { return mbEnded || moFailure.has_value(); }
    bool HasEnded() const { return mbEnded; }
    const std::optional<cError>& Failure() const { return moFailure; }
    std::int64_t Steps() const { return mlSteps; }

    cVirtualMachine& Machine() { return moMachine; }
    const cVirtualMachine& Machine() const { return moMachine; }
    const cCodeMap& Map() const { return moMap; }
    const cStackNames& Names() const { return moNames; }
    const std::vector<tFrame>& Frames() const { return mtFrames; }
    // The innermost frame whose procedure is running, or nullptr in the main code.
    const tFrame* CurrentFrame() const;
    // Calls of compiled procedures in progress (built-ins do not count); kept as
    // the frames change, since stepping asks for it after every instruction.
    std::int32_t Depth() const { return mlDepth; }

    // Per variable-stack cell, the name of the variable it holds ("" for none).
    std::vector<std::string> VarNames() const;
    // Per address-stack cell, what it holds.
    std::vector<std::string> AddrNames() const;

    // One cell by its place, in time that does not grow with the depth of the
    // calls (a binary search over the frames), so a view of a few rows of a stack
    // a million cells deep costs what a view of a shallow one does.
    // The frame that holds the cell: -1 for the main program's, else its index in
    // Frames(); the innermost frame that begins at or below the cell.
    std::int32_t VarFrameOf(std::int32_t lIndex) const;
    std::int32_t AddrFrameOf(std::int32_t lIndex) const;
    std::string VarNameAt(std::int32_t lIndex) const;
    std::string AddrNameAt(std::int32_t lIndex) const;
    // The word for the frame FrameOf gave: kMainFrame, the procedure's name, or
    // kNewFrame for a call whose arguments are still being worked out.
    std::string FrameLabel(std::int32_t lFrame) const;

private:
    eHalt Advance();
    void Track(std::int32_t op, std::int32_t lVarCount, std::int32_t lAddrCount);
    void PopFrame();
    eHalt RunUntil(const std::function<bool()>& fnKeepGoing, const std::function<bool()>& fnArrived);
    eHalt Finished() const { return mbEnded ? eHalt::End : eHalt::Error; }
    bool RebuildFrames();
    bool IsReturnAddress(std::int32_t lAddr, std::int32_t& lTarget) const;

    std::shared_ptr<const cByteCode> moCode;
    std::shared_ptr<const cSymbTable> moSymbols;
    cVirtualMachine moMachine;
    cStackNames moNames;
    cCodeMap moMap;
    std::map<const cSymbTableEl*, std::vector<std::string>> mtFrameNames;
    OutputBox* moOut = nullptr;

    std::set<std::int32_t> mtRowBreaks;
    std::set<std::int32_t> mtAddrBreaks;
    std::vector<tFrame> mtFrames;
    std::optional<cError> moFailure;
    bool mbEnded = false;
    bool mbStarted = false;
    bool mbHasStopped = false;  // a command has run since Start: the run stands where it stopped
    bool mbFreeOn = false;      // RunFreeOn has prepared the machine's fast run
    std::int64_t mlSteps = 0;
    std::int32_t mlDepth = 0;  // active frames in mtFrames
};

}  // namespace nbx
