// The parse driver watched step by step: the steps and the tree recorded through the
// engine's read-only view of its stack and latest action, checked against steps worked
// out by hand from the grammar's LALR(1) automaton.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParseTrace.h"
#include "grammar/GrammarParser.h"
#include "grammar/ParseSteps.h"
#include "grammar/ParseTree.h"
#include "grammar/TableFile.h"

namespace nbx::test {
namespace {

// Symbols: 0 EOF, 1 Error, 2 Num, 3 Id, 4 Blank, 5 =, 6 '+', 7 <S>, 8 <E>.
// Rules: 0 <S> ::= Id = <E>, 1 <E> ::= <E> '+' Num, 2 <E> ::= Num.
// LR(0) states: 0 -Id-> 1 -=-> 3; 0 -<S>-> 2, which accepts; 3 -Num-> 4; 3 -<E>-> 5;
// 5 -'+'-> 6 -Num-> 7. States 4 and 7 reduce on (EOF) and '+', state 5 by rule 0 on (EOF).
const char* const kAssign =
    "%start <S>;\n"
    "token Num = {digit}+;\n"
    "token Id = {letter}+;\n"
    "whitespace Blank = {whitespace}+;\n"
    "<S> ::= Id '=' <E>;\n"
    "<E> ::= <E> '+' Num | Num;\n";

// Opens the text on a parser that must already have its grammar loaded, runs the parse to its end
// and returns the printed steps, numbered from 1 because the vector is new on each call. The last
// message goes to lLast, so a caller may read it only after the call.
std::string Steps(GrammarParser& p, const std::string& sText, std::int32_t& lLast) {
    p.OpenTextString(sText);
    std::vector<ParseStep> tSteps;
    lLast = RecordParse(p, tSteps);
    return StepsText(tSteps);
}

TEST(ParseSteps, EveryShiftReductionAndErrorWithStackAndLookahead) {
    // One parser serves all the cases, so each text after the first also checks that
    // OpenTextString clears what the parse before it left behind, including one that stopped on an
    // error.
    GrammarParser p;
    LoadGrammar(p, kAssign);
    struct Case { const char* name; const char* text; std::int32_t last; const char* steps; };
    // A step shows the stack before its action, bottom first, each symbol followed by the state
    // entered on it. In step 4 of the first case, rule 2 pops Num with state 4, which uncovers
    // state 3, and the goto from 3 on <E> leads to 5, the top of the stack in step 5.
    const Case cases[] = {
        {"accepted, white space between tokens", "x = 1 + 2", GrammarParser::MessageAccept,
         "1  stack 0 | lookahead Id \"x\" | shift to state 1\n"
         "2  stack 0 Id 1 | lookahead = \"=\" | shift to state 3\n"
         "3  stack 0 Id 1 = 3 | lookahead Num \"1\" | shift to state 4\n"
         "4  stack 0 Id 1 = 3 Num 4 | lookahead '+' \"+\" | reduce by rule 2 <E> ::= Num, goto state 5\n"
         "5  stack 0 Id 1 = 3 <E> 5 | lookahead '+' \"+\" | shift to state 6\n"
         "6  stack 0 Id 1 = 3 <E> 5 '+' 6 | lookahead Num \"2\" | shift to state 7\n"
         "7  stack 0 Id 1 = 3 <E> 5 '+' 6 Num 7 | lookahead (EOF) | reduce by rule 1 <E> ::= <E> '+' Num, goto state 5\n"
         "8  stack 0 Id 1 = 3 <E> 5 | lookahead (EOF) | reduce by rule 0 <S> ::= Id = <E>, goto state 2\n"
         "9  stack 0 <S> 2 | lookahead (EOF) | accept\n"},
        {"syntax error lists what the state accepts", "x = 1 + +", GrammarParser::MessageSyntaxError,
         "1  stack 0 | lookahead Id \"x\" | shift to state 1\n"
         "2  stack 0 Id 1 | lookahead = \"=\" | shift to state 3\n"
         "3  stack 0 Id 1 = 3 | lookahead Num \"1\" | shift to state 4\n"
         "4  stack 0 Id 1 = 3 Num 4 | lookahead '+' \"+\" | reduce by rule 2 <E> ::= Num, goto state 5\n"
         "5  stack 0 Id 1 = 3 <E> 5 | lookahead '+' \"+\" | shift to state 6\n"
         "6  stack 0 Id 1 = 3 <E> 5 '+' 6 | lookahead '+' \"+\" | syntax error, expected: Num\n"},
        {"syntax error at the first token", "1", GrammarParser::MessageSyntaxError,
         "1  stack 0 | lookahead Num \"1\" | syntax error, expected: Id\n"},
        {"lexical error", "x = $", GrammarParser::MessageLexicalError,
         "1  stack 0 | lookahead Id \"x\" | shift to state 1\n"
         "2  stack 0 Id 1 | lookahead = \"=\" | shift to state 3\n"
         "3  stack 0 Id 1 = 3 | lookahead (Error) \"$\" | lexical error: no terminal reads this text\n"},
    };
    for (const Case& c : cases) {
        std::int32_t lLast = 0;
        EXPECT_EQ(Steps(p, c.text, lLast), c.steps) << c.name;
        // Must stay below the Steps call, which fills lLast; it catches a parse that prints the
        // right steps but ends with another message.
        EXPECT_EQ(lLast, c.last) << c.name;
    }
}

// A step the table cannot take says what the engine met; with no table loaded, so.
TEST(ParseSteps, AnInternalErrorSaysWhatTheTableLacks) {
    GrammarParser p;
    std::int32_t lLast = 0;
    EXPECT_EQ(Steps(p, "x", lLast), "1  stack 0 | lookahead  | internal error: no grammar table is loaded\n");
    EXPECT_EQ(lLast, GrammarParser::MessageNotLoadedError);

    TempFile f;
    std::string sErrors;
    ASSERT_TRUE(BuildGrammarFile(kAssign, f.Path(), sErrors)) << sErrors;
    GrammarTables t;
    ASSERT_TRUE(ReadTableFile(f.Path(), t, sErrors)) << sErrors;
    for (GrammarTables::Action& a : t.lalrStates[0])
        if (a.action == 1) a.target = 40;  // every shift of state 0 to a state the table lacks
    ASSERT_TRUE(p.LoadGrammarTables(t));
    const std::string sSteps = Steps(p, "x = 1", lLast);
    EXPECT_EQ(lLast, GrammarParser::MessageInternalError);
    EXPECT_NE(sSteps.find("internal error: the parser reached LALR state 40, which the grammar table does not hold (it has 8)"),
              std::string::npos)
        << sSteps;
}

TEST(ParseSteps, EngineViewStartsEmptyOnEveryNewText) {
    GrammarParser p;
    LoadGrammar(p, kAssign);
    std::int32_t lLast = 0;
    // The returned text is not needed here; the call is made for the used stack and action it
    // leaves in the parser.
    Steps(p, "x = 1", lLast);
    ASSERT_EQ(lLast, GrammarParser::MessageAccept);
    EXPECT_EQ(p.LastAction().What, GrammarParser::Action::Accept);
    // Reading a token adds nothing to the serial: it counts the shifts to states 1, 3 and 4, the
    // reductions by rules 2 and 0, and the accept.
    EXPECT_EQ(p.LastAction().Serial, 6u);  // three shifts, two reductions and accept

    // Parse has not run on this text yet, so the checks up to the next Parse call see only what
    // OpenTextString itself resets.
    p.OpenTextString("y = 2");
    EXPECT_EQ(p.LastAction().What, GrammarParser::Action::None);
    EXPECT_EQ(p.LastAction().Serial, 0u);
    // A fresh stack is not bare: one bottom entry holds the start state 0. The assertion stops the
    // test before the next line would dereference a missing entry.
    ASSERT_EQ(p.StackDepth(), 1);
    EXPECT_EQ(p.StackToken(0)->State(), 0);
    // An index equal to the depth gives null, so a caller can walk the stack until null.
    EXPECT_EQ(p.StackToken(1), nullptr);
    // The first call only reads y and leaves it as the look-ahead; the shift happens in the second
    // call, before it reads the next token.
    ASSERT_EQ(p.Parse(), GrammarParser::MessageTokenRead);
    ASSERT_EQ(p.Parse(), GrammarParser::MessageTokenRead);  // y shifted, = read
    EXPECT_EQ(p.LastAction().What, GrammarParser::Action::Shift);
    EXPECT_EQ(p.LastAction().Value, 1);
    // The action keeps the look-ahead it was decided on, here the shifted Id, although the parser
    // has since read the = token.
    EXPECT_EQ(p.LastAction().Lookahead, 3);  // Id
    ASSERT_EQ(p.StackDepth(), 2);
    EXPECT_EQ(p.StackToken(1)->Name(), "Id");
    EXPECT_EQ(p.StackToken(1)->State(), 1);
}

TEST(ParseTree, NodesCarryTheirRuleAndSourceSpan) {
    struct Case { const char* name; const char* grammar; const char* text; const char* tree; };
    // Lines and columns count from 1 and the end column is one past the last character: "1 + 2"
    // after two blanks takes columns 3 to 7 and prints as 2:3-2:8. A reduction spans from its
    // first child's start to its last child's end.
    const Case cases[] = {
        {"spans over lines (CR starts a line, LF takes no column)", kAssign, "x =\r\n  1 + 2",
         "<S> ::= Id = <E>  1:1-2:8\n"
         "  Id \"x\"  1:1-1:2\n"
         "  = \"=\"  1:3-1:4\n"
         "  <E> ::= <E> '+' Num  2:3-2:8\n"
         "    <E> ::= Num  2:3-2:4\n"
         "      Num \"1\"  2:3-2:4\n"
         "    '+' \"+\"  2:5-2:6\n"
         "    Num \"2\"  2:7-2:8\n"},
        // The chain rule <S> ::= <L> would be trimmed by default; the tree keeps it. The empty
        // rule's node is empty where the look-ahead a starts.
        {"empty rule and chain rule",
         "%start <S>;\ntoken Id = {letter}+;\nwhitespace Blank = ' '+;\n<S> ::= <L>;\n<L> ::= <L> Id | ;\n", "  a b",
         "<S> ::= <L>  1:3-1:6\n"
         "  <L> ::= <L> Id  1:3-1:6\n"
         "    <L> ::= <L> Id  1:3-1:4\n"
         "      <L> ::=   1:3-1:3\n"
         "      Id \"a\"  1:3-1:4\n"
         "    Id \"b\"  1:5-1:6\n"},
    };
    for (const Case& c : cases) {
        // The cases use different grammars, so each gets a parser of its own.
        GrammarParser p;
        LoadGrammar(p, c.grammar);
        p.OpenTextString(c.text);
        std::vector<ParseStep> tSteps;
        ASSERT_EQ(RecordParse(p, tSteps, false), GrammarParser::MessageAccept) << c.name;
        ParseTree oTree;
        // The tree is built from the recorded steps alone, and they go in parse order because a
        // bottom-up parse completes children before their parent.
        for (const ParseStep& oStep : tSteps) oTree.Add(oStep);
        EXPECT_EQ(oTree.Text(), c.tree) << c.name;
        // A negative root would turn into a huge index in the cast below, so the test stops here
        // first.
        ASSERT_GE(oTree.Root(), 0);
        EXPECT_EQ(oTree.Nodes()[static_cast<std::size_t>(oTree.Root())].Rule, 0) << c.name;
    }
}

TEST(ParseSteps, TokenTextIsQuotedWithVisibleControlCharacters) {
    struct Case { const char* text; const char* quoted; };
    // Quotes and backslashes get a backslash, CR, LF and tab their short escapes, and the other
    // control characters two hex digits, as byte 7F becomes \x7F.
    const Case cases[] = {
        {"abc", "\"abc\""}, {"a\"b\\c", "\"a\\\"b\\\\c\""}, {"\r\n\t", "\"\\r\\n\\t\""}, {"\x01\x7F", "\"\\x01\\x7F\""},
    };
    for (const Case& c : cases) EXPECT_EQ(QuotedText(c.text), c.quoted) << c.text;
}

}  // namespace
}  // namespace nbx::test
