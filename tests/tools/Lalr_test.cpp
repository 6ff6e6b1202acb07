// The parse tables: conflicts are reported with state, lookahead and rules; grammars that
// need LALR lookaheads build; and the tables accept exactly the grammar's language.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Build.h"
#include "TableRunner.h"
#include "tools/GrammarDefinition.h"

namespace nbx::test {
namespace {

// Builds parse tables from small grammar sources and checks them three ways: by the trees or
// errors a parse gives, by reading the action lists directly, and by the conflict messages of
// grammars that must not build. The last test compares the tables with an independent account of
// the language: Language derives sentences from the rules alone, without looking at the states,
// and Accepted reduces a parse result to yes or no. Accepted searches the result for "error", so a
// grammar used with it must not have a symbol or token text containing that word.
bool Accepted(const std::string& tree) {
    return tree.find("error") == std::string::npos;
}

TEST(Lalr, ExpressionGrammarBuildsTheExpectedTree) {
    const GrammarTables t = MustBuild(
        "token Num = {digit}+;\n"
        "whitespace Blank = ' '+;\n"
        "<E> ::= <E> '+' <T> | <E> '-' <T> | <T>;\n"
        "<T> ::= <T> '*' <F> | <F>;\n"
        "<F> ::= Num | '(' <E> ')' | '-' <F>;\n");
    // Precedence comes from the layering of the rules: 2 * 3 must become one <T> before <E> '+'
    // <T> can be reduced.
    EXPECT_EQ(ParseTree(t, "1 + 2 * 3"), "<E>(<E>(<T>(<F>(1))) + <T>(<T>(<F>(2)) * <F>(3)))");
    // The same '-' token is a sign where an <F> may begin and an operator after a complete <E>. A
    // doubled "((" in the tree is the tree's own parenthesis followed by the '(' token.
    EXPECT_EQ(ParseTree(t, "-(4-5)"), "<E>(<T>(<F>(- <F>(( <E>(<E>(<T>(<F>(4))) - <T>(<F>(5))) )))))");
    // At the end of the input the offending token has no text, hence the empty quotes.
    EXPECT_EQ(ParseTree(t, "1 +"), "syntax error at ''");
    EXPECT_EQ(ParseTree(t, "1 2"), "syntax error at '2'");
    // No terminal starts with '?', so the tokenizer fails before the parser has a token to judge;
    // "1 2" above fails on a valid token.
    EXPECT_EQ(ParseTree(t, "1 ? 2"), "lexical error at '?'");
}

TEST(Lalr, AcceptIsOnEndOfFileInTheStateAfterTheStartSymbol) {
    const GrammarTables t = MustBuild("<S> ::= 'a' <S> | 'b';");
    const auto& initial = t.lalrStates[static_cast<std::size_t>(t.initialLalrState)];
    int afterStart = -1;
    // The state after the start symbol is found through the initial state's goto, so the test
    // depends on no state numbering.
    for (const auto& a : initial)
        if (a.symbol == t.startSymbol) {
            EXPECT_EQ(a.action, kActionGoto);
            afterStart = a.target;
        }
    ASSERT_GE(afterStart, 0);
    const auto& state = t.lalrStates[static_cast<std::size_t>(afterStart)];
    // <S> also occurs inside 'a' <S>, but the goto for that one leaves the state after 'a' and
    // leads elsewhere. This state therefore holds the accept and nothing more.
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].symbol, 0);  // EOF
    EXPECT_EQ(state[0].action, kActionAccept);
    // No other state accepts, and the error symbol never has an action.
    int accepts = 0;
    for (const auto& s : t.lalrStates)
        for (const auto& a : s) {
            accepts += a.action == kActionAccept;
            EXPECT_NE(a.symbol, 1);
        }
    EXPECT_EQ(accepts, 1);
    EXPECT_EQ(t.symbols[0].name, "EOF");
    EXPECT_EQ(t.symbols[0].kind, kSymbolEnd);
    EXPECT_EQ(t.symbols[1].name, "Error");
    EXPECT_EQ(t.symbols[1].kind, kSymbolError);
}

TEST(Lalr, ActionsOfAStateAreInSymbolOrderWithOneActionPerSymbol) {
    const GrammarTables t = MustBuild(
        "<E> ::= <E> '+' <T> | <T>; <T> ::= 'x' | '(' <E> ')';");
    // Strictly increasing symbols prove both claims at once, since a second action for a symbol
    // would make two neighbours equal.
    for (const auto& state : t.lalrStates)
        for (std::size_t i = 1; i < state.size(); ++i) EXPECT_LT(state[i - 1].symbol, state[i].symbol);
}

