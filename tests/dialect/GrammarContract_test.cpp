// The compiler dispatches on the rule names of compiler/NbxRules.h and reads children
// by position, so the built nbx.cgt must hold every rule where the name says. Two
// tables make that agreement: the text of the rule behind every name, and, for the
// rules code generation reads, their shape: the left-hand nonterminal, the number of
// right-hand symbols, and for each position that matters either the terminal that
// must stand there or the family of rules that the nonterminal there may produce.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "DialectParse.h"
#include "compiler/NbxRules.h"

namespace nbx::dialect_test {
namespace {

// The rules a code-generation procedure accepts, keyed by the family name used in the
// catalogue below. "block" accepts any nonterminal.
const std::map<std::string, std::set<int>> kFamilies = {
    {"access", {kRuleAccessOptAccess, kRuleAccessOptEmpty}},
    {"access keyword", {kRuleAccessPublic, kRuleAccessPrivate, kRuleAccessReserved}},
    {"declarators",
     {kRuleDeclaratorsValueMore, kRuleDeclaratorsMore, kRuleDeclaratorsValue, kRuleDeclaratorsName}},
    {"literal",
     {kRuleLiteralBoolean, kRuleLiteralInteger, kRuleLiteralReal, kRuleLiteralString, kRuleLiteralEmpty}},
    {"boolean", {kRuleBooleanLiteralTrue, kRuleBooleanLiteralFalse}},
    // Each form of an integer reads its text at its own position 0.
    {"integer", {kRuleIntegerLiteralDecimal, kRuleIntegerLiteralHex, kRuleIntegerLiteralOct}},
    {"parameters",
     {kRuleParamList, kRuleParamListEmptyParens, kRuleParamsMore, kRuleParamsOne, kRuleParam, kRuleParamModeByVal,
      kRuleParamModeByRef, kRuleParamModeEmpty, kRuleParamListNoParens}},
    {"mode", {kRuleParamModeByVal, kRuleParamModeByRef, kRuleParamModeEmpty}},
    {"simple", {kRuleSimpleStatementAssignment, kRuleSimpleStatementCall, kRuleSimpleStatementEnd}},
    {"assignment",
     {kRuleAssignment, kRuleAssignmentAdd, kRuleAssignmentSubtract, kRuleAssignmentIncrement,
      kRuleAssignmentDecrement}},
    {"call", {kRuleCallStatement}},
    {"name", {kRuleName}},
    {"name expression", {kRuleNameExpr, kRuleNameExprCall}},
    {"arguments", {kRuleArgsMore, kRuleArgsOne, kRuleArgsEmpty}},
    {"more arguments", {kRuleMoreArgsMore, kRuleMoreArgsLast}},
    {"if",
     {kRuleIfStatementBlock, kRuleIfStatementSingle, kRuleElsePartElseIf, kRuleElsePartElse, kRuleElsePartEndIf,
      kRuleSingleElse, kRuleSingleElseEmpty}},
    {"while", {kRuleWhileStatement}},
    {"value", {kRuleValueLiteral, kRuleValueName, kRuleValueParens}},
    {"block", {}},
};

// Both ends are included: Range(3, 5) gives 3, 4 and 5. If iFirst were greater than iLast the set
// would be empty, and RuleHasItsShape takes an empty family to mean that any nonterminal fits.
std::set<int> Range(int iFirst, int iLast) {
    std::set<int> t;
    for (int i = iFirst; i <= iLast; ++i) t.insert(i);
    return t;
}

// The expression family is built from a span of rule numbers, the others come from kFamilies. Both
// last until the program ends, so a test may hold on to the reference. A name found in neither
// makes at() throw std::out_of_range, which is why the caller asks IsFamily first.
const std::set<int>& Family(const std::string& sName) {
    // The span stands for the whole family, so the expression rules have to be numbered side by
    // side; a rule of another kind numbered inside the span would be accepted as an expression.
    // The set is built once, on the first call.
    static const std::set<int> kExpression = Range(kRuleFirstExpression, kRuleLastExpression);
    if (sName == "expression") return kExpression;
    return kFamilies.at(sName);
}

// Decides how the text of a position is read: a known family name means a nonterminal, anything
// else is the name of a terminal. Case matters, since If and While are terminals while if and
// while are families. A misspelt family name is therefore taken for a terminal and fails the kind
// check in RuleHasItsShape, as the symbol there is a nonterminal.
bool IsFamily(const std::string& sWhat) { return sWhat == "expression" || kFamilies.count(sWhat) != 0; }

// A position: a family name (the nonterminal there produces only rules of that family)
// or the name of the terminal that stands there.
struct Pos {
    // Counted from 0 over the right-hand symbols, the same index that Child and ChildText take for
    // a node of the rule.
    int iPos;
    std::string sWhat;
};

// What code generation relies on in one rule. tPos may leave positions out, and those are not
// looked at one by one; iCount still includes them, so a symbol added to the rule or taken out
// fails the test even where no position names it.
struct CatalogueRow {
    int iRule;
    std::string sLhs;
    // The Sub rule has 7 symbols but five listed positions: 4 is the line break and 6 the End Sub
    // nonterminal, which matter here just for the count.
    int iCount;
    std::vector<Pos> tPos;
};

// Take the block If: its rule reads If, Expr, Then, NL, Block, Else Part, so the count is 6.
// Positions 0 and 2 must be the terminals If and Then, 1 must lead to expression rules, 4 may be
// any nonterminal, and 5 must lead to rules of the if family, here 113, 114 and 115. Position 3,
// the line break, is not listed. Where a row says block for something that is no block, as at
// position 1 of the line rules or position 0 of kRuleElsePartEndIf, it asks just for a
// nonterminal.
const std::vector<CatalogueRow> kCatalogue = {
    // Declarations
    {kRuleDeclarationConst, "Declaration", 3, {{0, "access"}, {1, "Const"}, {2, "declarators"}}},
    {kRuleDeclarationDim, "Declaration", 3, {{0, "access"}, {1, "Dim"}, {2, "declarators"}}},
    {kRuleDeclarationVar, "Declaration", 3, {{0, "access"}, {1, "Var"}, {2, "declarators"}}},
    {kRuleAccessOptAccess, "Access Opt", 1, {{0, "access keyword"}}},
    {kRuleAccessOptEmpty, "Access Opt", 0, {}},
    {kRuleAccessPublic, "Access", 1, {{0, "Public"}}},
    {kRuleAccessPrivate, "Access", 1, {{0, "Private"}}},
    {kRuleAccessReserved, "Access", 1, {{0, "Reserved"}}},
    {kRuleDeclaratorsValueMore, "Declarators", 5, {{0, "Identifier"}, {1, "="}, {2, "literal"}, {3, ","}, {4, "declarators"}}},
    {kRuleDeclaratorsMore, "Declarators", 3, {{0, "Identifier"}, {1, ","}, {2, "declarators"}}},
    {kRuleDeclaratorsValue, "Declarators", 3, {{0, "Identifier"}, {1, "="}, {2, "literal"}}},
    {kRuleDeclaratorsName, "Declarators", 1, {{0, "Identifier"}}},
    // Literals
    {kRuleLiteralBoolean, "Literal", 1, {{0, "boolean"}}},
    {kRuleLiteralInteger, "Literal", 1, {{0, "integer"}}},
    {kRuleLiteralReal, "Literal", 1, {{0, "Real"}}},
    {kRuleLiteralString, "Literal", 1, {{0, "String"}}},
    {kRuleLiteralEmpty, "Literal", 1, {{0, "Empty"}}},
    {kRuleBooleanLiteralTrue, "Boolean Literal", 1, {{0, "True"}}},
    {kRuleBooleanLiteralFalse, "Boolean Literal", 1, {{0, "False"}}},
    {kRuleIntegerLiteralDecimal, "Integer Literal", 1, {{0, "Integer"}}},
    {kRuleIntegerLiteralHex, "Integer Literal", 1, {{0, "HexInteger"}}},
    {kRuleIntegerLiteralOct, "Integer Literal", 1, {{0, "OctInteger"}}},
    // Procedures and parameters
    {kRuleProcedureSub, "Procedure", 7, {{0, "access"}, {1, "Sub"}, {2, "Identifier"}, {3, "parameters"}, {5, "block"}}},
    {kRuleProcedureFunction, "Procedure", 7, {{0, "access"}, {1, "Function"}, {2, "Identifier"}, {3, "parameters"}, {5, "block"}}},
    {kRuleParamList, "Param List", 3, {{0, "("}, {1, "parameters"}, {2, ")"}}},
    {kRuleParamListEmptyParens, "Param List", 2, {{0, "("}, {1, ")"}}},
    {kRuleParamsMore, "Params", 3, {{0, "parameters"}, {1, ","}, {2, "parameters"}}},
    {kRuleParamsOne, "Params", 1, {{0, "parameters"}}},
    {kRuleParam, "Param", 2, {{0, "mode"}, {1, "Identifier"}}},
    {kRuleParamModeByVal, "Param Mode", 1, {{0, "ByVal"}}},
    {kRuleParamModeByRef, "Param Mode", 1, {{0, "ByRef"}}},
    {kRuleParamModeEmpty, "Param Mode", 0, {}},
    {kRuleParamListNoParens, "Param List", 0, {}},
    // Lines and statements
    {kRuleLineSimple, "Line", 2, {{0, "simple"}, {1, "block"}}},
    {kRuleLineIf, "Line", 2, {{0, "if"}, {1, "block"}}},
    {kRuleLineWhile, "Line", 2, {{0, "while"}, {1, "block"}}},
    {kRuleSimpleStatementAssignment, "Simple Statement", 1, {{0, "assignment"}}},
    {kRuleSimpleStatementCall, "Simple Statement", 1, {{0, "call"}}},
    {kRuleSimpleStatementEnd, "Simple Statement", 1, {{0, "End"}}},
    {kRuleAssignment, "Assignment", 3, {{0, "name"}, {1, "="}, {2, "expression"}}},
    {kRuleAssignmentAdd, "Assignment", 3, {{0, "name"}, {1, "+="}, {2, "expression"}}},
    {kRuleAssignmentSubtract, "Assignment", 3, {{0, "name"}, {1, "-="}, {2, "expression"}}},
    {kRuleAssignmentIncrement, "Assignment", 3, {{0, "name"}, {1, "+"}, {2, "+"}}},
    {kRuleAssignmentDecrement, "Assignment", 3, {{0, "name"}, {1, "-"}, {2, "-"}}},
    {kRuleCallStatement, "Call Statement", 4, {{0, "name"}, {1, "("}, {2, "arguments"}, {3, ")"}}},
    // Names, calls and arguments
    {kRuleName, "Name", 1, {{0, "Identifier"}}},
    {kRuleNameExpr, "Name Expr", 1, {{0, "name"}}},
    {kRuleNameExprCall, "Name Expr", 4, {{0, "name"}, {1, "("}, {2, "arguments"}, {3, ")"}}},
    {kRuleArgsMore, "Args", 2, {{0, "expression"}, {1, "more arguments"}}},
    {kRuleArgsOne, "Args", 1, {{0, "expression"}}},
    {kRuleArgsEmpty, "Args", 0, {}},
    {kRuleMoreArgsMore, "More Args", 3, {{0, ","}, {1, "expression"}, {2, "more arguments"}}},
    {kRuleMoreArgsLast, "More Args", 2, {{0, ","}, {1, "expression"}}},
    // Expressions, loosest level first
    {kRuleExpr, "Expr", 1, {{0, "expression"}}},
    {kRuleImpExprImp, "Imp Expr", 3, {{0, "expression"}, {1, "Imp"}, {2, "expression"}}},
    {kRuleImpExpr, "Imp Expr", 1, {{0, "expression"}}},
    {kRuleEqvExprEqv, "Eqv Expr", 3, {{0, "expression"}, {1, "Eqv"}, {2, "expression"}}},
    {kRuleEqvExpr, "Eqv Expr", 1, {{0, "expression"}}},
    {kRuleXorExprXor, "Xor Expr", 3, {{0, "expression"}, {1, "Xor"}, {2, "expression"}}},
    {kRuleXorExpr, "Xor Expr", 1, {{0, "expression"}}},
    {kRuleOrExprOr, "Or Expr", 3, {{0, "expression"}, {1, "Or"}, {2, "expression"}}},
    {kRuleOrExpr, "Or Expr", 1, {{0, "expression"}}},
    {kRuleAndExprAnd, "And Expr", 3, {{0, "expression"}, {1, "And"}, {2, "expression"}}},
    {kRuleAndExpr, "And Expr", 1, {{0, "expression"}}},
    {kRuleNotExprNot, "Not Expr", 2, {{0, "Not"}, {1, "expression"}}},
    {kRuleNotExpr, "Not Expr", 1, {{0, "expression"}}},
    {kRuleCompareExprGe, "Compare Expr", 3, {{0, "expression"}, {1, ">="}, {2, "expression"}}},
    {kRuleCompareExprLe, "Compare Expr", 3, {{0, "expression"}, {1, "<="}, {2, "expression"}}},
    {kRuleCompareExprGt, "Compare Expr", 3, {{0, "expression"}, {1, ">"}, {2, "expression"}}},
    {kRuleCompareExprLt, "Compare Expr", 3, {{0, "expression"}, {1, "<"}, {2, "expression"}}},
    {kRuleCompareExprNe, "Compare Expr", 3, {{0, "expression"}, {1, "<>"}, {2, "expression"}}},
    {kRuleCompareExprEq, "Compare Expr", 3, {{0, "expression"}, {1, "="}, {2, "expression"}}},
    {kRuleCompareExpr, "Compare Expr", 1, {{0, "expression"}}},
    {kRuleConcatExprConcat, "Concat Expr", 3, {{0, "expression"}, {1, "&"}, {2, "expression"}}},
    {kRuleConcatExpr, "Concat Expr", 1, {{0, "expression"}}},
    {kRuleAddExprAdd, "Add Expr", 3, {{0, "expression"}, {1, "+"}, {2, "expression"}}},
    {kRuleAddExprSub, "Add Expr", 3, {{0, "expression"}, {1, "-"}, {2, "expression"}}},
    {kRuleAddExpr, "Add Expr", 1, {{0, "expression"}}},
    {kRuleModExprMod, "Mod Expr", 3, {{0, "expression"}, {1, "Mod"}, {2, "expression"}}},
    {kRuleModExpr, "Mod Expr", 1, {{0, "expression"}}},
    {kRuleIntDivExprIntDiv, "IntDiv Expr", 3, {{0, "expression"}, {1, "\\"}, {2, "expression"}}},
    {kRuleIntDivExpr, "IntDiv Expr", 1, {{0, "expression"}}},
    {kRuleMultExprMul, "Mult Expr", 3, {{0, "expression"}, {1, "*"}, {2, "expression"}}},
    {kRuleMultExprDiv, "Mult Expr", 3, {{0, "expression"}, {1, "/"}, {2, "expression"}}},
    {kRuleMultExpr, "Mult Expr", 1, {{0, "expression"}}},
    {kRuleSignExprNeg, "Sign Expr", 2, {{0, "-"}, {1, "expression"}}},
    {kRuleSignExprPlus, "Sign Expr", 2, {{0, "+"}, {1, "expression"}}},
    {kRuleSignExpr, "Sign Expr", 1, {{0, "expression"}}},
    {kRulePowerExprPow, "Power Expr", 3, {{0, "value"}, {1, "^"}, {2, "expression"}}},
    {kRulePowerExpr, "Power Expr", 1, {{0, "value"}}},
    {kRuleValueLiteral, "Value", 1, {{0, "literal"}}},
    {kRuleValueName, "Value", 1, {{0, "name expression"}}},
    {kRuleValueParens, "Value", 3, {{0, "("}, {1, "expression"}, {2, ")"}}},
    // If and While
    {kRuleIfStatementBlock, "If Statement", 6, {{0, "If"}, {1, "expression"}, {2, "Then"}, {4, "block"}, {5, "if"}}},
    {kRuleIfStatementSingle, "If Statement", 5, {{0, "If"}, {1, "expression"}, {2, "Then"}, {3, "simple"}, {4, "if"}}},
    {kRuleElsePartElseIf, "Else Part", 6, {{0, "ElseIf"}, {1, "expression"}, {2, "Then"}, {4, "block"}, {5, "if"}}},
    {kRuleElsePartElse, "Else Part", 4, {{0, "Else"}, {2, "block"}}},
    {kRuleElsePartEndIf, "Else Part", 1, {{0, "block"}}},
    {kRuleSingleElse, "Single Else", 2, {{0, "Else"}, {1, "simple"}}},
    {kRuleSingleElseEmpty, "Single Else", 0, {}},
    {kRuleWhileStatement, "While Statement", 5, {{0, "While"}, {1, "expression"}, {3, "block"}, {4, "Wend"}}},
};

// Without this GoogleTest would print the row as raw bytes; the number is enough to find the rule.
void PrintTo(const CatalogueRow& tRow, std::ostream* pOut) { *pOut << "rule " << tRow.iRule; }

// One test runs per catalogue row, so a failed assertion in one row does not keep the others from
// being checked.
class GrammarContract : public ::testing::TestWithParam<CatalogueRow> {};

// Every rule of the table whose left-hand side is the given nonterminal.
std::vector<std::shared_ptr<Rule>> RulesOf(const std::shared_ptr<Symbol>& oNonterminal) {
    // The whole table is scanned, as the rules are fetched by index and not by their left side.
    // Else Part yields its three rules, 113, 114 and 115, in table order.
    std::vector<std::shared_ptr<Rule>> tOut;
    GrammarParser& oEngine = Engine();
    for (int i = 0; i < oEngine.RuleTableCount(); ++i) {
        auto oRule = oEngine.RuleTableEntry(i);
        // Nonterminals are compared by table index, which identifies the symbol whichever pointer
        // leads to it.
        if (oRule->RuleNonterminal()->TableIndex() == oNonterminal->TableIndex()) tOut.push_back(oRule);
    }
    return tOut;
}

// Checks one row step by step: the rule exists, has the expected left side and length, and then
// fits at each listed position. A nonterminal is judged by the rules it can produce directly, one
// level deep; what lies below is left to the rows of those rules. At position 2 of an assignment,
// for example, Expr produces rule 71, and the row of 71 in turn checks what Imp Expr may produce.
TEST_P(GrammarContract, RuleHasItsShape) {
    const CatalogueRow& tRow = GetParam();
    auto oRule = Engine().RuleTableEntry(tRow.iRule);
    // ASSERT ends the test here because the lines below read through the pointer; EXPECT would
    // carry on.
    ASSERT_NE(oRule, nullptr) << "rule " << tRow.iRule << " is missing";
    EXPECT_EQ(oRule->TableIndex(), tRow.iRule);
    EXPECT_EQ(oRule->RuleNonterminal()->Name(), tRow.sLhs) << oRule->Text();
    // Fatal as well: with another count the positions below could point at different symbols or
    // past the end of the rule.
    ASSERT_EQ(oRule->SymbolCount(), tRow.iCount) << oRule->Text();

    for (const Pos& tPos : tRow.tPos) {
        auto oSymbol = oRule->Symbols(static_cast<std::int16_t>(tPos.iPos));
        ASSERT_NE(oSymbol, nullptr) << oRule->Text() << " pos " << tPos.iPos;
        // Terminals are compared by the symbol's plain name, += for instance, and not in the
        // quoted form that the rule text uses. They produce no rules, so the position is finished
        // after the two checks.
        if (!IsFamily(tPos.sWhat)) {
            EXPECT_EQ(oSymbol->Kind(), kSymbolTerminal) << oRule->Text() << " pos " << tPos.iPos;
            EXPECT_EQ(oSymbol->Name(), tPos.sWhat) << oRule->Text() << " pos " << tPos.iPos;
            continue;
        }
        // A terminal has no rules, so with one standing here the loop below would run zero times
        // and pass without having checked anything; the kind test rules that out.
        ASSERT_EQ(oSymbol->Kind(), kSymbolNonterminal) << oRule->Text() << " pos " << tPos.iPos;
        const std::set<int>& tFamily = Family(tPos.sWhat);
        // The check runs one way: what the nonterminal can produce must lie in the family, but the
        // family may hold more. Single Else has the rules 116 and 117, while its family, if, also
        // holds 111 to 115, and that is no failure.
        for (const auto& oAlternative : RulesOf(oSymbol)) {
            // The empty set of block accepts any rule; without this condition the count would be 0
            // for each alternative and the check would fail.
            if (!tFamily.empty()) {
                EXPECT_EQ(tFamily.count(oAlternative->TableIndex()), 1u)
                    << oRule->Text() << " pos " << tPos.iPos << " may produce " << oAlternative->Text()
                    << ", which is no " << tPos.sWhat << " rule";
            }
            // The integer node is read as text at its own position 0.
            if (tPos.sWhat == "integer") {
                // The length comes first because Symbols(0) needs a symbol to be there. An empty
                // integer rule would leave no text to read at that position.
                ASSERT_GE(oAlternative->SymbolCount(), 1) << oAlternative->Text();
                EXPECT_EQ(oAlternative->Symbols(0)->Kind(), kSymbolTerminal) << oAlternative->Text();
            }
        }
    }
}

// Gives names such as Rule10, so the number in a failure leads to the constant. GoogleTest does
// not accept the same name twice in a suite, so a rule may have one row in the catalogue and no
// more.
std::string RowName(const ::testing::TestParamInfo<CatalogueRow>& tInfo) {
    return "Rule" + std::to_string(tInfo.param.iRule);
}

// The full name of a test is then, for example, Catalogue/GrammarContract.RuleHasItsShape/Rule10,
// which can serve as a test filter.
INSTANTIATE_TEST_SUITE_P(Catalogue, GrammarContract, ::testing::ValuesIn(kCatalogue), RowName);

// The rule behind every name of compiler/NbxRules.h, as the table writes it.
struct NamedRule {
    // The enum converts to int without a cast, which lets the test below put it into a set of ints
    // and use it as a table index.
    eRule eName;
    // Compared character by character with the engine's own spelling. Nonterminals stand in angle
    // brackets; round brackets, plus, minus, star, less and greater signs are put in single quotes
    // one by one, so += reads '+'= and the unequal sign is two quoted characters. Equals, comma,
    // ampersand, slash, backslash and caret stay bare. A rule with nothing on the right ends in a
    // blank after the ::= sign.
    const char* sText;
};

// Rules without a catalogue row, such as those for line breaks, blocks and the program, are
// covered here, so a change to them is noticed too. A new rule needs a constant and an entry in
// this table; if code generation reads its children by position, a catalogue row belongs to it as
// well. The order of the entries has no effect on the result.
const NamedRule kNamedRules[] = {
    {kRuleProgramAfterBreaks, "<Program> ::= <NL> <Top Lines>"},
    {kRuleProgram, "<Program> ::= <Top Lines>"},
    {kRuleNLRepeat, "<NL> ::= <NL> NewLine"},
    {kRuleNL, "<NL> ::= NewLine"},
    {kRuleTopLinesAppend, "<Top Lines> ::= <Top Lines> <Top Line>"},
    {kRuleTopLinesEmpty, "<Top Lines> ::= "},
    {kRuleTopLineLine, "<Top Line> ::= <Line>"},
    {kRuleTopLineProcedure, "<Top Line> ::= <Procedure Line>"},
    {kRuleProcBodyAppend, "<Proc Body> ::= <Proc Body> <Line>"},
    {kRuleProcBodyEmpty, "<Proc Body> ::= "},
    {kRuleDeclarationConst, "<Declaration> ::= <Access Opt> Const <Declarators>"},
    {kRuleDeclarationDim, "<Declaration> ::= <Access Opt> Dim <Declarators>"},
    {kRuleDeclarationVar, "<Declaration> ::= <Access Opt> Var <Declarators>"},
    {kRuleAccessOptAccess, "<Access Opt> ::= <Access>"},
    {kRuleAccessOptEmpty, "<Access Opt> ::= "},
    {kRuleAccessPublic, "<Access> ::= Public"},
    {kRuleAccessPrivate, "<Access> ::= Private"},
    {kRuleAccessReserved, "<Access> ::= Reserved"},
    {kRuleDeclaratorsValueMore, "<Declarators> ::= Identifier = <Literal> , <Declarators>"},
    {kRuleDeclaratorsMore, "<Declarators> ::= Identifier , <Declarators>"},
    {kRuleDeclaratorsValue, "<Declarators> ::= Identifier = <Literal>"},
    {kRuleDeclaratorsName, "<Declarators> ::= Identifier"},
    {kRuleLiteralBoolean, "<Literal> ::= <Boolean Literal>"},
    {kRuleLiteralInteger, "<Literal> ::= <Integer Literal>"},
    {kRuleLiteralReal, "<Literal> ::= Real"},
    {kRuleLiteralString, "<Literal> ::= String"},
    {kRuleLiteralEmpty, "<Literal> ::= Empty"},
    {kRuleBooleanLiteralTrue, "<Boolean Literal> ::= True"},
    {kRuleBooleanLiteralFalse, "<Boolean Literal> ::= False"},
    {kRuleIntegerLiteralDecimal, "<Integer Literal> ::= Integer"},
    {kRuleIntegerLiteralHex, "<Integer Literal> ::= HexInteger"},
    {kRuleIntegerLiteralOct, "<Integer Literal> ::= OctInteger"},
    {kRuleProcedureLine, "<Procedure Line> ::= <Procedure> <NL>"},
    {kRuleEndSub, "<End Sub> ::= End Sub"},
    {kRuleEndFunction, "<End Function> ::= End Function"},
    {kRuleProcedureSub, "<Procedure> ::= <Access Opt> Sub Identifier <Param List> <NL> <Proc Body> <End Sub>"},
    {kRuleProcedureFunction, "<Procedure> ::= <Access Opt> Function Identifier <Param List> <NL> <Proc Body> <End Function>"},
    {kRuleParamList, "<Param List> ::= '(' <Params> ')'"},
    {kRuleParamListEmptyParens, "<Param List> ::= '(' ')'"},
    {kRuleParamsMore, "<Params> ::= <Param> , <Params>"},
    {kRuleParamsOne, "<Params> ::= <Param>"},
    {kRuleParam, "<Param> ::= <Param Mode> Identifier"},
    {kRuleParamModeByVal, "<Param Mode> ::= ByVal"},
    {kRuleParamModeByRef, "<Param Mode> ::= ByRef"},
    {kRuleParamModeEmpty, "<Param Mode> ::= "},
    {kRuleLineSimple, "<Line> ::= <Simple Statement> <NL>"},
    {kRuleLineIf, "<Line> ::= <If Statement> <NL>"},
    {kRuleLineWhile, "<Line> ::= <While Statement> <NL>"},
    {kRuleLineDeclaration, "<Line> ::= <Declaration> <NL>"},
    {kRuleBlockAppend, "<Block> ::= <Block> <Line>"},
    {kRuleBlockEmpty, "<Block> ::= "},
    {kRuleElseBlockAppend, "<Else Block> ::= <Else Block> <Line>"},
    {kRuleElseBlockEmpty, "<Else Block> ::= "},
    {kRuleEndIf, "<End If> ::= End If"},
    {kRuleSimpleStatementAssignment, "<Simple Statement> ::= <Assignment>"},
    {kRuleSimpleStatementCall, "<Simple Statement> ::= <Call Statement>"},
    {kRuleSimpleStatementEnd, "<Simple Statement> ::= End"},
    {kRuleAssignment, "<Assignment> ::= <Name> = <Expr>"},
    {kRuleAssignmentAdd, "<Assignment> ::= <Name> '+'= <Expr>"},
    {kRuleAssignmentSubtract, "<Assignment> ::= <Name> '-'= <Expr>"},
    {kRuleAssignmentIncrement, "<Assignment> ::= <Name> '+' '+'"},
    {kRuleAssignmentDecrement, "<Assignment> ::= <Name> '-' '-'"},
    {kRuleCallStatement, "<Call Statement> ::= <Name> '(' <Args> ')'"},
    {kRuleName, "<Name> ::= Identifier"},
    {kRuleNameExpr, "<Name Expr> ::= <Name>"},
    {kRuleNameExprCall, "<Name Expr> ::= <Name> '(' <Args> ')'"},
    {kRuleArgsMore, "<Args> ::= <Expr> <More Args>"},
    {kRuleArgsOne, "<Args> ::= <Expr>"},
    {kRuleArgsEmpty, "<Args> ::= "},
    {kRuleMoreArgsMore, "<More Args> ::= , <Expr> <More Args>"},
    {kRuleMoreArgsLast, "<More Args> ::= , <Expr>"},
    {kRuleExpr, "<Expr> ::= <Imp Expr>"},
    {kRuleImpExprImp, "<Imp Expr> ::= <Imp Expr> Imp <Eqv Expr>"},
    {kRuleImpExpr, "<Imp Expr> ::= <Eqv Expr>"},
    {kRuleEqvExprEqv, "<Eqv Expr> ::= <Eqv Expr> Eqv <Xor Expr>"},
    {kRuleEqvExpr, "<Eqv Expr> ::= <Xor Expr>"},
    {kRuleXorExprXor, "<Xor Expr> ::= <Xor Expr> Xor <Or Expr>"},
    {kRuleXorExpr, "<Xor Expr> ::= <Or Expr>"},
    {kRuleOrExprOr, "<Or Expr> ::= <Or Expr> Or <And Expr>"},
    {kRuleOrExpr, "<Or Expr> ::= <And Expr>"},
    {kRuleAndExprAnd, "<And Expr> ::= <And Expr> And <Not Expr>"},
    {kRuleAndExpr, "<And Expr> ::= <Not Expr>"},
    {kRuleNotExprNot, "<Not Expr> ::= Not <Not Expr>"},
    {kRuleNotExpr, "<Not Expr> ::= <Compare Expr>"},
    {kRuleCompareExprGe, "<Compare Expr> ::= <Compare Expr> '>'= <Concat Expr>"},
    {kRuleCompareExprLe, "<Compare Expr> ::= <Compare Expr> '<'= <Concat Expr>"},
    {kRuleCompareExprGt, "<Compare Expr> ::= <Compare Expr> '>' <Concat Expr>"},
    {kRuleCompareExprLt, "<Compare Expr> ::= <Compare Expr> '<' <Concat Expr>"},
    {kRuleCompareExprNe, "<Compare Expr> ::= <Compare Expr> '<''>' <Concat Expr>"},
    {kRuleCompareExprEq, "<Compare Expr> ::= <Compare Expr> = <Concat Expr>"},
    {kRuleCompareExpr, "<Compare Expr> ::= <Concat Expr>"},
    {kRuleConcatExprConcat, "<Concat Expr> ::= <Concat Expr> & <Add Expr>"},
    {kRuleConcatExpr, "<Concat Expr> ::= <Add Expr>"},
    {kRuleAddExprAdd, "<Add Expr> ::= <Add Expr> '+' <Mod Expr>"},
    {kRuleAddExprSub, "<Add Expr> ::= <Add Expr> '-' <Mod Expr>"},
    {kRuleAddExpr, "<Add Expr> ::= <Mod Expr>"},
    {kRuleModExprMod, "<Mod Expr> ::= <Mod Expr> Mod <IntDiv Expr>"},
    {kRuleModExpr, "<Mod Expr> ::= <IntDiv Expr>"},
    {kRuleIntDivExprIntDiv, "<IntDiv Expr> ::= <IntDiv Expr> \\ <Mult Expr>"},
    {kRuleIntDivExpr, "<IntDiv Expr> ::= <Mult Expr>"},
    {kRuleMultExprMul, "<Mult Expr> ::= <Mult Expr> '*' <Sign Expr>"},
    {kRuleMultExprDiv, "<Mult Expr> ::= <Mult Expr> / <Sign Expr>"},
    {kRuleMultExpr, "<Mult Expr> ::= <Sign Expr>"},
    {kRuleSignExprNeg, "<Sign Expr> ::= '-' <Sign Expr>"},
    {kRuleSignExprPlus, "<Sign Expr> ::= '+' <Sign Expr>"},
    {kRuleSignExpr, "<Sign Expr> ::= <Power Expr>"},
    {kRulePowerExprPow, "<Power Expr> ::= <Value> ^ <Sign Expr>"},
    {kRulePowerExpr, "<Power Expr> ::= <Value>"},
    {kRuleValueLiteral, "<Value> ::= <Literal>"},
    {kRuleValueName, "<Value> ::= <Name Expr>"},
    {kRuleValueParens, "<Value> ::= '(' <Expr> ')'"},
    {kRuleIfStatementBlock, "<If Statement> ::= If <Expr> Then <NL> <Block> <Else Part>"},
    {kRuleIfStatementSingle, "<If Statement> ::= If <Expr> Then <Simple Statement> <Single Else>"},
    {kRuleElsePartElseIf, "<Else Part> ::= ElseIf <Expr> Then <NL> <Block> <Else Part>"},
    {kRuleElsePartElse, "<Else Part> ::= Else <NL> <Else Block> <End If>"},
    {kRuleElsePartEndIf, "<Else Part> ::= <End If>"},
    {kRuleSingleElse, "<Single Else> ::= Else <Simple Statement>"},
    {kRuleSingleElseEmpty, "<Single Else> ::= "},
    {kRuleLoopBodyAppend, "<Loop Body> ::= <Loop Body> <Line>"},
    {kRuleLoopBodyEmpty, "<Loop Body> ::= "},
    {kRuleWhileStatement, "<While Statement> ::= While <Expr> <NL> <Loop Body> Wend"},
    {kRuleParamListNoParens, "<Param List> ::= "},
};

// The checks together show that names and table match one to one: the counts agree, no name occurs
// twice, and there are as many different names as rules. A rule that moved to another number is
// caught by its text: if two rules changed places, both of their entries would fail although the
// counts still fit.
TEST(RuleNames, EachNameIsTheRuleTheTableHolds) {
    GrammarParser& oEngine = Engine();
    // Stops on a different count, since an inserted rule can shift the numbers after it, and the
    // text comparisons would then report a long list of follow-up failures.
    ASSERT_EQ(oEngine.RuleTableCount(), kRuleCount) << "a rule has been added or removed: name it";
    std::set<int> tSeen;
    for (const NamedRule& tRow : kNamedRules) {
        // The second member of the result is false when the number was already in the set. The
        // loop goes on after that, so further mismatches are reported in the same run.
        EXPECT_TRUE(tSeen.insert(tRow.eName).second) << "rule " << tRow.eName << " is listed twice";
        const auto oRule = oEngine.RuleTableEntry(tRow.eName);
        // The text is read through this pointer next, so a null entry has to end the test.
        ASSERT_NE(oRule, nullptr) << "rule " << tRow.eName << " is missing";
        EXPECT_EQ(oRule->Text(), tRow.sText) << "rule " << tRow.eName;
    }
    // If a table of 5 rules had one rule listed twice in place of another, the set would hold 4
    // numbers and fail here, even though there are 5 entries.
    EXPECT_EQ(tSeen.size(), static_cast<std::size_t>(kRuleCount)) << "a rule of the table has no name";
}

}  // namespace
}  // namespace nbx::dialect_test
