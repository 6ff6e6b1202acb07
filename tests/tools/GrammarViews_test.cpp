// What nbxgram shows of a grammar besides its table: the automata in DOT (checked whole on a
// small grammar, and by Graphviz itself on the dialect's grammar), one LALR state explained,
// a text parsed with any table as a tree or as the parser's steps, and the shortest example
// a conflict report gives.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Build.h"
#include "NbxgramRun.h"
#include "tools/GrammarBuilder.h"
#include "tools/GrammarDot.h"
#include "tools/LalrExplain.h"

namespace nbx::test {
namespace {

// Symbols: 0 EOF, 1 Error, 2 Num, 3 '+', 4 <E>. Rules: 0 <E> ::= <E> '+' Num, 1 <E> ::= Num.
const char* const kSum =
    "%start <E>;\n"
    "token Num = {digit}+;\n"
    "<E> ::= <E> '+' Num | Num;\n";

struct Built {
    GrammarTables tables;
    LalrAutomaton automaton;
};

Built MustBuildWithAutomaton(const std::string& source) {
    Built b;
    std::vector<GrammarDiagnostic> diagnostics;
    EXPECT_TRUE(GrammarBuilder::BuildTables(source, b.tables, diagnostics, &b.automaton))
        << GrammarBuilder::Format(diagnostics, "grammar");
    return b;
}

TEST(GrammarDot, SmallGrammarsAutomataAreWrittenOutWhole) {
    const Built b = MustBuildWithAutomaton(kSum);
    // The LR(0) states, by hand: 0 the start; Num leads to 1, <E> to 2; from 2 '+' to 3,
    // from 3 Num to 4. Lookaheads: <E> is followed by '+' and end of file.
    EXPECT_EQ(GrammarDot::Lalr(b.tables, b.automaton),
              "digraph LALR {\n"
              "  node [shape=box];\n"
              "  start [shape=point];\n"
              "  start -> 0;\n"
              "  0 [label=\"State 0\\l(Start) ::= \u2022 <E>  {(EOF)}\\l<E> ::= \u2022 <E> '+' Num  {(EOF) '+'}\\l"
              "<E> ::= \u2022 Num  {(EOF) '+'}\\l\"];\n"
              "  1 [label=\"State 1\\l<E> ::= Num \u2022  {(EOF) '+'}\\l\"];\n"
              "  2 [label=\"State 2\\l<E> ::= <E> \u2022 '+' Num  {(EOF) '+'}\\l(Start) ::= <E> \u2022  {(EOF)}\\l\"];\n"
              "  3 [label=\"State 3\\l<E> ::= <E> '+' \u2022 Num  {(EOF) '+'}\\l\"];\n"
              "  4 [label=\"State 4\\l<E> ::= <E> '+' Num \u2022  {(EOF) '+'}\\l\"];\n"
              "  0 -> 1 [label=\"Num\"];\n"
              "  0 -> 2 [label=\"<E>\"];\n"
              "  2 -> 3 [label=\"'+'\"];\n"
              "  2 -> accept [label=\"(EOF)\"];\n"
              "  3 -> 4 [label=\"Num\"];\n"
              "  accept [shape=plaintext];\n"
              "}\n");
    // The tokenizer: '+' alone, or digits looping.
    EXPECT_EQ(GrammarDot::Dfa(b.tables),
              "digraph DFA {\n"
              "  rankdir=LR;\n"
              "  node [shape=circle];\n"
              "  start [shape=point];\n"
              "  start -> 0;\n"
              "  1 [shape=doublecircle, label=\"1\\n'+'\"];\n"
              "  2 [shape=doublecircle, label=\"2\\nNum\"];\n"
              "  0 -> 1 [label=\"[+]\"];\n"
              "  0 -> 2 [label=\"[0-9]\"];\n"
              "  2 -> 2 [label=\"[0-9]\"];\n"
              "}\n");
}

TEST(GrammarDot, LabelsEscapeQuotesBackslashesAndLineEnds) {
    struct Case { const char* text; const char* escaped; };
    const Case cases[] = {
        {"plain", "plain"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"[\\\\]", "[\\\\\\\\]"},
        {"one\ntwo\n", "one\\ltwo\\l"},
    };
    for (const Case& c : cases) EXPECT_EQ(GrammarDot::Escape(c.text), c.escaped) << c.text;
}

// Graphviz reads the file and draws it; a syntax error in the DOT text fails the run.
void ExpectDotDraws(const std::string& dotFile, const std::string& layout) {
    ASSERT_EQ(std::system("dot -V >/dev/null 2>&1"), 0) << "Graphviz's dot is needed (Debian: apt-get install graphviz)";
    const std::string svg = dotFile + ".svg", err = dotFile + ".err";
    const int status =
        std::system(("dot " + layout + " -Tsvg " + Quote(dotFile) + " -o " + Quote(svg) + " 2>" + Quote(err)).c_str());
    EXPECT_EQ(status, 0) << dotFile << ": " << ReadBytes(err);
    EXPECT_EQ(ReadBytes(err), "") << dotFile;
    EXPECT_NE(ReadBytes(svg).find("</svg>"), std::string::npos) << dotFile;
}

TEST(GrammarDot, GraphvizDrawsBothAutomataOfTheDialectAndOfAGrammarWithAwkwardSymbols) {
    const std::string awkward = ScratchPath("awkward.grm");
    // A backslash, a double quote and a brace as terminals, in item labels and character sets.
    WriteBytes(awkward,
               "%start <S>;\n"
               "token Name = {letter}+;\n"
               "<S> ::= Name '\\' Name | '\"' Name '\"' | '{' <S>;\n");
    const std::string dialect = std::string(NBX_SOURCE_DIR) + "/data/nbx.grm";
    struct Case { std::string grammar; const char* kind; const char* layout; };
    // The dialect's LALR automaton has some two hundred large states: dot's own layout takes
    // minutes on it, so the quick patchwork layout draws it (the reading of the text is the same).
    const Case cases[] = {
        {awkward, "dfa", ""}, {awkward, "lalr", ""}, {dialect, "dfa", ""}, {dialect, "lalr", "-Kpatchwork"},
    };
    for (const Case& c : cases) {
        const std::string out = ScratchPath(std::string(c.kind) + (c.grammar == awkward ? "_awkward" : "_dialect") + ".dot");
        const CliRun r = Nbxgram("--dot " + std::string(c.kind) + " " + Quote(c.grammar) + " -o " + Quote(out));
        ASSERT_EQ(r.code, 0) << c.grammar << " " << c.kind << "\n" << r.err;
        ExpectDotDraws(out, c.layout);
    }
    // Written to stdout without -o.
    const CliRun r = Nbxgram("--dot dfa " + Quote(awkward));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("0 -> 3 [label=\"[\\\\\\\\]\"]"), std::string::npos) << r.out;
}

TEST(LalrExplain, StateItemsWithLookaheadsAndActions) {
    const Built b = MustBuildWithAutomaton(kSum);
    struct Case { int state; const char* text; };
    const Case cases[] = {
        {0,
         "State 0\n"
         "  Kernel items\n"
         "    (Start) ::= \u2022 <E>  {(EOF)}\n"
         "  Closure items\n"
         "    <E> ::= \u2022 <E> '+' Num  {(EOF) '+'}\n"
         "    <E> ::= \u2022 Num  {(EOF) '+'}\n"
         "  Actions\n"
         "    Num  shift 1\n"
         "    <E>  goto 2\n"},
        {2,
         "State 2\n"
         "  Kernel items\n"
         "    <E> ::= <E> \u2022 '+' Num  {(EOF) '+'}\n"
         "    (Start) ::= <E> \u2022  {(EOF)}\n"
         "  Actions\n"
         "    (EOF)  accept\n"
         "    '+'  shift 3\n"},
        {4,
         "State 4\n"
         "  Kernel items\n"
         "    <E> ::= <E> '+' Num \u2022  {(EOF) '+'}\n"
         "  Actions\n"
         "    (EOF)  reduce 0 <E> ::= <E> '+' Num\n"
         "    '+'  reduce 0 <E> ::= <E> '+' Num\n"},
        {5, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LalrExplain::State(b.tables, b.automaton, c.state), c.text) << c.state;

    const std::string grm = ScratchPath("sum.grm");
    WriteBytes(grm, kSum);
    const CliRun r = Nbxgram("--explain 0 " + Quote(grm));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, cases[0].text);
    const CliRun missing = Nbxgram("--explain 5 " + Quote(grm));
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("there is no LALR state 5 (the states are 0 to 4)"), std::string::npos) << missing.err;
}