TEST(Lalr, GrammarThatNeedsLalrLookaheadsBuilds) {
    // The classic assignment grammar: SLR(1) sees a shift-reduce conflict on '=', LALR(1) does not.
    const GrammarTables t = MustBuild(
        "<S> ::= <L> '=' <R> | <R>;\n"
        "<L> ::= '*' <R> | 'i';\n"
        "<R> ::= <L>;\n");
    // After a leading <L>, '=' must shift and end of file must reduce to <R>. Inside '*' <R> the
    // '=' is instead the lookahead that completes the <R>.
    EXPECT_EQ(ParseTree(t, "*i=i"), "<S>(<L>(* <R>(<L>(i))) = <R>(<L>(i)))");
    EXPECT_EQ(ParseTree(t, "**i"), "<S>(<R>(<L>(* <R>(<L>(* <R>(<L>(i)))))))");
    EXPECT_EQ(ParseTree(t, "i=*i=i"), "syntax error at '='");
}

TEST(Lalr, ShiftReduceConflictNamesStateLookaheadAndRules) {
    const std::string errors = MustFail(
        "token C = 'c';\n"
        "<S> ::= 'if' C 'then' <S>\n"
        "      | 'if' C 'then' <S> 'else' <S>\n"
        "      | 'x';\n");
    EXPECT_NE(errors.find("shift-reduce conflict on lookahead else"), std::string::npos) << errors;
    EXPECT_NE(errors.find("rule 1 <S> ::= if C then <S> else <S> (line 3)"), std::string::npos) << errors;
    EXPECT_NE(errors.find("reduce by rule 0 <S> ::= if C then <S> (line 2)"), std::string::npos) << errors;
    EXPECT_NE(errors.find(": error: LALR state "), std::string::npos) << errors;
}

TEST(Lalr, AmbiguousOperatorGrammarReportsTheConflictOnTheOperator) {
    const std::string errors = MustFail("<E> ::= <E> '+' <E> | 'n';\n");
    EXPECT_NE(errors.find("grammar:1: error: LALR state "), std::string::npos) << errors;
    EXPECT_NE(errors.find("shift-reduce conflict on lookahead '+'"), std::string::npos) << errors;
}

TEST(Lalr, ReduceReduceConflictOfAnLr1ButNotLalr1GrammarNamesBothRules) {
    // Canonical LR(1) keeps the two states after 'c' apart; LALR merges them.
    const std::string errors = MustFail(
        "<S> ::= 'a' <A> 'd' | 'b' <B> 'd' | 'a' <B> 'e' | 'b' <A> 'e';\n"
        "<A> ::= 'c';\n"
        "<B> ::= 'c';\n");
    EXPECT_NE(errors.find("reduce-reduce conflict on lookahead "), std::string::npos) << errors;
    // The four alternatives of <S> take the numbers 0 to 3, which makes <A> rule 4 and <B> rule 5.
    EXPECT_NE(errors.find("reduce by rule 4 <A> ::= c (line 2)"), std::string::npos) << errors;
    EXPECT_NE(errors.find("or reduce by rule 5 <B> ::= c (line 3)"), std::string::npos) << errors;
    // Both d and e are affected.
    EXPECT_NE(errors.find("on lookahead d"), std::string::npos) << errors;
    EXPECT_NE(errors.find("on lookahead e"), std::string::npos) << errors;
}

TEST(Lalr, EmptyRulesAndNullableChainsParse) {
    const GrammarTables t = MustBuild(
        "<P> ::= <Items>;\n"
        "<Items> ::= <Items> <Item> | ;\n"
        "<Item> ::= 'a' <Opt> 'b' | 'c';\n"
        "<Opt> ::= 'c' <Opt> | ;\n");
    // <Items> is left recursive, so its empty rule is reduced once, before the first item, even
    // when there are no items.
    EXPECT_EQ(ParseTree(t, ""), "<P>(<Items>())");
    EXPECT_EQ(ParseTree(t, "ab"), "<P>(<Items>(<Items>() <Item>(a <Opt>() b)))");
    // This grammar declares no whitespace terminal, so a blank is text that no terminal accepts.
    EXPECT_EQ(ParseTree(t, "acb c"), "lexical error at ' '");
    // <Opt> recurses on the right, so its empty rule is reduced only after the last 'c' and ends
    // up innermost.
    EXPECT_EQ(ParseTree(t, "accbc"), "<P>(<Items>(<Items>(<Items>() <Item>(a <Opt>(c <Opt>(c <Opt>())) b)) <Item>(c)))");
}

