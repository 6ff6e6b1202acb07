// The tokenizer tables: longest match, literal terminals over expression terminals, ties,
// minimality and the shape of the edges; and a naive matcher as a reference.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "Build.h"
#include "TableRunner.h"
#include "grammar/TextConvert.h"
#include "tools/DfaBuilder.h"
#include "tools/GrammarReader.h"

namespace nbx::test {
namespace {

// Length decides first and the literal's rank second. If matches both 'If' and Id over two
// characters, so the literal wins, while Iffy is longer as Id. The spelling if is an Id because
// this grammar keeps case apart.
TEST(Dfa, KeywordsWinOverIdentifiersOnlyForTheExactText) {
    const GrammarTables t = MustBuild(
        "token Id = {letter} ({alnum} | '_')*;\n"
        "token Loop = 'While' | 'Wend';\n"  // only literals joined by | : still a literal terminal
        "<S> ::= 'If' Id | Loop;\n");
    EXPECT_EQ(ScanNames(t, "If"), "If");
    EXPECT_EQ(ScanNames(t, "While"), "Loop");
    EXPECT_EQ(ScanNames(t, "Wend"), "Loop");
    EXPECT_EQ(ScanNames(t, "Iffy"), "Id");
    EXPECT_EQ(ScanNames(t, "I"), "Id");
    EXPECT_EQ(ScanNames(t, "if"), "Id");
    EXPECT_EQ(ScanNames(t, "Whilst"), "Id");
}

TEST(Dfa, CaseInsensitiveKeywordsBeatIdentifiersInEveryCase) {
    const GrammarTables t = MustBuild(
        "%case-sensitive false;\n"
        "token Id = {letter}+;\n"
        "comment-line Rem = 'Rem';\n"
        "<S> ::= 'If' Id;\n");
    // The grammar declares no whitespace, so each space comes out as Error between the keywords.
    EXPECT_EQ(ScanNames(t, "IF iF if If"), "If Error If Error If Error If");
    EXPECT_EQ(ScanNames(t, "REM"), "Rem");
    // Rem matches three characters and Id six, so the comment terminal does not cut the word
    // short.
    EXPECT_EQ(ScanNames(t, "Remark"), "Id");
}

TEST(Dfa, LongestMatchBacksOffToTheLastAcceptingState) {
    const GrammarTables t = MustBuild(
        "token Int = {digit}+;\n"
        "token Real = {digit}+ '.' {digit}+;\n"
        "token Id = {letter}+;\n"
        "<S> ::= Int | Real | Id | '.';\n");
    EXPECT_EQ(ScanNames(t, "1"), "Int");
    EXPECT_EQ(ScanNames(t, "1.5"), "Real");
    // After 1 the scan follows the point towards Real, but x has no edge there. It falls back to
    // the end of 1, the last accepting place, and starts again at the point.
    EXPECT_EQ(ScanNames(t, "1.x"), "Int . Id");
    // Real takes 12.34. The second point cannot extend it, so it becomes a token of its own,
    // followed by Int for 5.
    EXPECT_EQ(ScanNames(t, "12.34.5"), "Real . Int");
}

TEST(Dfa, TiesBetweenTerminalsOfTheSameStandingAreErrorsNamingBoth) {
    // a and b are the two terminals with the lines the message must give, and text is the quoted
    // sample that both accept.
    struct Case { const char* source; const char* a; const char* b; const char* text; };
    const Case cases[] = {
        // two expressions
        {"token Lower = [a-z]+;\ntoken Abc = [a-c] [a-c]?;\n<S> ::= Lower | Abc;\n", "'Lower' (line 1)", "'Abc' (line 2)", "\"a\""},
        // two literals: a declared one and one a rule literal defines
        {"token Arrow = '->';\n<S> ::= Arrow\n  | '->';\n", "'Arrow' (line 1)", "'->' (line 3)", "\"->\""},
        // a parenthesised literal is an expression, so it does not outrank one
        {"token Word = {letter}+;\ntoken Kw = ('Do');\n<S> ::= Word | Kw;\n", "'Word' (line 1)", "'Kw' (line 2)", "\"Do\""},
    };
    for (const Case& c : cases) {
        const std::string errors = MustFail(c.source);
        EXPECT_NE(errors.find(c.a), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.b), std::string::npos) << errors;
        EXPECT_NE(errors.find("both accept the text " + std::string(c.text)), std::string::npos) << errors;
    }
}

// The one text X can match is x, and the literal 'x' takes it by rank. Unlike a tie this leaves no
// doubt about the winner, so the build still succeeds.
TEST(Dfa, TerminalThatNeverWinsIsAWarningOnly) {
    GrammarTables t;
    std::string messages;
    EXPECT_TRUE(BuildGrammarTables("token X = [x];\n<S> ::= 'x' | X;\n", t, messages)) << messages;
    EXPECT_NE(messages.find("grammar:1: warning: terminal 'X' never wins a match"), std::string::npos) << messages;
}

// Counts the states left after minimising, where two states merge if the same texts lead on from
// both to acceptance. In the first case the states after a and after c both wait for b, which
// leaves three. In the last one x, xy and xyy all accept but allow two, one and no further y, so
// they stay apart.
TEST(Dfa, StatesAreMinimal) {
    struct Case { const char* expr; std::size_t states; };
    const Case cases[] = {
        {"'ab' | 'cb'", 3},               // start, after a or c, after b
        {"[a]+", 2},
        {"('a' | 'b')* 'c'", 2},
        {"'a' ('b' | 'c') 'd' | 'x' [bc] 'd'", 4},
        {"'x' 'y'? 'y'?", 4},             // 0, x, xy, xyy
    };
    for (const Case& c : cases) {
        const GrammarTables t = MustBuild(std::string("token T = ") + c.expr + ";\n<S> ::= T;\n");
        EXPECT_EQ(t.dfaStates.size(), c.states) << c.expr;
    }
}

// States that agree on where they go, but not on which characters take them there,
// must stay apart: after x only a may follow, after y only b.
TEST(Dfa, MinimisingKeepsStatesApartThatMoveOnDifferentCharacters) {
    const GrammarTables t = MustBuild("token T = 'xa' | 'yb';\n<S> ::= T;\n");
    EXPECT_EQ(ScanNames(t, "xa"), "T");
    EXPECT_EQ(ScanNames(t, "yb"), "T");
    // Merging the states after x and after y would let ya through as a T. Kept apart, y leads to
    // no accepting state here, so it is one Error and the a that follows is another.
    EXPECT_EQ(ScanNames(t, "ya"), "Error Error");
    EXPECT_EQ(ScanNames(t, "xb"), "Error Error");
    // The start, the state after x, the state after y and one shared accepting state.
    EXPECT_EQ(t.dfaStates.size(), 4u);
}

// Edges of a state never overlap, every set is non-empty and free of U+0000, identical sets
// are stored once, and every state is reachable from the initial one.
TEST(Dfa, TablesAreWellFormed) {
    const GrammarTables t = MustBuild(
        "%case-sensitive false;\n"
        "set StrChar = {any} - [\"] - {cr} - {lf};\n"
        "token Id = {letter} ({alnum} | '_')*;\n"
        "token Int = {digit}+ | '&H' {hexdigit}+ | '&O' [0-7]+;\n"
        "token Str = '\"' ({StrChar} | '\"\"')* '\"';\n"
        "token NewLine = {cr} {lf} | {cr} | {lf};\n"
        "whitespace Blank = [ \\t]+ | [ \\t]* '_' [ \\t]* ({cr} {lf} | {cr} | {lf});\n"
        "<S> ::= 'Dim' Id '=' Int | 'Print' Str NewLine | 'End' 'If' | 'ElseIf' | 'Else';\n");
    // The set drops duplicates, so equal sizes mean that no character set is stored twice.
    std::set<std::u16string> distinct(t.charSets.begin(), t.charSets.end());
    EXPECT_EQ(distinct.size(), t.charSets.size());
    for (const std::u16string& s : t.charSets) {
        EXPECT_FALSE(s.empty());
        EXPECT_EQ(s.find(u'\0'), std::u16string::npos);
        EXPECT_EQ(std::set<char16_t>(s.begin(), s.end()).size(), s.size()) << "duplicate members";
    }
    // Walks the edges from the initial state with a work list. A state is marked when it is first
    // queued, so cycles end the walk instead of repeating it.
    std::vector<bool> reached(t.dfaStates.size(), false);
    std::vector<int> work{t.initialDfaState};
    reached[static_cast<std::size_t>(t.initialDfaState)] = true;
    while (!work.empty()) {
        const auto& state = t.dfaStates[static_cast<std::size_t>(work.back())];
        work.pop_back();
        // Gathers the characters of all edges leaving this state. A failed insert means two edges
        // share a character, and the next state would no longer be determined.
        std::set<char16_t> seen;
        for (const auto& e : state.edges) {
            // Fatal checks, because both numbers are used as indexes just below.
            ASSERT_GE(e.charSet, 0);
            ASSERT_LT(static_cast<std::size_t>(e.charSet), t.charSets.size());
            ASSERT_GE(e.target, 0);
            ASSERT_LT(static_cast<std::size_t>(e.target), t.dfaStates.size());
            for (char16_t c : t.charSets[static_cast<std::size_t>(e.charSet)])
                EXPECT_TRUE(seen.insert(c).second) << "two edges of one state hold U+" << std::hex << int(c);
            if (!reached[static_cast<std::size_t>(e.target)]) {
                reached[static_cast<std::size_t>(e.target)] = true;
                work.push_back(e.target);
            }
        }
    }
    for (std::size_t i = 0; i < reached.size(); ++i) EXPECT_TRUE(reached[i]) << "state " << i;
    // An accepting initial state would match the empty text, and a scan could then stand still.
    EXPECT_EQ(t.dfaStates[static_cast<std::size_t>(t.initialDfaState)].acceptSymbol, -1);

    EXPECT_EQ(ScanNames(t, "dim x = &hFF\r\n"), "Dim Blank Id Blank = Blank Int NewLine");
    EXPECT_EQ(ScanNames(t, "print \"a\"\"\xef\xbf\xbf\xe8\x80\x80\"\n"), "Print Blank Str NewLine");
    // The space, the underscore and the line end form a single Blank by its second alternative, so
    // no NewLine appears between End and If.
    EXPECT_EQ(ScanNames(t, "end _\r\nif"), "End Blank If");
    EXPECT_EQ(ScanNames(t, "elseif else"), "ElseIf Blank Else");
    // StrChar leaves out cr and lf, so the string cannot run past the line end to look for its
    // closing quote. The quote alone becomes an Error and the scan resumes at open.
    EXPECT_EQ(ScanNames(t, "\"open\r\n"), "Error Id NewLine");
}

TEST(Dfa, ExponentialSubsetBlowUpStopsWithAnError) {
    // The n-th character from the end being 'a' needs 2^n states before minimisation.
    std::string expr = "('a' | 'b')* 'a'";
    // Eight more characters after the 'a' put it ninth from the end. The automaton has to remember
    // which of the last nine characters were a, hence 2^9 = 512 states.
    for (int i = 0; i < 8; ++i) expr += " ('a' | 'b')";
    GrammarDefinition def;
    std::vector<GrammarDiagnostic> diags;
    ASSERT_TRUE(GrammarReader().Read("token T = " + expr + ";\n<S> ::= T;\n", def, diags));
    GrammarTables t;
    EXPECT_FALSE(DfaBuilder(100).Build(def.terminals, {2}, t, diags));
    ASSERT_FALSE(diags.empty());
    EXPECT_NE(diags.back().text.find("more than 100 DFA states before minimisation"), std::string::npos) << diags.back().text;
    // The same expression within the limit builds its 2^9 minimal states.
    diags.clear();
    EXPECT_TRUE(DfaBuilder(5000).Build(def.terminals, {2}, t, diags));
    EXPECT_EQ(t.dfaStates.size(), 512u);
}

// Reference: which terminals accept exactly text[from, to), by walking the expression tree.
std::set<std::size_t> Ends(const RegexNode& n, const std::u16string& text, std::size_t from) {
    using K = RegexNode::Kind;
    // Collects the positions where a match that starts at from can end. An empty set means no
    // match, and from itself stands for a match of the empty text.
    std::set<std::size_t> out;
    switch (n.kind) {
        case K::Set:
            if (from < text.size() && n.set.Contains(text[from])) out.insert(from + 1);
            return out;
        case K::Concat: {
            // Carries the set of possible ends through the parts: each part starts wherever the
            // previous ones could stop. If one part matches nowhere, the set becomes empty and
            // stays so.
            std::set<std::size_t> cur{from};
            for (const auto& p : n.parts) {
                std::set<std::size_t> next;
                for (std::size_t c : cur) for (std::size_t e : Ends(*p, text, c)) next.insert(e);
                cur = std::move(next);
            }
            return cur;
        }
        case K::Alternate:
            for (const auto& p : n.parts) for (std::size_t e : Ends(*p, text, from)) out.insert(e);
            return out;
        case K::Optional:
            out = Ends(*n.parts.front(), text, from);
            // Leaving the part out consumes nothing, so the start is an end as well.
            out.insert(from);
            return out;
        case K::Star:
        case K::Plus: {
            std::set<std::size_t> frontier = Ends(*n.parts.front(), text, from);
            out = frontier;
            // Repeats the part from the ends found in the last round and keeps only those not yet
            // in out. Positions are bounded by the text length, so this ends even when the part
            // can match the empty text.
            while (!frontier.empty()) {
                std::set<std::size_t> next;
                for (std::size_t f : frontier)
                    for (std::size_t e : Ends(*n.parts.front(), text, f))
                        if (out.insert(e).second) next.insert(e);
                frontier = std::move(next);
            }
            // Zero repetitions are what sets Star apart from Plus.
            if (n.kind == K::Star) out.insert(from);
            return out;
        }
    }
    return out;
}

// Scans random texts with the built tables and with a slow matcher that applies longest match and
// literal rank directly to the expression trees. The two share the grammar reader but not the
// automaton, so a mistake in building or minimising it shows as a difference.
TEST(Dfa, AgreesWithANaiveMatcherOnRandomTexts) {
    const std::string source =
        "token Id = {letter} ({letter} | {digit})*;\n"
        "token Num = {digit}+ ('.' {digit}+)? ([e] [+-]? {digit}+)?;\n"
        "token Str = '\"' ({printable} - [\"] | '\"\"')* '\"';\n"
        "token Op = '<' | '<=' | '<>' | '=';\n"
        "token Dots = '.' '.'?;\n"
        "<S> ::= 'ab' | 'abba' | Id | Num | Str | Op | Dots;\n";
    const GrammarTables t = MustBuild(source);
    GrammarDefinition def;
    std::vector<GrammarDiagnostic> diags;
    ASSERT_TRUE(GrammarReader().Read(source, def, diags));

    // Few characters, so that short texts often hit the keywords, exponents, doubled quotes and
    // two-character operators. A space begins none of the terminals and gives Error outside a
    // string.
    const std::u16string alphabet = u"ab1.e+\"<>= x";
    // The fixed seed repeats the same texts in each run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        // Lengths run from 1 to 12.
        const int len = static_cast<int>(rng() % 12) + 1;
        for (int i = 0; i < len; ++i) text.push_back(alphabet[rng() % alphabet.size()]);

        std::string expected;
        for (std::size_t pos = 0; pos < text.size();) {
            std::size_t best = pos;
            std::vector<std::size_t> winners;
            for (std::size_t i = 0; i < def.terminals.size(); ++i) {
                const auto ends = Ends(*def.terminals[i].expr, text, pos);
                if (ends.empty()) continue;
                // The set is ordered, so its last element is the longest match of this terminal.
                const std::size_t e = *ends.rbegin();
                // A longer match discards the earlier winners and an equal one joins them. The
                // test e > pos on the next line keeps empty matches out.
                if (e > best) { best = e; winners = {i}; }
                else if (e == best && e > pos) winners.push_back(i);
            }
            std::string name = "Error";
            if (best == pos) {
                // Nothing matched, so one character is consumed as Error. Without this step pos
                // would not advance.
                best = pos + 1;
            } else {
                std::vector<std::size_t> literals;
                for (std::size_t w : winners) if (def.terminals[w].literal) literals.push_back(w);
                // Several winners are settled by a lone literal among them: for ab both Id and
                // 'ab' match two characters, and 'ab' is taken. Any other tie would mean the
                // grammar of this test is ambiguous.
                ASSERT_TRUE(winners.size() == 1 || literals.size() == 1) << "the test grammar has a tie";
                name = def.terminals[winners.size() == 1 ? winners[0] : literals[0]].name;
            }
            if (!expected.empty()) expected += ' ';
            expected += name;
            pos = best;
        }
        // Fatal, so the first text that differs is printed and the remaining rounds are skipped.
        ASSERT_EQ(ScanNames(t, Utf16ToUtf8(text)), expected) << "text: " << Utf16ToUtf8(text);
    }
}

}  // namespace
}  // namespace nbx::test