TEST(LalrConflict, ReportEndsWithAShortestExampleLeadingToTheState) {
    struct Case { const char* name; const char* grammar; std::vector<std::string> examples; };
    const Case cases[] = {
        {"dangling else",
         "token C = 'c';\n"
         "<S> ::= 'if' C 'then' <S> | 'if' C 'then' <S> 'else' <S> | 'x';\n",
         {"on lookahead else: ", "; shortest example: if C then <S> \u2022 else\n"}},
        {"ambiguous sum", "<E> ::= <E> '+' <E> | 'n';\n",
         {"on lookahead '+': ", "; shortest example: <E> '+' <E> \u2022 '+'\n"}},
        // The two states after 'a' 'c' and 'b' 'c' merge; the search takes the edge of the lower
        // symbol first, so the example goes through 'a'.
        {"LR(1) but not LALR(1)",
         "<S> ::= 'a' <A> 'd' | 'b' <B> 'd' | 'a' <B> 'e' | 'b' <A> 'e';\n<A> ::= 'c';\n<B> ::= 'c';\n",
         {"; shortest example: a c \u2022 d\n", "; shortest example: a c \u2022 e\n"}},
    };
    for (const Case& c : cases) {
        const std::string errors = MustFail(c.grammar);
        for (const std::string& part : c.examples) EXPECT_NE(errors.find(part), std::string::npos) << c.name << "\n" << errors;
    }
}

