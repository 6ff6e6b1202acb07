#include "vm/cVirtualMachine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "VmTestUtil.h"

namespace nbx {
namespace {

using ::testing::ElementsAre;
using test::tOutcome;

// A stack as "index:(type, value)" cells joined by blanks.
std::string Cells(const cStack& s) {
    std::string r;
    for (std::int32_t i = 0; i < s.Count(); ++i) {
        tStackEl t = s.Element(i);
        if (i) r += " ";
        r += std::to_string(i) + ":(" + std::to_string(t.iType) + ", " + t.vValue.ToText() + ")";
    }
    return r;
}

// Address stack cells as "(type, value)".
std::string AddrCells(const cStack& s) {
    std::string r;
    for (std::int32_t i = 0; i < s.Count(); ++i) {
        tStackEl t = s.Element(i);
        if (i) r += " ";
        r += "(" + std::to_string(t.iType) + ", " + t.vValue.ToText() + ")";
    }
    return r;
}

TEST(MachineTest, CallWorkedExampleStepByStep) {
    // Two globals; global 0 = f(7), where f(n) has one local and returns n + n.
    cByteCode c;
    c.Add_INData(2, 1);
    c.Add_IFrame(1);
    c.Add_INData(1, 1);
    c.Add_IConst(1, Value(7), 1);
    const std::int32_t lCall = c.Count();
    c.Add_IFCall(0, 1, 1);
    const std::int32_t R = c.Count();
    c.Add_IStore(0, false, 1);
    c.Add_IEnd(1);
    const std::int32_t lF = c.Count();
    c.Add_INData(1, 1);
    c.Add_IFetch(1, true, 1);
    c.Add_IFetch(1, true, 1);
    c.Add_IBinOp(kOpAdd, 1);
    c.Add_IStore(0, true, 1);
    c.Add_IReturn(1);
    c.SetIstroParam(Value(lF), lCall, 1);
    ASSERT_EQ(R, 11);

    struct Step {
        const char* sVar;
        const char* sAddr;
        std::int32_t lBP;
    } steps[] = {
        {"0:(0, 0) 1:(0, 0)", "", 0},  // after the INDATA at address 0
        {"0:(0, 0) 1:(0, 0)", "(1, 0) (1, 2)", 0},
        {"0:(0, 0) 1:(0, 0) 2:(0, 0)", "(1, 0) (1, 2)", 0},
        {"0:(0, 0) 1:(0, 0) 2:(0, 0) 3:(1, 7)", "(1, 0) (1, 2)", 0},
        {"0:(0, 0) 1:(0, 0) 2:(0, 0) 3:(1, 7)", "(1, 0) (1, 2) (1, 11)", 2},
        {"0:(0, 0) 1:(0, 0) 2:(0, 0) 3:(1, 7) 4:(0, 0)", "(1, 0) (1, 2) (1, 11)", 2},
        {"0:(0, 0) 1:(0, 0) 2:(0, 0) 3:(1, 7) 4:(0, 0) 5:(1, 7)", "(1, 0) (1, 2) (1, 11)", 2},
        {"0:(0, 0) 1:(0, 0) 2:(0, 0) 3:(1, 7) 4:(0, 0) 5:(1, 7) 6:(1, 7)", "(1, 0) (1, 2) (1, 11)", 2},
        {"0:(0, 0) 1:(0, 0) 2:(0, 0) 3:(1, 7) 4:(0, 0) 5:(1, 14)", "(1, 0) (1, 2) (1, 11)", 2},
        {"0:(0, 0) 1:(0, 0) 2:(1, 14) 3:(1, 7) 4:(0, 0)", "(1, 0) (1, 2) (1, 11)", 2},
        {"0:(0, 0) 1:(0, 0) 2:(1, 14)", "", 0},
        {"0:(1, 14) 1:(0, 0)", "", 0},
    };

    cVirtualMachine vm;
    TextBuffer out;
    vm.StepExecute(c, out);
    EXPECT_EQ(vm.GetPC(), 0);
    int n = 0;
    for (const Step& s : steps) {
        ASSERT_TRUE(vm.ExecuteNextIstro()) << "step " << n;
        EXPECT_EQ(Cells(vm.GetStackVar()), s.sVar) << "after step " << n;
        EXPECT_EQ(AddrCells(vm.GetStackAddr()), s.sAddr) << "after step " << n;
        EXPECT_EQ(vm.GetBP(), s.lBP) << "after step " << n;
        if (n == 4) {
            EXPECT_EQ(vm.GetPC(), lF);
        }
        if (n == 10) {
            EXPECT_EQ(vm.GetPC(), R);
        }
        ++n;
    }
    EXPECT_FALSE(vm.ExecuteNextIstro());  // IEND
    EXPECT_EQ(vm.GetPC(), R + 3);         // IEND leaves the counter on itself
    EXPECT_FALSE(vm.ExecuteNextIstro());

    tOutcome oFast = test::RunFast(c);
    EXPECT_EQ(oFast, test::RunStepped(c));
    EXPECT_THAT(oFast.vVar, ElementsAre("00000 Type:1, Val:14", "00001 Type:0, Val:0"));
}

TEST(MachineTest, OnlyIEnd) {
    cByteCode c;
    c.Add_IEnd(1);
    cVirtualMachine vm;
    TextBuffer out;
    vm.StepExecute(c, out);
    EXPECT_FALSE(vm.ExecuteNextIstro());
    EXPECT_EQ(vm.GetStackVar().Count(), 0);
    EXPECT_EQ(vm.GetStackAddr().Count(), 0);
    tOutcome o = test::RunFast(c);
    EXPECT_FALSE(o.bError);
    EXPECT_TRUE(o.vVar.empty());
    EXPECT_TRUE(o.vAddr.empty());
}

TEST(MachineTest, UnassignedGlobalsListAsTypeZero) {
    cByteCode c;
    c.Add_INData(3, 1);
    c.Add_IEnd(1);
    tOutcome o = test::RunFast(c);
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:0, Val:0", "00001 Type:0, Val:0", "00002 Type:0, Val:0"));
}

TEST(MachineTest, StoreTakesTheTypeCodeAlong) {
    cByteCode c;
    c.Add_INData(1, 1);
    c.Add_IConst(2, Value("s"), 1);
    c.Add_IStore(0, false, 1);
    c.Add_IConst(4, Value(1.5), 1);
    c.Add_IStore(0, false, 1);
    c.Add_IFetch(0, false, 1);
    c.Add_IEnd(1);
    tOutcome o = test::RunFast(c);
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:4, Val:1.5", "00001 Type:4, Val:1.5"));
    EXPECT_EQ(o, test::RunStepped(c));
}

TEST(MachineTest, PopJumpIfFalse) {
    // IPOPJF over: push 1 / push 2 ; the value left shows which way it went.
    auto run = [](std::int32_t iType, Value v) {
        cByteCode c;
        c.Add_IConst(iType, v, 6);
        const std::int32_t lJump = c.Count();
        c.Add_IPopJF(0, 6);
        c.Add_IConst(1, Value(1), 6);  // fall-through: True
        c.Add_IEnd(6);
        c.SetIstroParam(Value(c.Count()), lJump, 1);
        c.Add_IConst(1, Value(2), 6);  // jumped: False
        c.Add_IEnd(6);
        tOutcome o = test::RunFast(c);
        EXPECT_EQ(o, test::RunStepped(c));
        return o;
    };
    EXPECT_THAT(run(3, Value(true)).vVar, ElementsAre("00000 Type:1, Val:1"));
    EXPECT_THAT(run(3, Value(false)).vVar, ElementsAre("00000 Type:1, Val:2"));
    tOutcome o = run(1, Value(false));
    EXPECT_EQ(o.sErrDescription, "(1) Type Mismatch Line: 6");
    EXPECT_TRUE(o.vVar.empty());  // the value was popped
    EXPECT_EQ(run(1, Value(true)).sErrDescription, "(1) Type Mismatch Line: 6");
}

TEST(MachineTest, RowsFollowTheMarksAndSurviveAReturn) {
    // Row 2: x = f() & "x"  -- f returns an integer, so & is fine; then
    // Row 2: (same row, no new mark) 1 + "s" fails after f returned: reported
    // with f's last row, 9.
    cByteCode c;
    c.Add_INData(1, 1);
    c.Add_IFrame(2);
    c.Add_INData(1, 2);
    const std::int32_t lCall = c.Count();
    c.Add_IFCall(0, 0, 2);
    c.Add_IConst(2, Value("s"), 2);
    c.Add_IBinOp(kOpAdd, 2);
    c.Add_IEnd(2);
    const std::int32_t lF = c.Count();
    c.Add_IConst(1, Value(5), 8);
    c.Add_IStore(0, true, 9);
    c.Add_IReturn(9);
    c.SetIstroParam(Value(lF), lCall, 1);

    tOutcome o = test::RunFast(c);
    EXPECT_EQ(o.sErrDescription, "(1) Type Mismatch Line: 9");
    EXPECT_EQ(o.lRow, 9);
    EXPECT_EQ(o, test::RunStepped(c));

    // The same failure without the call is reported on its own row.
    cByteCode d;
    d.Add_IConst(1, Value(1), 4);
    d.Add_IConst(2, Value("s"), 5);
    d.Add_IBinOp(kOpAdd, 5);
    d.Add_IEnd(5);
    EXPECT_EQ(test::RunFast(d).sErrDescription, "(1) Type Mismatch Line: 5");
}

TEST(MachineTest, JumpOntoARowMarkRunsIt) {
    cByteCode c;
    const std::int32_t lJump = c.Count();
    c.Add_IJump(0, 1);
    c.Add_IConst(1, Value(1), 3);  // skipped, with its mark
    const std::int32_t lTarget = c.Count();
    c.Add_IConst(1, Value(2), 7);  // IROW 7 sits at lTarget
    c.Add_IEnd(7);
    c.SetIstroParam(Value(lTarget), lJump, 1);
    ASSERT_EQ(c.GetData(lTarget).AsInt32(), IROW);
    tOutcome o = test::RunFast(c);
    EXPECT_EQ(o.lRow, 7);
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:1, Val:2"));
    EXPECT_EQ(o, test::RunStepped(c));
}

// A jump on a line of its own that lands in the middle of another line: what runs
// there runs under the jump's row, as single steps run it.
TEST(MachineTest, JumpIntoTheMiddleOfALineKeepsTheJumpsRow) {
    cByteCode c;
    c.Add_IConst(1, Value(1), 1);
    const std::int32_t lFirst = c.Count();
    c.Add_IJump(0, 1);
    const std::int32_t lTarget = c.Count();
    c.Add_IConst(1, Value(2), 1);  // no mark of its own: row 1 goes on
    c.Add_IEnd(1);
    const std::int32_t lSecond = c.Count();
    c.Add_IJump(0, 5);
    ASSERT_EQ(c.GetData(lFirst).AsInt32(), IJUMP);
    ASSERT_EQ(c.GetData(lTarget).AsInt32(), ICONST);
    ASSERT_EQ(c.GetData(lSecond).AsInt32(), IROW);
    c.SetIstroParam(Value(lSecond), lFirst, 1);
    c.SetIstroParam(Value(lTarget), lSecond + 2, 1);
    tOutcome o = test::RunFast(c);
    EXPECT_FALSE(o.bError) << o.sErrDescription;
    EXPECT_EQ(o.lRow, 5);
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:1, Val:1", "00001 Type:1, Val:2"));
    EXPECT_EQ(o, test::RunStepped(c));
}

TEST(MachineTest, CallInsideAnArgumentLeavesOnlyTheOuterResult) {
    // x = f(g()) with g() = 5 and f(a) = a * 3; statement call of f(1) follows and
    // its result is chopped.
    cByteCode c;
    c.Add_INData(1, 1);
    c.Add_IFrame(1);
    c.Add_INData(1, 1);
    c.Add_IFrame(1);
    c.Add_INData(1, 1);
    const std::int32_t lCallG = c.Count();
    c.Add_IFCall(0, 0, 1);
    const std::int32_t lCallF = c.Count();
    c.Add_IFCall(0, 1, 1);
    c.Add_IStore(0, false, 1);
    c.Add_IFrame(1);
    c.Add_INData(1, 1);
    c.Add_IConst(1, Value(1), 1);
    const std::int32_t lCallF2 = c.Count();
    c.Add_IFCall(0, 1, 1);
    c.Add_IChop(1);
    c.Add_IEnd(1);
    const std::int32_t lG = c.Count();
    c.Add_IConst(1, Value(5), 1);
    c.Add_IStore(0, true, 1);
    c.Add_IReturn(1);
    const std::int32_t lF = c.Count();
    c.Add_IFetch(1, true, 1);
    c.Add_IConst(1, Value(3), 1);
    c.Add_IBinOp(kOpMul, 1);
    c.Add_IStore(0, true, 1);
    c.Add_IReturn(1);
    c.SetIstroParam(Value(lG), lCallG, 1);
    c.SetIstroParam(Value(lF), lCallF, 1);
    c.SetIstroParam(Value(lF), lCallF2, 1);

    // Step to just behind the outer call: one cell above the globals, f's result.
    cVirtualMachine vm;
    TextBuffer out;
    vm.StepExecute(c, out);
    while (vm.GetPC() != lCallF + 3) ASSERT_TRUE(vm.ExecuteNextIstro());
    EXPECT_EQ(Cells(vm.GetStackVar()), "0:(0, 0) 1:(1, 15)");
    EXPECT_EQ(vm.GetStackAddr().Count(), 0);

    tOutcome o = test::RunFast(c);
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:1, Val:15"));
    EXPECT_TRUE(o.vAddr.empty());
    EXPECT_EQ(o, test::RunStepped(c));
}

TEST(MachineTest, ExecuteClearsTheBoxAndLeavesItReadOnly) {
    cByteCode c;
    c.Add_IFrame(1);
    c.Add_INData(1, 1);
    c.Add_IConst(2, Value("hi"), 1);
    c.Add_IPCall(kFnPrint, 1);
    c.Add_IChop(1);
    c.Add_IEnd(1);
    TextBuffer out;
    out.InsertAtCaret("old text");
    cVirtualMachine vm;
    vm.Execute(c, out);
    EXPECT_EQ(out.Text(), "hi\r\n");
    EXPECT_TRUE(out.ReadOnly());

    // Also after a failure, with the text written before it kept.
    c.SetData(Value(99), c.Count() - 1);
    out.SetReadOnly(false);
    EXPECT_THROW(vm.Execute(c, out), cError);
    EXPECT_EQ(out.Text(), "hi\r\n");
    EXPECT_TRUE(out.ReadOnly());

    // Stepping leaves the read-only switch alone but clears the box.
    out.SetReadOnly(true);
    vm.StepExecute(c, out);
    EXPECT_EQ(out.Text(), "");
    EXPECT_TRUE(out.ReadOnly());
    out.SetReadOnly(false);
    vm.StepExecute(c, out);
    EXPECT_FALSE(out.ReadOnly());
}

TEST(MachineTest, RerunStartsFromFreshStacks) {
    cByteCode c;
    c.Add_INData(2, 1);
    c.Add_IConst(1, Value(3), 1);
    c.Add_IEnd(1);
    cVirtualMachine vm;
    TextBuffer out;
    vm.Execute(c, out);
    vm.Execute(c, out);
    EXPECT_EQ(vm.GetStackVar().Count(), 3);
    EXPECT_EQ(vm.GetRow(), 1);
}

}  // namespace
}  // namespace nbx
