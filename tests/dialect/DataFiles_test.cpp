// The resource library and the start program are parsed with the same tables as every
// program, so they must parse; the library must declare exactly the built-ins of the
// compiler's list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "DialectParse.h"
#include "common/TextFile.h"
#include "compiler/cResSymbols.h"

namespace nbx::dialect_test {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// "Sub print(1) Reserved" for a procedure node: kind, name, number of parameters, and the
// access keyword.
std::string DescribeProcedure(const std::shared_ptr<Node>& oProcedure) {
    std::string sOut = RuleOf(oProcedure) == kRuleProcedureSub ? "Sub " : "Function ";
    sOut += ChildText(oProcedure, 2);
    int iParams = 0;
    for (const auto& oNode : AllNodes(Child(oProcedure, 3)))
        if (RuleOf(oNode) == kRuleParam) ++iParams;
    sOut += "(" + std::to_string(iParams) + ")";
    auto oAccess = Child(oProcedure, 0);
    if (RuleOf(oAccess) == kRuleAccessOptAccess) {
        const int iKeyword = RuleOf(Child(oAccess, 0));
        sOut += iKeyword == kRuleAccessPublic     ? " Public"
                : iKeyword == kRuleAccessPrivate  ? " Private"
                : iKeyword == kRuleAccessReserved ? " Reserved"
                                                  : " ?";
    }
    return sOut;
}

TEST(ResourceLibrary, DeclaresExactlyTheCompilersBuiltIns) {
    ParseResult tResult = ParseText(ReadTextFile(DataPath("nbxres.vb")));
    ASSERT_EQ(tResult.iMessage, GrammarParser::MessageAccept)
        << "line " << tResult.lLine << " column " << tResult.lCol;

    std::string sDeclared;
    std::set<int> tStatementRules;
    for (const auto& oNode : AllNodes(tResult.oRoot)) {
        const int iRule = RuleOf(oNode);
        if (iRule == kRuleProcedureSub || iRule == kRuleProcedureFunction) {
            if (!sDeclared.empty()) sDeclared += ", ";
            sDeclared += DescribeProcedure(oNode);
        }
        // Declarations and statements would add globals or run code in every program.
        if ((iRule >= kRuleDeclarationConst && iRule <= kRuleDeclarationVar) ||
            (iRule >= kRuleLineSimple && iRule <= kRuleLineWhile))
            tStatementRules.insert(iRule);
    }
    std::string sExpected;
    for (const tBuiltinName& b : kBuiltinNames) {
        if (!sExpected.empty()) sExpected += ", ";
        sExpected += std::string(b.bFunction ? "Function " : "Sub ") + std::string(b.sName) + "(" +
                     std::to_string(b.lParams) + ") Reserved";
    }
    EXPECT_EQ(sDeclared, sExpected);
    EXPECT_TRUE(tStatementRules.empty());
}

TEST(StartProgram, ParsesAndShowsTheDialectWithoutAskingForInput) {
    ParseResult tResult = ParseText(ReadTextFile(DataPath("start.txt")));
    ASSERT_EQ(tResult.iMessage, GrammarParser::MessageAccept)
        << "line " << tResult.lLine << " column " << tResult.lCol;

    std::set<int> tRules;
    std::set<std::string> tCalled;
    for (const auto& oNode : AllNodes(tResult.oRoot)) {
        tRules.insert(RuleOf(oNode));
        if (RuleOf(oNode) == kRuleCallStatement || RuleOf(oNode) == kRuleNameExprCall)
            tCalled.insert(Lower(ChildText(Child(oNode, 0), 0)));
    }
    // A procedure, a loop, If with ElseIf, strings and numbers.
    for (int iRule : {kRuleProcedureFunction, kRuleWhileStatement, kRuleIfStatementBlock, kRuleElsePartElseIf,
                      kRuleLiteralString, kRuleLiteralInteger, kRuleLiteralReal})
        EXPECT_EQ(tRules.count(iRule), 1u) << "start.txt has no node of rule " << iRule;
    EXPECT_EQ(tCalled.count("inputbox"), 0u);
    EXPECT_EQ(tCalled.count("msgbox"), 0u);  // a modal box would stop the run until answered
    EXPECT_EQ(tCalled.count("print"), 1u);
}

}  // namespace
}  // namespace nbx::dialect_test