// Symbols: 0 EOF, 1 Error, 2 Num, 3 Id, 4 Blank, 5 = (no quotes: not special), 6 '+', 7 <S>, 8 <E>.
// Rules: 0 <S> ::= Id '=' <E>, 1 <E> ::= <E> '+' Num, 2 <E> ::= Num.
// LR(0) states: 0 start; 0 -Id-> 1 -'='-> 3; 0 -<S>-> 2 (accept); 3 -Num-> 4; 3 -<E>-> 5;
// 5 -'+'-> 6 -Num-> 7.
const char* const kAssign =
    "%start <S>;\n"
    "token Num = {digit}+;\n"
    "token Id = {letter}+;\n"
    "whitespace Blank = {whitespace}+;\n"
    "<S> ::= Id '=' <E>;\n"
    "<E> ::= <E> '+' Num | Num;\n";

TEST(CliParse, AnyTableParsesATextIntoATreeOrSteps) {
    const std::string grm = ScratchPath("assign.grm"), cgt = ScratchPath("assign.cgt"), text = ScratchPath("in.txt");
    WriteBytes(grm, kAssign);
    ASSERT_EQ(Nbxgram(Quote(grm) + " -o " + Quote(cgt)).code, 0);
    // A lone LF ends a line as CR LF does: the text goes to the engine with CR LF line ends.
    WriteBytes(text, "x =\n  1 + 2");
    const CliRun tree = Nbxgram("--parse " + Quote(cgt) + " " + Quote(text));
    EXPECT_EQ(tree.code, 0) << tree.err;
    EXPECT_EQ(tree.out,
              "<S> ::= Id = <E>  1:1-2:8\n"
              "  Id \"x\"  1:1-1:2\n"
              "  = \"=\"  1:3-1:4\n"
              "  <E> ::= <E> '+' Num  2:3-2:8\n"
              "    <E> ::= Num  2:3-2:4\n"
              "      Num \"1\"  2:3-2:4\n"
              "    '+' \"+\"  2:5-2:6\n"
              "    Num \"2\"  2:7-2:8\n");

    WriteBytes(text, "x = 1 2");
    const CliRun steps = Nbxgram("--parse " + Quote(cgt) + " --trace - <" + Quote(text));
    EXPECT_EQ(steps.code, 1);
    EXPECT_EQ(steps.out,
              "1  stack 0 | lookahead Id \"x\" | shift to state 1\n"
              "2  stack 0 Id 1 | lookahead = \"=\" | shift to state 3\n"
              "3  stack 0 Id 1 = 3 | lookahead Num \"1\" | shift to state 4\n"
              // State 4 reduces only on what may follow <E>, so the error shows there.
              "4  stack 0 Id 1 = 3 Num 4 | lookahead Num \"2\" | syntax error, expected: (EOF) '+'\n");
    EXPECT_EQ(steps.err, "nbxgram: stdin:1:7: syntax error, expected: (EOF) '+'\n");

    const CliRun rejected = Nbxgram("--parse " + Quote(cgt) + " " + Quote(text));
    EXPECT_EQ(rejected.code, 1);
    EXPECT_EQ(rejected.out, "");
    EXPECT_EQ(rejected.err, "nbxgram: " + text + ":1:7: syntax error, expected: (EOF) '+'\n");
}

TEST(CliParse, CommandLineMistakesAndMissingFiles) {
    const std::string grm = ScratchPath("assign.grm"), cgt = ScratchPath("assign.cgt");
    WriteBytes(grm, kAssign);
    ASSERT_EQ(Nbxgram(Quote(grm) + " -o " + Quote(cgt)).code, 0);
    struct Case { std::string args; int code; const char* err; };
    const Case cases[] = {
        {"--trace " + Quote(grm), 2, "--trace goes with --parse"},
        {"--parse", 2, "--parse needs a table file"},
        {"--parse " + Quote(cgt) + " a b", 2, "more than one text file given"},
        {"--dot tree " + Quote(grm), 2, "--dot needs dfa or lalr, not tree"},
        {"--explain x " + Quote(grm), 2, "--explain needs a state number, not x"},
        {"--dot dfa --explain 1 " + Quote(grm), 2, "exclude each other"},
        {"--parse " + Quote(ScratchPath("missing.cgt")) + " " + Quote(grm), 3, "cannot load the table"},
        {"--parse " + Quote(cgt) + " " + Quote(ScratchPath("missing.txt")), 3, "cannot read"},
        {"--dot lalr " + Quote(ScratchPath("missing.grm")), 3, "cannot read"},
    };
    for (const Case& c : cases) {
        const CliRun r = Nbxgram(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
}

}  // namespace
}  // namespace nbx::test
