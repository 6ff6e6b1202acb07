// The resource library and the start program are parsed with the same tables as every
// program, so they must parse; the library must declare exactly the six built-ins.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "DialectParse.h"
#include "common/TextFile.h"

namespace nbx::dialect_test {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// "Sub print(1) Reserved" for a procedure node: kind, name, number of parameters, and the
// access keyword.
std::string DescribeProcedure(const std::shared_ptr<Node>& oProcedure) {
    std::string sOut = RuleOf(oProcedure) == 35 ? "Sub " : "Function ";
    sOut += ChildText(oProcedure, 2);
    int iParams = 0;
    for (const auto& oNode : AllNodes(Child(oProcedure, 3)))
        if (RuleOf(oNode) == 41) ++iParams;
    sOut += "(" + std::to_string(iParams) + ")";
    auto oAccess = Child(oProcedure, 0);
    if (RuleOf(oAccess) == 13) {
        const int iKeyword = RuleOf(Child(oAccess, 0));
        sOut += iKeyword == 15 ? " Public" : iKeyword == 16 ? " Private" : iKeyword == 17 ? " Reserved" : " ?";
    }
    return sOut;
}

TEST(ResourceLibrary, DeclaresExactlyTheSixBuiltIns) {
    ParseResult tResult = ParseText(ReadTextFile(DataPath("nbxres.vb")));
    ASSERT_EQ(tResult.iMessage, GrammarParser::MessageAccept)
        << "line " << tResult.lLine << " column " << tResult.lCol;

    std::string sDeclared;
    std::set<int> tStatementRules;
    for (const auto& oNode : AllNodes(tResult.oRoot)) {
        const int iRule = RuleOf(oNode);
        if (iRule == 35 || iRule == 36) {
            if (!sDeclared.empty()) sDeclared += ", ";
            sDeclared += DescribeProcedure(oNode);
        }
        // Declarations and statements would add globals or run code in every program.
        if ((iRule >= 10 && iRule <= 12) || (iRule >= 45 && iRule <= 47)) tStatementRules.insert(iRule);
    }
    EXPECT_EQ(sDeclared,
              "Sub print(1) Reserved, Sub msgbox(1) Reserved, Function clng(1) Reserved, "
              "Function cstr(1) Reserved, Function inputbox(1) Reserved, Function rnd(0) Reserved");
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
        if (RuleOf(oNode) == 62 || RuleOf(oNode) == 65) tCalled.insert(Lower(ChildText(Child(oNode, 0), 0)));
    }
    // A procedure, a loop, If with ElseIf, strings and numbers.
    for (int iRule : {36, 120, 111, 113, 25, 23, 24})
        EXPECT_EQ(tRules.count(iRule), 1u) << "start.txt has no node of rule " << iRule;
    EXPECT_EQ(tCalled.count("inputbox"), 0u);
    EXPECT_EQ(tCalled.count("msgbox"), 0u);  // a modal box would stop the run until answered
    EXPECT_EQ(tCalled.count("print"), 1u);
}

}  // namespace
}  // namespace nbx::dialect_test
