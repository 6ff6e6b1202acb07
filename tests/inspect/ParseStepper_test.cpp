// The parse stepper walks the recorded steps of the dialect's own table: where
// each command stops, what it reports, and which text it says is the look-ahead
// and which is already reduced, read off data/nbx.grm by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "grammar/GrammarParser.h"
#include "inspect/FrontEndViews.h"
#include "inspect/cParseStepper.h"

namespace nbx::test {
namespace {

std::vector<ParseStep> Steps(const std::string& sSource) {
    GrammarParser oParser;
    EXPECT_TRUE(oParser.LoadCompiledGrammar(NBX_TEST_DATA_DIR "/nbx.cgt"));
    std::vector<ParseStep> tSteps;
    ParseForView(oParser, sSource, tSteps);
    return tSteps;
}

std::string Spans(const std::vector<SourceSpan>& tSpans) {
    std::string s;
    for (const SourceSpan& o : tSpans) s += (s.empty() ? "" : " ") + SpanText(o);
    return s;
}

std::string LookaheadText(const cParseStepper& o) {
    SourceSpan oSpan;
    return o.Lookahead(oSpan) ? SpanText(oSpan) : "none";
}

TEST(ParseStepper, StatementsStopAtEachLineThenAccept) {
    cParseStepper o(Steps("x = 1\r\ny = x + 2\r\n"));
    ASSERT_FALSE(o.Steps().empty());
    EXPECT_EQ(o.Current(), -1);
    EXPECT_EQ(LookaheadText(o), "1:1-1:2");  // before the first step the driver sees x
    // The program's lines are empty before the first one is read.
    EXPECT_EQ(o.Step(), cParseStepper::eHalt::Reduction);
    EXPECT_EQ(o.Steps()[0].RuleText, "<Top Lines> ::= ");
    EXPECT_EQ(o.Step(), cParseStepper::eHalt::Shift);
    EXPECT_EQ(o.Steps()[1].LookaheadText, "x");

    EXPECT_EQ(o.StepToStatement(), cParseStepper::eHalt::Statement);
    EXPECT_EQ(o.Steps()[static_cast<std::size_t>(o.Current())].RuleText, "<Line> ::= <Simple Statement> <NL>");
    EXPECT_EQ(Spans(o.ReducedSpans()), "1:1-2:1");
    EXPECT_EQ(LookaheadText(o), "2:1-2:2");

    EXPECT_EQ(o.StepToStatement(), cParseStepper::eHalt::Statement);
    EXPECT_EQ(Spans(o.ReducedSpans()), "1:1-2:1 2:1-3:1");
    EXPECT_EQ(o.Continue(), cParseStepper::eHalt::Accept);
    EXPECT_TRUE(o.AtEnd());
    EXPECT_EQ(Spans(o.ReducedSpans()), "1:1-3:1");
    EXPECT_EQ(o.Step(), cParseStepper::eHalt::End);
    EXPECT_EQ(o.Continue(), cParseStepper::eHalt::End);

    // The walked tree numbers its nodes as the tree of all steps does.
    ParseTree oAll;
    for (const ParseStep& oStep : o.Steps()) oAll.Add(oStep);
    EXPECT_EQ(o.Tree().Text(), oAll.Text());
    EXPECT_EQ(o.CurrentNode(), oAll.Root());

    o.Restart();
    EXPECT_EQ(o.Done(), 0u);
    EXPECT_TRUE(o.ReducedSpans().empty());
    EXPECT_EQ(o.Continue(), cParseStepper::eHalt::Accept);
}

// Mid-expression the stack holds <Name>, the token '=' and the sum: the name and
// the sum are reduced text, the '=' is not, and the line end is the look-ahead.
TEST(ParseStepper, ReductionsShowTheReducedTextAndTheLookahead) {
    cParseStepper o(Steps("x = 1 + 2\r\n"));
    std::string sRule;
    while (sRule.rfind("<Add Expr> ::= <Add Expr> '+'", 0) != 0) {
        ASSERT_EQ(o.StepToReduction(), cParseStepper::eHalt::Reduction) << "no sum reduced";
        sRule = o.Steps()[static_cast<std::size_t>(o.Current())].RuleText;
    }
    EXPECT_EQ(Spans(o.ReducedSpans()), "1:1-1:2 1:5-1:10");
    EXPECT_EQ(LookaheadText(o), "1:10-2:1");
    const ParseTreeNode& oNode = o.Tree().Nodes()[static_cast<std::size_t>(o.CurrentNode())];
    EXPECT_EQ(oNode.Text, sRule);
    EXPECT_EQ(SpanText(oNode.Span), "1:5-1:10");
}

struct tErrorCase {
    const char* sName;
    const char* sSource;
    const char* sAt;        // the look-ahead the error stops on
    const char* sExpected;  // one of the tokens the error lists
};

class ParseStepperErrors : public ::testing::TestWithParam<tErrorCase> {};

// Every command stops at a syntax error and stays there; the look-ahead is the
// token the parser could not take.
TEST_P(ParseStepperErrors, EveryCommandStopsAtTheError) {
    const tErrorCase& c = GetParam();
    for (int iCommand = 0; iCommand < 3; ++iCommand) {
        cParseStepper o(Steps(c.sSource));
        cParseStepper::eHalt eHalt = cParseStepper::eHalt::Shift;
        for (int i = 0; i < 1000 && eHalt != cParseStepper::eHalt::Error && eHalt != cParseStepper::eHalt::End; ++i)
            eHalt = iCommand == 0 ? o.StepToReduction() : iCommand == 1 ? o.StepToStatement() : o.Continue();
        ASSERT_EQ(eHalt, cParseStepper::eHalt::Error) << "command " << iCommand;
        const ParseStep& oError = o.Steps()[static_cast<std::size_t>(o.Current())];
        EXPECT_EQ(oError.What, ParseStep::Kind::SyntaxError);
        EXPECT_EQ(LookaheadText(o), c.sAt);
        EXPECT_NE(std::find(oError.Expected.begin(), oError.Expected.end(), c.sExpected), oError.Expected.end());
        EXPECT_EQ(o.CurrentNode(), -1);
        EXPECT_EQ(o.Step(), cParseStepper::eHalt::End);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ParseStepperErrors,
    ::testing::Values(tErrorCase{"TwoEquals", "x = = 1\r\n", "1:5-1:6", "Integer"},
                      tErrorCase{"SumWithoutRight", "x = 1 +\r\n", "1:8-2:1", "Identifier"},
                      tErrorCase{"SecondLine", "x = 1\r\nWend\r\n", "2:1-2:5", "Identifier"}),
    [](const ::testing::TestParamInfo<tErrorCase>& i) { return std::string(i.param.sName); });

TEST(ParseStepper, StatementSymbolsAreChosen) {
    const std::vector<ParseStep> tSteps = Steps("x = 1\r\n");
    cParseStepper oAssignments(tSteps, {"<Assignment>"});
    EXPECT_EQ(oAssignments.StepToStatement(), cParseStepper::eHalt::Statement);
    EXPECT_EQ(oAssignments.Steps()[static_cast<std::size_t>(oAssignments.Current())].RuleText.rfind("<Assignment> ::=", 0), 0u);
    cParseStepper oNone(tSteps, {});
    EXPECT_EQ(oNone.StepToStatement(), cParseStepper::eHalt::Accept);
}

TEST(ParseStepper, NoStepsEndAtOnce) {
    cParseStepper o;
    EXPECT_EQ(o.Step(), cParseStepper::eHalt::End);
    EXPECT_EQ(o.Continue(), cParseStepper::eHalt::End);
    EXPECT_EQ(LookaheadText(o), "none");
    EXPECT_TRUE(o.ReducedSpans().empty());
}

}  // namespace
}  // namespace nbx::test

namespace nbx::test {
namespace {

// What a viewer reads off the walk at one moment.
struct tWalkState {
    std::size_t lDone;
    std::int32_t lNode;
    std::string sReduced;
    std::string sLookahead;
    std::size_t lTreeNodes;
    bool operator==(const tWalkState&) const = default;
};

tWalkState StateOf(const cParseStepper& o) {
    return {o.Done(), o.CurrentNode(), Spans(o.ReducedSpans()), LookaheadText(o), o.Tree().Nodes().size()};
}

// A walk back stands exactly where the walk forward stood before the command it
// undoes, command by command, whatever unit each had.
TEST(ParseStepper, StepBackUndoesEachCommandByItsUnit) {
    cParseStepper o(Steps("x = 1\r\ny = x + 2 * 3\r\n"));
    using tCommand = cParseStepper::eHalt (cParseStepper::*)();
    const std::vector<std::pair<tCommand, std::string>> tCommands = {
        {&cParseStepper::Step, "action"},       {&cParseStepper::StepToReduction, "reduction"},
        {&cParseStepper::StepToStatement, "statement"}, {&cParseStepper::Step, "action"},
        {&cParseStepper::StepToReduction, "reduction"}, {&cParseStepper::Continue, "continue"}};
    std::vector<tWalkState> tBefore;
    for (const auto& [pCommand, sUnit] : tCommands) {
        tBefore.push_back(StateOf(o));
        (o.*pCommand)();
        EXPECT_EQ(o.StepBackUnit(), sUnit);
    }
    ASSERT_TRUE(o.AtEnd());
    for (auto it = tBefore.rbegin(); it != tBefore.rend(); ++it) {
        ASSERT_TRUE(o.StepBack());
        EXPECT_EQ(StateOf(o), *it);
    }
    EXPECT_EQ(o.Done(), 0u);
    EXPECT_FALSE(o.StepBack());
}

TEST(ParseStepper, StepBackWithNothingToUndoGoesOneStep) {
    cParseStepper o(Steps("x = 1\r\n"));
    o.StepToStatement();
    const std::size_t lDone = o.Done();
    ASSERT_GT(lDone, 2u);
    ASSERT_TRUE(o.StepBack());
    EXPECT_EQ(o.Done(), 0u);
    // After the undo record is used up (a restart clears it), one step at a time.
    o.StepToStatement();
    o.Restart();
    o.Step();
    o.Step();
    ASSERT_TRUE(o.StepBack());
    EXPECT_EQ(o.Done(), 1u);
}

}  // namespace
}  // namespace nbx::test
