// Random programs, run through Execute and by single steps: every outcome (output,
// stacks, registers, error) must be the same. The programs mix well-formed code
// with the malformed kind (wild jumps, stray pops, odd operands), so the fast
// loop's hand-over to the stepper is exercised as much as its own paths.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "VmTestUtil.h"
#include "vm/cRunTimeError.h"

namespace nbx {
namespace {

using test::tOutcome;

constexpr std::uint64_t kSteps = 3000;

Value RandomValue(std::mt19937& rng) {
    switch (rng() % 9) {
        case 0: return Value(static_cast<std::int16_t>(static_cast<int>(rng() % 65536) - 32768));
        case 1: return Value(static_cast<std::int32_t>(rng() % 21) - 10);
        case 2: return Value(static_cast<std::int32_t>(rng()));
        case 3: return Value(static_cast<double>(static_cast<int>(rng() % 2001) - 1000) / 8.0);
        case 4: return Value(static_cast<float>(rng() % 100) / 4.0f);
        case 5: return Value(rng() % 2 == 0);
        case 6: {
            const char* texts[] = {"", "a", "k5", "12", "2.5", "x y", "-3"};
            return Value(texts[rng() % 7]);
        }
        case 7: return Value(1e300);
        default: return Value();
    }
}

// One random instruction each (two for a frame with its reservation); IBINOP
// twice, as operators are where fast and stepped runs differ most.
using tMaker = void (*)(cByteCode& c, std::mt19937& rng, std::int32_t lOff, std::int32_t lRow);
const tMaker kMakers[] = {
    [](cByteCode& c, std::mt19937& rng, std::int32_t, std::int32_t lRow) {
        c.Add_IConst(static_cast<std::int32_t>(rng() % 5), RandomValue(rng), lRow);
    },
    [](cByteCode& c, std::mt19937& rng, std::int32_t, std::int32_t lRow) {
        c.Add_IConst(1, Value(static_cast<std::int32_t>(rng() % 7)), lRow);
    },
    [](cByteCode& c, std::mt19937& rng, std::int32_t lOff, std::int32_t lRow) {
        c.Add_IFetch(lOff, rng() % 3 == 0, lRow);
    },
    [](cByteCode& c, std::mt19937& rng, std::int32_t lOff, std::int32_t lRow) {
        c.Add_IStore(lOff, rng() % 3 == 0, lRow);
    },
    [](cByteCode& c, std::mt19937& rng, std::int32_t, std::int32_t lRow) {
        c.Add_IBinOp(static_cast<std::int32_t>(rng() % kBinOpCount), lRow);
    },
    [](cByteCode& c, std::mt19937& rng, std::int32_t, std::int32_t lRow) {
        c.Add_IBinOp(static_cast<std::int32_t>(rng() % kBinOpCount), lRow);
    },
    [](cByteCode& c, std::mt19937& rng, std::int32_t, std::int32_t lRow) {
        c.Add_IUnOp(static_cast<std::int32_t>(rng() % kUnOpCount), lRow);
    },
    [](cByteCode& c, std::mt19937& rng, std::int32_t, std::int32_t lRow) {
        c.Add_IFrame(lRow);
        c.Add_INData(static_cast<std::int32_t>(rng() % 2), lRow);
    },
    [](cByteCode& c, std::mt19937&, std::int32_t, std::int32_t lRow) { c.Add_IFCall(0, 0, lRow); },  // target below
    [](cByteCode& c, std::mt19937& rng, std::int32_t, std::int32_t lRow) {
        c.Add_IPCall(static_cast<std::int32_t>(rng() % kBuiltinCount), lRow);
    },
    [](cByteCode& c, std::mt19937&, std::int32_t, std::int32_t lRow) { c.Add_IReturn(lRow); },
    [](cByteCode& c, std::mt19937&, std::int32_t, std::int32_t lRow) { c.Add_IJump(0, lRow); },
    [](cByteCode& c, std::mt19937&, std::int32_t, std::int32_t lRow) { c.Add_IPopJF(0, lRow); },
    [](cByteCode& c, std::mt19937&, std::int32_t, std::int32_t lRow) { c.Add_IChop(lRow); },
    [](cByteCode& c, std::mt19937& rng, std::int32_t, std::int32_t lRow) {
        c.Add_INData(static_cast<std::int32_t>(rng() % 3), lRow);
    },
    [](cByteCode& c, std::mt19937&, std::int32_t, std::int32_t lRow) { c.Add_IEnd(lRow); },
};

cByteCode RandomProgram(std::mt19937& rng) {
    cByteCode c;
    const int n = 5 + static_cast<int>(rng() % 40);
    c.Add_INData(static_cast<std::int32_t>(rng() % 4), 1);
    std::vector<std::int32_t> vStarts;
    for (int i = 0; i < n; ++i) {
        vStarts.push_back(c.Count());
        const std::int32_t lRow = 1 + static_cast<std::int32_t>(rng() % 4);
        // Offsets from -1 (below every frame) up to a few cells past a frame's locals.
        const std::int32_t lOff = static_cast<std::int32_t>(rng() % 6) - 1;
        kMakers[rng() % std::size(kMakers)](c, rng, lOff, lRow);
    }
    c.Add_IEnd(1);
    // Fill in targets: mostly instruction starts, sometimes any cell or beyond.
    for (std::int32_t a = 0; a < c.Count(); ++a) {
        const std::int32_t op = cByteCode::OpCodeOf(c.GetData(a));
        if (op != IJUMP && op != IPOPJF && op != IFCALL) continue;
        if (a > 0 && cByteCode::OpCodeOf(c.GetData(a - 1)) >= 0 && c.GetData(a - 1).AsInt32() == IROW) continue;
        std::int32_t lTarget;
        switch (rng() % 8) {
            case 0: lTarget = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(c.Count() + 3)); break;
            case 1: lTarget = -1 - static_cast<std::int32_t>(rng() % 3); break;
            default: lTarget = vStarts[rng() % vStarts.size()]; break;
        }
        c.SetData(Value(lTarget), a + 1);
    }
    return c;
}

// Single steps with the same step limit Execute is given.
tOutcome RunSteppedWithLimit(const cByteCode& code, std::uint64_t lLimit = kSteps) {
    cVirtualMachine vm;
    vm.SetRandomSeed(3);
    vm.SetStackLimit(200);
    TextBuffer out;
    tOutcome o;
    try {
        vm.StepExecute(code, out);
        std::uint64_t n = 0;
        for (;;) {
            if (n == lLimit) throw cRunTimeError::MakeError(kRteStepLimit, vm.GetRow());
            ++n;
            if (!vm.ExecuteNextIstro()) break;
        }
        o = test::Capture(vm, out);
    } catch (const cError& e) {
        o = test::Capture(vm, out);
        test::Record(o, e);
    }
    return o;
}

// Execute and ExecuteOn in slices of random sizes that add up to the same step
// limit: a run that goes on where a slice ended is the same run.
tOutcome RunSliced(const cByteCode& code, std::mt19937& rng) {
    cVirtualMachine vm;
    vm.SetRandomSeed(3);
    vm.SetStackLimit(200);
    TextBuffer out;
    std::uint64_t lLeft = kSteps;
    auto slice = [&] {
        const std::uint64_t n = std::min<std::uint64_t>(lLeft, 1 + rng() % 700);
        lLeft -= n;
        vm.SetStepLimit(n);
    };
    slice();
    bool bFirst = true;
    for (;;) {
        try {
            if (bFirst) vm.Execute(code, out);
            else vm.ExecuteOn();
            return test::Capture(vm, out);
        } catch (const cError& e) {
            const bool bSliceOver = e.Description().find("Step limit") != std::string::npos;
            if (!bSliceOver || lLeft == 0) {
                tOutcome o = test::Capture(vm, out);
                test::Record(o, e);
                return o;
            }
        }
        bFirst = false;
        slice();
    }
}

TEST(DifferentialTest, RandomProgramsRunTheSameFastAndStepped) {
    std::mt19937 rng(20261215);
    Value::SetDecimalSeparator('.');
    int lErrors = 0, lLimits = 0;
    for (int i = 0; i < 4000; ++i) {
        cByteCode code = RandomProgram(rng);
        cVirtualMachine vm;
        vm.SetRandomSeed(3);
        vm.SetStackLimit(200);
        vm.SetStepLimit(kSteps);
        tOutcome oFast = test::RunFast(code, vm);
        tOutcome oStep = RunSteppedWithLimit(code);
        ASSERT_EQ(oFast, oStep) << "program " << i << ":\n" << [&] {
            std::string s;
            for (const std::string& l : test::Listing(code)) s += l + "\n";
            return s;
        }();
        if (i % 4 == 0) {
            ASSERT_EQ(RunSliced(code, rng), oFast) << "program " << i << " in slices";
        }
        lErrors += oFast.bError;
        lLimits += oFast.sErrDescription.find("Step limit") != std::string::npos;
    }
    // The mix reaches both ends: programs that finish and programs that fail or loop.
    EXPECT_GT(lErrors, 100);
    EXPECT_LT(lErrors, 4000);
    EXPECT_GT(lLimits, 0);
    Value::ResetDecimalSeparator();
}

// A routine called twice: a frame, an argument, the call, the result stored; the
// routine adds 2 to its argument, the first cell of its frame, where its result
// goes too. The calls' targets are filled in once the
// routine's address is known.
cByteCode CallingProgram() {
    cByteCode c;
    c.Add_INData(1, 1);
    for (std::int32_t lRow : {2, 3}) {
        c.Add_IFrame(lRow);
        c.Add_IConst(kTypeInteger, Value(std::int32_t{5 * lRow}), lRow);
        c.Add_IFCall(0, 1, lRow);
        c.Add_IStore(0, false, lRow);
    }
    c.Add_IEnd(4);
    const std::int32_t lRoutine = c.Count();
    c.Add_INData(1, 5);
    c.Add_IFetch(0, true, 5);
    c.Add_IConst(kTypeInteger, Value(std::int32_t{2}), 5);
    c.Add_IBinOp(kOpAdd, 5);
    c.Add_IStore(0, true, 6);
    c.Add_IReturn(6);
    for (std::int32_t a = 0, op; a < lRoutine; a += cByteCode::IstroSize(op)) {
        op = cByteCode::OpCodeOf(c.GetData(a));
        if (op == IFCALL) c.SetData(Value(lRoutine), a + 1);
    }
    return c;
}

// A loop that runs three times over 24 calls of one routine, each from a call site
// of its own, adding 2 to global 0 each (144 in all): returns to the same address
// again and again, and to more addresses than a return remembers, whose slots
// collide.
cByteCode ManyCallSitesProgram() {
    cByteCode c;
    c.Add_INData(2, 1);
    for (std::int32_t i = 0; i < 2; ++i) {
        c.Add_IConst(kTypeInteger, Value(std::int32_t{0}), 1);
        c.Add_IStore(i, false, 1);
    }
    const std::int32_t lHead = c.Count();
    c.Add_IFetch(1, false, 2);
    c.Add_IConst(kTypeInteger, Value(std::int32_t{3}), 2);
    c.Add_IBinOp(kOpLt, 2);
    c.Add_IPopJF(0, 2);
    for (std::int32_t lRow = 3; lRow < 27; ++lRow) {
        c.Add_IFrame(lRow);
        c.Add_IFetch(0, false, lRow);
        c.Add_IFCall(0, 1, lRow);
        c.Add_IStore(0, false, lRow);
    }
    c.Add_IFetch(1, false, 27);
    c.Add_IConst(kTypeInteger, Value(std::int32_t{1}), 27);
    c.Add_IBinOp(kOpAdd, 27);
    c.Add_IStore(1, false, 27);
    c.Add_IJump(lHead, 27);
    const std::int32_t lEnd = c.Count();
    c.Add_IEnd(28);
    const std::int32_t lRoutine = c.Count();
    c.Add_INData(0, 29);
    c.Add_IFetch(0, true, 29);
    c.Add_IConst(kTypeInteger, Value(std::int32_t{2}), 29);
    c.Add_IBinOp(kOpAdd, 29);
    c.Add_IStore(0, true, 29);
    c.Add_IReturn(30);
    for (std::int32_t a = 0, op; a < lEnd; a += cByteCode::IstroSize(op)) {
        op = cByteCode::OpCodeOf(c.GetData(a));
        if (op == IFCALL) c.SetData(Value(lRoutine), a + 1);
        if (op == IPOPJF) c.SetData(Value(lEnd), a + 1);
    }
    return c;
}

// Five pushes in a row, summed: whether each push fuses with the one behind it is
// decided from the end of the run.
cByteCode PushRunProgram() {
    cByteCode c;
    c.Add_INData(1, 1);
    c.Add_IConst(kTypeInteger, Value(std::int32_t{0}), 1);
    c.Add_IStore(0, false, 1);
    c.Add_IConst(kTypeInteger, Value(std::int32_t{1}), 2);
    c.Add_IConst(kTypeInteger, Value(std::int32_t{2}), 2);
    c.Add_IFetch(0, false, 2);
    c.Add_IConst(kTypeInteger, Value(std::int32_t{4}), 2);
    c.Add_IConst(kTypeInteger, Value(std::int32_t{5}), 2);
    for (int i = 0; i < 4; ++i) c.Add_IBinOp(kOpAdd, 3);
    c.Add_IStore(0, false, 3);
    c.Add_IEnd(4);
    return c;
}

// The loop makes its entries as the run reaches them. Under every step limit a
// fused entry is cut somewhere, the stepper runs its first instruction alone, and
// the loop goes on from addresses it has not translated yet: the middle of a run
// of pushes, or a return address whose call only the stepper ran.
TEST(DifferentialTest, EntriesMadeOnTheWayAgreeWithSteppingAtEveryLimit) {
    const struct {
        const char* sName;
        cByteCode oCode;
        std::int32_t lSum;     // global 0 at the end
        std::uint64_t lSteps;  // every limit up to this one is tried
    } kCases[] = {{"calls", CallingProgram(), 17, 40},
                  {"push run", PushRunProgram(), 12, 40},
                  {"many call sites", ManyCallSitesProgram(), 144, 800}};
    for (const auto& t : kCases) {
        cVirtualMachine vmAll;
        vmAll.SetStepLimit(100000);  // a return gone astray loops instead of ending
        const tOutcome oAll = test::RunFast(t.oCode, vmAll);
        ASSERT_FALSE(oAll.bError) << t.sName << ": " << oAll.sErrDescription;
        std::int32_t lType = 0;
        Value vSum;
        vmAll.GetStackVar().GetElement(0, lType, vSum);
        EXPECT_EQ(vSum, Value(t.lSum)) << t.sName;
        EXPECT_EQ(oAll, test::RunStepped(t.oCode, vmAll)) << t.sName;
        for (std::uint64_t lLimit = 1; lLimit <= t.lSteps; ++lLimit) {
            cVirtualMachine vm;
            vm.SetStepLimit(lLimit);
            EXPECT_EQ(test::RunFast(t.oCode, vm), RunSteppedWithLimit(t.oCode, lLimit)) << t.sName << ", limit " << lLimit;
        }
    }
}

// An operand of a two-operator expression: a variable (global, or the same cell
// named as a local of the top level's frame) or a constant in the code.
struct tOperand {
    std::int32_t lType;
    Value v;
    enum { kGlobal, kLocal, kConst } eWhere = kGlobal;
};

// Where the expression's result goes.
enum eDest { kStoreIt, kJumpOnIt, kPushIt };

// Variables 0 to 2 get the three operands' values (constants too, so that the
// cells exist either way); then row 2 computes "v0 op2 (v1 op1 v2)" (bInnerRight)
// or "(v0 op1 v1) op2 v2" and stores the result into variable 0, jumps on it over
// a store of 9 into variable 1, or leaves it on the stack.
cByteCode TwoOperatorProgram(const tOperand (&a)[3], bool bInnerRight, std::int32_t iOp1, std::int32_t iOp2,
                             eDest eDst) {
    cByteCode c;
    c.Add_INData(3, 1);
    for (std::int32_t i = 0; i < 3; ++i) {
        c.Add_IConst(a[i].lType, a[i].v, 1);
        c.Add_IStore(i, false, 1);
    }
    auto operand = [&](std::int32_t i) {
        if (a[i].eWhere == tOperand::kConst) c.Add_IConst(a[i].lType, a[i].v, 2);
        else c.Add_IFetch(i, a[i].eWhere == tOperand::kLocal, 2);
    };
    operand(0);
    operand(1);
    if (!bInnerRight) c.Add_IBinOp(iOp1, 2);
    operand(2);
    if (bInnerRight) c.Add_IBinOp(iOp1, 2);
    c.Add_IBinOp(iOp2, 2);
    if (eDst == kStoreIt) {
        c.Add_IStore(0, false, 3);
    } else if (eDst == kJumpOnIt) {
        c.Add_IPopJF(0, 3);
        c.Add_IConst(kTypeInteger, Value(std::int32_t{9}), 3);
        c.Add_IStore(1, false, 3);
    }
    const std::int32_t lEnd = c.Count();
    c.Add_IEnd(4);
    for (std::int32_t a = 0, op; a < lEnd; a += cByteCode::IstroSize(op)) {
        op = cByteCode::OpCodeOf(c.GetData(a));
        if (op == IPOPJF) c.SetData(Value(lEnd), a + 1);
    }
    return c;
}

// Two operators on fetched operands, nested either way, the shapes of "s + i Mod 7"
// and "d * d <= n" that the fast loop splits into fused entries. Each case runs
// fast and stepped, whole and under every step limit (which cuts the fused entries
// everywhere), for each destination and both nestings: integers, results that
// leave 32 bits and go on as reals, reals, 16-bit integers (which follow their own
// rules unless a 32-bit one is involved), strings, booleans, and the failures
// (mismatched type codes inside and outside, division by zero, a real that
// overflows, a jump on a number).
TEST(DifferentialTest, NestedOperatorsAgreeWithSteppingAtEveryLimit) {
    using O = tOperand;
    const Value i7(std::int32_t{7}), i3(std::int32_t{3}), i5(std::int32_t{5}), i0(std::int32_t{0});
    const Value big(std::int32_t{70000}), max(std::int32_t{2147483647});
    const Value s7(std::int16_t{7}), s3(std::int16_t{3}), s200(std::int16_t{200});
    const struct {
        const char* sName;
        tOperand a[3];
        std::int32_t iOp1, iOp2;
    } kCases[] = {
        {"integers", {{1, i5}, {1, i7}, {1, i3}}, kOpMod, kOpAdd},
        {"integers, locals", {{1, i5, O::kLocal}, {1, i7, O::kLocal}, {1, i3}}, kOpMul, kOpSub},
        {"constant outside", {{1, i5, O::kConst}, {1, i7}, {1, i3}}, kOpSub, kOpMul},
        {"constant inside", {{1, i5}, {1, i7}, {1, i3, O::kConst}}, kOpIntDiv, kOpAdd},
        {"both constant inside", {{1, i5}, {1, i7, O::kConst}, {1, i3, O::kConst}}, kOpAdd, kOpAdd},
        {"compare of a product", {{1, i3}, {1, i3}, {1, i7}}, kOpMul, kOpLe},
        {"remainder is zero", {{1, i7}, {1, i7}, {1, i0, O::kConst}}, kOpMod, kOpEq},
        {"inner leaves 32 bits", {{1, big}, {1, big}, {1, i3}}, kOpMul, kOpAdd},
        {"outer leaves 32 bits", {{1, max}, {1, i3}, {1, i3}}, kOpMod, kOpSub},
        {"outer leaves 32 bits upwards", {{1, max}, {1, i7}, {1, i3}}, kOpSub, kOpAdd},
        {"division gives a real", {{1, i7}, {1, i3}, {1, i5}}, kOpDiv, kOpMul},
        {"reals", {{1, Value(2.5)}, {1, Value(0.5)}, {1, Value(1.25)}}, kOpMul, kOpAdd},
        {"real and integer", {{1, Value(2.5)}, {1, i3}, {1, i7}}, kOpMul, kOpLt},
        {"real overflows", {{1, Value(1e300)}, {1, Value(1e300)}, {1, Value(1e300)}}, kOpMul, kOpAdd},
        {"16-bit integers", {{1, s200}, {1, s200}, {1, s200}}, kOpMul, kOpAdd},
        {"16-bit integers that stay 16 bits", {{1, s7}, {1, s3}, {1, s7}}, kOpMul, kOpSub},
        {"16 and 32 bits", {{1, s7}, {1, s3}, {1, i7}}, kOpMul, kOpAdd},
        {"16-bit constants inside", {{1, i7}, {1, s200, O::kConst}, {1, s200, O::kConst}}, kOpMul, kOpAdd},
        {"power", {{1, i3}, {1, i3}, {1, i5}}, kOpPow, kOpAdd},
        {"strings", {{kTypeString, Value("k")}, {kTypeString, Value("a")}, {kTypeString, Value("b")}}, kOpAdd, kOpLt},
        {"string and number", {{kTypeString, Value("k")}, {kTypeString, Value("2")}, {kTypeString, i3}}, kOpAdd, kOpMul},
        {"booleans", {{kTypeBoolean, Value(true)}, {kTypeBoolean, i3}, {kTypeBoolean, i5}}, kOpLt, kOpAnd},
        {"codes differ inside", {{1, i5}, {1, i7}, {2, i3}}, kOpAdd, kOpAdd},
        {"codes differ outside", {{2, i5}, {1, i7}, {1, i3}}, kOpAdd, kOpAdd},
        {"inner division by zero", {{1, i5}, {1, i7}, {1, i0}}, kOpMod, kOpAdd},
        {"outer division by zero", {{1, i0}, {1, i7}, {1, i7}}, kOpSub, kOpIntDiv},
    };
    for (const auto& t : kCases) {
        for (const bool bInnerRight : {true, false}) {
            for (const eDest eDst : {kStoreIt, kJumpOnIt, kPushIt}) {
                const cByteCode code = TwoOperatorProgram(t.a, bInnerRight, t.iOp1, t.iOp2, eDst);
                const std::string sWhat = std::string(t.sName) + (bInnerRight ? ", inner right" : ", inner left") +
                                          ", destination " + std::to_string(eDst);
                cVirtualMachine vmFast, vmStep;
                EXPECT_EQ(test::RunFast(code, vmFast), test::RunStepped(code, vmStep)) << sWhat;
                for (std::uint64_t lLimit = 1; lLimit <= 24; ++lLimit) {
                    cVirtualMachine vm;
                    vm.SetStepLimit(lLimit);
                    EXPECT_EQ(test::RunFast(code, vm), RunSteppedWithLimit(code, lLimit)) << sWhat << ", limit " << lLimit;
                }
            }
        }
    }
}

// 16-bit integers keep 16 bits where their result fits, as the operators do; the
// kind of the stored result (which no listing shows) must be the stepper's, with
// the right operand a variable or a constant of either width.
TEST(DifferentialTest, SixteenBitResultsKeepTheirKind) {
    const std::int16_t kMin = -32768;
    const struct {
        Value l, r;
        std::int32_t iOp;
    } kCases[] = {
        {Value(std::int16_t{7}), Value(std::int16_t{3}), kOpMul},
        {Value(std::int16_t{200}), Value(std::int16_t{200}), kOpMul},
        {Value(std::int16_t{32767}), Value(std::int16_t{1}), kOpAdd},
        {Value(kMin), Value(std::int16_t{1}), kOpSub},
        {Value(kMin), Value(std::int16_t{-1}), kOpIntDiv},
        {Value(kMin), Value(std::int16_t{-1}), kOpMod},
        {Value(std::int16_t{-7}), Value(std::int16_t{2}), kOpMod},
        {Value(std::int16_t{12}), Value(std::int16_t{10}), kOpAnd},
        {Value(std::int16_t{12}), Value(std::int32_t{10}), kOpOr},
        {Value(std::int32_t{7}), Value(std::int16_t{3}), kOpSub},
        {Value(std::int16_t{7}), Value(std::int16_t{2}), kOpDiv},
        {Value(std::int16_t{3}), Value(2.5), kOpMul},
        {Value(std::int16_t{3}), Value(std::int16_t{4}), kOpLt},
    };
    for (const auto& t : kCases) {
        for (const bool bConst : {false, true}) {
            cByteCode c;
            c.Add_INData(3, 1);
            c.Add_IConst(kTypeInteger, t.l, 1);
            c.Add_IStore(1, false, 1);
            c.Add_IConst(kTypeInteger, t.r, 1);
            c.Add_IStore(2, false, 1);
            c.Add_IFetch(1, false, 2);
            if (bConst) c.Add_IConst(kTypeInteger, t.r, 2);
            else c.Add_IFetch(2, false, 2);
            c.Add_IBinOp(t.iOp, 2);
            c.Add_IStore(0, false, 2);
            c.Add_IEnd(3);
            cVirtualMachine vmFast, vmStep;
            const tOutcome oFast = test::RunFast(c, vmFast);
            ASSERT_EQ(oFast, test::RunStepped(c, vmStep));
            std::int32_t lType = 0;
            Value vFast, vStep;
            vmFast.GetStackVar().GetElement(0, lType, vFast);
            vmStep.GetStackVar().GetElement(0, lType, vStep);
            EXPECT_EQ(vFast, vStep) << oFast.vVar[0];
            EXPECT_EQ(vFast.Kind(), vStep.Kind()) << oFast.vVar[0] << (bConst ? ", constant" : ", variable");
        }
    }
}

// A loop whose integer entries see their operands change under them: variables 0
// to 2 (all globals, or all locals of a routine the top level calls) start as a, b
// and c; five turns of
//     v0 = v0 op1 k1 : v2 = v3 + (v1 op2 v0) : v1 = v1 - (v0 op1 k1)
//     If (v1 op2 v0) cmp v1 And v0 cmp k2 Then v4 = v4 + 1
//     If (v1 op2 v0) cmp k2 Then v4 = v4 + 1
// with the turn count in v3. An entry that ran on two 32-bit integers must give
// way on the turn where a result leaves 32 bits, an operand is a real or of another
// type code, a divisor is zero or the destination holds a string.
struct tChangingLoop {
    const char* sName;
    Value a, b, c;
    std::int32_t lTypeB;
    std::int32_t iOp1, k1, iOp2, iCmp, k2;
    bool bFails;  // the run ends in a run-time error
};

cByteCode ChangingLoopProgram(const tChangingLoop& t, bool bLocal) {
    cByteCode c;
    c.Add_INData(5, 1);
    const Value vZero(std::int32_t{0}), vOne(std::int32_t{1});
    // Globals 0 to 2 hold integers of their own when the loop's variables are
    // locals: a handler that read the wrong space would find operands it takes.
    for (std::int32_t i : {0, 1, 2}) {
        c.Add_IConst(kTypeInteger, Value(std::int32_t{100 + i}), 1);
        c.Add_IStore(i, false, 1);
    }
    for (std::int32_t i : {3, 4}) {
        c.Add_IConst(kTypeInteger, vZero, 1);
        c.Add_IStore(i, false, 1);
    }
    if (bLocal) {
        c.Add_IFrame(1);
        const std::int32_t lCall = c.Count();
        c.Add_IFCall(0, 0, 1);
        c.Add_IChop(1);
        c.Add_IEnd(1);
        c.SetData(Value(c.Count()), lCall + 1);
        c.Add_INData(3, 1);
    }
    c.Add_IConst(kTypeInteger, t.a, 1);
    c.Add_IStore(0, bLocal, 1);
    c.Add_IConst(t.lTypeB, t.b, 1);
    c.Add_IStore(1, bLocal, 1);
    c.Add_IConst(kTypeInteger, t.c, 1);
    c.Add_IStore(2, bLocal, 1);
    const std::int32_t lLoop = c.Count();
    c.Add_IFetch(0, bLocal, 2);
    c.Add_IConst(kTypeInteger, Value(t.k1), 2);
    c.Add_IBinOp(t.iOp1, 2);
    c.Add_IStore(0, bLocal, 2);
    c.Add_IFetch(3, false, 3);
    c.Add_IFetch(1, bLocal, 3);
    c.Add_IFetch(0, bLocal, 3);
    c.Add_IBinOp(t.iOp2, 3);
    c.Add_IBinOp(kOpAdd, 3);
    c.Add_IStore(2, bLocal, 3);
    c.Add_IFetch(1, bLocal, 3);
    c.Add_IFetch(0, bLocal, 3);
    c.Add_IConst(kTypeInteger, Value(t.k1), 3);
    c.Add_IBinOp(t.iOp1, 3);
    c.Add_IBinOp(kOpSub, 3);
    c.Add_IStore(1, bLocal, 3);
    auto countIf = [&](std::int32_t lRow) {
        const std::int32_t lIf = c.Count();
        c.Add_IPopJF(0, lRow);
        c.Add_IFetch(4, false, lRow);
        c.Add_IConst(kTypeInteger, vOne, lRow);
        c.Add_IBinOp(kOpAdd, lRow);
        c.Add_IStore(4, false, lRow);
        c.SetData(Value(c.Count()), lIf + 1);
    };
    c.Add_IFetch(1, bLocal, 4);
    c.Add_IFetch(0, bLocal, 4);
    c.Add_IBinOp(t.iOp2, 4);
    c.Add_IFetch(1, bLocal, 4);
    c.Add_IBinOp(t.iCmp, 4);
    c.Add_IFetch(0, bLocal, 4);
    c.Add_IConst(kTypeInteger, Value(t.k2), 4);
    c.Add_IBinOp(t.iCmp, 4);
    c.Add_IBinOp(kOpAnd, 4);
    countIf(4);
    c.Add_IFetch(1, bLocal, 5);
    c.Add_IFetch(0, bLocal, 5);
    c.Add_IBinOp(t.iOp2, 5);
    c.Add_IConst(kTypeInteger, Value(t.k2), 5);
    c.Add_IBinOp(t.iCmp, 5);
    countIf(5);
    c.Add_IFetch(3, false, 6);
    c.Add_IConst(kTypeInteger, vOne, 6);
    c.Add_IBinOp(kOpAdd, 6);
    c.Add_IStore(3, false, 6);
    c.Add_IFetch(3, false, 6);
    c.Add_IConst(kTypeInteger, Value(std::int32_t{5}), 6);
    c.Add_IBinOp(kOpLt, 6);
    const std::int32_t lWhile = c.Count();
    c.Add_IPopJF(0, 6);
    c.Add_IJump(lLoop, 6);
    c.SetData(Value(c.Count()), lWhile + 1);
    if (bLocal) c.Add_IReturn(7);
    else c.Add_IEnd(7);
    return c;
}

TEST(DifferentialTest, IntegerEntriesGiveWayWhenTheirOperandsChange) {
    const Value vText("text");
    const std::int32_t kMax = 2147483647;
    const tChangingLoop kCases[] = {
        {"integers throughout", Value(std::int32_t{10}), Value(std::int32_t{3}), Value(std::int32_t{0}), kTypeInteger,
         kOpAdd, 4, kOpMod, kOpLt, 20, false},
        {"remainders", Value(std::int32_t{10}), Value(std::int32_t{100}), Value(std::int32_t{0}), kTypeInteger,
         kOpAdd, 1, kOpMod, kOpEq, 0, false},
        {"products", Value(std::int32_t{2}), Value(std::int32_t{50}), Value(std::int32_t{0}), kTypeInteger, kOpSub,
         1, kOpMul, kOpLe, 40, false},
        {"a sum leaves 32 bits", Value(kMax - 2500), Value(std::int32_t{7}), Value(std::int32_t{0}), kTypeInteger,
         kOpAdd, 1000, kOpSub, kOpGe, kMax - 1000, false},
        {"a difference leaves 32 bits", Value(-kMax + 700), Value(std::int32_t{7}), Value(std::int32_t{0}),
         kTypeInteger, kOpSub, 300, kOpSub, kOpLe, -kMax + 500, false},
        {"a product leaves 32 bits", Value(std::int32_t{3}), Value(std::int32_t{2}), Value(std::int32_t{0}),
         kTypeInteger, kOpMul, 1000, kOpMul, kOpNe, 3000, false},
        {"the outer sum of a nested pair leaves 32 bits", Value(std::int32_t{5}), Value(-kMax + 1000),
         Value(std::int32_t{0}), kTypeInteger, kOpAdd, 1000, kOpSub, kOpLt, 3000, false},
        {"a divisor reaches zero", Value(std::int32_t{3}), Value(std::int32_t{7}), Value(std::int32_t{0}),
         kTypeInteger, kOpSub, 1, kOpMod, kOpGt, 1, true},
        {"a quotient becomes a real", Value(std::int32_t{64}), Value(std::int32_t{7}), Value(std::int32_t{0}),
         kTypeInteger, kOpDiv, 3, kOpSub, kOpEq, 2, false},
        {"16-bit integers", Value(std::int16_t{32760}), Value(std::int16_t{7}), Value(std::int16_t{0}),
         kTypeInteger, kOpAdd, 3, kOpAdd, kOpLt, 32766, false},
        {"the destination holds a string", Value(std::int32_t{10}), Value(std::int32_t{3}), vText, kTypeInteger,
         kOpAdd, 1, kOpSub, kOpLt, 12, false},
        {"the type codes differ", Value(std::int32_t{10}), Value(std::int32_t{3}), Value(std::int32_t{0}), 2,
         kOpAdd, 1, kOpAdd, kOpLt, 12, true},
    };
    for (const auto& t : kCases) {
        for (const bool bLocal : {false, true}) {
            const cByteCode code = ChangingLoopProgram(t, bLocal);
            const std::string sWhat = std::string(t.sName) + (bLocal ? ", locals" : ", globals");
            cVirtualMachine vmFast, vmStep;
            const tOutcome oFast = test::RunFast(code, vmFast);
            EXPECT_EQ(oFast.bError, t.bFails) << sWhat << ": " << oFast.sErrDescription;
            EXPECT_EQ(oFast, test::RunStepped(code, vmStep)) << sWhat;
            for (std::uint64_t lLimit = 1; lLimit <= 220; ++lLimit) {
                cVirtualMachine vm;
                vm.SetStepLimit(lLimit);
                EXPECT_EQ(test::RunFast(code, vm), RunSteppedWithLimit(code, lLimit)) << sWhat << ", limit " << lLimit;
            }
        }
    }
}

// "If (w Mod k1) cmp k2 Then hits = hits + 1 : w = w + step", four turns, w a global
// (variable 0) or a routine's local while global 0 holds an integer of its own: a
// remainder by a constant compared, with operands that overflow, turn real or differ
// in type code.
TEST(DifferentialTest, RemainderByAConstantComparedAgreesWithStepping) {
    const std::int32_t kMax = 2147483647;
    const struct {
        const char* sName;
        Value w;
        std::int32_t lTypeW, lTypeK1, lTypeK2;
        std::int32_t k1, iCmp, k2, lStep;
    } kCases[] = {
        {"integers", Value(std::int32_t{10}), 1, 1, 1, 3, kOpEq, 0, 1},
        {"not equal", Value(std::int32_t{-7}), 1, 1, 1, 4, kOpNe, 1, 3},
        {"greater", Value(std::int32_t{20}), 1, 1, 1, 7, kOpGt, 2, 5},
        {"w leaves 32 bits", Value(kMax - 1), 1, 1, 1, 3, kOpEq, 0, 1},
        {"16-bit w", Value(std::int16_t{12}), 1, 1, 1, 5, kOpLe, 2, 1},
        {"by zero", Value(std::int32_t{10}), 1, 1, 1, 0, kOpEq, 0, 1},
        {"w of another type code", Value(std::int32_t{10}), 2, 1, 1, 3, kOpEq, 0, 1},
        {"constants of two type codes", Value(std::int32_t{10}), 1, 1, 2, 3, kOpEq, 0, 1},
    };
    for (const auto& t : kCases) {
        for (const bool bLocal : {false, true}) {
            cByteCode c;
            c.Add_INData(3, 1);
            for (std::int32_t i : {0, 1, 2}) {
                c.Add_IConst(kTypeInteger, Value(std::int32_t{100 * i + 9}), 1);
                c.Add_IStore(i, false, 1);
            }
            if (bLocal) {
                c.Add_IFrame(1);
                const std::int32_t lCall = c.Count();
                c.Add_IFCall(0, 0, 1);
                c.Add_IChop(1);
                c.Add_IEnd(1);
                c.SetData(Value(c.Count()), lCall + 1);
                c.Add_INData(1, 1);
            }
            c.Add_IConst(t.lTypeW, t.w, 1);
            c.Add_IStore(0, bLocal, 1);
            const std::int32_t lLoop = c.Count();
            c.Add_IFetch(0, bLocal, 2);
            c.Add_IConst(t.lTypeK1, Value(t.k1), 2);
            c.Add_IBinOp(kOpMod, 2);
            c.Add_IConst(t.lTypeK2, Value(t.k2), 2);
            c.Add_IBinOp(t.iCmp, 2);
            const std::int32_t lIf = c.Count();
            c.Add_IPopJF(0, 2);
            c.Add_IFetch(2, false, 2);
            c.Add_IConst(kTypeInteger, Value(std::int32_t{1}), 2);
            c.Add_IBinOp(kOpAdd, 2);
            c.Add_IStore(2, false, 2);
            c.SetData(Value(c.Count()), lIf + 1);
            c.Add_IFetch(0, bLocal, 3);
            c.Add_IConst(t.lTypeW, Value(t.lStep), 3);
            c.Add_IBinOp(kOpAdd, 3);
            c.Add_IStore(0, bLocal, 3);
            c.Add_IFetch(1, false, 4);
            c.Add_IConst(kTypeInteger, Value(std::int32_t{1}), 4);
            c.Add_IBinOp(kOpAdd, 4);
            c.Add_IStore(1, false, 4);
            c.Add_IFetch(1, false, 4);
            c.Add_IConst(kTypeInteger, Value(std::int32_t{113}), 4);
            c.Add_IBinOp(kOpLt, 4);
            const std::int32_t lWhile = c.Count();
            c.Add_IPopJF(0, 4);
            c.Add_IJump(lLoop, 4);
            c.SetData(Value(c.Count()), lWhile + 1);
            if (bLocal) c.Add_IReturn(5);
            else c.Add_IEnd(5);
            const std::string sWhat = std::string(t.sName) + (bLocal ? ", local" : ", global");
            cVirtualMachine vmFast, vmStep;
            EXPECT_EQ(test::RunFast(c, vmFast), test::RunStepped(c, vmStep)) << sWhat;
            for (std::uint64_t lLimit = 1; lLimit <= 90; ++lLimit) {
                cVirtualMachine vm;
                vm.SetStepLimit(lLimit);
                EXPECT_EQ(test::RunFast(c, vm), RunSteppedWithLimit(c, lLimit)) << sWhat << ", limit " << lLimit;
            }
        }
    }
}

// Variable offsets too large to be held in bytes: the entries are the stepper's,
// and the runs end with the same error either way.
TEST(DifferentialTest, OffsetsBeyondTheByteRangeAreTheSteppers) {
    const std::int32_t kHuge = (1 << 27) + 5;
    for (const bool bStore : {false, true}) {
        cByteCode c;
        c.Add_INData(1, 1);
        c.Add_IConst(kTypeInteger, Value(std::int32_t{1}), 1);
        c.Add_IStore(0, false, 1);
        c.Add_IFetch(bStore ? 0 : kHuge, false, 2);
        c.Add_IConst(kTypeInteger, Value(std::int32_t{1}), 2);
        c.Add_IBinOp(kOpAdd, 2);
        c.Add_IStore(bStore ? kHuge : 0, false, 2);
        c.Add_IEnd(3);
        const tOutcome o = test::RunFast(c);
        EXPECT_TRUE(o.bError) << (bStore ? "store" : "fetch");
        EXPECT_EQ(o, test::RunStepped(c)) << (bStore ? "store" : "fetch");
    }
}

// A variable read above the top of the stack the program started the statement
// with: the fetch in front of it has pushed a cell there, which stepping reads.
TEST(DifferentialTest, NestedOperatorsReadingAPushedCell) {
    cByteCode c;
    c.Add_INData(2, 1);
    c.Add_IConst(kTypeInteger, Value(std::int32_t{4}), 1);
    c.Add_IStore(0, false, 1);
    c.Add_IFetch(0, false, 2);  // pushed into cell 2
    c.Add_IFetch(2, false, 2);  // reads it
    c.Add_IFetch(0, false, 2);
    c.Add_IBinOp(kOpMul, 2);
    c.Add_IBinOp(kOpAdd, 2);
    c.Add_IStore(1, false, 2);
    c.Add_IEnd(3);
    const tOutcome o = test::RunFast(c);
    EXPECT_FALSE(o.bError) << o.sErrDescription;
    EXPECT_EQ(o.vVar, (std::vector<std::string>{"00000 Type:1, Val:4", "00001 Type:1, Val:20"}));
    EXPECT_EQ(o, test::RunStepped(c));
}

// "s = s + i Mod 7" in an endless loop, stopped from the event pump: the run ends
// after the same instructions as a stepped run with that many steps.
TEST(DifferentialTest, StopRequestInANestedOperatorLoopLandsAsStepsWould) {
    cByteCode c;
    c.Add_INData(2, 1);
    const std::int32_t lLoop = c.Count();
    c.Add_IFetch(1, false, 2);
    c.Add_IFetch(0, false, 2);
    // Type code 0, that of the reserved cells.
    c.Add_IConst(0, Value(std::int32_t{7}), 2);
    c.Add_IBinOp(kOpMod, 2);
    c.Add_IBinOp(kOpAdd, 2);
    c.Add_IStore(1, false, 2);
    c.Add_IFetch(0, false, 3);
    c.Add_IConst(0, Value(std::int32_t{1}), 3);
    c.Add_IBinOp(kOpAdd, 3);
    c.Add_IStore(0, false, 3);
    c.Add_IJump(lLoop, 3);
    test::StopOnThirdPump host;
    cVirtualMachine vm(&host);
    host.poVM = &vm;
    const tOutcome oStopped = test::RunFast(c, vm);
    EXPECT_EQ(oStopped.sErrDescription.rfind("(12) Run stopped by request", 0), 0u) << oStopped.sErrDescription;
    // The event pump runs at every 64th look, one look per 4096 instructions.
    const tOutcome oStepped = RunSteppedWithLimit(c, 3 * 64 * 4096);
    EXPECT_EQ(oStopped.vVar, oStepped.vVar);
    EXPECT_EQ(oStopped.lPC, oStepped.lPC);
    EXPECT_EQ(oStopped.lRow, oStepped.lRow);
    EXPECT_NE(oStopped.vVar, (std::vector<std::string>{"00000 Type:0, Val:0", "00001 Type:0, Val:0"}));
}

}  // namespace
}  // namespace nbx
