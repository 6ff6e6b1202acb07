// The operators, run through the machine on constants: each case pushes two
// (type code, value) pairs, applies one operator at row 3 and looks at the one
// cell left, or at the error. Every case runs both through Execute and by
// single-stepping.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "VmTestUtil.h"
#include "vm/cByteCode.h"
#include "vm/cRunTimeError.h"

namespace nbx {
namespace {

using test::tOutcome;

// Text expected from a failing operator unless a case names another one. It stands for division by
// zero and for results outside the double range as well as for codes that differ. Its row 3 is the
// row the test programs pass to each Add_ call, so the two have to change together.
constexpr const char* kMismatch = "(1) Type Mismatch Line: 3";

// One binary operation and what it must give. t1 and v1 are pushed first and form the left
// operand, t2 and v2 the right. The type code and the kind of the result are expected separately
// because they can disagree: 7 / 2 on code 1 keeps code 1 while the value becomes a Double.
struct BinCase {
    const char* sWhat;
    std::int32_t iOp;
    std::int32_t t1;
    Value v1;
    std::int32_t t2;
    Value v2;
    // Expected: type code, kind and text of the result; or sError.
    std::int32_t tOut;
    // Checked apart from the text, since different kinds can print alike: a 2 may be an Int16, an
    // Int32 or a Double.
    eValueKind eKind;
    const char* sText;
    // Null means the operator must succeed. When it is set, ExpectResult compares only the error
    // and leaves tOut, eKind and sText unread.
    const char* sError = nullptr;
};

// Builds a case that must fail. The result fields get fillers, which go unread because
// ExpectResult returns early once sError is set. Passing a null sError here would turn the fillers
// into real expectations.
BinCase Fails(const char* sWhat, std::int32_t iOp, std::int32_t t1, Value v1, std::int32_t t2, Value v2,
              const char* sError = kMismatch) {
    return BinCase{sWhat, iOp, t1, std::move(v1), t2, std::move(v2), 0, eValueKind::Empty, "", sError};
}

// sWhat is what identifies a failing row in the test output. True counts as -1 in these rows,
// which is why True + True gives -2 and True < False gives True. Where bits are combined, 12 Eqv
// 10 inverts 12 Xor 10, so 6 becomes -7, and 12 Imp 10 is (Not 12) Or 10, so -13 Or 10 gives -5.
std::vector<BinCase> BinaryCases() {
    using K = eValueKind;
    // A plain int literal makes an Int32 value, as the 5 + 7 row shows, so the 16-bit rows need
    // this cast. Arguments have to lie within -32768 to 32767, otherwise the cast changes the
    // number before the machine sees it.
    auto i16 = [](int x) { return Value(static_cast<std::int16_t>(x)); };
    return {
        // The type-code rule: codes must match; results take the right operand's
        // code, comparisons code 3, whatever kind of value comes out.
        {"int + int", kOpAdd, 1, Value(5), 1, Value(7), 1, K::Int32, "12"},
        Fails("int + string codes differ", kOpAdd, 1, Value(5), 2, Value("7")),
        Fails("string + int codes differ", kOpAdd, 2, Value("5"), 1, Value(7)),
        {"reserved cells combine as integers", kOpAdd, 0, i16(0), 0, i16(0), 0, K::Int16, "0"},
        Fails("reserved cell with an integer", kOpAdd, 0, i16(0), 1, Value(3)),
        {"comparison gives code 3", kOpLt, 1, Value(5), 1, Value(7), 3, K::Bool, "True"},
        {"division keeps code 1", kOpDiv, 1, Value(7), 1, Value(2), 1, K::Double, "3.5"},
        {"concatenation keeps code 1", kOpConcat, 1, Value(12), 1, Value(3), 1, K::String, "123"},
        {"concatenation of reals", kOpConcat, 4, Value(2.5), 4, Value(1.0), 4, K::String, "2.51"},
        {"concatenation of booleans", kOpConcat, 3, Value(true), 3, Value(false), 3, K::String, "TrueFalse"},
        {"boolean arithmetic keeps code 3", kOpAdd, 3, Value(true), 3, Value(true), 3, K::Int16, "-2"},

        // Widening: 16 -> 32 bits -> double; single with an integer gives a double.
        {"int16 stays int16", kOpAdd, 1, i16(100), 1, i16(100), 1, K::Int16, "200"},
        {"int16 overflow", kOpAdd, 1, i16(32767), 1, i16(1), 1, K::Int32, "32768"},
        {"int16 underflow", kOpSub, 1, i16(-32768), 1, i16(1), 1, K::Int32, "-32769"},
        {"int16 product", kOpMul, 1, i16(200), 1, i16(200), 1, K::Int32, "40000"},
        {"int16 with int32", kOpAdd, 1, i16(1), 1, Value(1), 1, K::Int32, "2"},
        {"int32 overflow", kOpAdd, 1, Value(2147483647), 1, Value(1), 1, K::Double, "2147483648"},
        {"int32 underflow", kOpSub, 1, Value(-2147483647 - 1), 1, Value(1), 1, K::Double, "-2147483649"},
        {"int32 product", kOpMul, 1, Value(65536), 1, Value(65536), 1, K::Double, "4294967296"},
        {"big product as doubles", kOpMul, 4, Value(1234567890.0), 4, Value(1000000.0), 4, K::Double,
         "1.23456789E+15"},
        {"0.1 + 0.2", kOpAdd, 4, Value(0.1), 4, Value(0.2), 4, K::Double, "0.3"},
        {"single + single", kOpAdd, 4, Value(1.5f), 4, Value(1.0f), 4, K::Single, "2.5"},
        {"single + int", kOpAdd, 1, Value(0.5f), 1, Value(1), 1, K::Double, "1.5"},
        {"single * int16", kOpMul, 1, Value(0.25f), 1, i16(2), 1, K::Double, "0.5"},
        {"single overflow widens", kOpMul, 4, Value(1.7014118e38f), 4, Value(4.0f), 4, K::Double,
         "6.80564733841877E+38"},
        {"double - int", kOpSub, 4, Value(2.5), 4, Value(1), 4, K::Double, "1.5"},

        // Division always floats; integer division and remainder round halves to
        // even, truncate toward zero and keep the left operand's sign.
        {"7 / 2", kOpDiv, 1, Value(7), 1, Value(2), 1, K::Double, "3.5"},
        {"1 / 3", kOpDiv, 1, Value(1), 1, Value(3), 1, K::Double, "0.333333333333333"},
        {"single / single", kOpDiv, 4, Value(1.0f), 4, Value(4.0f), 4, K::Single, "0.25"},
        {"7 \\ 2", kOpIntDiv, 1, Value(7), 1, Value(2), 1, K::Int32, "3"},
        {"-7 \\ 2", kOpIntDiv, 1, Value(-7), 1, Value(2), 1, K::Int32, "-3"},
        {"7 \\ -2", kOpIntDiv, 1, Value(7), 1, Value(-2), 1, K::Int32, "-3"},
        {"-7 Mod 2", kOpMod, 1, Value(-7), 1, Value(2), 1, K::Int32, "-1"},
        {"7 Mod -2", kOpMod, 1, Value(7), 1, Value(-2), 1, K::Int32, "1"},
        {"-7 Mod -2", kOpMod, 1, Value(-7), 1, Value(-2), 1, K::Int32, "-1"},
        {"int16 \\ int16", kOpIntDiv, 1, i16(7), 1, i16(2), 1, K::Int16, "3"},
        {"2.5 \\ 1 rounds to 2", kOpIntDiv, 4, Value(2.5), 4, Value(1.0), 4, K::Int32, "2"},
        {"3.5 \\ 1 rounds to 4", kOpIntDiv, 4, Value(3.5), 4, Value(1.0), 4, K::Int32, "4"},
        {"-2.5 \\ 1 rounds to -2", kOpIntDiv, 4, Value(-2.5), 4, Value(1.0), 4, K::Int32, "-2"},
        {"2.6 \\ 1 rounds to 3", kOpIntDiv, 4, Value(2.6), 4, Value(1.0), 4, K::Int32, "3"},
        {"7.5 Mod 2.5 is 8 Mod 2", kOpMod, 4, Value(7.5), 4, Value(2.5), 4, K::Int32, "0"},
        {"5.5 Mod 3.5 is 6 Mod 4", kOpMod, 4, Value(5.5), 4, Value(3.5), 4, K::Int32, "2"},
        {"-32768 \\ -1 widens", kOpIntDiv, 1, i16(-32768), 1, i16(-1), 1, K::Int32, "32768"},
        {"min int32 \\ -1 widens", kOpIntDiv, 1, Value(-2147483647 - 1), 1, Value(-1), 1, K::Double, "2147483648"},
        {"min int32 Mod -1", kOpMod, 1, Value(-2147483647 - 1), 1, Value(-1), 1, K::Int32, "0"},
        {"power", kOpPow, 1, Value(2), 1, Value(10), 1, K::Double, "1024"},
        {"negative power", kOpPow, 1, Value(2), 1, Value(-1), 1, K::Double, "0.5"},

        // Bit by bit on integers, logical on two booleans.
        {"True And False", kOpAnd, 3, Value(true), 3, Value(false), 3, K::Bool, "False"},
        {"True Or False", kOpOr, 3, Value(true), 3, Value(false), 3, K::Bool, "True"},
        {"True Xor True", kOpXor, 3, Value(true), 3, Value(true), 3, K::Bool, "False"},
        {"False Eqv False", kOpEqv, 3, Value(false), 3, Value(false), 3, K::Bool, "True"},
        {"True Imp False", kOpImp, 3, Value(true), 3, Value(false), 3, K::Bool, "False"},
        {"False Imp False", kOpImp, 3, Value(false), 3, Value(false), 3, K::Bool, "True"},
        {"12 And 10", kOpAnd, 1, Value(12), 1, Value(10), 1, K::Int32, "8"},
        {"12 Or 3", kOpOr, 1, Value(12), 1, Value(3), 1, K::Int32, "15"},
        {"12 Xor 10", kOpXor, 1, Value(12), 1, Value(10), 1, K::Int32, "6"},
        {"12 Eqv 10", kOpEqv, 1, Value(12), 1, Value(10), 1, K::Int32, "-7"},
        {"12 Imp 10", kOpImp, 1, Value(12), 1, Value(10), 1, K::Int32, "-5"},
        {"int16 And int16", kOpAnd, 1, i16(5), 1, i16(3), 1, K::Int16, "1"},
        {"2.5 And 3 rounds first", kOpAnd, 4, Value(2.5), 4, Value(3.0), 4, K::Int32, "2"},

        // Comparisons: numbers by value whatever their kinds, True below False,
        // strings by character codes with a prefix below the longer text.
        {"True < False", kOpLt, 3, Value(true), 3, Value(false), 3, K::Bool, "True"},
        {"int = double", kOpEq, 4, Value(2), 4, Value(2.0), 3, K::Bool, "True"},
        {"int > double", kOpGt, 4, Value(3), 4, Value(2.5), 3, K::Bool, "True"},
        {"int16 <> int32", kOpNe, 1, i16(4), 1, Value(4), 3, K::Bool, "False"},
        {"3 >= 3", kOpGe, 1, Value(3), 1, Value(3), 3, K::Bool, "True"},
        {"3 <= 2", kOpLe, 1, Value(3), 1, Value(2), 3, K::Bool, "False"},
        {"abc < abd", kOpLt, 2, Value("abc"), 2, Value("abd"), 3, K::Bool, "True"},
        {"prefix is smaller", kOpLt, 2, Value("ab"), 2, Value("abc"), 3, K::Bool, "True"},
        {"upper case first", kOpLt, 2, Value("B"), 2, Value("a"), 3, K::Bool, "True"},
        {"texts, not numbers", kOpLt, 2, Value("10"), 2, Value("9"), 3, K::Bool, "True"},
        {"non-ASCII after ASCII", kOpGt, 2, Value("é"), 2, Value("z"), 3, K::Bool, "True"},
        {"empty text smallest", kOpLe, 2, Value(""), 2, Value("a"), 3, K::Bool, "True"},
        {"equal texts", kOpEq, 2, Value("a"), 2, Value("a"), 3, K::Bool, "True"},
        {"text read as number against a number", kOpEq, 1, Value("12"), 1, Value(12.0), 3, K::Bool, "True"},
        // Empty beside a text stands for the empty text, in either order (only
        // hand-built code can put them there: the dialect gives both the same code).
        {"Empty < text", kOpLt, 2, Value(), 2, Value("a"), 3, K::Bool, "True"},
        {"Empty > text", kOpGt, 2, Value(), 2, Value("a"), 3, K::Bool, "False"},
        {"text > Empty", kOpGt, 2, Value("a"), 2, Value(), 3, K::Bool, "True"},
        {"text < Empty", kOpLt, 2, Value("a"), 2, Value(), 3, K::Bool, "False"},
        {"Empty = empty text", kOpEq, 2, Value(), 2, Value(""), 3, K::Bool, "True"},
        {"empty text = Empty", kOpEq, 2, Value(""), 2, Value(), 3, K::Bool, "True"},
        {"Empty <> text", kOpNe, 2, Value(), 2, Value("0"), 3, K::Bool, "True"},

        // Strings in arithmetic: + joins two strings, everything else reads numbers.
        {"string + string", kOpAdd, 2, Value("abc"), 2, Value("def"), 2, K::String, "abcdef"},
        {"string - string", kOpSub, 2, Value("12"), 2, Value("2"), 2, K::Double, "10"},
        {"string * string", kOpMul, 2, Value("3"), 2, Value("4"), 2, K::Double, "12"},
        {"string \\ string", kOpIntDiv, 2, Value("7"), 2, Value("2"), 2, K::Int32, "3"},
        {"string + number, same code", kOpAdd, 1, Value("12"), 1, Value(3), 1, K::Double, "15"},

        // Failures.
        Fails("text that is no number", kOpSub, 2, Value("abc"), 2, Value("1")),
        Fails("text that is no number in a comparison", kOpLt, 1, Value("x"), 1, Value(1)),
        Fails("division by zero", kOpDiv, 1, Value(1), 1, Value(0)),
        Fails("zero by zero", kOpDiv, 4, Value(0.0), 4, Value(0.0)),
        Fails("integer division by zero", kOpIntDiv, 1, Value(1), 1, Value(0)),
        Fails("integer division by a half (rounds to zero)", kOpIntDiv, 4, Value(1.0), 4, Value(0.5)),
        Fails("remainder by zero", kOpMod, 1, Value(1), 1, Value(0)),
        Fails("operand beyond 32 bits", kOpAnd, 4, Value(3e9), 4, Value(1.0)),
        Fails("operand beyond 32 bits in \\", kOpIntDiv, 4, Value(-2147483649.0), 4, Value(1.0)),
        Fails("result beyond the double range", kOpMul, 4, Value(1e308), 4, Value(10.0)),
        Fails("sum beyond the double range", kOpAdd, 4, Value(1e308), 4, Value(1e308)),
        Fails("power beyond the double range", kOpPow, 4, Value(10.0), 4, Value(400.0)),
        Fails("power with no real result", kOpPow, 4, Value(-8.0), 4, Value(1.0 / 3.0)),
        Fails("zero to a negative power", kOpPow, 1, Value(0), 1, Value(-1)),
    };
}

// Puts all four instructions on row 3, which is where the "Line: 3" of the error texts comes from.
// No cells are reserved beforehand, so the operator's result ends up as the only cell.
cByteCode BinaryProgram(const BinCase& c) {
    cByteCode code;
    // The left operand has to go in first. Swapping the two pushes would leave sums unchanged but
    // turn 2.5 - 1 from 1.5 into -1.5.
    code.Add_IConst(c.t1, c.v1, 3);
    code.Add_IConst(c.t2, c.v2, 3);
    code.Add_IBinOp(c.iOp, 3);
    // Without an end the machine would run on into a cell that holds no instruction and report an
    // error even where the operator succeeded.
    code.Add_IEnd(3);
    return code;
}

// Takes the error fields from o but the result cell from vm itself, so vm must be the machine that
// produced o and must not have run anything since. The ASSERT macros leave just this function, so
// a caller's loop goes on with its next case after a fatal mismatch.
void ExpectResult(const tOutcome& o, const cVirtualMachine& vm, const char* sWhat, std::int32_t tOut,
                  eValueKind eKind, const char* sText, const char* sError) {
    if (sError) {
        EXPECT_TRUE(o.bError) << sWhat;
        EXPECT_EQ(o.lErrNumber, kErrRunTime) << sWhat;
        EXPECT_EQ(o.sErrDescription, sError) << sWhat;
        // A run-time error carries no source, unlike the internal errors, which name the routine
        // that reported them.
        EXPECT_EQ(o.sErrSource, "") << sWhat;
        return;
    }
    // Ends the check on an unexpected error, because the stack may then hold no cell for the reads
    // below.
    ASSERT_FALSE(o.bError) << sWhat << ": " << o.sErrDescription;
    // Exactly one cell shows that the operands are gone and a single result took their place. It
    // also makes Element(0) a valid read.
    ASSERT_EQ(vm.GetStackVar().Count(), 1) << sWhat;
    tStackEl t = vm.GetStackVar().Element(0);
    EXPECT_EQ(t.iType, tOut) << sWhat;
    EXPECT_EQ(t.vValue.Kind(), eKind) << sWhat;
    // ToText writes reals with the current decimal separator, so the expected texts hold only
    // under the separator that the fixture or the test has set.
    EXPECT_EQ(t.vValue.ToText(), sText) << sWhat;
}

// The decimal separator and the longest string length are static settings of Value, shared by the
// whole process. Putting both back after each test lets a test change them without affecting
// whichever test runs next.
class OperatorTest : public ::testing::Test {
protected:
    // The tables spell reals with a point, such as 3.5. Under a comma separator the same result
    // would read 3,5 and fail the comparison.
    void SetUp() override { Value::SetDecimalSeparator('.'); }
    // Google Test calls this even after a fatal assertion in the test body, where a reset written
    // at the end of the body would be skipped.
    void TearDown() override {
        Value::ResetDecimalSeparator();
        Value::SetMaxStringLength(Value::kMaxStringLength);
    }
};

// Holds both ways of running against the table, then compares the two whole outcomes. The second
// comparison also catches differences that the table has no column for, such as the final program
// counter.
TEST_F(OperatorTest, BinaryOperators) {
    // The range loop keeps the returned vector alive until it ends, so the reference c stays
    // valid.
    for (const BinCase& c : BinaryCases()) {
        cByteCode code = BinaryProgram(c);
        // Separate machines keep the stacks apart, so a result found in stepped cannot be one left
        // over from the fast run.
        cVirtualMachine fast, stepped;
        tOutcome oFast = test::RunFast(code, fast);
        ExpectResult(oFast, fast, c.sWhat, c.tOut, c.eKind, c.sText, c.sError);
        tOutcome oStep = test::RunStepped(code, stepped);
        ExpectResult(oStep, stepped, c.sWhat, c.tOut, c.eKind, c.sText, c.sError);
        EXPECT_EQ(oFast, oStep) << c.sWhat;
        // A failed operator has taken both operands.
        if (c.sError) {
            EXPECT_EQ(fast.GetStackVar().Count(), 0) << c.sWhat;
        }
    }
}

TEST_F(OperatorTest, ConcatenationUsesTheLocaleSeparator) {
    Value::SetDecimalSeparator(',');
    // Both cells have code 4 although the right one holds a text, because operands with different
    // codes would fail before the separator came into play.
    BinCase c{"", kOpConcat, 4, Value(0.5), 4, Value(" x"), 4, eValueKind::String, "0,5 x"};
    cVirtualMachine vm;
    // ExpectResult gets vm by reference and reads it in its body, after its arguments are
    // evaluated, so RunFast has finished by then.
    ExpectResult(test::RunFast(BinaryProgram(c), vm), vm, "0,5 & x", 4, eValueKind::String, "0,5 x", nullptr);
    // A text in the same format reads back as the number.
    BinCase d{"", kOpMul, 2, Value("0,5"), 2, Value("4"), 2, eValueKind::Double, "2"};
    // The same machine runs a second program, and the check for exactly one cell also shows that
    // the first result is gone. "0,5" is read as a half, and a half times 4 prints as 2.
    ExpectResult(test::RunFast(BinaryProgram(d), vm), vm, "0,5 * 4", 2, eValueKind::Double, "2", nullptr);
}

// Tests both sides of the limit: "abcd" and "efgh" make 8 characters and fit, "abcd" and "efghi"
// make 9 and fail.
TEST_F(OperatorTest, ConcatenationStopsAtTheLongestString) {
    Value::SetMaxStringLength(8);
    struct {
        Value vRight;
        const char* sError;
    } const cases[] = {{Value("efgh"), nullptr}, {Value("efghi"), "(E) Out of string space Line: 3"}};
    for (const auto& c : cases) {
        // The expected text suits only the row that fits. For the longer one sError is set, so the
        // text goes unread.
        BinCase b{"", kOpConcat, 2, Value("abcd"), 2, c.vRight, 2, eValueKind::String, "abcdefgh", c.sError};
        cVirtualMachine fast, stepped;
        const tOutcome oFast = test::RunFast(BinaryProgram(b), fast);
        ExpectResult(oFast, fast, "abcd & ...", 2, eValueKind::String, "abcdefgh", c.sError);
        EXPECT_EQ(oFast, test::RunStepped(BinaryProgram(b), stepped));
    }
}

// The single type code t serves both as the operand's code and as the expected one: minus True
// goes in with code 3 and comes out as the Int16 1, still with code 3.
struct UnCase {
    const char* sWhat;
    std::int32_t iOp;
    std::int32_t t;
    Value v;
    eValueKind eKind;
    const char* sText;
    // Null for a row that must succeed. Failing rows give Empty and an empty text as fillers.
    const char* sError = nullptr;
};

TEST_F(OperatorTest, UnaryOperators) {
    using K = eValueKind;
    // Negation widens at the lowest value of an integer kind, since 32768 has no 16-bit form and
    // 2147483648 no 32-bit one. Not rounds halves to even before it flips the bits: 2.5 becomes 2
    // and gives -3, 3.5 becomes 4 and gives -5. On a boolean it gives a boolean, not a number.
    const UnCase cases[] = {
        {"+ leaves anything", kOpPlus, 2, Value("x"), K::String, "x"},
        {"- int", kOpNeg, 1, Value(5), K::Int32, "-5"},
        {"- min int16 widens", kOpNeg, 1, Value(std::int16_t{-32768}), K::Int32, "32768"},
        {"- min int32 widens", kOpNeg, 1, Value(-2147483647 - 1), K::Double, "2147483648"},
        {"- True", kOpNeg, 3, Value(true), K::Int16, "1"},
        {"- False", kOpNeg, 3, Value(false), K::Int16, "0"},
        {"- double", kOpNeg, 4, Value(2.5), K::Double, "-2.5"},
        {"- single", kOpNeg, 4, Value(1.5f), K::Single, "-1.5"},
        {"- numeric text", kOpNeg, 2, Value("3"), K::Double, "-3"},
        {"- text", kOpNeg, 2, Value("x"), K::Empty, "", kMismatch},
        {"Not True", kOpNot, 3, Value(true), K::Bool, "False"},
        {"Not 5", kOpNot, 1, Value(5), K::Int32, "-6"},
        {"Not int16 0", kOpNot, 0, Value(std::int16_t{0}), K::Int16, "-1"},
        {"Not 2.5 rounds to 2", kOpNot, 4, Value(2.5), K::Int32, "-3"},
        {"Not 3.5 rounds to 4", kOpNot, 4, Value(3.5), K::Int32, "-5"},
        {"Not beyond 32 bits", kOpNot, 4, Value(1e10), K::Empty, "", kMismatch},
        {"Not text", kOpNot, 2, Value("x"), K::Empty, "", kMismatch},
    };
    for (const UnCase& c : cases) {
        cByteCode code;
        code.Add_IConst(c.t, c.v, 3);
        code.Add_IUnOp(c.iOp, 3);
        code.Add_IEnd(3);
        cVirtualMachine fast, stepped;
        tOutcome oFast = test::RunFast(code, fast);
        // The result carries the operand's type code.
        ExpectResult(oFast, fast, c.sWhat, c.t, c.eKind, c.sText, c.sError);
        EXPECT_EQ(oFast, test::RunStepped(code, stepped)) << c.sWhat;
    }
}

// An operator number out of range is a defect of the code and not of the values, so a general
// error with a source is expected here instead of a run-time error with a row.
TEST_F(OperatorTest, UnknownOperatorCodesAreInternalErrors) {
    for (bool bUnary : {false, true}) {
        // -1 lies just below the operator numbers and the count just past them, so both ends of
        // the range are covered.
        for (std::int32_t iOp : {-1, bUnary ? kUnOpCount : kBinOpCount}) {
            cByteCode code;
            code.Add_IConst(1, Value(1), 3);
            // Only the binary operator could use a second operand. Pushing it for the unary one
            // too lets the check for two remaining cells serve both.
            code.Add_IConst(1, Value(2), 3);
            if (bUnary) code.Add_IUnOp(iOp, 3); else code.Add_IBinOp(iOp, 3);
            code.Add_IEnd(3);
            tOutcome o = test::RunFast(code);
            EXPECT_EQ(o.lErrNumber, kErrGeneral);
            EXPECT_EQ(o.sErrSource, "cVirtualMachine.Execute");
            EXPECT_EQ(o.sErrDescription, "Unknown Operator");
            EXPECT_EQ(o.vVar.size(), 2u);  // nothing was popped
            EXPECT_EQ(o, test::RunStepped(code));
        }
    }
}

}  // namespace
}  // namespace nbx