// Every sentence of length <= maxLen, by leftmost derivation with pruning on minimal yield.
std::set<std::string> Language(const GrammarTables& t, std::size_t maxLen) {
    const std::size_t n = t.symbols.size();
    // minLen is the least number of terminals a symbol can yield. 1000 stands for not known yet
    // and must stay above any maxLen passed in.
    std::vector<std::size_t> minLen(n, 1000);
    for (std::size_t s = 0; s < n; ++s) if (t.symbols[s].kind != kSymbolNonterminal) minLen[s] = 1;
    // Repeats until no rule lowers a value; values only fall, so it ends. With <Opt> ::= 'c' <Opt>
    // | ; the first alternative gives 1001 and the empty one then gives 0.
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& r : t.rules) {
            std::size_t sum = 0;
            for (int s : r.symbols) sum += minLen[static_cast<std::size_t>(s)];
            if (sum < minLen[static_cast<std::size_t>(r.nonterminal)]) { minLen[static_cast<std::size_t>(r.nonterminal)] = sum; changed = true; }
        }
    }
    std::set<std::string> sentences;
    std::set<std::vector<int>> seen;
    std::vector<std::vector<int>> work{{t.startSymbol}};
    while (!work.empty()) {
        std::vector<int> form = work.back();
        work.pop_back();
        std::size_t yield = 0;
        for (int s : form) yield += minLen[static_cast<std::size_t>(s)];
        // A form can never yield fewer than yield terminals, so longer ones are dropped. The
        // search ends only if repeated recursion raises that minimum; a recursion adding just
        // nullable symbols would grow forms forever.
        if (yield > maxLen || !seen.insert(form).second) continue;
        std::size_t k = 0;
        while (k < form.size() && t.symbols[static_cast<std::size_t>(form[k])].kind != kSymbolNonterminal) ++k;
        if (k == form.size()) {
            std::string text;
            for (int s : form) text += t.symbols[static_cast<std::size_t>(s)].name;
            sentences.insert(text);
            continue;
        }
        for (const auto& r : t.rules) {
            if (r.nonterminal != form[k]) continue;
            // Puts the rule's right side in place of the leftmost nonterminal; an empty rule
            // simply removes it. Expanding the leftmost one is enough, as every sentence has a
            // leftmost derivation.
            std::vector<int> next(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(k));
            next.insert(next.end(), r.symbols.begin(), r.symbols.end());
            next.insert(next.end(), form.begin() + static_cast<std::ptrdiff_t>(k) + 1, form.end());
            work.push_back(std::move(next));
        }
    }
    return sentences;
}

TEST(Lalr, TablesAcceptExactlyTheLanguageOfTheGrammar) {
    const char* grammars[] = {
        "<S> ::= <L> '=' <R> | <R>; <L> ::= '*' <R> | 'i'; <R> ::= <L>;",
        "<P> ::= <Items>; <Items> ::= <Items> <Item> | ; <Item> ::= 'a' <Opt> 'b' | 'c'; <Opt> ::= 'c' <Opt> | ;",
        "<E> ::= <E> '+' <T> | <T>; <T> ::= <T> '*' <F> | <F>; <F> ::= 'n' | '(' <E> ')';",
        "<S> ::= <A> 'x' <B> | <B> 'y'; <A> ::= 'a' | ; <B> ::= 'b' <B> | ;",
    };
    for (const char* g : grammars) {
        const GrammarTables t = MustBuild(g);
        // Terminal names serve as input characters here and in Language, so each terminal of these
        // grammars must be a one-character literal.
        std::string alphabet;
        for (const auto& s : t.symbols) if (s.kind == kSymbolTerminal) alphabet += s.name;
        const std::size_t maxLen = 6;
        const std::set<std::string> language = Language(t, maxLen);
        ASSERT_FALSE(language.empty()) << g;
        std::vector<std::string> texts{""};
        for (std::size_t len = 1; len <= maxLen; ++len) {
            // The count is taken before the round appends, so the loop extends only texts of
            // length len - 1 already present. Three terminals give 1 + 3 + 9 + ... + 729 = 1093
            // texts.
            const std::size_t begin = texts.size();
            for (std::size_t i = 0; i < begin; ++i)
                if (texts[i].size() == len - 1)
                    for (char c : alphabet) texts.push_back(texts[i] + c);
        }
        for (const std::string& text : texts)
            EXPECT_EQ(Accepted(ParseTree(t, text)), language.count(text) == 1) << g << "\n text: '" << text << "'";
    }
}

}  // namespace
}  // namespace nbx::test
