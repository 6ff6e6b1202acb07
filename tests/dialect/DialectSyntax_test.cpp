// Every construct of the dialect parses into the rule indices the compiler dispatches on.
// Trees are compared as flattened strings (see DialectParse.h): rule indices, with the
// texts of names and literals in quotes; "a.b" is a node a with the single node b below.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "DialectParse.h"

namespace nbx::dialect_test {
namespace {

// The flattened top-level lines of an accepted text, joined by " | ".
std::string TopLines(std::string_view sText) {
    ParseResult tResult = ParseText(sText);
    // A failed parse comes back as text instead of an assertion, so the comparison in the caller
    // fails and shows where the engine stopped.
    if (tResult.iMessage != GrammarParser::MessageAccept)
        return "message " + std::to_string(tResult.iMessage) + " at " + std::to_string(tResult.lLine) +
               ":" + std::to_string(tResult.lCol) + " on '" + tResult.sBadToken + "'";
    // Top lines are the children of the <Top Line> nodes, in text order.
    auto tNodes = AllNodes(tResult.oRoot);
    // The Top Lines rule is left recursive: earlier lines hang below child 0 and the newest line
    // is child 1. Visiting children left to right therefore meets the lines in text order.
    std::string sOut;
    for (const auto& oNode : tNodes) {
        const int iRule = RuleOf(oNode);
        if (iRule != kRuleTopLineLine && iRule != kRuleTopLineProcedure) continue;
        if (!sOut.empty()) sOut += " | ";
        // Child 0 leaves out the wrapper, 6 or 7, so a line prints from its own rule on. Line
        // breaks before the first line belong to the program node and do not show.
        sOut += Flatten(Child(oNode, 0));
    }
    return sOut;
}

// The flattened right-hand side of "x = <expression>".
std::string ExpressionTree(const std::string& sExpression) {
    ParseResult tResult = ParseText("x = " + sExpression);
    if (tResult.iMessage != GrammarParser::MessageAccept)
        return "message " + std::to_string(tResult.iMessage) + " at column " + std::to_string(tResult.lCol);
    // The text holds a single assignment, whose child 2 is the whole expression; child 0 is the
    // name and child 1 the equals sign.
    for (const auto& oNode : AllNodes(tResult.oRoot))
        if (RuleOf(oNode) == kRuleAssignment) return Flatten(Child(oNode, 2));
    return "no assignment";
}

struct Case {
    const char* sName;
    const char* sText;
    const char* sTree;
};

void PrintTo(const Case& tCase, std::ostream* pOut) { *pOut << tCase.sName; }

class Construct : public ::testing::TestWithParam<Case> {};

TEST_P(Construct, ParsesIntoItsRules) {
    EXPECT_EQ(TopLines(GetParam().sText), GetParam().sTree) << GetParam().sText;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& tInfo) { return tInfo.param.sName; }

// In the first case 48 is the declaration line, 10 the Const rule, 14 the absent access word, 18 a
// name with a value and more to come, 20 the last name with its value, and 3 the line break. The
// list nests to the right. String texts keep their quotes, doubled ones included.
const Case kDeclarations[] = {
    {"Const", "Const a = 1, b = \"x\"", "48(10(14 18('a' 23.29.'1' 20('b' 25.'\"x\"'))) 3)"},
    {"Dim", "Dim a, b = True", "48(11(14 19('a' 20('b' 22.27))) 3)"},
    {"Var", "Var c = False", "48(12(14 20('c' 22.28)) 3)"},
    {"Public", "Public Dim a", "48(11(13.15 21.'a') 3)"},
    {"PrivateReal", "Private Const k = 1.5E3", "48(10(13.16 20('k' 24.'1.5E3')) 3)"},
    {"ReservedEmpty", "Reserved Var r = Empty", "48(12(13.17 20('r' 26)) 3)"},
    {"IntegerForms", "Dim h = &HFF, o = &o17, d = 2E-4, e = 0.25",
     "48(11(14 18('h' 23.30.'&HFF' 18('o' 23.31.'&o17' 18('d' 24.'2E-4' 20('e' 24.'0.25'))))) 3)"},
    {"StringWithQuotes", "Dim s = \"say \"\"hi\"\"\", t = \"\"",
     "48(11(14 18('s' 25.'\"say \"\"hi\"\"\"' 20('t' 25.'\"\"'))) 3)"},
};
INSTANTIATE_TEST_SUITE_P(Declarations, Construct, ::testing::ValuesIn(kDeclarations), CaseName);

// A procedure prints its access, name, parameter list, line break, body and end. Parameter lists
// are 37 with parameters, 38 for empty parentheses and 121 for no parentheses. The body nests to
// the left from the empty body 9: two lines give 8(8(9 first) second). Blank lines join the line
// break before them, so one blank line turns 3 into 2.3.
const Case kProcedures[] = {
    {"EmptySub", "Sub Hello()\nEnd Sub", "32(35(14 'Hello' 38 3 9 33) 3)"},
    {"FunctionWithModes", "Public Function Twice(ByVal a, ByRef b, c)\n  Twice = a * 2\nEnd Function",
     "32(36(13.15 'Twice' 37.39(41(42 'a') 39(41(43 'b') 40.41(44 'c'))) 3 "
     "8(9 45(54.57(63.'Twice' 100(109.64.63.'a' 108.23.29.'2')) 3)) 34) 3)"},
    {"HeaderWithoutParentheses", "Sub NoParens\nEnd Sub", "32(35(14 'NoParens' 121 3 9 33) 3)"},
    {"BodyWithDeclarationAndBlankLines", "Function F()\n\n  Dim x\n\n  F = x\nEnd Function",
     "32(36(14 'F' 38 2.3 8(8(9 48(11(14 21.'x') 2.3)) 45(54.57(63.'F' 109.64.63.'x') 3)) 34) 3)"},
    {"ReservedAndPrivate", "Reserved Sub print(ByVal value)\nEnd Sub\nPrivate Function f(a)\nEnd Function",
     "32(35(13.17 'print' 37.40.41(42 'value') 3 9 33) 3) | 32(36(13.16 'f' 37.40.41(44 'a') 3 9 34) 3)"},
};
INSTANTIATE_TEST_SUITE_P(Procedures, Construct, ::testing::ValuesIn(kProcedures), CaseName);

// The doubled sign of x++ is two separate plus tokens that do not print, which leaves 60 with the
// name alone. A call is rule 62 as a statement but 65 inside an expression. Arguments nest to the
// right: 66 holds the first of several, 69 a middle one and 70 the last, while 67 is a lone
// argument and 68 none.
const Case kStatements[] = {
    {"Assign", "x = 1", "45(54.57(63.'x' 108.23.29.'1') 3)"},
    {"AddAssign", "x += 1", "45(54.58(63.'x' 108.23.29.'1') 3)"},
    {"SubtractAssign", "x -= y", "45(54.59(63.'x' 109.64.63.'y') 3)"},
    {"Increment", "x++", "45(54.60.63.'x' 3)"},
    {"Decrement", "x--", "45(54.61.63.'x' 3)"},
    {"CallWithoutArguments", "Beep()", "45(55.62(63.'Beep' 68) 3)"},
    {"CallWithArguments", "print(a, 2, \"s\")",
     "45(55.62(63.'print' 66(109.64.63.'a' 69(108.23.29.'2' 70.108.25.'\"s\"'))) 3)"},
    {"End", "End", "45(56 3)"},
    {"FunctionCallsInExpression", "x = f(1) + g()",
     "45(54.57(63.'x' 93(109.65(63.'f' 67.108.23.29.'1') 109.65(63.'g' 68))) 3)"},
};
INSTANTIATE_TEST_SUITE_P(Statements, Construct, ::testing::ValuesIn(kStatements), CaseName);

// An ElseIf (113) or Else (114) is the last child of the part before it, so a chain nests and one
// End If (53) closes it whole. Else blocks use their own rules, 51 and 52. The single-line form
// 112 has no End If; 117 marks an absent Else.
const Case kIfAndWhile[] = {
    {"BlockIfElseIfElse", "If a Then\n  b = 1\nElseIf c Then\nElse\n  d = 2\nEnd If",
     "46(111(109.64.63.'a' 3 49(50 45(54.57(63.'b' 108.23.29.'1') 3)) "
     "113(109.64.63.'c' 3 50 114(3 51(52 45(54.57(63.'d' 108.23.29.'2') 3)) 53))) 3)"},
    {"BlockIfAlone", "If a Then\nEnd If", "46(111(109.64.63.'a' 3 50 115.53) 3)"},
    {"ElseIfChain", "If a Then\nElseIf b Then\nElseIf c Then\nEnd If",
     "46(111(109.64.63.'a' 3 50 113(109.64.63.'b' 3 50 113(109.64.63.'c' 3 50 115.53))) 3)"},
    {"EndStatementInsideIf", "If a Then\n  End\nEnd If", "46(111(109.64.63.'a' 3 49(50 45(56 3)) 115.53) 3)"},
    {"SingleLine", "If a Then End", "46(112(109.64.63.'a' 56 117) 3)"},
    {"SingleLineElse", "If a Then b = 1 Else print(b)",
     "46(112(109.64.63.'a' 54.57(63.'b' 108.23.29.'1') 116.55.62(63.'print' 67.109.64.63.'b')) 3)"},
    {"While", "While i < 3\n  i++\nWend", "47(120(87(109.64.63.'i' 108.23.29.'3') 3 118(119 45(54.60.63.'i' 3))) 3)"},
    {"EmptyWhile", "While True\nWend", "47(120(108.22.27 3 119) 3)"},
    {"NestedBlocksInProcedure", "Sub P()\n  While a\n    If b Then\n      c = 1\n    End If\n  Wend\nEnd Sub",
     "32(35(14 'P' 38 3 8(9 47(120(109.64.63.'a' 3 118(119 46(111(109.64.63.'b' 3 "
     "49(50 45(54.57(63.'c' 108.23.29.'1') 3)) 115.53) 3))) 3)) 33) 3)"},
};
INSTANTIATE_TEST_SUITE_P(IfAndWhile, Construct, ::testing::ValuesIn(kIfAndWhile), CaseName);

const Case kLexical[] = {
    {"KeywordsIgnoreCase", "wHILE tRuE\nWEND\nif A then END", "47(120(108.22.27 3 119) 3) | 46(112(109.64.63.'A' 56 117) 3)"},
    {"KeywordPrefixesAreNames", "Endless = Iffy + Remark + Wendy",
     "45(54.57(63.'Endless' 93(93(109.64.63.'Iffy' 109.64.63.'Remark') 109.64.63.'Wendy')) 3)"},
    {"NamesWithDigitsAndUnderscores", "row_2 = A1_b", "45(54.57(63.'row_2' 109.64.63.'A1_b') 3)"},
    {"Comments", "' heading\nx = 1 ' trailing\nRem whole line\ny = 2 Rem trailing too",
     "45(54.57(63.'x' 108.23.29.'1') 2.3) | 45(54.57(63.'y' 108.23.29.'2') 3)"},
    {"CommentMarksInsideStrings", "s = \"it's\" & \"Rem\" ' the comment",
     "45(54.57(63.'s' 91(108.25.'\"it's\"' 108.25.'\"Rem\"')) 3)"},
    {"AnyCharacterInStrings", "s = \"h\u00e9llo \u20ac \U0001F600\ttab\"",
     "45(54.57(63.'s' 108.25.'\"h\u00e9llo \u20ac \U0001F600\ttab\"') 3)"},
    {"LineContinuation", "x = 1 + _\n    2", "45(54.57(63.'x' 93(108.23.29.'1' 108.23.29.'2')) 3)"},
    {"TabsAndTextKept", "DIM\tAb = &hFf", "48(11(14 20('Ab' 23.30.'&hFf')) 3)"},
    {"AllLineEnds", "a = 1\rb = 2\r\nc = 3\n",
     "45(54.57(63.'a' 108.23.29.'1') 3) | 45(54.57(63.'b' 108.23.29.'2') 3) | 45(54.57(63.'c' 108.23.29.'3') 2.3)"},
};
INSTANTIATE_TEST_SUITE_P(Lexical, Construct, ::testing::ValuesIn(kLexical), CaseName);

// The added CR LF is the whole input: rule 0 with a single break (3) and no top lines (5).
TEST(ProgramStructure, EmptyTextIsOneLineBreak) {
    ParseResult tResult = ParseText("");
    ASSERT_EQ(tResult.iMessage, GrammarParser::MessageAccept);
    EXPECT_EQ(Flatten(tResult.oRoot), "0(3 5)");
}

// Two breaks come before the statement, hence 2.3; after it the two in the text and the added one
// make three, hence 2.2.3.
TEST(ProgramStructure, BlankLinesAtStartAndEndBelongToLineBreaks) {
    ParseResult tResult = ParseText("\r\n\r\nx = 1\r\n\r\n");
    ASSERT_EQ(tResult.iMessage, GrammarParser::MessageAccept);
    EXPECT_EQ(Flatten(tResult.oRoot), "0(2.3 4(5 6.45(54.57(63.'x' 108.23.29.'1') 2.2.3)))");
}

// With no break at the start the program is rule 1 instead of 0. The outer 4 holds the call, the
// inner 4 the procedure before it.
TEST(ProgramStructure, LinesFollowEachOtherLeftToRight) {
    ParseResult tResult = ParseText("Sub A\r\nEnd Sub\r\nA()");
    ASSERT_EQ(tResult.iMessage, GrammarParser::MessageAccept);
    EXPECT_EQ(Flatten(tResult.oRoot), "1.4(4(5 7.32(35(14 'A' 121 3 9 33) 3)) 6.45(55.62(63.'A' 68) 3))");
}

// A statement is reduced with the line break that ends it as look-ahead, so its node
// carries its own line; a construct that spans lines carries the line of its last word.
TEST(ProgramStructure, NodesCarryTheLineTheyEndOn) {
    ParseResult tResult = ParseText(
        "Dim a\r\nSub P()\r\n  a = 1\r\n\r\n  If a = 1 Then\r\n    a++\r\n  End If\r\nEnd Sub\r\n"
        "While a < 2\r\n  P()\r\nWend\rConst c = 1");
    ASSERT_EQ(tResult.iMessage, GrammarParser::MessageAccept);
    EXPECT_EQ(RowsOf(tResult.oRoot, {kRuleDeclarationConst, kRuleDeclarationDim, kRuleProcedureSub, kRuleAssignment,
                                     kRuleAssignmentIncrement, kRuleCallStatement, kRuleIfStatementBlock,
                                     kRuleWhileStatement}),
              "11:1 57:3 60:6 111:7 35:8 62:10 120:11 10:12");
}

// The expression's full chain once, with nothing elided: every level hands a lone
// operand on to the next, loosest first.
TEST(Expressions, SingleValuePassesThroughEveryLevel) {
    ParseResult tResult = ParseText("x = 7");
    ASSERT_EQ(tResult.iMessage, GrammarParser::MessageAccept);
    std::string sTree;
    for (const auto& oNode : AllNodes(tResult.oRoot))
        if (RuleOf(oNode) == kRuleAssignment) sTree = Flatten(Child(oNode, 2), false);
    // The pass rules run from 71 to 107, the power level; 108, 23 and 29 are the value, the
    // literal and the integer form, which eliding keeps.
    EXPECT_EQ(sTree, "71.73.75.77.79.81.83.90.92.95.97.99.102.105.107.108.23.29.'7'");
}

struct ExpressionCase {
    const char* sName;
    const char* sExpression;
    const char* sTree;
};

void PrintTo(const ExpressionCase& tCase, std::ostream* pOut) { *pOut << tCase.sExpression; }

class Expression : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(Expression, GroupsByPrecedence) {
    EXPECT_EQ(ExpressionTree(GetParam().sExpression), GetParam().sTree) << GetParam().sExpression;
}

std::string ExpressionName(const ::testing::TestParamInfo<ExpressionCase>& tInfo) { return tInfo.param.sName; }

// N(a) becomes 109.64.63.'a', a name used as a value, and I(2) becomes 108.23.29.'2', an integer.
// The pieces join with neighbouring literals at compile time, so blanks and brackets between
// operands must be written out.
#define N(x) "109.64.63.'" #x "'"
#define I(x) "108.23.29.'" #x "'"

// The nesting shows which operator binds tighter: in 1 + 2 * 3 the product 100 sits inside the sum
// 93. A power takes a signed operand on its right, so 2 ^ 3 ^ 2 nests to the right and 2 ^ -1
// needs no parentheses, while -2 ^ 2 is the negative (103) of a power (106). Two minus signs are
// separate tokens, so 2--1 subtracts a negated 1.
const ExpressionCase kExpressions[] = {
    // Each level binds tighter than the one before it.
    {"LogicalLevels", "a Imp b Eqv c Xor d Or e And Not f",
     "72(" N(a) " 74(" N(b) " 76(" N(c) " 78(" N(d) " 80(" N(e) " 82." N(f) ")))))"},
    {"NotAboveComparison", "Not a = b", "82.89(" N(a) " " N(b) ")"},
    {"ArithmeticLevels", "a & b + c Mod d \\ e * f / g",
     "91(" N(a) " 93(" N(b) " 96(" N(c) " 98(" N(d) " 101(100(" N(e) " " N(f) ") " N(g) ")))))"},
    {"ProductBeforeSum", "1 + 2 * 3", "93(" I(1) " 100(" I(2) " " I(3) "))"},
    {"ConcatAfterComparisonOperands", "a & b = c", "89(91(" N(a) " " N(b) ") " N(c) ")"},
    // Binary levels group from the left.
    {"SubtractionLeftAssociative", "1 - 2 - 3", "94(94(" I(1) " " I(2) ") " I(3) ")"},
    {"ComparisonsLeftAssociative", "a >= b <= c > d < e <> f = g",
     "89(88(87(86(85(84(" N(a) " " N(b) ") " N(c) ") " N(d) ") " N(e) ") " N(f) ") " N(g) ")"},
    {"DivisionLeftAssociative", "a / b * c", "100(101(" N(a) " " N(b) ") " N(c) ")"},
    // Signs and powers.
    {"PowerRightAssociative", "2 ^ 3 ^ 2", "106(" I(2) " 106(" I(3) " " I(2) "))"},
    {"NegativeExponent", "2 ^ -1", "106(" I(2) " 103." I(1) ")"},
    {"SignBelowPower", "-2 ^ 2", "103.106(" I(2) " " I(2) ")"},
    {"SignAboveProduct", "-x * y", "100(103." N(x) " " N(y) ")"},
    {"PrefixPlus", "+a", "104." N(a)},
    {"DoubleMinusIsTwoSigns", "2--1", "94(" I(2) " 103." I(1) ")"},
    {"MinusOfMinus", "a - -b", "94(" N(a) " 103." N(b) ")"},
    // Values.
    {"Parentheses", "(1 + 2) * 3", "100(110.93(" I(1) " " I(2) ") " I(3) ")"},
    {"NestedCalls", "f(g(1), 2)", "109.65(63.'f' 66(109.65(63.'g' 67." I(1) ") 70." I(2) "))"},
    {"Literals", "True & False & Empty & 1.5 & \"s\" & &O7",
     "91(91(91(91(91(108.22.27 108.22.28) 108.26) 108.24.'1.5') 108.25.'\"s\"') 108.23.31.'&O7')"},
};

#undef N
#undef I

INSTANTIATE_TEST_SUITE_P(Precedence, Expression, ::testing::ValuesIn(kExpressions), ExpressionName);

}  // namespace
}  // namespace nbx::dialect_test
