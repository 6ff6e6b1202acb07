// Decoded instructions and the source map of a small program, compared whole.

#include <gtest/gtest.h>

#include "InspectFixture.h"

using namespace nbx;
using namespace nbx::test;

namespace {

// Both the listing test and the first source map test compile this text, so an edit here moves the
// addresses expected in one and the spans and run starts expected in the other. The addresses in
// the map's runs are the ones printed in the listing.
const char* const kProgram =
    "Dim s = \"Hello\"\n"
    "Function Twice(n)\n"
    "    Twice = n + n\n"
    "End Function\n"
    "print(s & cstr(Twice(2)))\n";

TEST(DecodeTest, ProgramReadsAsOneTextBlock) {
    tBuild b = Build(kProgram);
    ASSERT_TRUE(b.bOk);
    // The names in the listing, such as (s), (n) and Twice, come from the symbols by way of this
    // object; without it an IFCALL shows its target's address alone.
    cStackNames oNames(b.oProgram.oSymbols);
    std::string sText;
    for (const tInstruction& t : DecodeProgram(*b.oProgram.oCode, &oNames)) sText += t.Text() + "\n";
    // Each address is the one before plus that instruction's length in cells: ICONST at 2 takes
    // three, so ISTORE stands at 5. The IJUMP at 10 passes over the Function's body, 12 to 29, and
    // IFCALL names 12 as its entry. Local 0 takes the Function's result, and the parameter n is
    // local 1.
    EXPECT_EQ(sText,
              "00000: INDATA 1 cell\n"
              "00002: ICONST \"Hello\" (string)\n"
              "00005: ISTORE global 0 (s)\n"
              "00008: IROW row 4\n"
              "00010: IJUMP 00030\n"
              "00012: INDATA 0 cells\n"
              "00014: IROW row 3\n"
              "00016: IFETCH local 1 (n)\n"
              "00019: IFETCH local 1 (n)\n"
              "00022: IBINOP +\n"
              "00024: ISTORE local 0 (Twice)\n"
              "00027: IROW row 4\n"
              "00029: IRETURN\n"
              "00030: IROW row 5\n"
              "00032: IFRAME\n"
              "00033: INDATA 1 cell\n"
              "00035: IFETCH global 0 (s)\n"
              "00038: IFRAME\n"
              "00039: INDATA 1 cell\n"
              "00041: IFRAME\n"
              "00042: INDATA 1 cell\n"
              "00044: ICONST 2 (integer)\n"
              "00047: IFCALL 00012 Twice, 1 argument\n"
              "00050: IPCALL cstr\n"
              "00052: IBINOP &\n"
              "00054: IPCALL print\n"
              "00056: ICHOP\n"
              "00057: IROW row 1\n"
              "00059: IEND\n");
}

TEST(DecodeTest, ConstantsOperatorsAndCellsThatHoldNoOpcode) {
    cByteCode c;
    c.Add_IConst(kTypeString, Value(std::string("say \"hi\"")), 1);
    c.Add_IConst(kTypeBoolean, Value(true), 1);
    c.Add_IConst(kTypeReal, Value(1.5), 1);
    c.Add_IUnOp(kOpNot, 1);
    c.Add_IBinOp(kOpIntDiv, 1);
    // An operator number without a name is still decoded, as "op 99", and keeps its two cells, so
    // the instructions after it stay aligned.
    c.Add_IBinOp(99, 1);
    c.Add_IPCall(kFnInputBox, 1);
    c.Add_IPopJF(3, 1);
    std::string sText;
    for (std::int32_t a = 0; a < c.Count();) {
        const tInstruction t = DecodeInstruction(c, a);
        sText += t.Text() + "\n";
        // A length of zero counts as one cell, so the walk moves on and ends even at a cell that
        // holds no opcode.
        a += t.lLength == 0 ? 1 : t.lLength;
    }
    // Quotes inside a string constant are doubled, as in the dialect's own source.
    EXPECT_EQ(sText,
              "00000: ICONST \"say \"\"hi\"\"\" (string)\n"
              "00003: ICONST True (boolean)\n"
              "00006: ICONST 1.5 (real)\n"
              "00009: IUNOP Not\n"
              "00011: IBINOP \\\n"
              "00013: IBINOP op 99\n"
              "00015: IPCALL inputbox\n"
              "00017: IPOPJF 00003\n");
    // An operand cell read as an instruction.
    EXPECT_EQ(DecodeInstruction(c, 2).Text(), "00002: ? \"say \"\"hi\"\"\"");
}

// Each call names its procedure and its count of arguments, one in the singular:
// calls of procedures of no, one, two and three parameters, as the compiler makes
// them, and calls written straight into the code with counts the compiler would
// not make.
TEST(DecodeTest, CallsCountTheirArguments) {
    tBuild b = Build(
        "Function None()\n    None = 7\nEnd Function\n"
        "Function One(a)\n    One = a\nEnd Function\n"
        "Function Two(a, b)\n    Two = a + b\nEnd Function\n"
        "Sub Three(a, b, c)\nEnd Sub\n"
        "print(Two(None(), One(1)))\n"
        "Three(1, 2, 3)\n");
    // The log is read only if the assertion fails; after a good build it may be empty, and at(0)
    // would throw.
    ASSERT_TRUE(b.bOk) << b.tLog.at(0);
    cStackNames oNames(b.oProgram.oSymbols);
    std::vector<std::string> tCalls;
    // The text up to the first space is the target's address. Cutting it off turns "00012 Twice, 1
    // argument" into "Twice, 1 argument", so the expectation doesn't depend on code layout.
    for (const tInstruction& t : DecodeProgram(*b.oProgram.oCode, &oNames))
        if (t.sMnemonic == "IFCALL") tCalls.push_back(t.sOperands.substr(t.sOperands.find(' ') + 1));
    EXPECT_EQ(tCalls, (std::vector<std::string>{"None, 0 arguments", "One, 1 argument", "Two, 2 arguments",
                                                "Three, 3 arguments"}));

    cByteCode c;
    // Seven calls of three cells fill 0 to 20, so target 40 lies outside the code: decoding prints
    // a target without following it. 21 guards against choosing the singular by the last digit.
    for (const std::int32_t n : {0, 1, 2, 3, 11, 21, 1000}) c.Add_IFCall(40, n, 1);
    std::string sText;
    for (const tInstruction& t : DecodeProgram(c)) sText += t.Text() + "\n";
    EXPECT_EQ(sText,
              "00000: IFCALL 00040, 0 arguments\n"
              "00003: IFCALL 00040, 1 argument\n"
              "00006: IFCALL 00040, 2 arguments\n"
              "00009: IFCALL 00040, 3 arguments\n"
              "00012: IFCALL 00040, 11 arguments\n"
              "00015: IFCALL 00040, 21 arguments\n"
              "00018: IFCALL 00040, 1000 arguments\n");
}

TEST(SourceMapTest, StatementsByTheirOwnTokens) {
    tBuild b = Build(kProgram);
    ASSERT_TRUE(b.bOk);
    const cSourceMap& m = *b.oProgram.oSourceMap;
    // Dim s = "Hello"; Twice = n + n; End Function; print(...).
    ASSERT_EQ(m.Count(), 4);
    // Spans are first line, first column, last line and the column just past the end, counted from
    // 1: the 15 characters of the Dim give 1 to 16. The Function's header line yields no
    // statement.
    EXPECT_EQ(m.Statement(0), (tSourceStatement{{1, 1, 1, 16}, false}));
    EXPECT_EQ(m.Statement(1), (tSourceStatement{{3, 5, 3, 18}, false}));
    EXPECT_EQ(m.Statement(2), (tSourceStatement{{4, 1, 4, 13}, false}));
    EXPECT_EQ(m.Statement(3), (tSourceStatement{{5, 1, 5, 26}, false}));
    // The globals' reservation, the jump over the Function, its entry and the
    // final IEND belong to no statement.
    using tRun = std::pair<std::int32_t, std::int32_t>;
    // A run is its first address and its statement, -1 for none, and reaches to the next run's
    // start. Address 22 is thus in the run from 14, statement 1, while 0 comes before the first
    // run.
    EXPECT_EQ(m.Runs(), (std::vector<tRun>{{2, 0}, {8, -1}, {14, 1}, {27, 2}, {30, 3}, {57, -1}}));
    EXPECT_EQ(m.StatementAt(0), cSourceMap::kNoStatement);
    EXPECT_EQ(m.StatementAt(22), 1);
    EXPECT_EQ(m.StatementAt(59), cSourceMap::kNoStatement);
}

TEST(SourceMapTest, HeadersOfIfElseIfAndWhileEndAtThenAndTheCondition) {
    tBuild b = Build(
        "Dim a = 1\n"
        "If a > 0 Then ' a comment\n"
        "    a = 2\n"
        "ElseIf  a < 0   Then\n"
        "    a = 3\n"
        "End If\n"
        "While a < 5 \n"
        "  a++\n"
        "  Wend\n");
    ASSERT_TRUE(b.bOk) << b.tLog.at(0);
    const cSourceMap& m = *b.oProgram.oSourceMap;
    std::vector<tSourceSpan> t;
    for (std::int32_t i = 0; i < m.Count(); ++i) t.push_back(m.Statement(i).oSpan);
    EXPECT_EQ(t, (std::vector<tSourceSpan>{{1, 1, 1, 10},
                                          {2, 1, 2, 14},
                                          {3, 5, 3, 10},
                                          {4, 1, 4, 21},
                                          {5, 5, 5, 10},
                                          {7, 1, 7, 12},
                                          {8, 3, 8, 6},
                                          {9, 3, 9, 7}}));
}

}  // namespace
