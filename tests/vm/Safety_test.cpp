// Code the compiler would never produce, runaway programs, and the fast loop
// checked against single-stepping.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "VmTestUtil.h"
#include "vm/cRunTimeError.h"
#include "vm/cVirtualMachine.h"

namespace nbx {
namespace {

using ::testing::ElementsAre;
using test::tOutcome;

// A program that must end in an internal error. fBuild writes into an empty cByteCode, and sSource
// tells two kinds of failure apart: an address with no cell behind it is reported by
// cByteCode.GetData, while a cell or a stack that cannot be used is reported by
// cVirtualMachine.Execute.
struct Hostile {
    const char* sWhat;
    std::function<void(cByteCode&)> fBuild;
    const char* sSource;
    const char* sDescription;
};

const char* const kVM = "cVirtualMachine.Execute";
const char* const kGet = "cByteCode.GetData";

// The programs are written in two ways: the Add_ methods append whole instructions, while SetData
// overwrites one cell at a given address and so can put a text or a real where an integer belongs.
// The text "11" and the real 11.0 are IEND's number in another kind, so a machine that converted
// opcodes would end normally on them instead of failing.
std::vector<Hostile> HostileCases() {
    return {
        {"first code past the opcodes", [](cByteCode& c) { c.SetData(Value(kOpCodeCount), 0); }, kVM,
         "Unknown Instruction"},
        {"negative opcode", [](cByteCode& c) { c.SetData(Value(-1), 0); }, kVM, "Unknown Instruction"},
        {"text opcode", [](cByteCode& c) { c.SetData(Value("11"), 0); }, kVM, "Unknown Instruction"},
        {"floating opcode", [](cByteCode& c) { c.SetData(Value(11.0), 0); }, kVM, "Unknown Instruction"},
        {"running past the last instruction", [](cByteCode& c) { c.Add_INOp(); }, kVM, "Unknown Instruction"},
        {"running off the room",
         [](cByteCode& c) {
             // Writes 101 one-cell instructions into cells 0 to 100. The next read, at 101, is
             // outside the room, so GetData reports it. In the case before, the cell after the
             // single instruction does exist but holds none, which makes it an unknown
             // instruction.
             for (int i = 0; i <= 100; ++i) c.Add_INOp();
         },
         kGet, "Instruction Not Present"},
        {"jump beyond the room", [](cByteCode& c) { c.Add_IJump(5000, 1); }, kGet, "Instruction Not Present"},
        {"negative jump", [](cByteCode& c) { c.Add_IJump(-3, 1); }, kGet, "Instruction Not Present"},
        {"false condition jumps beyond the room",
         [](cByteCode& c) {
             c.Add_IConst(3, Value(false), 1);
             // The popped False is what makes the jump happen. With True the run would go on at
             // the next cell and fail with a different error.
             c.Add_IPopJF(1 << 30, 1);
         },
         kGet, "Instruction Not Present"},
        {"call beyond the room",
         [](cByteCode& c) {
             // Without this frame the call would fail on the address stack, and its target would
             // not be tested.
             c.Add_IFrame(1);
             c.Add_IFCall(-100, 0, 1);
         },
         kGet, "Instruction Not Present"},
        {"instruction cut off by the end of the room",
         [](cByteCode& c) {
             c.Add_IJump(100, 1);
             // Cell 100 is the last one in the room, so the opcode can be read but its first
             // operand, at 101, cannot.
             c.SetData(Value(std::int32_t{IFETCH}), 100);
         },
         kGet, "Instruction Not Present"},
        {"jump into an operand",
         [](cByteCode& c) {
             // The jump takes cells 0 and 1, the constant 2 to 4 and the end cell 5. Starting at
             // cell 3 shifts the reading by one, so the constant's operands and IEND's opcode form
             // a new instruction, and the run goes on at cell 6, which holds none.
             c.Add_IJump(3, 1);
             c.Add_IConst(1, Value(11), 1);  // cell 3 holds 1: ICONST with operands 11 and 11
             c.Add_IEnd(1);
         },
         kVM, "Unknown Instruction"},
        {"text operand", [](cByteCode& c) { c.Add_IJump(0, 1); c.SetData(Value("x"), 1); }, kVM, "Invalid Operand"},
        {"fractional operand", [](cByteCode& c) { c.Add_INData(0, 1); c.SetData(Value(2.5), 1); }, kVM,
         "Invalid Operand"},
        {"fetch above the top", [](cByteCode& c) { c.Add_INData(2, 1); c.Add_IFetch(2, false, 1); }, kVM,
         "Variable Index Out Of Range"},
        {"fetch below the bottom", [](cByteCode& c) { c.Add_INData(2, 1); c.Add_IFetch(-1, true, 1); }, kVM,
         "Variable Index Out Of Range"},
        {"fetch at a huge offset", [](cByteCode& c) {
             c.Add_INData(1, 1);
             c.Add_IFrame(1);
             c.Add_INData(1, 1);
             // The call takes three cells, so Count() + 3 is the instruction right after it, and
             // the fetch runs inside the called routine.
             c.Add_IFCall(c.Count() + 3, 0, 1);
             // The exact sum, 2147483648, is one more than a signed 32-bit integer can hold, and
             // an index error is still the required answer.
             c.Add_IFetch(2147483647, true, 1);  // offset plus base pointer 1
         },
         kVM, "Variable Index Out Of Range"},
        {"store into the popped cell", [](cByteCode& c) { c.Add_IConst(1, Value(1), 1); c.Add_IStore(0, false, 1); },
         kVM, "Variable Index Out Of Range"},
        {"return with an empty address stack", [](cByteCode& c) { c.Add_IReturn(1); }, kVM, "Address Stack Empty"},
        {"return without a return address", [](cByteCode& c) { c.Add_IFrame(1); c.Add_IReturn(1); }, kVM,
         "Address Stack Empty"},
        {"call without a frame", [](cByteCode& c) { c.Add_IFCall(0, 0, 1); }, kVM, "Address Stack Empty"},
        {"built-in without a frame", [](cByteCode& c) { c.Add_IPCall(kFnPrint, 1); }, kVM, "Address Stack Empty"},
        {"unknown built-in", [](cByteCode& c) { c.Add_IFrame(1); c.Add_IPCall(6, 1); }, kVM, "Unknown Procedure"},
        {"built-in with an empty stack", [](cByteCode& c) { c.Add_IFrame(1); c.Add_IPCall(kFnPrint, 1); }, kVM,
         "Variable Stack Empty"},
        {"built-in without a result slot",
         [](cByteCode& c) {
             // This cell serves as the argument. With no second cell under it there is nowhere to
             // put the result, which is an index error and not the empty-stack error of the case
             // above.
             c.Add_INData(1, 1);
             c.Add_IFrame(1);
             c.Add_IPCall(kFnCStr, 1);
         },
         kVM, "Variable Index Out Of Range"},
        {"chop of an empty stack", [](cByteCode& c) { c.Add_IChop(1); }, kVM, "Variable Stack Empty"},
        {"operator with one operand", [](cByteCode& c) { c.Add_IConst(1, Value(1), 1); c.Add_IBinOp(0, 1); }, kVM,
         "Variable Stack Empty"},
        {"unary operator on nothing", [](cByteCode& c) { c.Add_IUnOp(1, 1); }, kVM, "Variable Stack Empty"},
        {"condition on nothing", [](cByteCode& c) { c.Add_IPopJF(0, 1); }, kVM, "Variable Stack Empty"},
    };
}

// Both ways of running have to end with the same error and with equal outcomes, which include the
// stacks and the program counter.
TEST(SafetyTest, MalformedCodeEndsWithAnErrorNeverACrash) {
    for (const Hostile& h : HostileCases()) {
        cByteCode c;
        h.fBuild(c);
        tOutcome o = test::RunFast(c);
        EXPECT_TRUE(o.bError) << h.sWhat;
        EXPECT_EQ(o.lErrNumber, kErrGeneral) << h.sWhat;
        EXPECT_EQ(o.sErrSource, h.sSource) << h.sWhat;
        EXPECT_EQ(o.sErrDescription, h.sDescription) << h.sWhat;
        EXPECT_EQ(o, test::RunStepped(c)) << h.sWhat;
    }
}

// Fixes how far an instruction gets before it fails, since the stacks and the program counter
// remain readable after an error. In the first two programs the counter still points at the
// failing instruction.
TEST(SafetyTest, StateAtAFailureIsWhatTheInstructionLeft) {
    // An operand that cannot be read fails before anything changes ...
    cByteCode c;
    c.Add_IConst(1, Value(1), 1);
    c.Add_IConst(1, Value(2), 1);
    c.Add_IBinOp(0, 1);
    // The two constants fill cells 0 to 5, so the operator is at 6 and its operand at 7.
    // Overwriting that operand makes reading it fail while both constants are still on the stack.
    c.SetData(Value("+"), 7);
    tOutcome o = test::RunFast(c);
    EXPECT_EQ(o.sErrDescription, "Invalid Operand");
    EXPECT_EQ(o.vVar.size(), 2u);
    EXPECT_EQ(o.lPC, 6);
    // ... a failure after a pop leaves the pop done.
    cByteCode d;
    d.Add_IConst(1, Value(1), 1);
    // Finds one cell where it needs two: it pops the 1 and then fails, so the stack ends empty.
    // The operator stands at cell 3, right after the three cells of the constant.
    d.Add_IBinOp(0, 1);
    o = test::RunFast(d);
    EXPECT_EQ(o.sErrDescription, "Variable Stack Empty");
    EXPECT_TRUE(o.vVar.empty());
    EXPECT_EQ(o.lPC, 3);
    // A return without a return address has taken what it found.
    cByteCode e;
    e.Add_IFrame(1);
    // A return needs more than the entry that IFrame left. It takes that entry and then finds the
    // stack empty, and afterwards the program counter is 0 although the return itself stands
    // further on.
    e.Add_IReturn(1);
    o = test::RunFast(e);
    EXPECT_TRUE(o.vAddr.empty());
    EXPECT_EQ(o.lPC, 0);
    EXPECT_EQ(o, test::RunStepped(e));
}

// A negative count has to act like zero: IEND is still reached without an error, and the stack
// stays empty.
TEST(SafetyTest, NegativeReservationReservesNothing) {
    cByteCode c;
    c.Add_INData(-5, 1);
    c.Add_IEnd(1);
    tOutcome o = test::RunFast(c);
    EXPECT_FALSE(o.bError);
    EXPECT_TRUE(o.vVar.empty());
}

// Sub f: f() : End Sub, called at start: recursion without end at row 5.
cByteCode EndlessRecursion() {
    cByteCode c;
    // Nothing has been added yet, so lF is 0 and the program starts inside the very routine it
    // calls.
    const std::int32_t lF = c.Count();
    c.Add_IFrame(5);
    c.Add_INData(1, 5);
    // Each level adds a frame and a result slot and then enters the start again, so the stacks
    // only grow. The chop and the return after the call are never reached.
    c.Add_IFCall(lF, 0, 5);
    c.Add_IChop(5);
    c.Add_IReturn(5);
    return c;
}

TEST(SafetyTest, EndlessRecursionRunsOutOfStackSpace) {
    cByteCode c = EndlessRecursion();
    // Limits of 1 to 3 stop the program in its first levels, while 1000 and 3001 let it recurse
    // for a while. The reported row is the same for each limit because the whole program is on row
    // 5.
    for (std::int32_t lLimit : {1, 2, 3, 1000, 3001}) {
        cVirtualMachine fast, stepped;
        // Both machines need the same limit, otherwise they would stop at different depths and the
        // outcomes could not match.
        fast.SetStackLimit(lLimit);
        stepped.SetStackLimit(lLimit);
        tOutcome o = test::RunFast(c, fast);
        EXPECT_EQ(o.lErrNumber, kErrRunTime);
        EXPECT_EQ(o.sErrDescription, "(1C) Out of stack space Line: 5");
        EXPECT_LE(fast.GetStackAddr().Count(), lLimit);
        EXPECT_EQ(o, test::RunStepped(c, stepped)) << lLimit;
    }
    // A huge reservation fails at once.
    cByteCode d;
    // Two thousand million cells are far above the default limit of 4194304. The reservation is
    // refused as a whole: the stack stays empty and is not first filled up to the limit.
    d.Add_INData(2000000000, 3);
    d.Add_IEnd(3);
    tOutcome o = test::RunFast(d);
    EXPECT_EQ(o.sErrDescription, "(1C) Out of stack space Line: 3");
    EXPECT_TRUE(o.vVar.empty());
    EXPECT_EQ(cStack::kDefaultLimit, 4 * 1024 * 1024);
}

TEST(SafetyTest, VariableStackLimitAppliesToEveryPush) {
    // Each of these pushes one cell too many for a limit of 3.
    std::vector<std::function<void(cByteCode&)>> last = {
        [](cByteCode& c) { c.Add_IConst(1, Value(1), 2); },
        [](cByteCode& c) { c.Add_IFetch(0, false, 2); },
        [](cByteCode& c) { c.Add_INData(1, 2); },
    };
    for (const auto& f : last) {
        cByteCode c;
        // Uses up the limit exactly, so the instruction that f adds is the first to need a fourth
        // cell. Finding three cells after the error shows that the refused push left the stack
        // alone.
        c.Add_INData(3, 2);
        f(c);
        c.Add_IEnd(2);
        cVirtualMachine fast, stepped;
        fast.SetStackLimit(3);
        stepped.SetStackLimit(3);
        tOutcome o = test::RunFast(c, fast);
        EXPECT_EQ(o.sErrDescription, "(1C) Out of stack space Line: 2");
        EXPECT_EQ(o.vVar.size(), 3u);
        EXPECT_EQ(o, test::RunStepped(c, stepped));
    }
}

// Counts up in cell 0 with no way out. Passing 32767 widens the number instead of failing, so the
// tests rely on a stop request or a step limit to end the run.
cByteCode EndlessLoop() {
    cByteCode c;
    c.Add_INData(1, 3);
    // Taken after the reservation, so a round is just the five instructions from the fetch to the
    // jump and the stack does not grow from round to round.
    const std::int32_t lLoop = c.Count();
    c.Add_IFetch(0, false, 3);
    // Code 0 matches the reserved cell, which starts with code 0. With code 1 the addition would
    // be a type mismatch.
    c.Add_IConst(0, Value(std::int16_t{1}), 3);
    c.Add_IBinOp(kOpAdd, 3);
    c.Add_IStore(0, false, 3);
    c.Add_IJump(lLoop, 3);
    return c;
}

TEST(SafetyTest, StopRequestFromTheEventPump) {
    test::StopOnThirdPump host;
    cVirtualMachine vm(&host);
    // The machine is built with the host and the host needs the machine, so this pointer can be
    // set only once both exist, and it must be set before the run begins.
    host.poVM = &vm;
    tOutcome o = test::RunFast(EndlessLoop(), vm);
    EXPECT_EQ(o.lErrNumber, kErrRunTime);
    EXPECT_EQ(o.sErrDescription, "(12) Run stopped by request Line: 3");
    // Exactly three pumps show that the request took effect before the host was pumped again.
    EXPECT_EQ(host.lPumps, 3);
    // The request does not outlive the run.
    cByteCode c;
    c.Add_IEnd(1);
    EXPECT_FALSE(test::RunFast(c, vm).bError);
}

// Tells the waiting thread once that the run is under way: a request made before
// the run begins is cleared by the run's preparation, so the test must not guess
// with a sleep when that is.
class SignalOnPump : public Host {
public:
    void PumpEvents() override {
        // exchange returns the old value, so only the first call sees false and sets the promise.
        // A second set_value on the same promise would throw.
        if (!bSignalled.exchange(true)) oRunning.set_value();
    }
    // A promise can be fulfilled once and can hand out its future once, so a host of this class
    // serves a single run.
    std::promise<void> oRunning;
    std::atomic<bool> bSignalled{false};
};

TEST(SafetyTest, StopRequestFromAnotherThread) {
    SignalOnPump host;
    cVirtualMachine vm(&host);
    tOutcome o;
    cByteCode c = EndlessLoop();
    std::future<void> oRunning = host.oRunning.get_future();
    // The lambda uses o, c and vm by reference. They outlive the thread because of the join below,
    // and this thread reads o only after it.
    std::thread t([&] { o = test::RunFast(c, vm); });
    // Blocks until the first pump and has no time limit, so the program must be one that lasts
    // until the machine pumps its host.
    oRunning.wait();
    vm.RequestStop();
    t.join();
    EXPECT_EQ(o.sErrDescription, "(12) Run stopped by request Line: 3");
}

TEST(SafetyTest, StepLimitCountsInstructions) {
    // Ten instructions before IEND; IEND is the eleventh.
    cByteCode c;
    for (int i = 0; i < 10; ++i) c.Add_INOp();
    c.Add_IEnd(1);
    cVirtualMachine vm;
    vm.SetStepLimit(11);
    EXPECT_FALSE(test::RunFast(c, vm).bError);
    vm.SetStepLimit(10);
    tOutcome o = test::RunFast(c, vm);
    EXPECT_EQ(o.sErrDescription, "(1D) Step limit reached Line: 1");
    EXPECT_EQ(o.lPC, 10);  // stopped before IEND, which never ran

    // Running again on the same machine after an error shows that the failure does not carry over
    // into the next run.
    vm.SetStepLimit(5000);
    o = test::RunFast(c, vm);
    EXPECT_FALSE(o.bError);

    // A loop ends after exactly the limit: IROW, INDATA, 2000 rounds of five, then
    // the fetch and the constant of the next round.
    cByteCode loop = EndlessLoop();
    // That makes 10004 instructions. The last two leave the fetched 2000 and the constant 1 above
    // cell 0, and their addition would have been the next instruction.
    vm.SetStepLimit(2 + 5 * 2000 + 2);
    o = test::RunFast(loop, vm);
    EXPECT_EQ(o.sErrDescription, "(1D) Step limit reached Line: 3");
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:0, Val:2000", "00001 Type:0, Val:2000", "00002 Type:0, Val:1"));
    // Zero does not mean that no instruction may run: the program below still executes its IEND.
    vm.SetStepLimit(0);
    vm.RequestStop();  // cleared by the next run's preparation
    cByteCode end;
    end.Add_IEnd(1);
    EXPECT_FALSE(test::RunFast(end, vm).bError);
}

// Programs the compiler could produce, for checking the fast loop against stepping.

// Sub Fib(n): If n < 2 Then result += n Else Fib(n-1): Fib(n-2); prints result.
cByteCode FibProgram(int n) {
    cByteCode c;
    c.Add_INData(1, 1);
    c.Add_IConst(1, Value(0), 1);
    // Storing gives cell 0 the constant's code 1. Left as reserved it would have code 0 and could
    // not be added to n.
    c.Add_IStore(0, false, 1);
    c.Add_IFrame(2);
    c.Add_INData(1, 2);
    c.Add_IConst(1, Value(n), 2);
    // The routine's address is not known yet, so the call is written with target 0 and its own
    // address is kept. SetIstroParam later fills in parameter 1, which is the target in calls and
    // jumps alike.
    const std::int32_t lCall0 = c.Count();
    c.Add_IFCall(0, 1, 2);
    c.Add_IChop(2);
    c.Add_IFrame(3);
    c.Add_INData(1, 3);
    c.Add_IFetch(0, false, 3);
    c.Add_IPCall(kFnPrint, 3);
    c.Add_IChop(3);
    c.Add_IEnd(4);
    const std::int32_t lFib = c.Count();
    c.Add_INData(0, 10);
    // Inside the routine the base pointer is at the result slot, so true with offset 1 reaches the
    // argument n, while false with offset 0 reaches the global result.
    c.Add_IFetch(1, true, 11);
    c.Add_IConst(1, Value(2), 11);
    c.Add_IBinOp(kOpLt, 11);
    const std::int32_t lElse = c.Count();
    c.Add_IPopJF(0, 11);
    // Only calls with n below 2 add anything: Fib(2) calls Fib(1), which adds 1, and Fib(0), which
    // adds 0. The total is therefore the Fibonacci number itself, 610 for n = 15.
    c.Add_IFetch(0, false, 12);
    c.Add_IFetch(1, true, 12);
    c.Add_IBinOp(kOpAdd, 12);
    c.Add_IStore(0, false, 12);
    const std::int32_t lEndIf = c.Count();
    c.Add_IJump(0, 12);
    c.SetIstroParam(Value(c.Count()), lElse, 1);
    std::vector<std::int32_t> vCalls;
    for (int k = 1; k <= 2; ++k) {
        c.Add_IFrame(14 + k);
        c.Add_INData(1, 14 + k);
        // Still reads the caller's own n although the frame for the next call has been started,
        // because the base pointer moves at the call and not at IFrame.
        c.Add_IFetch(1, true, 14 + k);
        c.Add_IConst(1, Value(k), 14 + k);
        c.Add_IBinOp(kOpSub, 14 + k);
        vCalls.push_back(c.Count());
        c.Add_IFCall(0, 1, 14 + k);
        // The return has dropped the argument but left the result slot. Without this chop each
        // call would leave a cell behind.
        c.Add_IChop(14 + k);
    }
    c.SetIstroParam(Value(c.Count()), lEndIf, 1);
    c.Add_IReturn(17);
    c.SetIstroParam(Value(lFib), lCall0, 1);
    for (std::int32_t l : vCalls) c.SetIstroParam(Value(lFib), l, 1);
    return c;
}

// t = "k" & cstr(i Mod 7) for i < n, counting t < "k5", printing every t.
cByteCode StringProgram(int n) {
    cByteCode c;
    c.Add_INData(3, 1);  // i, count, t
    // Only i and count need a start value with code 1. t is stored in each round before it is
    // read.
    for (std::int32_t k = 0; k < 2; ++k) {
        c.Add_IConst(1, Value(0), 1);
        c.Add_IStore(k, false, 1);
    }
    const std::int32_t lLoop = c.Count();
    c.Add_IFetch(0, false, 2);
    c.Add_IConst(1, Value(n), 2);
    c.Add_IBinOp(kOpLt, 2);
    const std::int32_t lExit = c.Count();
    c.Add_IPopJF(0, 2);
    // Pushed before the frame so that the result of cstr lands right above it and becomes the
    // right operand of the concatenation.
    c.Add_IConst(2, Value("k"), 3);
    c.Add_IFrame(3);
    c.Add_INData(1, 3);
    c.Add_IFetch(0, false, 3);
    c.Add_IConst(1, Value(7), 3);
    c.Add_IBinOp(kOpMod, 3);
    // The remainder has code 1 and could not be joined to "k", which has code 2. The text that
    // comes back here has code 2 as well.
    c.Add_IPCall(kFnCStr, 3);
    c.Add_IBinOp(kOpConcat, 3);
    c.Add_IStore(2, false, 3);
    c.Add_IFrame(4);
    c.Add_INData(1, 4);
    c.Add_IFetch(2, false, 4);
    c.Add_IPCall(kFnPrint, 4);
    c.Add_IChop(4);
    c.Add_IFetch(2, false, 5);
    c.Add_IConst(2, Value("k5"), 5);
    c.Add_IBinOp(kOpLt, 5);
    const std::int32_t lSkip = c.Count();
    c.Add_IPopJF(0, 5);
    c.Add_IFetch(1, false, 5);
    c.Add_IConst(1, Value(1), 5);
    c.Add_IBinOp(kOpAdd, 5);
    c.Add_IStore(1, false, 5);
    c.SetIstroParam(Value(c.Count()), lSkip, 1);
    c.Add_IFetch(0, false, 6);
    c.Add_IConst(1, Value(1), 6);
    c.Add_IBinOp(kOpAdd, 6);
    c.Add_IStore(0, false, 6);
    c.Add_IJump(lLoop, 7);
    c.SetIstroParam(Value(c.Count()), lExit, 1);
    c.Add_IEnd(8);
    return c;
}

// x = x + 1 / (i * i) with i growing past the 32-bit square, and a few operators
// that fall off the integer fast path (mixed kinds, unary minus, Not).
cByteCode MixedProgram() {
    cByteCode c;
    c.Add_INData(2, 1);  // i, x
    // 46340 squared is 2147395600 and still fits 32 bits, while 46341 squared is 2147488281 and
    // does not. Of the five rounds, two multiply within Int32 and three give a Double.
    c.Add_IConst(1, Value(46339), 1);
    c.Add_IStore(0, false, 1);
    c.Add_IConst(1, Value(0), 1);
    c.Add_IStore(1, false, 1);
    const std::int32_t lLoop = c.Count();
    c.Add_IFetch(0, false, 2);
    c.Add_IConst(1, Value(46343), 2);
    c.Add_IBinOp(kOpLe, 2);
    const std::int32_t lExit = c.Count();
    c.Add_IPopJF(0, 2);
    c.Add_IFetch(1, false, 3);
    c.Add_IConst(1, Value(1), 3);
    c.Add_IFetch(0, false, 3);
    // i is fetched twice to be squared while x and 1 wait below, so the three operators work out i
    // * i, then 1 divided by it, then x plus that.
    c.Add_IFetch(0, false, 3);
    c.Add_IBinOp(kOpMul, 3);
    c.Add_IBinOp(kOpDiv, 3);
    c.Add_IBinOp(kOpAdd, 3);
    // Two negations cancel out, so the sum is unchanged although the operator has run twice.
    c.Add_IUnOp(kOpNeg, 3);
    c.Add_IUnOp(kOpNeg, 3);
    c.Add_IStore(1, false, 3);
    c.Add_IFetch(0, false, 4);
    c.Add_IUnOp(kOpNot, 4);
    c.Add_IConst(1, Value(std::int16_t{3}), 4);
    c.Add_IBinOp(kOpAnd, 4);
    // The masked value is not used. Removing it keeps the stack at the same height from round to
    // round.
    c.Add_IChop(4);
    c.Add_IFetch(0, false, 5);
    c.Add_IConst(1, Value(1), 5);
    c.Add_IBinOp(kOpAdd, 5);
    c.Add_IStore(0, false, 5);
    c.Add_IJump(lLoop, 5);
    c.SetIstroParam(Value(c.Count()), lExit, 1);
    c.Add_IFrame(6);
    c.Add_INData(1, 6);
    c.Add_IFetch(1, false, 6);
    c.Add_IPCall(kFnPrint, 6);
    c.Add_IChop(6);
    c.Add_IEnd(6);
    return c;
}

TEST(SafetyTest, FastLoopMatchesSingleSteppingOnWholePrograms) {
    // Without a fixture the test has to set the separator for the printed real itself and reset it
    // at the end. The checks in between are EXPECT ones, which carry on after a mismatch, so the
    // reset is still reached.
    Value::SetDecimalSeparator('.');
    tOutcome o = test::RunFast(FibProgram(15));
    EXPECT_EQ(o.sOutput, "610\r\n");
    // A single remaining cell shows that the arguments and result slots of all the calls were
    // cleared away.
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:1, Val:610"));
    EXPECT_EQ(o, test::RunStepped(FibProgram(15)));

    o = test::RunFast(StringProgram(30));
    EXPECT_EQ(o.sOutput.substr(0, 20), "k0\r\nk1\r\nk2\r\nk3\r\nk4\r\n");
    // For i from 0 to 29, four full cycles of 7 count 5 each, and the last two texts, k0 and k1,
    // add 2 more, which makes 22.
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:1, Val:30", "00001 Type:1, Val:22", "00002 Type:2, Val:k1"));
    EXPECT_EQ(o, test::RunStepped(StringProgram(30)));

    o = test::RunFast(MixedProgram());
    EXPECT_FALSE(o.bError) << o.sErrDescription;
    EXPECT_EQ(o.sOutput, "2.32830141994605E-09\r\n");
    EXPECT_EQ(o, test::RunStepped(MixedProgram()));
    Value::ResetDecimalSeparator();
}

// The limits are set too high for Fib(12) to reach, so the machine that has them must give the
// same outcome as the one left alone.
TEST(SafetyTest, StopAndLimitsChangeNothingWhenUnused) {
    cVirtualMachine a, b;
    b.SetStepLimit(1000000000);
    b.SetStackLimit(100000);
    EXPECT_EQ(test::RunFast(FibProgram(12), a), test::RunFast(FibProgram(12), b));
}

}  // namespace
}  // namespace nbx
