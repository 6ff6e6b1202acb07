// The compiler dispatches on rule indices and reads children by position, so the built
// nbx.cgt must hold every rule where the compiler expects it. The table below is that
// agreement, rule by rule: the left-hand nonterminal, the number of right-hand symbols,
// and for each position that matters either the terminal that must stand there or the
// family of rules that the nonterminal there may produce.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "DialectParse.h"

namespace nbx::dialect_test {
namespace {

// The rules a code-generation procedure accepts, keyed by the family name used in the
// catalogue below. "block" accepts any nonterminal.
const std::map<std::string, std::set<int>> kFamilies = {
    {"access", {13, 14}},
    {"access keyword", {15, 16, 17}},
    {"declarators", {18, 19, 20, 21}},
    {"literal", {22, 23, 24, 25, 26}},
    {"boolean", {27, 28}},       // 28: the literal False
    {"integer", {29, 30, 31}},   // decimal, hexadecimal, octal; each reads its text at pos 0
    {"parameters", {37, 38, 39, 40, 41, 42, 43, 44, 121}},  // 121: header without parentheses
    {"mode", {42, 43, 44}},
    {"simple", {54, 55, 56}},
    {"assignment", {57, 58, 59, 60, 61}},
    {"call", {62}},
    {"name", {63}},
    {"name expression", {64, 65}},
    {"arguments", {66, 67, 68}},
    {"more arguments", {69, 70}},
    {"if", {111, 112, 113, 114, 115, 116, 117}},  // 115, 117: the absent else parts
    {"while", {120}},
    {"value", {108, 109, 110}},
    {"block", {}},
};

std::set<int> Range(int iFirst, int iLast) {
    std::set<int> t;
    for (int i = iFirst; i <= iLast; ++i) t.insert(i);
    return t;
}

const std::set<int>& Family(const std::string& sName) {
    static const std::set<int> kExpression = Range(71, 107);
    if (sName == "expression") return kExpression;
    return kFamilies.at(sName);
}

bool IsFamily(const std::string& sWhat) { return sWhat == "expression" || kFamilies.count(sWhat) != 0; }

// A position: a family name (the nonterminal there produces only rules of that family)
// or the name of the terminal that stands there.
struct Pos {
    int iPos;
    std::string sWhat;
};

struct CatalogueRow {
    int iRule;
    std::string sLhs;
    int iCount;
    std::vector<Pos> tPos;
};

const std::vector<CatalogueRow> kCatalogue = {
    // Declarations
    {10, "Declaration", 3, {{0, "access"}, {1, "Const"}, {2, "declarators"}}},
    {11, "Declaration", 3, {{0, "access"}, {1, "Dim"}, {2, "declarators"}}},
    {12, "Declaration", 3, {{0, "access"}, {1, "Var"}, {2, "declarators"}}},
    {13, "Access Opt", 1, {{0, "access keyword"}}},
    {14, "Access Opt", 0, {}},
    {15, "Access", 1, {{0, "Public"}}},
    {16, "Access", 1, {{0, "Private"}}},
    {17, "Access", 1, {{0, "Reserved"}}},
    {18, "Declarators", 5, {{0, "Identifier"}, {1, "="}, {2, "literal"}, {3, ","}, {4, "declarators"}}},
    {19, "Declarators", 3, {{0, "Identifier"}, {1, ","}, {2, "declarators"}}},
    {20, "Declarators", 3, {{0, "Identifier"}, {1, "="}, {2, "literal"}}},
    {21, "Declarators", 1, {{0, "Identifier"}}},
    // Literals
    {22, "Literal", 1, {{0, "boolean"}}},
    {23, "Literal", 1, {{0, "integer"}}},
    {24, "Literal", 1, {{0, "Real"}}},
    {25, "Literal", 1, {{0, "String"}}},
    {26, "Literal", 1, {{0, "Empty"}}},
    {27, "Boolean Literal", 1, {{0, "True"}}},
    {28, "Boolean Literal", 1, {{0, "False"}}},
    {29, "Integer Literal", 1, {{0, "Integer"}}},
    {30, "Integer Literal", 1, {{0, "HexInteger"}}},
    {31, "Integer Literal", 1, {{0, "OctInteger"}}},
    // Procedures and parameters
    {35, "Procedure", 7, {{0, "access"}, {1, "Sub"}, {2, "Identifier"}, {3, "parameters"}, {5, "block"}}},
    {36, "Procedure", 7, {{0, "access"}, {1, "Function"}, {2, "Identifier"}, {3, "parameters"}, {5, "block"}}},
    {37, "Param List", 3, {{0, "("}, {1, "parameters"}, {2, ")"}}},
    {38, "Param List", 2, {{0, "("}, {1, ")"}}},
    {39, "Params", 3, {{0, "parameters"}, {1, ","}, {2, "parameters"}}},
    {40, "Params", 1, {{0, "parameters"}}},
    {41, "Param", 2, {{0, "mode"}, {1, "Identifier"}}},
    {42, "Param Mode", 1, {{0, "ByVal"}}},
    {43, "Param Mode", 1, {{0, "ByRef"}}},
    {44, "Param Mode", 0, {}},
    {121, "Param List", 0, {}},
    // Lines and statements
    {45, "Line", 2, {{0, "simple"}, {1, "block"}}},
    {46, "Line", 2, {{0, "if"}, {1, "block"}}},
    {47, "Line", 2, {{0, "while"}, {1, "block"}}},
    {54, "Simple Statement", 1, {{0, "assignment"}}},
    {55, "Simple Statement", 1, {{0, "call"}}},
    {56, "Simple Statement", 1, {{0, "End"}}},
    {57, "Assignment", 3, {{0, "name"}, {1, "="}, {2, "expression"}}},
    {58, "Assignment", 3, {{0, "name"}, {1, "+="}, {2, "expression"}}},
    {59, "Assignment", 3, {{0, "name"}, {1, "-="}, {2, "expression"}}},
    {60, "Assignment", 3, {{0, "name"}, {1, "+"}, {2, "+"}}},
    {61, "Assignment", 3, {{0, "name"}, {1, "-"}, {2, "-"}}},
    {62, "Call Statement", 4, {{0, "name"}, {1, "("}, {2, "arguments"}, {3, ")"}}},
    // Names, calls and arguments
    {63, "Name", 1, {{0, "Identifier"}}},
    {64, "Name Expr", 1, {{0, "name"}}},
    {65, "Name Expr", 4, {{0, "name"}, {1, "("}, {2, "arguments"}, {3, ")"}}},
    {66, "Args", 2, {{0, "expression"}, {1, "more arguments"}}},
    {67, "Args", 1, {{0, "expression"}}},
    {68, "Args", 0, {}},
    {69, "More Args", 3, {{0, ","}, {1, "expression"}, {2, "more arguments"}}},
    {70, "More Args", 2, {{0, ","}, {1, "expression"}}},
    // Expressions, loosest level first
    {71, "Expr", 1, {{0, "expression"}}},
    {72, "Imp Expr", 3, {{0, "expression"}, {1, "Imp"}, {2, "expression"}}},
    {73, "Imp Expr", 1, {{0, "expression"}}},
    {74, "Eqv Expr", 3, {{0, "expression"}, {1, "Eqv"}, {2, "expression"}}},
    {75, "Eqv Expr", 1, {{0, "expression"}}},
    {76, "Xor Expr", 3, {{0, "expression"}, {1, "Xor"}, {2, "expression"}}},
    {77, "Xor Expr", 1, {{0, "expression"}}},
    {78, "Or Expr", 3, {{0, "expression"}, {1, "Or"}, {2, "expression"}}},
    {79, "Or Expr", 1, {{0, "expression"}}},
    {80, "And Expr", 3, {{0, "expression"}, {1, "And"}, {2, "expression"}}},
    {81, "And Expr", 1, {{0, "expression"}}},
    {82, "Not Expr", 2, {{0, "Not"}, {1, "expression"}}},
    {83, "Not Expr", 1, {{0, "expression"}}},
    {84, "Compare Expr", 3, {{0, "expression"}, {1, ">="}, {2, "expression"}}},
    {85, "Compare Expr", 3, {{0, "expression"}, {1, "<="}, {2, "expression"}}},
    {86, "Compare Expr", 3, {{0, "expression"}, {1, ">"}, {2, "expression"}}},
    {87, "Compare Expr", 3, {{0, "expression"}, {1, "<"}, {2, "expression"}}},
    {88, "Compare Expr", 3, {{0, "expression"}, {1, "<>"}, {2, "expression"}}},
    {89, "Compare Expr", 3, {{0, "expression"}, {1, "="}, {2, "expression"}}},
    {90, "Compare Expr", 1, {{0, "expression"}}},
    {91, "Concat Expr", 3, {{0, "expression"}, {1, "&"}, {2, "expression"}}},
    {92, "Concat Expr", 1, {{0, "expression"}}},
    {93, "Add Expr", 3, {{0, "expression"}, {1, "+"}, {2, "expression"}}},
    {94, "Add Expr", 3, {{0, "expression"}, {1, "-"}, {2, "expression"}}},
    {95, "Add Expr", 1, {{0, "expression"}}},
    {96, "Mod Expr", 3, {{0, "expression"}, {1, "Mod"}, {2, "expression"}}},
    {97, "Mod Expr", 1, {{0, "expression"}}},
    {98, "IntDiv Expr", 3, {{0, "expression"}, {1, "\\"}, {2, "expression"}}},
    {99, "IntDiv Expr", 1, {{0, "expression"}}},
    {100, "Mult Expr", 3, {{0, "expression"}, {1, "*"}, {2, "expression"}}},
    {101, "Mult Expr", 3, {{0, "expression"}, {1, "/"}, {2, "expression"}}},
    {102, "Mult Expr", 1, {{0, "expression"}}},
    {103, "Sign Expr", 2, {{0, "-"}, {1, "expression"}}},
    {104, "Sign Expr", 2, {{0, "+"}, {1, "expression"}}},
    {105, "Sign Expr", 1, {{0, "expression"}}},
    {106, "Power Expr", 3, {{0, "value"}, {1, "^"}, {2, "expression"}}},
    {107, "Power Expr", 1, {{0, "value"}}},
    {108, "Value", 1, {{0, "literal"}}},
    {109, "Value", 1, {{0, "name expression"}}},
    {110, "Value", 3, {{0, "("}, {1, "expression"}, {2, ")"}}},
    // If and While
    {111, "If Statement", 6, {{0, "If"}, {1, "expression"}, {2, "Then"}, {4, "block"}, {5, "if"}}},
    {112, "If Statement", 5, {{0, "If"}, {1, "expression"}, {2, "Then"}, {3, "simple"}, {4, "if"}}},
    {113, "Else Part", 6, {{0, "ElseIf"}, {1, "expression"}, {2, "Then"}, {4, "block"}, {5, "if"}}},
    {114, "Else Part", 4, {{0, "Else"}, {2, "block"}}},
    {115, "Else Part", 1, {{0, "block"}}},
    {116, "Single Else", 2, {{0, "Else"}, {1, "simple"}}},
    {117, "Single Else", 0, {}},
    {120, "While Statement", 5, {{0, "While"}, {1, "expression"}, {3, "block"}, {4, "Wend"}}},
};

void PrintTo(const CatalogueRow& tRow, std::ostream* pOut) { *pOut << "rule " << tRow.iRule; }

class GrammarContract : public ::testing::TestWithParam<CatalogueRow> {};

// Every rule of the table whose left-hand side is the given nonterminal.
std::vector<std::shared_ptr<Rule>> RulesOf(const std::shared_ptr<Symbol>& oNonterminal) {
    std::vector<std::shared_ptr<Rule>> tOut;
    GrammarParser& oEngine = Engine();
    for (int i = 0; i < oEngine.RuleTableCount(); ++i) {
        auto oRule = oEngine.RuleTableEntry(i);
        if (oRule->RuleNonterminal()->TableIndex() == oNonterminal->TableIndex()) tOut.push_back(oRule);
    }
    return tOut;
}

TEST_P(GrammarContract, RuleHasItsShape) {
    const CatalogueRow& tRow = GetParam();
    auto oRule = Engine().RuleTableEntry(tRow.iRule);
    ASSERT_NE(oRule, nullptr) << "rule " << tRow.iRule << " is missing";
    EXPECT_EQ(oRule->TableIndex(), tRow.iRule);
    EXPECT_EQ(oRule->RuleNonterminal()->Name(), tRow.sLhs) << oRule->Text();
    ASSERT_EQ(oRule->SymbolCount(), tRow.iCount) << oRule->Text();

    for (const Pos& tPos : tRow.tPos) {
        auto oSymbol = oRule->Symbols(static_cast<std::int16_t>(tPos.iPos));
        ASSERT_NE(oSymbol, nullptr) << oRule->Text() << " pos " << tPos.iPos;
        if (!IsFamily(tPos.sWhat)) {
            EXPECT_EQ(oSymbol->Kind(), kSymbolTerminal) << oRule->Text() << " pos " << tPos.iPos;
            EXPECT_EQ(oSymbol->Name(), tPos.sWhat) << oRule->Text() << " pos " << tPos.iPos;
            continue;
        }
        ASSERT_EQ(oSymbol->Kind(), kSymbolNonterminal) << oRule->Text() << " pos " << tPos.iPos;
        const std::set<int>& tFamily = Family(tPos.sWhat);
        for (const auto& oAlternative : RulesOf(oSymbol)) {
            if (!tFamily.empty()) {
                EXPECT_EQ(tFamily.count(oAlternative->TableIndex()), 1u)
                    << oRule->Text() << " pos " << tPos.iPos << " may produce " << oAlternative->Text()
                    << ", which is no " << tPos.sWhat << " rule";
            }
            // The integer node is read as text at its own position 0.
            if (tPos.sWhat == "integer") {
                ASSERT_GE(oAlternative->SymbolCount(), 1) << oAlternative->Text();
                EXPECT_EQ(oAlternative->Symbols(0)->Kind(), kSymbolTerminal) << oAlternative->Text();
            }
        }
    }
}

std::string RowName(const ::testing::TestParamInfo<CatalogueRow>& tInfo) {
    return "Rule" + std::to_string(tInfo.param.iRule);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, GrammarContract, ::testing::ValuesIn(kCatalogue), RowName);

}  // namespace
}  // namespace nbx::dialect_test
