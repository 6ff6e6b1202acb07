// The front end's views on the dialect's own table: token streams, trees with
// their bytecode and the parser's steps, with expectations read off data/nbx.grm.
// Trees and steps leave out the long chains of one-nonterminal rules that every
// expression climbs (<Expr> ::= <Imp Expr> ... <Value> ::= <Literal>), so the
// blocks below stay readable; the stack check walks every step, chains included.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "InspectFixture.h"
#include "grammar/TableFile.h"
#include "inspect/FrontEndViews.h"
#include "inspect/cCodeMap.h"

namespace nbx::test {
namespace {

const GrammarTables& Tables() {
    static const GrammarTables o = [] {
        GrammarTables t;
        std::string sError;
        if (!ReadTableFile(NBX_TEST_DATA_DIR "/nbx.cgt", t, sError)) ADD_FAILURE() << sError;
        return t;
    }();
    return o;
}

// The lines of sText that are not a one-nonterminal rule's node.
std::string WithoutChains(const std::string& sText) {
    static const std::regex oChain(R"(^ *<[^>]+> ::= <[^>]+>  .*)");
    std::istringstream in(sText);
    std::string s, sLine;
    while (std::getline(in, sLine))
        if (!std::regex_match(sLine, oChain)) s += sLine + "\n";
    return s;
}

// The steps without stacks and state numbers, chains left out: "shift If",
// "reduce <NL> ::= NewLine", "accept", "error: Identifier ...".
std::string Actions(const std::vector<ParseStep>& tSteps) {
    static const std::regex oChain(R"(<[^>]+> ::= <[^>]+>)");
    std::string s;
    for (const ParseStep& o : tSteps) {
        switch (o.What) {
        case ParseStep::Kind::Shift: s += "shift " + o.Lookahead + "\n"; break;
        case ParseStep::Kind::Reduce:
            if (!std::regex_match(o.RuleText, oChain)) s += "reduce " + o.RuleText + "\n";
            break;
        case ParseStep::Kind::Accept: s += "accept\n"; break;
        default: {
            const std::string sStep = StepText(o);
            s += sStep.substr(sStep.rfind(" | ") + 3) + "\n";
        }
        }
    }
    return s;
}

struct tCase {
    const char* sName;
    const char* sSource;
    const char* sTokens;
    const char* sTree;  // chains left out; "" for a text that is not accepted
    const char* sActions;
};

const tCase kCases[] = {
    {"Assignment", "Dim x\nx = 1 ' one\n",
     "1:1-1:4  Dim  \"Dim\"\n"
     "1:4-1:5  (Whitespace)  \" \"  white space\n"
     "1:5-1:6  Identifier  \"x\"\n"
     "1:6-2:1  NewLine  \"\\r\\n\"\n"
     "2:1-2:2  Identifier  \"x\"\n"
     "2:2-2:3  (Whitespace)  \" \"  white space\n"
     "2:3-2:4  =  \"=\"\n"
     "2:4-2:5  (Whitespace)  \" \"  white space\n"
     "2:5-2:6  Integer  \"1\"\n"
     "2:6-2:7  (Whitespace)  \" \"  white space\n"
     "2:7-2:12  (Quote)  \"' one\"  comment\n"
     "2:12-3:1  NewLine  \"\\r\\n\"\n"
     "3:1-3:1  (EOF)\n",
     // The Dim's code (INDATA) belongs to no statement; the assignment's does.
     "  <Top Lines> ::= <Top Lines> <Top Line>  1:1-3:1  @2-7\n"
     "    <Top Lines> ::= <Top Lines> <Top Line>  1:1-2:1\n"
     "      <Top Lines> ::=   1:1-1:1\n"
     "        <Line> ::= <Declaration> <NL>  1:1-2:1\n"
     "          <Declaration> ::= <Access Opt> Dim <Declarators>  1:1-1:6\n"
     "            <Access Opt> ::=   1:1-1:1\n"
     "            Dim \"Dim\"  1:1-1:4\n"
     "            <Declarators> ::= Identifier  1:5-1:6\n"
     "              Identifier \"x\"  1:5-1:6\n"
     "          <NL> ::= NewLine  1:6-2:1\n"
     "            NewLine \"\\r\\n\"  1:6-2:1\n"
     "      <Line> ::= <Simple Statement> <NL>  2:1-3:1  @2-7\n"
     "          <Assignment> ::= <Name> = <Expr>  2:1-2:6  @2-7\n"
     "            <Name> ::= Identifier  2:1-2:2\n"
     "              Identifier \"x\"  2:1-2:2\n"
     "            = \"=\"  2:3-2:4\n"
     "                                              <Integer Literal> ::= Integer  2:5-2:6\n"
     "                                                Integer \"1\"  2:5-2:6\n"
     // The engine does not count the columns of a line comment's text.
     "        <NL> ::= NewLine  2:12-3:1\n"
     "          NewLine \"\\r\\n\"  2:12-3:1\n",
     "reduce <Top Lines> ::= \n"
     "reduce <Access Opt> ::= \n"
     "shift Dim\n"
     "shift Identifier\n"
     "reduce <Declarators> ::= Identifier\n"
     "reduce <Declaration> ::= <Access Opt> Dim <Declarators>\n"
     "shift NewLine\n"
     "reduce <NL> ::= NewLine\n"
     "reduce <Line> ::= <Declaration> <NL>\n"
     "reduce <Top Lines> ::= <Top Lines> <Top Line>\n"
     "shift Identifier\n"
     "reduce <Name> ::= Identifier\n"
     "shift =\n"
     "shift Integer\n"
     "reduce <Integer Literal> ::= Integer\n"
     "reduce <Assignment> ::= <Name> = <Expr>\n"
     "shift NewLine\n"
     "reduce <NL> ::= NewLine\n"
     "reduce <Line> ::= <Simple Statement> <NL>\n"
     "reduce <Top Lines> ::= <Top Lines> <Top Line>\n"
     "accept\n"},
    {"IfElseIf", "If 1 Then\nElseIf 2 Then\nEnd If\n",
     "1:1-1:3  If  \"If\"\n"
     "1:3-1:4  (Whitespace)  \" \"  white space\n"
     "1:4-1:5  Integer  \"1\"\n"
     "1:5-1:6  (Whitespace)  \" \"  white space\n"
     "1:6-1:10  Then  \"Then\"\n"
     "1:10-2:1  NewLine  \"\\r\\n\"\n"
     "2:1-2:7  ElseIf  \"ElseIf\"\n"
     "2:7-2:8  (Whitespace)  \" \"  white space\n"
     "2:8-2:9  Integer  \"2\"\n"
     "2:9-2:10  (Whitespace)  \" \"  white space\n"
     "2:10-2:14  Then  \"Then\"\n"
     "2:14-3:1  NewLine  \"\\r\\n\"\n"
     "3:1-3:4  End  \"End\"\n"
     "3:4-3:5  (Whitespace)  \" \"  white space\n"
     "3:5-3:7  If  \"If\"\n"
     "3:7-4:1  NewLine  \"\\r\\n\"\n"
     "4:1-4:1  (EOF)\n",
     // The If's jump over the ElseIf at the end of its branch belongs to no statement.
     "  <Top Lines> ::= <Top Lines> <Top Line>  1:1-4:1  @2-7,11-18\n"
     "    <Top Lines> ::=   1:1-1:1\n"
     "      <Line> ::= <If Statement> <NL>  1:1-4:1  @2-7,11-18\n"
     "        <If Statement> ::= If <Expr> Then <NL> <Block> <Else Part>  1:1-3:7  @2-7,11-18\n"
     "          If \"If\"  1:1-1:3\n"
     "                                            <Integer Literal> ::= Integer  1:4-1:5\n"
     "                                              Integer \"1\"  1:4-1:5\n"
     "          Then \"Then\"  1:6-1:10\n"
     "          <NL> ::= NewLine  1:10-2:1\n"
     "            NewLine \"\\r\\n\"  1:10-2:1\n"
     "          <Block> ::=   2:1-2:1\n"
     "          <Else Part> ::= ElseIf <Expr> Then <NL> <Block> <Else Part>  2:1-3:7  @11-18\n"
     "            ElseIf \"ElseIf\"  2:1-2:7\n"
     "                                              <Integer Literal> ::= Integer  2:8-2:9\n"
     "                                                Integer \"2\"  2:8-2:9\n"
     "            Then \"Then\"  2:10-2:14\n"
     "            <NL> ::= NewLine  2:14-3:1\n"
     "              NewLine \"\\r\\n\"  2:14-3:1\n"
     "            <Block> ::=   3:1-3:1\n"
     "              <End If> ::= End If  3:1-3:7\n"
     "                End \"End\"  3:1-3:4\n"
     "                If \"If\"  3:5-3:7\n"
     "        <NL> ::= NewLine  3:7-4:1\n"
     "          NewLine \"\\r\\n\"  3:7-4:1\n",
     "reduce <Top Lines> ::= \n"
     "shift If\n"
     "shift Integer\n"
     "reduce <Integer Literal> ::= Integer\n"
     "shift Then\n"
     "shift NewLine\n"
     "reduce <NL> ::= NewLine\n"
     "reduce <Block> ::= \n"
     "shift ElseIf\n"
     "shift Integer\n"
     "reduce <Integer Literal> ::= Integer\n"
     "shift Then\n"
     "shift NewLine\n"
     "reduce <NL> ::= NewLine\n"
     "reduce <Block> ::= \n"
     "shift End\n"
     "shift If\n"
     "reduce <End If> ::= End If\n"
     "reduce <Else Part> ::= ElseIf <Expr> Then <NL> <Block> <Else Part>\n"
     "reduce <If Statement> ::= If <Expr> Then <NL> <Block> <Else Part>\n"
     "shift NewLine\n"
     "reduce <NL> ::= NewLine\n"
     "reduce <Line> ::= <If Statement> <NL>\n"
     "reduce <Top Lines> ::= <Top Lines> <Top Line>\n"
     "accept\n"},
    {"Call", "print(\"hi\")\n",
     "1:1-1:6  Identifier  \"print\"\n"
     "1:6-1:7  '('  \"(\"\n"
     "1:7-1:11  String  \"\\\"hi\\\"\"\n"
     "1:11-1:12  ')'  \")\"\n"
     "1:12-2:1  NewLine  \"\\r\\n\"\n"
     "2:1-2:1  (EOF)\n",
     "  <Top Lines> ::= <Top Lines> <Top Line>  1:1-2:1  @2-10\n"
     "    <Top Lines> ::=   1:1-1:1\n"
     "      <Line> ::= <Simple Statement> <NL>  1:1-2:1  @2-10\n"
     "          <Call Statement> ::= <Name> '(' <Args> ')'  1:1-1:12  @2-10\n"
     "            <Name> ::= Identifier  1:1-1:6\n"
     "              Identifier \"print\"  1:1-1:6\n"
     "            '(' \"(\"  1:6-1:7\n"
     "                                              <Literal> ::= String  1:7-1:11\n"
     "                                                String \"\\\"hi\\\"\"  1:7-1:11\n"
     "            ')' \")\"  1:11-1:12\n"
     "        <NL> ::= NewLine  1:12-2:1\n"
     "          NewLine \"\\r\\n\"  1:12-2:1\n",
     "reduce <Top Lines> ::= \n"
     "shift Identifier\n"
     "reduce <Name> ::= Identifier\n"
     "shift '('\n"
     "shift String\n"
     "reduce <Literal> ::= String\n"
     "shift ')'\n"
     "reduce <Call Statement> ::= <Name> '(' <Args> ')'\n"
     "shift NewLine\n"
     "reduce <NL> ::= NewLine\n"
     "reduce <Line> ::= <Simple Statement> <NL>\n"
     "reduce <Top Lines> ::= <Top Lines> <Top Line>\n"
     "accept\n"},
    // After <Name> '=' an <Expr> must start: a name, a literal, '(', a sign or Not.
    {"SyntaxError", "x = = 1\n",
     "1:1-1:2  Identifier  \"x\"\n"
     "1:2-1:3  (Whitespace)  \" \"  white space\n"
     "1:3-1:4  =  \"=\"\n"
     "1:4-1:5  (Whitespace)  \" \"  white space\n"
     "1:5-1:6  =  \"=\"\n"
     "1:6-1:7  (Whitespace)  \" \"  white space\n"
     "1:7-1:8  Integer  \"1\"\n"
     "1:8-2:1  NewLine  \"\\r\\n\"\n"
     "2:1-2:1  (EOF)\n",
     "",
     "reduce <Top Lines> ::= \n"
     "shift Identifier\n"
     "reduce <Name> ::= Identifier\n"
     "shift =\n"
     "syntax error, expected: Identifier Integer HexInteger OctInteger Real String Empty True False '(' '+' '-' "
     "Not\n"},
};

class FrontEndViews : public ::testing::TestWithParam<tCase> {};

TEST_P(FrontEndViews, TokensTreeAndSteps) {
    const tCase& c = GetParam();
    EXPECT_EQ(TokensText(TokenizeForView(Tables(), c.sSource)), c.sTokens);

    GrammarParser oParser;
    ASSERT_TRUE(oParser.LoadCompiledGrammar(NBX_TEST_DATA_DIR "/nbx.cgt"));
    std::vector<ParseStep> tSteps;
    const bool bAccepted = ParseForView(oParser, c.sSource, tSteps);
    EXPECT_EQ(bAccepted, *c.sTree != '\0');
    EXPECT_EQ(Actions(tSteps), c.sActions);
    if (!bAccepted) return;

    ParseTree oTree;
    for (const ParseStep& o : tSteps) oTree.Add(o);
    const tBuild b = Build(c.sSource);
    ASSERT_TRUE(b.bOk) << (b.tLog.empty() ? "" : b.tLog[0]);
    const auto tAddresses = NodeAddresses(oTree, *b.oProgram.oCode, *b.oProgram.oSourceMap, false);
    EXPECT_EQ(WithoutChains(TreeText(oTree, tAddresses, cCodeMap(*b.oProgram.oCode))), c.sTree);
}

// Each step's stack is the one before it with the action applied: a shift pushes
// the look-ahead with the state entered, a reduction pops its right-hand side and
// pushes its head with the goto state.
TEST_P(FrontEndViews, EveryStepFollowsFromTheOneBefore) {
    GrammarParser oParser;
    ASSERT_TRUE(oParser.LoadCompiledGrammar(NBX_TEST_DATA_DIR "/nbx.cgt"));
    std::vector<ParseStep> tSteps;
    ParseForView(oParser, GetParam().sSource, tSteps);
    ASSERT_FALSE(tSteps.empty());
    EXPECT_EQ(StackText(tSteps[0]), "0");
    for (std::size_t i = 0; i + 1 < tSteps.size(); ++i) {
        auto tStack = tSteps[i].Stack;
        const ParseStep& o = tSteps[i];
        if (o.What == ParseStep::Kind::Shift) {
            tStack.emplace_back(static_cast<std::int16_t>(o.State), o.Lookahead);
        } else {
            ASSERT_EQ(o.What, ParseStep::Kind::Reduce) << "step " << i + 1;
            ASSERT_LE(static_cast<std::size_t>(o.RuleLength), tStack.size() - 1);
            tStack.resize(tStack.size() - static_cast<std::size_t>(o.RuleLength));
            tStack.emplace_back(static_cast<std::int16_t>(o.Goto), o.RuleText.substr(0, o.RuleText.find(" ::=")));
        }
        EXPECT_EQ(tSteps[i + 1].Stack, tStack) << "step " << i + 2;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrontEndViews, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.sName); });

// The token view cuts the text as the engine does: its terminals, white space and
// comments left out, are the ones the parser shifts, at the same places, on every
// example program.
TEST(FrontEndViewsExamples, TerminalsAreTheOnesTheParserShifts) {
    GrammarParser oParser;
    ASSERT_TRUE(oParser.LoadCompiledGrammar(NBX_TEST_DATA_DIR "/nbx.cgt"));
    int iPrograms = 0;
    for (const auto& oEntry : std::filesystem::directory_iterator(NBX_TEST_EXAMPLES_DIR)) {
        if (oEntry.path().extension() != ".vb") continue;
        SCOPED_TRACE(oEntry.path().filename().string());
        const std::string sSource = ReadTextFile(oEntry.path().string());
        std::vector<ParseStep> tSteps;
        if (!ParseForView(oParser, sSource, tSteps)) continue;
        ++iPrograms;
        std::string sShifted, sViewed;
        for (const ParseStep& o : tSteps)
            if (o.What == ParseStep::Kind::Shift) sShifted += o.Lookahead + " " + QuotedText(o.LookaheadText) + " " + SpanText(o.LookaheadSpan) + "\n";
        for (const tViewToken& o : TokenizeForView(Tables(), sSource))
            if (o.eWhat == tViewToken::eClass::Terminal) sViewed += o.sSymbol + " " + QuotedText(o.sText) + " " + SpanText(o.oSpan) + "\n";
        EXPECT_EQ(sViewed, sShifted);
    }
    EXPECT_GT(iPrograms, 0);
}

// A character no terminal reads is a token of its own, and the scan goes on.
TEST(FrontEndViewsTokens, LexicalErrorIsOneCharacterAndTheScanGoesOn) {
    EXPECT_EQ(TokensText(TokenizeForView(Tables(), "x$y")),
              "1:1-1:2  Identifier  \"x\"\n"
              "1:2-1:3  (Error)  \"$\"  lexical error\n"
              "1:3-1:4  Identifier  \"y\"\n"
              "1:4-1:4  (EOF)\n");
}

// Block comments, on a small table written out here: "{" opens one, "}" closes it,
// they nest, and one the text never closes runs to its end.
TEST(FrontEndViewsTokens, BlockCommentsNestAndRunToTheEnd) {
    GrammarTables t;
    t.symbols = {{"EOF", kSymbolEnd}, {"Error", kSymbolError}, {"Whitespace", kSymbolWhitespace},
                 {"a", kSymbolTerminal}, {"Comment Start", kSymbolCommentStart}, {"Comment End", kSymbolCommentEnd}};
    t.charSets = {u"a", u" ", u"{", u"}"};
    t.initialDfaState = 0;
    t.dfaStates = {{-1, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}}, {3, {}}, {2, {{1, 2}}}, {4, {}}, {5, {}}};
    EXPECT_EQ(TokensText(TokenizeForView(t, "a  {a {a} a} a")),
              "1:1-1:2  a  \"a\"\n"
              "1:2-1:4  (Whitespace)  \"  \"  white space\n"
              "1:4-1:13  (Comment Start)  \"{a {a} a}\"  comment\n"
              "1:13-1:14  (Whitespace)  \" \"  white space\n"
              "1:14-1:15  a  \"a\"\n"
              "1:15-1:15  (EOF)\n");
    EXPECT_EQ(TokensText(TokenizeForView(t, "{a\n{}")),
              "1:1-2:3  (Comment Start)  \"{a\\r\\n{}\"  comment\n"
              "2:3-2:3  (EOF)\n");
}

}  // namespace
}  // namespace nbx::test

