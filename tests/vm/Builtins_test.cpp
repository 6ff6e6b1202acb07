/*
 * Runs small bytecode programs around single built-in functions and checks the stack listing, the
 * output, the host's records and the errors. Most go through the fixture's Run, which executes the
 * code fast and in single steps and demands equal outcomes. Both runs share one host, so whatever
 * the host records appears twice. The decimal separator is global state, set before each test and
 * reset after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "VmTestUtil.h"
#include "vm/cVirtualMachine.h"

namespace nbx {
namespace {

using ::testing::ElementsAre;
using test::RecordingHost;
using test::tOutcome;

class BuiltinTest : public ::testing::Test {
protected:
    void SetUp() override { Value::SetDecimalSeparator('.'); }
    void TearDown() override { Value::ResetDecimalSeparator(); }

    // Calls built-in iId on (iType, v) as a compiled call does and leaves the result
    // cell as the only cell on the stack (row 4).
    static cByteCode Call(std::int32_t iId, std::int32_t iType, const Value& v) {
        // INDATA reserves the result cell before the argument is pushed, and the call puts its
        // result there. Row 4 on each instruction is the line that error messages show.
        cByteCode c;
        c.Add_IFrame(4);
        c.Add_INData(1, 4);
        c.Add_IConst(iType, v, 4);
        c.Add_IPCall(iId, 4);
        c.Add_IEnd(4);
        return c;
    }

    tOutcome Run(const cByteCode& c) {
        // Equal seeds are needed for rnd: otherwise the two runs would draw different numbers and
        // never compare equal.
        cVirtualMachine fast(&host), stepped(&host);
        fast.SetRandomSeed(11);
        stepped.SetRandomSeed(11);
        tOutcome o = test::RunFast(c, fast);
        EXPECT_EQ(o, test::RunStepped(c, stepped));
        return o;
    }

    RecordingHost host;
};

TEST_F(BuiltinTest, PrintWritesLinesAndNoResult) {
    cByteCode c;
    // Reserves global 0, which is never stored to and serves as the unassigned variable printed
    // below.
    c.Add_INData(1, 1);
    auto print = [&](std::int32_t t, const Value& v, bool bGlobal = false) {
        c.Add_IFrame(2);
        c.Add_INData(1, 2);
        if (bGlobal) c.Add_IFetch(0, false, 2); else c.Add_IConst(t, v, 2);
        c.Add_IPCall(kFnPrint, 2);
        // Drops the result cell, so each print starts from the same stack. The last print below
        // leaves this out to show the cell.
        c.Add_IChop(2);
    };
    print(3, Value(true));
    print(0, Value(), true);  // a variable never assigned
    print(4, Value(2.5));
    print(2, Value("say \"hi\""));
    // The result slot of a print keeps what INDATA put there.
    c.Add_IFrame(2);
    c.Add_INData(1, 2);
    c.Add_IConst(1, Value(1), 2);
    c.Add_IPCall(kFnPrint, 2);
    c.Add_IEnd(2);
    // Set after the program was built: the constant 2.5 still prints as 2,5, so the text is made
    // when the print runs.
    Value::SetDecimalSeparator(',');
    tOutcome o = Run(c);
    EXPECT_EQ(o.sOutput, "True\r\n0\r\n2,5\r\nsay \"hi\"\r\n1\r\n");
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:0, Val:0", "00001 Type:0, Val:0"));
    EXPECT_TRUE(o.vAddr.empty());
}

TEST_F(BuiltinTest, MsgBoxShowsTheTextWithTheTitle) {
    tOutcome o = Run(Call(kFnMsgBox, 4, Value(0.5)));
    EXPECT_THAT(host.vMessages, ElementsAre("0.5", "0.5"));  // fast and stepped run
    EXPECT_THAT(host.vCaptions, ElementsAre("NimbraComp3", "NimbraComp3"));
    // The result cell still has type 0 and value 0, as the box returns nothing.
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:0, Val:0"));
    EXPECT_EQ(o.sOutput, "");
}

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. True converts to
// -1. 2147483647.4 lies above the largest 32-bit integer but rounds down to it, so it is accepted.
TEST_F(BuiltinTest, CLng) {
    struct Case {
        std::int32_t t;
        Value v;
        const char* sResult;
    } cases[] = {
        {4, Value(2.5), "00000 Type:1, Val:2"},
        {4, Value(3.5), "00000 Type:1, Val:4"},
        {4, Value(-2.5), "00000 Type:1, Val:-2"},
        {4, Value(-2.6), "00000 Type:1, Val:-3"},
        {2, Value("12"), "00000 Type:1, Val:12"},
        {2, Value(" 7.5 "), "00000 Type:1, Val:8"},
        {3, Value(true), "00000 Type:1, Val:-1"},
        {3, Value(false), "00000 Type:1, Val:0"},
        {0, Value(std::int16_t{0}), "00000 Type:1, Val:0"},
        {4, Value(2147483647.4), "00000 Type:1, Val:2147483647"},
    };
    for (const Case& c : cases) {
        tOutcome o = Run(Call(kFnCLng, c.t, c.v));
        EXPECT_THAT(o.vVar, ElementsAre(c.sResult)) << c.v.ToText();
    }
    // The listing shows only type code and text, which look the same for a string 12 and a number
    // 12. The value's kind has to be read from the stack.
    cVirtualMachine vm;
    TextBuffer out;
    vm.Execute(Call(kFnCLng, 2, Value("12")), out);
    EXPECT_EQ(vm.GetStackVar().Top().vValue.Kind(), eValueKind::Int32);
}

TEST_F(BuiltinTest, CLngFailuresNameTheConversion) {
    // 2147483647.5 rounds to the even 2147483648, one more than 32 bits hold. All four values
    // carry type code 2, even the two reals.
    for (const Value& v : {Value("abc"), Value(3e9), Value(2147483647.5), Value("")}) {
        tOutcome o = Run(Call(kFnCLng, 2, v));
        ASSERT_TRUE(o.bError) << v.ToText();
        EXPECT_EQ(o.lErrNumber, kErrRunTime);
        EXPECT_EQ(o.sErrSource, "cVirtualMachine.clng");
        EXPECT_EQ(o.sErrDescription, "clng: cannot convert \"" + v.ToText() + "\" to a 32-bit integer Line: 4");
    }
}

TEST_F(BuiltinTest, CStrGivesTextThatNoLongerCombinesWithIntegers) {
    tOutcome o = Run(Call(kFnCStr, 1, Value(12)));
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:2, Val:12"));
    Value::SetDecimalSeparator(',');
    EXPECT_THAT(Run(Call(kFnCStr, 4, Value(0.25))).vVar, ElementsAre("00000 Type:2, Val:0,25"));
    EXPECT_THAT(Run(Call(kFnCStr, 3, Value(false))).vVar, ElementsAre("00000 Type:2, Val:False"));

    // Computes cstr(12) + 1. The text has type code 2 and the constant code 1, so the addition in
    // row 9 fails although the text looks like a number.
    cByteCode c;
    c.Add_IFrame(4);
    c.Add_INData(1, 4);
    c.Add_IConst(1, Value(12), 4);
    c.Add_IPCall(kFnCStr, 4);
    c.Add_IConst(1, Value(1), 9);
    c.Add_IBinOp(kOpAdd, 9);
    c.Add_IEnd(9);
    EXPECT_EQ(Run(c).sErrDescription, "(1) Type Mismatch Line: 9");
}

TEST_F(BuiltinTest, InputBoxAnswersAndCancel) {
    // Each answer is queued twice, once for the fast and once for the stepped run. An empty
    // optional is a cancelled box, which gives an empty text with type code 2.
    host.qAnswers = {std::string("hello"), std::string("hello"), std::nullopt, std::nullopt};
    tOutcome o = Run(Call(kFnInputBox, 1, Value(42)));
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:2, Val:hello"));
    o = Run(Call(kFnInputBox, 2, Value("Name?")));
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:2, Val:"));
    EXPECT_THAT(host.vPrompts, ElementsAre("42", "42", "Name?", "Name?"));
    for (const std::string& s : host.vCaptions) EXPECT_EQ(s, "NimbraComp3");
    // Without a host the box counts as cancelled.
    cVirtualMachine vm;
    tOutcome oNoHost = test::RunFast(Call(kFnInputBox, 2, Value("?")), vm);
    EXPECT_THAT(oNoHost.vVar, ElementsAre("00000 Type:2, Val:"));
}

// rnd * 10 with clng: a value from 0 to 10 with type code 1.
cByteCode RndTimesTenTimes(int n) {
    // The outer frame belongs to clng and the inner one to rnd, which takes no argument. The
    // product ends up as the argument of clng, and every turn leaves one result cell, so n turns
    // give n cells.
    cByteCode c;
    for (int i = 0; i < n; ++i) {
        c.Add_IFrame(1);
        c.Add_INData(1, 1);
        c.Add_IFrame(1);
        c.Add_INData(1, 1);
        c.Add_IPCall(kFnRnd, 1);
        c.Add_IConst(1, Value(10), 1);
        c.Add_IBinOp(kOpMul, 1);
        c.Add_IPCall(kFnCLng, 1);
    }
    c.Add_IEnd(1);
    return c;
}

TEST_F(BuiltinTest, RndDrawsSinglesBelowOneAndCombinesWithIntegers) {
    cByteCode c;
    c.Add_IFrame(1);
    c.Add_INData(1, 1);
    c.Add_IPCall(kFnRnd, 1);
    c.Add_IEnd(1);
    cVirtualMachine vm;
    vm.SetRandomSeed(5);
    TextBuffer out;
    vm.Execute(c, out);
    tStackEl t = vm.GetStackVar().Top();
    // The type code is that of an integer although the value is a Single. This is what lets rnd *
    // 10 pass the type check with an integer constant.
    EXPECT_EQ(t.iType, 1);
    ASSERT_EQ(t.vValue.Kind(), eValueKind::Single);
    EXPECT_GE(t.vValue.AsSingle(), 0.0f);
    EXPECT_LT(t.vValue.AsSingle(), 1.0f);

    cByteCode c10 = RndTimesTenTimes(200);
    tOutcome o = Run(c10);
    ASSERT_FALSE(o.bError) << o.sErrDescription;
    std::set<std::string> seen;
    for (const std::string& s : o.vVar) {
        // The listing starts with a five-digit cell number, so the type must follow at position 5.
        ASSERT_EQ(s.find(" Type:1, Val:"), 5u) << s;
        int k = std::stoi(s.substr(s.find("Val:") + 4));
        EXPECT_GE(k, 0);
        EXPECT_LE(k, 10);
        seen.insert(s.substr(s.find("Val:")));
    }
    EXPECT_GT(seen.size(), 5u);  // a sequence, not one number over and over
}

// Returns the same number on every draw and records the seeds it gets. The default is the largest
// float below 1.
class FixedSource : public RandomSource {
public:
    void Seed(std::uint64_t lSeed) override { vSeeds.push_back(lSeed); }
    float Next() override { return fNext; }
    std::vector<std::uint64_t> vSeeds;
    float fNext = 0.99999994f;
};

TEST_F(BuiltinTest, RndSeedingAndOwnSource) {
    cByteCode c = RndTimesTenTimes(20);
    cVirtualMachine a, b;
    a.SetRandomSeed(99);
    b.SetRandomSeed(99);
    EXPECT_EQ(test::RunFast(c, a), test::RunFast(c, b));
    b.SetRandomSeed(100);
    EXPECT_NE(test::RunFast(c, a), test::RunFast(c, b));
    // Seeded from the clock: two runs draw different sequences.
    b.SetRandomSeed(std::nullopt);
    // Only the variables are compared. With 20 draws in each run, equal sequences by chance are
    // next to impossible.
    EXPECT_NE(test::RunFast(c, b).vVar, test::RunFast(c, b).vVar);

    FixedSource src;
    cVirtualMachine vm;
    vm.SetRandomSource(&src);
    vm.SetRandomSeed(1234);
    tOutcome o = test::RunFast(RndTimesTenTimes(1), vm);
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:1, Val:10"));  // 9.9999994 rounds to 10
    // Checked before the second run: the own source has received the machine's seed exactly once
    // so far.
    EXPECT_THAT(src.vSeeds, ElementsAre(1234u));
    // A source that breaks its promise is held to [0, 1).
    src.fNext = 1.5f;
    o = test::RunFast(RndTimesTenTimes(1), vm);
    EXPECT_THAT(o.vVar, ElementsAre("00000 Type:1, Val:0"));
}

}  // namespace
}  // namespace nbx
