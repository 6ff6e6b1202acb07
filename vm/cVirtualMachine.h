#pragma once
// The stack machine that runs a cByteCode from address 0 to IEND.
//
// Registers: mlPC (address of the next opcode cell), mlBP (base index of the current
// frame in the variable stack) and mlRow (source row of the last IROW, reported with
// run-time errors). Two stacks: the variable stack (globals at the bottom, then one
// frame per call: result slot, arguments, locals, temporaries) and the address stack
// (per call: caller's base pointer, frame base, return address).
//
// Two ways to run the same semantics:
//  - StepExecute + ExecuteNextIstro: one instruction per call, every cell read
//    through cByteCode::GetData. This is the reference behaviour.
//  - Execute: translates the store once into a compact internal form and runs a
//    tight loop over it. Output, stacks, registers and the row and text of every
//    error are the same as when stepping.
//
// Beyond plain running: a stop request (thread-safe, checked every few thousand
// instructions), an optional step limit, and a limit on the size of each stack.
// Malformed code (jumps into operands or out of the code, stack indices outside
// the stack, returns or pops with nothing to take) ends the run with a cError,
// never with a crash.
//
// An instruction that fails has read all its operands first: an operand that
// cannot be read ends the run before the instruction changes anything. A failure
// after that leaves what the instruction had popped already popped.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/Host.h"
#include "vm/RandomSource.h"
#include "vm/cByteCode.h"
#include "vm/cRandom.h"
#include "vm/cRunTimeError.h"
#include "vm/cStack.h"

namespace nbx {

class cVirtualMachine {
public:
    cVirtualMachine();
    // oHost shows msgbox and inputbox and pumps events during long runs; it must
    // outlive the machine. Without one, msgbox shows nothing and inputbox cancels.
    explicit cVirtualMachine(Host* oHost);
    ~cVirtualMachine();
    cVirtualMachine(const cVirtualMachine&) = delete;
    cVirtualMachine& operator=(const cVirtualMachine&) = delete;

    // Prepares a run of oByteCode writing into txtOut, runs it to IEND and returns;
    // errors pass to the caller, txtOut is read-only again either way. The store and
    // the box must outlive the run (and any stepping that follows).
    void Execute(const cByteCode& oByteCode, OutputBox& txtOut);
    // Runs on from where the machine stands, as Execute does after preparing: a
    // run that the step limit ended goes on (the limit counts anew), so a caller
    // can run a program in slices of so many instructions.
    void ExecuteOn();
    // Prepares exactly as Execute does and runs nothing.
    void StepExecute(const cByteCode& oByteCode, OutputBox& txtOut);
    // Runs the one instruction at mlPC; false when it was IEND.
    bool ExecuteNextIstro();

    std::int32_t GetPC() const noexcept { return mlPC; }
    std::int32_t GetBP() const noexcept { return mlBP; }
    std::int32_t GetRow() const noexcept { return mlRow; }
    cStack& GetStackAddr() noexcept { return moStackAddr; }
    cStack& GetStackVar() noexcept { return moStackVar; }
    const cStack& GetStackAddr() const noexcept { return moStackAddr; }
    const cStack& GetStackVar() const noexcept { return moStackVar; }

    void SetHost(Host* oHost) noexcept;

    // Asks a running Execute to stop; it ends with run-time error kRteStopped at the
    // current row. Safe to call from another thread or from the host's event pump.
    // Preparing a run clears the request.
    void RequestStop() noexcept { mbStop.store(true, std::memory_order_relaxed); }
    // Ends an Execute with run-time error kRteStepLimit when, after lSteps
    // instructions, another is about to run (0 = no limit). The count is exact: the
    // same as single steps would make (docs/vm.md).
    void SetStepLimit(std::uint64_t lSteps) noexcept { mlStepLimit = lSteps; }
    // How many instructions an Execute had run when it last looked at the stop
    // request: after a run that ended by RequestStop, exactly the instructions it
    // ran (the count single steps make), so a stepper can reach the same place.
    // After an instruction that threw (a run-time error, or an exception from the
    // host) it is exact too: the instructions before that one. Each ExecuteOn
    // counts from 0.
    std::uint64_t StepsAtLastCheck() const noexcept { return mlStepsDone; }
    // Most cells each stack may hold (default cStack::kDefaultLimit); passing it ends
    // the run with run-time error kRteOutOfStack at the current row.
    void SetStackLimit(std::int32_t lCells) noexcept { mlStackLimit = lCells < 1 ? 1 : lCells; }

    // rnd's source is seeded when a run is prepared: from the clock unless a fixed
    // seed is set. A caller's own source (which must outlive the machine) replaces
    // the built-in one; nullptr goes back to it.
    void SetRandomSeed(std::optional<std::uint64_t> lSeed) noexcept { mlSeed = lSeed; }
    void SetRandomSource(RandomSource* oSource) noexcept;

private:
    friend class cVmRunner;

    void InitExecution(const cByteCode& oByteCode, OutputBox& txtOut);
    void RunFast();

    // Helpers of the reference stepper.
    std::int32_t Operand(std::int32_t lOffset) const;
    void CallBuiltin(std::int32_t iId);
    void UnwindFrame();
    [[noreturn]] void Fail(const char* sDescription) const;

    const cByteCode* moByteCode = nullptr;
    cStack moStackVar;
    cStack moStackAddr;
    cRunTimeError moRunTimeError;
    std::int32_t mlPC = 0;
    std::int32_t mlBP = 0;
    std::int32_t mlRow = 1;
    OutputBox* moTxtOut = nullptr;

    Host moNoHost;
    Host* moHost = &moNoHost;
    cRandom moOwnRandom;
    RandomSource* moRandom = &moOwnRandom;
    std::optional<std::uint64_t> mlSeed;

    std::atomic<bool> mbStop{false};
    std::uint64_t mlStepLimit = 0;
    std::uint64_t mlStepsDone = 0;
    std::int32_t mlStackLimit = cStack::kDefaultLimit;
};

}  // namespace nbx