namespace nbx::test {
namespace {

// What a step shows, as text.
std::vector<std::string> StepTexts(const std::vector<ParseStep>& tSteps) {
    std::vector<std::string> t;
    for (const ParseStep& o : tSteps) t.push_back(StepText(o) + " @" + SpanText(o.LookaheadSpan));
    return t;
}

// The head of a long text is whole lines within both limits (at least one line),
// and its parse is exactly the first steps of the whole text's parse: all of them
// until the look-ahead reaches the head's end, none after it.
TEST(FrontEndViewsHead, TheHeadsStepsBeginTheWholeParse) {
    const std::string sText =
        "Dim i = 0\n"
        "While i < 3\n"
        "    i = i + 1 ' count\n"
        "Wend\n"
        "print(i)\n";
    struct tCase {
        std::size_t lLines, lBytes;
        std::string_view sHead;
    };
    const tCase tCases[] = {
        {1, 1000, "Dim i = 0\n"},
        {3, 1000, "Dim i = 0\nWhile i < 3\n    i = i + 1 ' count\n"},
        {9, 1000, sText},
        {9, 15, "Dim i = 0\n"},               // the second line ends past 15 bytes
        {9, 3, "Dim i = 0\n"},                // one line at least
        {5, 1000, sText},
    };
    for (const tCase& c : tCases) EXPECT_EQ(ViewHead(sText, c.lLines, c.lBytes), c.sHead) << c.lLines << " " << c.lBytes;
    EXPECT_EQ(ViewHead("a = 1", 1, 1), "a = 1");  // no line end: the whole text

    GrammarParser oParser;
    ASSERT_TRUE(oParser.LoadCompiledGrammar(NBX_TEST_DATA_DIR "/nbx.cgt"));
    std::vector<ParseStep> tWhole;
    ASSERT_TRUE(ParseForView(oParser, sText, tWhole));
    const std::vector<std::string> tAll = StepTexts(tWhole);
    std::size_t lBefore = 0;
    for (std::size_t lLines = 1; lLines <= 4; ++lLines) {
        SCOPED_TRACE(lLines);
        const std::string_view sHead = ViewHead(sText, lLines, 1000);
        std::vector<ParseStep> tSteps;
        EXPECT_FALSE(ParseHeadForView(oParser, sHead, false, tSteps));
        ASSERT_LE(tSteps.size(), tAll.size());
        EXPECT_GT(tSteps.size(), lBefore);  // a longer head shows more
        lBefore = tSteps.size();
        const std::vector<std::string> tHead = StepTexts(tSteps);
        EXPECT_EQ(tHead, std::vector<std::string>(tAll.begin(), tAll.begin() + static_cast<std::ptrdiff_t>(tHead.size())));
        // The next step of the whole parse reads past the head.
        EXPECT_GT(tWhole[tSteps.size()].LookaheadSpan.StartLine, static_cast<std::int32_t>(lLines));
        for (const ParseStep& o : tSteps) EXPECT_LE(o.LookaheadSpan.StartLine, static_cast<std::int32_t>(lLines));
    }
    // The whole text as its own head is the whole parse.
    std::vector<ParseStep> tSame;
    EXPECT_TRUE(ParseHeadForView(oParser, sText, true, tSame));
    EXPECT_EQ(StepTexts(tSame), tAll);
}

}  // namespace
}  // namespace nbx::test
