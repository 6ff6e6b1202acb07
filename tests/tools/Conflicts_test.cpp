// A grammar with conflicts, looked at rather than only refused: its automaton with every
// state, item and lookahead, the cells that hold more than one action and the one the
// conventional resolution takes, each conflict's counterexample (one input, two
// derivations), texts parsed by the engine with the resolved table, and nbxgram's views of
// such a grammar. The expectations were worked out by hand from the textbook construction.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Build.h"
#include "NbxgramRun.h"
#include "grammar/GrammarParser.h"
#include "grammar/ParseSteps.h"
#include "grammar/ParseTree.h"
#include "tools/Counterexample.h"
#include "tools/GrammarBuilder.h"
#include "tools/LalrExplain.h"

namespace nbx::test {
namespace {

// Rules: 0 <S> ::= if C then <S>, 1 <S> ::= if C then <S> else <S>, 2 <S> ::= x.
const char* const kDanglingElse =
    "token C = 'c';\n"
    "<S> ::= 'if' C 'then' <S> | 'if' C 'then' <S> 'else' <S> | 'x';\n";
// Rules: 0 <E> ::= <E> '+' <E>, 1 <E> ::= Id.
const char* const kSum =
    "token Id = {letter}+;\n"
    "<E> ::= <E> '+' <E> | Id;\n";

struct Built {
    bool ok = false;
    GrammarTables tables;
    LalrAutomaton automaton;
    std::vector<GrammarDiagnostic> diagnostics;
};

Built Build(const std::string& source, GrammarBuilder::Conflicts conflicts = GrammarBuilder::Conflicts::Resolve) {
    Built b;
    b.ok = GrammarBuilder::BuildTables(source, b.tables, b.diagnostics, &b.automaton, conflicts);
    return b;
}

std::string Messages(const Built& b) { return GrammarBuilder::Format(b.diagnostics, "grammar"); }

GrammarTables::Action Shift(int symbol, int target) { return {symbol, kActionShift, target}; }
GrammarTables::Action Reduce(int symbol, int rule) { return {symbol, kActionReduce, rule}; }

TEST(LalrConflicts, DanglingElseStatesItemsLookaheadsAndTheConflictingCell) {
    const Built b = Build(kDanglingElse);
    ASSERT_TRUE(b.ok) << Messages(b);
    // Every state, as the textbook builds it: the items after "if C then <S>" are
    // complete and want else at once, and both have (EOF) and else as lookaheads.
    const char* const states[] = {
        "State 0\n  Kernel items\n    (Start) ::= \u2022 <S>  {(EOF)}\n"
        "  Closure items\n    <S> ::= \u2022 if C then <S>  {(EOF)}\n    <S> ::= \u2022 if C then <S> else <S>  {(EOF)}\n"
        "    <S> ::= \u2022 x  {(EOF)}\n"
        "  Actions\n    if  shift 1\n    x  shift 2\n    <S>  goto 3\n",
        "State 1\n  Kernel items\n    <S> ::= if \u2022 C then <S>  {(EOF) else}\n    <S> ::= if \u2022 C then <S> else <S>  {(EOF) else}\n"
        "  Actions\n    C  shift 4\n",
        "State 2\n  Kernel items\n    <S> ::= x \u2022  {(EOF) else}\n"
        "  Actions\n    (EOF)  reduce 2 <S> ::= x\n    else  reduce 2 <S> ::= x\n",
        "State 3\n  Kernel items\n    (Start) ::= <S> \u2022  {(EOF)}\n  Actions\n    (EOF)  accept\n",
        "State 4\n  Kernel items\n    <S> ::= if C \u2022 then <S>  {(EOF) else}\n    <S> ::= if C \u2022 then <S> else <S>  {(EOF) else}\n"
        "  Actions\n    then  shift 5\n",
        "State 5\n  Kernel items\n    <S> ::= if C then \u2022 <S>  {(EOF) else}\n    <S> ::= if C then \u2022 <S> else <S>  {(EOF) else}\n"
        "  Closure items\n    <S> ::= \u2022 if C then <S>  {(EOF) else}\n    <S> ::= \u2022 if C then <S> else <S>  {(EOF) else}\n"
        "    <S> ::= \u2022 x  {(EOF) else}\n"
        "  Actions\n    if  shift 1\n    x  shift 2\n    <S>  goto 6\n",
        "State 6\n  Kernel items\n    <S> ::= if C then <S> \u2022  {(EOF) else}\n    <S> ::= if C then <S> \u2022 else <S>  {(EOF) else}\n"
        "  Actions\n    (EOF)  reduce 0 <S> ::= if C then <S>\n"
        "    else  shift 7  [conflict: taken]\n    else  reduce 0 <S> ::= if C then <S>  [conflict: not taken]\n",
        "State 7\n  Kernel items\n    <S> ::= if C then <S> else \u2022 <S>  {(EOF) else}\n"
        "  Closure items\n    <S> ::= \u2022 if C then <S>  {(EOF) else}\n    <S> ::= \u2022 if C then <S> else <S>  {(EOF) else}\n"
        "    <S> ::= \u2022 x  {(EOF) else}\n"
        "  Actions\n    if  shift 1\n    x  shift 2\n    <S>  goto 8\n",
        "State 8\n  Kernel items\n    <S> ::= if C then <S> else <S> \u2022  {(EOF) else}\n"
        "  Actions\n    (EOF)  reduce 1 <S> ::= if C then <S> else <S>\n    else  reduce 1 <S> ::= if C then <S> else <S>\n",
    };
    ASSERT_EQ(b.automaton.states.size(), std::size(states));
    for (std::size_t s = 0; s < std::size(states); ++s)
        EXPECT_EQ(LalrExplain::State(b.tables, b.automaton, static_cast<int>(s)), states[s]) << s;

    // The one conflicting cell, with both its actions, the shift first and taken.
    const int elseSymbol = SymbolIndex(b.tables, "else");
    ASSERT_EQ(b.automaton.conflicts.size(), 1u);
    const LalrAutomaton::Conflict& c = b.automaton.conflicts[0];
    EXPECT_EQ(c.state, 6);
    EXPECT_EQ(c.lookahead, elseSymbol);
    EXPECT_EQ(c.actions, (std::vector<GrammarTables::Action>{Shift(elseSymbol, 7), Reduce(elseSymbol, 0)}));
    EXPECT_EQ(c.chosen, 0);
    EXPECT_TRUE(c.IsShiftReduce());
    EXPECT_EQ(b.automaton.ConflictAt(6, elseSymbol), &c);
    EXPECT_EQ(b.automaton.ConflictAt(6, 0), nullptr);
    // The resolved table holds the shift in that cell and nothing else twice.
    std::vector<GrammarTables::Action> row = b.tables.lalrStates[6];
    EXPECT_EQ(row, (std::vector<GrammarTables::Action>{Reduce(0, 0), Shift(elseSymbol, 7)}));
}

TEST(LalrConflicts, AmbiguousSumStatesItemsLookaheadsAndTheConflictingCell) {
    const Built b = Build(kSum);
    ASSERT_TRUE(b.ok) << Messages(b);
    const char* const states[] = {
        "State 0\n  Kernel items\n    (Start) ::= \u2022 <E>  {(EOF)}\n"
        "  Closure items\n    <E> ::= \u2022 <E> '+' <E>  {(EOF) '+'}\n    <E> ::= \u2022 Id  {(EOF) '+'}\n"
        "  Actions\n    Id  shift 1\n    <E>  goto 2\n",
        "State 1\n  Kernel items\n    <E> ::= Id \u2022  {(EOF) '+'}\n"
        "  Actions\n    (EOF)  reduce 1 <E> ::= Id\n    '+'  reduce 1 <E> ::= Id\n",
        "State 2\n  Kernel items\n    <E> ::= <E> \u2022 '+' <E>  {(EOF) '+'}\n    (Start) ::= <E> \u2022  {(EOF)}\n"
        "  Actions\n    (EOF)  accept\n    '+'  shift 3\n",
        "State 3\n  Kernel items\n    <E> ::= <E> '+' \u2022 <E>  {(EOF) '+'}\n"
        "  Closure items\n    <E> ::= \u2022 <E> '+' <E>  {(EOF) '+'}\n    <E> ::= \u2022 Id  {(EOF) '+'}\n"
        "  Actions\n    Id  shift 1\n    <E>  goto 4\n",
        "State 4\n  Kernel items\n    <E> ::= <E> \u2022 '+' <E>  {(EOF) '+'}\n    <E> ::= <E> '+' <E> \u2022  {(EOF) '+'}\n"
        "  Actions\n    (EOF)  reduce 0 <E> ::= <E> '+' <E>\n"
        "    '+'  shift 3  [conflict: taken]\n    '+'  reduce 0 <E> ::= <E> '+' <E>  [conflict: not taken]\n",
    };
    ASSERT_EQ(b.automaton.states.size(), std::size(states));
    for (std::size_t s = 0; s < std::size(states); ++s)
        EXPECT_EQ(LalrExplain::State(b.tables, b.automaton, static_cast<int>(s)), states[s]) << s;
    const int plus = SymbolIndex(b.tables, "+");
    ASSERT_EQ(b.automaton.conflicts.size(), 1u);
    EXPECT_EQ(b.automaton.conflicts[0].state, 4);
    EXPECT_EQ(b.automaton.conflicts[0].actions, (std::vector<GrammarTables::Action>{Shift(plus, 3), Reduce(plus, 0)}));
}

TEST(LalrConflicts, RefusedByDefaultResolvedOnRequestAndNeverWrittenToAFile) {
    const Built refused = Build(kDanglingElse, GrammarBuilder::Conflicts::Refuse);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(Messages(refused).find("grammar:2: error: LALR state 6: shift-reduce conflict on lookahead else"), std::string::npos)
        << Messages(refused);
    // The automaton and its conflicts are there all the same.
    EXPECT_EQ(refused.automaton.states.size(), 9u);
    EXPECT_EQ(refused.automaton.conflicts.size(), 1u);

    const Built resolved = Build(kDanglingElse);
    EXPECT_TRUE(resolved.ok);
    EXPECT_NE(Messages(resolved).find("grammar:2: warning: LALR state 6: shift-reduce conflict on lookahead else"),
              std::string::npos)
        << Messages(resolved);
    EXPECT_NE(Messages(resolved).find("; resolved as shift\n"), std::string::npos) << Messages(resolved);

    const std::string cgt = ScratchPath("de.cgt");
    std::string messages;
    EXPECT_FALSE(BuildGrammarFile(kDanglingElse, cgt, messages));
    EXPECT_TRUE(ReadBytes(cgt).empty());
    EXPECT_NE(messages.find(": error: LALR state 6"), std::string::npos) << messages;
}

TEST(LalrConflicts, OneMessagePerStateAndLookaheadWithTheShiftAndEveryReduction) {
    // After 'a' with x next: shift (a x x), reduce to <A>, reduce to <B>: one cell, one message.
    const Built b = Build(
        "<S> ::= <A> 'x' | <B> 'x' | 'a' 'x' 'x';\n"
        "<A> ::= 'a';\n"
        "<B> ::= 'a';\n");
    const std::string messages = Messages(b);
    std::size_t count = 0;
    for (std::size_t at = messages.find(" conflict on lookahead "); at != std::string::npos;
         at = messages.find(" conflict on lookahead ", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << messages;
    EXPECT_NE(messages.find("shift-reduce conflict on lookahead x: shift (in rule 2 <S> ::= a x x (line 1)) or reduce by "
                            "rule 3 <A> ::= a (line 2) or reduce by rule 4 <B> ::= a (line 3)"),
              std::string::npos)
        << messages;
    const int x = SymbolIndex(b.tables, "x");
    ASSERT_EQ(b.automaton.conflicts.size(), 1u);
    const LalrAutomaton::Conflict& c = b.automaton.conflicts[0];
    ASSERT_EQ(c.actions.size(), 3u);
    EXPECT_EQ(c.actions[0].action, kActionShift);
    EXPECT_EQ(c.actions[1], Reduce(x, 3));
    EXPECT_EQ(c.actions[2], Reduce(x, 4));
    EXPECT_NE(messages.find("; resolved as shift"), std::string::npos) << messages;
}

std::vector<int> Frontier(const Derivation& d) {
    if (d.rule < 0 && d.symbol >= 0) return {d.symbol};
    std::vector<int> leaves;
    for (const Derivation& c : d.children) {
        const std::vector<int> more = Frontier(c);
        leaves.insert(leaves.end(), more.begin(), more.end());
    }
    return leaves;
}

// A derivation tree is sound when every node's children are its rule's right side.
bool Sound(const GrammarTables& t, const Derivation& d) {
    if (d.rule < 0) return d.children.empty() || d.symbol < 0;
    if (static_cast<std::size_t>(d.rule) >= t.rules.size()) return false;
    const GrammarTables::Rule& r = t.rules[static_cast<std::size_t>(d.rule)];
    if (r.nonterminal != d.symbol || (!d.partial && r.symbols.size() != d.children.size())) return false;
    for (std::size_t i = 0; i < d.children.size(); ++i) {
        if (i < r.symbols.size() && d.children[i].symbol != r.symbols[i]) return false;
        if (!Sound(t, d.children[i])) return false;
    }
    return true;
}

bool SameTree(const Derivation& a, const Derivation& b) {
    if (a.symbol != b.symbol || a.rule != b.rule || a.children.size() != b.children.size()) return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!SameTree(a.children[i], b.children[i])) return false;
    return true;
}

TEST(Counterexample, TheTwoClassicAmbiguitiesGetOneInputWithTwoParseTrees) {
    struct Case {
        const char* name;
        const char* grammar;
        const char* input;
        const char* first;   // by the shift
        const char* second;  // by the reduction
        std::size_t innerChild;  // the root's child whose subtree the two trees place differently
    };
    const Case cases[] = {
        {"dangling else", kDanglingElse, "if C then if C then <S> \u2022 else <S>",
         "<S>(if C then <S>(if C then <S> \u2022 else <S>))", "<S>(if C then <S>(if C then <S>) \u2022 else <S>)", 3},
        {"ambiguous sum", kSum, "<E> '+' <E> \u2022 '+' <E>", "<E>(<E> '+' <E>(<E> \u2022 '+' <E>))",
         "<E>(<E>(<E> '+' <E>) \u2022 '+' <E>)", 0},
    };
    for (const Case& c : cases) {
        const Built b = Build(c.grammar);
        ASSERT_EQ(b.automaton.conflicts.size(), 1u) << c.name;
        const Counterexample e = CounterexampleFinder::Find(b.tables, b.automaton, b.automaton.conflicts[0]);
        EXPECT_TRUE(e.unifying) << c.name;
        EXPECT_EQ(CounterexampleFinder::InputText(b.tables, e), c.input) << c.name;
        EXPECT_EQ(CounterexampleFinder::DerivationText(b.tables, e.first, e.at), c.first) << c.name;
        EXPECT_EQ(CounterexampleFinder::DerivationText(b.tables, e.second, e.at), c.second) << c.name;
        EXPECT_EQ(e.firstAction.action, kActionShift) << c.name;
        EXPECT_EQ(e.secondAction.action, kActionReduce) << c.name;
        // Both trees derive the input from the start symbol, rule by rule, and differ.
        for (const Derivation* d : {&e.first, &e.second}) {
            EXPECT_EQ(d->symbol, b.tables.startSymbol) << c.name;
            EXPECT_EQ(Frontier(*d), e.input) << c.name;
            EXPECT_TRUE(Sound(b.tables, *d)) << c.name;
        }
        ASSERT_GT(e.first.children.size(), c.innerChild);
        // The sum's reduce tree groups to the left: its first child is the inner sum;
        // the shift tree groups to the right. The dangling else's shift tree gives the
        // else to the inner if.
        if (c.innerChild == 3) {
            EXPECT_EQ(e.first.rule, 0);
            EXPECT_EQ(e.first.children[3].rule, 1);
            EXPECT_EQ(e.second.rule, 1);
            EXPECT_EQ(e.second.children[3].rule, 0);
        } else {
            EXPECT_EQ(e.first.children[2].rule, 0);
            EXPECT_EQ(e.first.children[0].rule, -1);
            EXPECT_EQ(e.second.children[0].rule, 0);
            EXPECT_EQ(e.second.children[2].rule, -1);
        }
        // The message carries the same example.
        const std::string messages = Messages(b);
        EXPECT_NE(messages.find(std::string("\n  counterexample: ") + c.input + " (one input, two parse trees)\n"
                                "    shift: " + c.first + "\n    reduce by rule " +
                                std::to_string(e.secondAction.target) + ": " + c.second + "\n"),
                  std::string::npos)
            << messages;
    }
}

TEST(Counterexample, AnAmbiguityDeepInTheGrammarIsFoundInItsContext) {
    // From the start symbol the ambiguous form has 16 symbols, past the bound of 14; the
    // search also starts from the nonterminals above the conflict, each in the context
    // that leads to the conflicting state, and finds it from <E>.
    const Built b = Build("<P> ::= 'a' 'b' 'c' 'd' 'e' 'f' 'g' 'h' 'i' 'j' <E> 'k';\n<E> ::= <E> '+' <E> | 'n';\n");
    ASSERT_EQ(b.automaton.conflicts.size(), 1u);
    const Counterexample e = CounterexampleFinder::Find(b.tables, b.automaton, b.automaton.conflicts[0]);
    ASSERT_TRUE(e.unifying);
    EXPECT_EQ(CounterexampleFinder::InputText(b.tables, e), "a b c d e f g h i j <E> '+' <E> \u2022 '+' <E> k");
    // The trees are whole, from the start symbol ...
    EXPECT_EQ(CounterexampleFinder::DerivationText(b.tables, e.first, e.at),
              "<P>(a b c d e f g h i j <E>(<E> '+' <E>(<E> \u2022 '+' <E>)) k)");
    EXPECT_EQ(CounterexampleFinder::DerivationText(b.tables, e.second, e.at),
              "<P>(a b c d e f g h i j <E>(<E>(<E> '+' <E>) \u2022 '+' <E>) k)");
    for (const Derivation* d : {&e.first, &e.second}) {
        EXPECT_EQ(Frontier(*d), e.input);
        EXPECT_TRUE(Sound(b.tables, *d));
    }
    // ... and the message shows them from where they part.
    EXPECT_EQ(CounterexampleFinder::Text(b.tables, e),
              "counterexample: a b c d e f g h i j <E> '+' <E> \u2022 '+' <E> k (one input, two parse trees)\n"
              "  shift: <E>(<E> '+' <E>(<E> \u2022 '+' <E>))\n"
              "  reduce by rule 1: <E>(<E>(<E> '+' <E>) \u2022 '+' <E>)\n");
}

TEST(Counterexample, ALookaheadOfMergedStatesIsFoundAfterTheRightPath) {
    // The states after x merge; ';' follows x only after the long path through 'w', which
    // the shortest example does not take, and the start symbol's forms there are past the
    // bound. The search backward from the reduction, over every edge, finds the context.
    const Built b = Build(
        "<S> ::= 'i' <E> 't' | 'a' 'b' 'c' 'd' 'e' 'f' 'g' 'h' 'j' 'k' 'l' 'm' 'n' 'w' <E> ';';\n"
        "<E> ::= <N> | <L>;\n<N> ::= 'x';\n<L> ::= 'x';\n");
    const LalrAutomaton::Conflict* semicolon = b.automaton.ConflictAt(4, SymbolIndex(b.tables, ";"));
    ASSERT_NE(semicolon, nullptr) << Messages(b);
    const Counterexample e = CounterexampleFinder::Find(b.tables, b.automaton, *semicolon);
    ASSERT_TRUE(e.unifying);
    EXPECT_EQ(CounterexampleFinder::InputText(b.tables, e), "a b c d e f g h j k l m n w x \u2022 ;");
    EXPECT_EQ(CounterexampleFinder::DerivationText(b.tables, e.first, e.at),
              "<S>(a b c d e f g h j k l m n w <E>(<N>(x)) \u2022 ;)");
    EXPECT_EQ(CounterexampleFinder::DerivationText(b.tables, e.second, e.at),
              "<S>(a b c d e f g h j k l m n w <E>(<L>(x)) \u2022 ;)");
    EXPECT_NE(Messages(b).find("; shortest example: i x \u2022 ;; resolved as reduce by rule 4\n"
                               "  counterexample: a b c d e f g h j k l m n w x \u2022 ; (one input, two parse trees)\n"
                               "    reduce by rule 4: <E>(<N>(x)) \u2022\n    reduce by rule 5: <E>(<L>(x)) \u2022\n"),
              std::string::npos)
        << Messages(b);
}

TEST(Counterexample, TheSearchEndsOnGrammarsWithEndlesslyManyParses) {
    // Empty rules that can be reduced without end, and a cycle of one-symbol rules: every
    // conflict still gets two sound parse trees of one input.
    for (const char* grammar : {"<E> ::= <E> <E> | 'a' | ;\n", "<S> ::= <A> | <B> | 'x';\n<A> ::= <B>;\n<B> ::= <A> | 'y';\n"}) {
        const Built b = Build(grammar);
        ASSERT_FALSE(b.automaton.conflicts.empty()) << grammar;
        for (const LalrAutomaton::Conflict& conflict : b.automaton.conflicts) {
            const Counterexample e = CounterexampleFinder::Find(b.tables, b.automaton, conflict);
            EXPECT_TRUE(e.unifying) << grammar << " state " << conflict.state;
            for (const Derivation* d : {&e.first, &e.second}) {
                EXPECT_EQ(Frontier(*d), e.input) << grammar;
                EXPECT_TRUE(Sound(b.tables, *d)) << grammar;
            }
            EXPECT_NE(CounterexampleFinder::DerivationText(b.tables, e.first, e.at),
                      CounterexampleFinder::DerivationText(b.tables, e.second, e.at));
        }
    }
}

TEST(Counterexample, EveryConflictOfSmallRandomGrammarsGetsSoundDerivationsOfItsInput) {
    // Grammars of three nonterminals over three terminals, rules of up to three symbols,
    // drawn from a fixed seed.
    std::mt19937 random(20270103);
    const char* const terminals[] = {"'a'", "'b'", "'c'"};
    const char* const nonterminals[] = {"<S>", "<T>", "<U>"};
    int built = 0, conflicts = 0, unifying = 0;
    for (int g = 0; g < 200; ++g) {
        std::string source;
        for (const char* lhs : nonterminals) {
            source += std::string(lhs) + " ::=";
            const int alternatives = 1 + static_cast<int>(random() % 3);
            for (int a = 0; a < alternatives; ++a) {
                if (a > 0) source += " |";
                const int length = static_cast<int>(random() % 4);
                for (int k = 0; k < length; ++k)
                    source += std::string(" ") + (random() % 2 ? terminals[random() % 3] : nonterminals[random() % 3]);
            }
            source += ";\n";
        }
        const Built b = Build(source);
        if (!b.ok) continue;
        ++built;
        for (const LalrAutomaton::Conflict& conflict : b.automaton.conflicts) {
            ++conflicts;
            const Counterexample e = CounterexampleFinder::Find(b.tables, b.automaton, conflict);
            ASSERT_FALSE(e.input.empty() && !e.unifying) << source;
            EXPECT_LE(e.at, e.input.size()) << source;
            for (const Derivation* d : {&e.first, &e.second}) {
                EXPECT_EQ(Frontier(*d), e.input) << source;
                EXPECT_TRUE(Sound(b.tables, *d)) << source;
            }
            if (!e.unifying) continue;
            ++unifying;
            EXPECT_EQ(e.first.symbol, b.tables.startSymbol) << source;
            EXPECT_EQ(e.second.symbol, b.tables.startSymbol) << source;
            // Two different trees: two rules with the same right side read the same in
            // text, so the rules are compared too.
            EXPECT_FALSE(SameTree(e.first, e.second)) << source;
            if (CounterexampleFinder::DerivationText(b.tables, e.first, e.at) ==
                CounterexampleFinder::DerivationText(b.tables, e.second, e.at)) {
                EXPECT_NE(CounterexampleFinder::Text(b.tables, e).find("differ only in which of two rules"), std::string::npos)
                    << source;
            }
        }
    }
    // The draw is varied enough to say something.
    EXPECT_GT(built, 100);
    EXPECT_GT(unifying, 50);
    EXPECT_GT(conflicts, unifying);
}

TEST(Counterexample, WithoutOneInputForBothTheTwoStacksAtTheConflict) {
    struct Case {
        const char* name;
        const char* grammar;
        bool unifying;
        const char* input;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        // LR(1) but not LALR(1): unambiguous, the merged state reduces two ways.
        {"merged states", "<S> ::= 'a' <A> 'd' | 'b' <B> 'd' | 'a' <B> 'e' | 'b' <A> 'e';\n<A> ::= 'c';\n<B> ::= 'c';\n", false,
         "a c \u2022 d", "a <A>(c) \u2022 d", "a <B>(c) \u2022 d"},
        // Two tokens of lookahead would do: the shift's rule is only partly there.
        {"LR(2)", "<S> ::= <A> 'x' 'y' | 'a' 'x' 'z';\n<A> ::= 'a';\n", false, "a \u2022 x", "<S>(a \u2022 x \u2026)",
         "<A>(a) \u2022 x"},
        // The same with recursion: the sentential forms never run out, the bound ends the search.
        {"LR(2), recursive", "<S> ::= <A> 'x' 'y' | 'a' 'x' 'z' | '(' <S> ')';\n<A> ::= 'a';\n", false, "a \u2022 x",
         "<S>(a \u2022 x \u2026)", "<A>(a) \u2022 x"},
        // Ambiguous at the end of the input: the lookahead is end of file.
        {"reduce-reduce on (EOF)", "<S> ::= <A> | <B>;\n<A> ::= 'x';\n<B> ::= 'x';\n", true, "x \u2022 (EOF)",
         "<S>(<A>(x)) \u2022", "<S>(<B>(x)) \u2022"},
    };
    for (const Case& c : cases) {
        const Built b = Build(c.grammar);
        ASSERT_FALSE(b.automaton.conflicts.empty()) << c.name;
        const Counterexample e = CounterexampleFinder::Find(b.tables, b.automaton, b.automaton.conflicts[0]);
        EXPECT_EQ(e.unifying, c.unifying) << c.name;
        EXPECT_EQ(CounterexampleFinder::InputText(b.tables, e), c.input) << c.name;
        EXPECT_EQ(CounterexampleFinder::DerivationText(b.tables, e.first, e.at), c.first) << c.name;
        EXPECT_EQ(CounterexampleFinder::DerivationText(b.tables, e.second, e.at), c.second) << c.name;
        for (const Derivation* d : {&e.first, &e.second}) {
            EXPECT_TRUE(Sound(b.tables, *d)) << c.name;
            if (!c.unifying) {
                EXPECT_EQ(Frontier(*d), e.input) << c.name;
            }
        }
        if (!c.unifying) {
            EXPECT_NE(Messages(b).find(std::string("counterexample: ") + c.input + " (the two stacks;"), std::string::npos)
                << Messages(b);
        }
    }
}

// The engine parses with the resolved table; the tree as "<S>(if c then <S>(x))".
std::string EngineTree(const GrammarTables& tables, const std::string& text) {
    GrammarParser parser;
    if (!parser.LoadGrammarTables(tables)) return "not loaded";
    parser.OpenTextString(text);
    std::vector<ParseStep> steps;
    if (RecordParse(parser, steps, false) != GrammarParser::MessageAccept) return "rejected";
    ParseTree tree;
    for (const ParseStep& s : steps) tree.Add(s);
    std::string out;
    std::vector<std::pair<std::int32_t, int>> work{{tree.Root(), 0}};  // node; 1 closes it
    while (!work.empty()) {
        const auto [n, close] = work.back();
        work.pop_back();
        if (close) {
            out += ")";
            continue;
        }
        const ParseTreeNode& node = tree.Nodes()[static_cast<std::size_t>(n)];
        if (!out.empty() && out.back() != '(') out += " ";
        if (node.Rule < 0) {
            out += node.TokenText;
            continue;
        }
        out += node.Text.substr(0, node.Text.find(" ::=")) + "(";
        work.emplace_back(n, 1);
        for (auto it = node.Children.rbegin(); it != node.Children.rend(); ++it) work.emplace_back(*it, 0);
    }
    return out;
}

TEST(ResolvedTables, TheEngineParsesByShiftOverReduceAndTheEarlierRule) {
    const Built de = Build("whitespace Blank = ' '+;\n" + std::string(kDanglingElse));
    ASSERT_TRUE(de.ok) << Messages(de);
    // The else goes with the nearest if.
    EXPECT_EQ(EngineTree(de.tables, "if c then if c then x else x"), "<S>(if c then <S>(if c then <S>(x) else <S>(x)))");
    EXPECT_EQ(EngineTree(de.tables, "if c then x else x"), "<S>(if c then <S>(x) else <S>(x))");

    const Built sum = Build("whitespace Blank = ' '+;\n" + std::string(kSum));
    ASSERT_TRUE(sum.ok) << Messages(sum);
    // Shifting the '+' groups to the right.
    EXPECT_EQ(EngineTree(sum.tables, "a + b + c"), "<E>(<E>(a) + <E>(<E>(b) + <E>(c)))");

    const Built rr = Build("<S> ::= <A> | <B>;\n<A> ::= 'x';\n<B> ::= 'x';\n");
    ASSERT_TRUE(rr.ok) << Messages(rr);
    EXPECT_EQ(EngineTree(rr.tables, "x"), "<S>(<A>(x))");

    // Along the other choice of each cell, taken every time the cell is met: the sum
    // groups to the left, the later rule is reduced; the dangling else, always reduced
    // before, can never be shifted, so no else is accepted at all.
    ASSERT_EQ(de.automaton.conflicts.size(), 1u);
    EXPECT_EQ(EngineTree(TablesWithChoice(de.tables, de.automaton.conflicts[0], 1), "if c then x else x"), "rejected");
    EXPECT_EQ(EngineTree(TablesWithChoice(de.tables, de.automaton.conflicts[0], 1), "if c then if c then x"),
              "<S>(if c then <S>(if c then <S>(x)))");
    EXPECT_EQ(EngineTree(TablesWithChoice(sum.tables, sum.automaton.conflicts[0], 1), "a + b + c"),
              "<E>(<E>(<E>(a) + <E>(b)) + <E>(c))");
    EXPECT_EQ(EngineTree(TablesWithChoice(rr.tables, rr.automaton.conflicts[0], 1), "x"), "<S>(<B>(x))");
    // The first choice is the table as built.
    EXPECT_EQ(TablesWithChoice(de.tables, de.automaton.conflicts[0], 0), de.tables);
}

TEST(CliConflicts, ExplainDotAndParseShowAGrammarWithConflicts) {
    const std::string grm = ScratchPath("de.grm"), cgt = ScratchPath("de.cgt"), text = ScratchPath("in.txt");
    WriteBytes(grm, kDanglingElse);

    const CliRun explain = Nbxgram("--explain 6 " + Quote(grm));
    EXPECT_EQ(explain.code, 0) << explain.err;
    EXPECT_EQ(explain.out,
              "State 6\n  Kernel items\n    <S> ::= if C then <S> \u2022  {(EOF) else}\n    <S> ::= if C then <S> \u2022 else <S>  {(EOF) else}\n"
              "  Actions\n    (EOF)  reduce 0 <S> ::= if C then <S>\n"
              "    else  shift 7  [conflict: taken]\n    else  reduce 0 <S> ::= if C then <S>  [conflict: not taken]\n");
    EXPECT_NE(explain.err.find(": warning: LALR state 6: shift-reduce conflict on lookahead else"), std::string::npos)
        << explain.err;

    const CliRun dot = Nbxgram("--dot lalr " + Quote(grm));
    EXPECT_EQ(dot.code, 0) << dot.err;
    EXPECT_NE(dot.out.find("  6 -> 7 [label=\"else\"];\n"), std::string::npos) << dot.out;
    EXPECT_NE(dot.out.find("  8 [label=\"State 8\\l"), std::string::npos) << dot.out;

    // Building the table file still refuses, and prints the counterexample.
    const CliRun build = Nbxgram(Quote(grm) + " -o " + Quote(cgt));
    EXPECT_EQ(build.code, 1);
    EXPECT_TRUE(ReadBytes(cgt).empty());
    EXPECT_NE(build.err.find("; shortest example: if C then <S> \u2022 else\n"
                             "  counterexample: if C then if C then <S> \u2022 else <S> (one input, two parse trees)\n"
                             "    shift: <S>(if C then <S>(if C then <S> \u2022 else <S>))\n"
                             "    reduce by rule 0: <S>(if C then <S>(if C then <S>) \u2022 else <S>)\n"),
              std::string::npos)
        << build.err;

    // A grammar source parses a text with the resolved table, the step in the
    // conflicting cell marked.
    WriteBytes(text, "ifcthenifcthenxelsex");
    const CliRun tree = Nbxgram("--parse " + Quote(grm) + " " + Quote(text));
    EXPECT_EQ(tree.code, 0) << tree.err;
    EXPECT_EQ(tree.out.substr(0, tree.out.find('\n')), "<S> ::= if C then <S>  1:1-1:21");
    EXPECT_NE(tree.out.find("\n  <S> ::= if C then <S> else <S>  1:8-1:21\n"), std::string::npos) << tree.out;
    const CliRun trace = Nbxgram("--parse " + Quote(grm) + " --trace " + Quote(text));
    EXPECT_EQ(trace.code, 0) << trace.err;
    EXPECT_NE(trace.out.find("\n9  stack 0 if 1 C 4 then 5 if 1 C 4 then 5 <S> 6 | lookahead else \"else\" | shift to state 7"
                             "  (a conflict, resolved)\n"),
              std::string::npos)
        << trace.out;
    // Only that step is in a conflicting cell.
    EXPECT_EQ(trace.out.find("(a conflict, resolved)"), trace.out.rfind("(a conflict, resolved)"));
}

}  // namespace
}  // namespace nbx::test
