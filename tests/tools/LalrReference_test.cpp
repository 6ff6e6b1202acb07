// The LALR(1) automaton checked against a plain construction written here: the canonical
// LR(1) automaton (items with one lookahead each, closure and goto as a textbook defines
// them), its states merged by their cores. Every state of the builder must be one merged
// state: the same items, the same lookahead set on each, the same edges; and there must be
// as many states as cores. The grammars are deep operator ladders (the shape that is slow to
// build when lookaheads are found by closing every kernel item), ladders with nullable
// parts, grammars whose lookaheads run round cycles, the grammars where merging LR(1) states
// makes a conflict, the dialect's grammar, and a few hundred small random grammars.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tools/GrammarBuilder.h"
#include "tools/TableText.h"

namespace nbx::test {
namespace {

// Canonical LR(1) states merged by core: core -> (item -> lookaheads), and core -> edges.
class MergedLr1 {
public:
    using Core = std::set<std::pair<int, int>>;  // (rule, dot)
    std::map<Core, std::map<std::pair<int, int>, std::set<int>>> lookaheads;
    std::map<Core, std::map<int, Core>> edges;
    bool hasConflicts = false;  // a lookahead of a completed item is shifted or completes another

    MergedLr1(const GrammarTables& t, int startRule) : mTables(t) {
        for (const auto& r : t.rules) mRules.push_back({r.nonterminal, r.symbols});
        mRules.push_back({-1, {t.startSymbol}});
        ComputeFirst();
        std::map<State, int> seen;
        std::vector<State> queue{Closure({{startRule, 0, 0}})};
        seen[queue[0]] = 0;
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const State state = queue[head];
            const Core core = CoreOf(state);
            for (const auto& [rule, dot, la] : state) lookaheads[core][{rule, dot}].insert(la);
            std::set<int> symbols;
            for (const auto& [rule, dot, la] : state)
                if (dot < static_cast<int>(mRules[static_cast<std::size_t>(rule)].second.size()))
                    symbols.insert(mRules[static_cast<std::size_t>(rule)].second[static_cast<std::size_t>(dot)]);
            for (int x : symbols) {
                const State next = Goto(state, x);
                edges[core][x] = CoreOf(next);
                if (seen.emplace(next, static_cast<int>(queue.size())).second) queue.push_back(next);
            }
        }
        for (const auto& [core, items] : lookaheads) {
            std::map<int, int> actions;  // lookahead -> how many actions
            for (const auto& [item, la] : items) {
                const std::vector<int>& rhs = mRules[static_cast<std::size_t>(item.first)].second;
                if (item.second < static_cast<int>(rhs.size())) continue;
                for (int a : la) hasConflicts |= ++actions[a] > 1 || edges[core].count(a) > 0;
            }
        }
    }

private:
    using State = std::set<std::tuple<int, int, int>>;  // (rule, dot, lookahead)

    bool IsNonterminal(int s) const { return mTables.symbols[static_cast<std::size_t>(s)].kind == kSymbolNonterminal; }

    void ComputeFirst() {
        mFirst.assign(mTables.symbols.size(), {});
        mNullable.assign(mTables.symbols.size(), false);
        for (std::size_t s = 0; s < mTables.symbols.size(); ++s)
            if (!IsNonterminal(static_cast<int>(s))) mFirst[s].insert(static_cast<int>(s));
        for (bool changed = true; changed;) {
            changed = false;
            for (const auto& [lhs, rhs] : mRules) {
                if (lhs < 0) continue;
                const auto l = static_cast<std::size_t>(lhs);
                bool all = true;
                for (int s : rhs) {
                    for (int a : mFirst[static_cast<std::size_t>(s)]) changed |= mFirst[l].insert(a).second;
                    if (!mNullable[static_cast<std::size_t>(s)]) { all = false; break; }
                }
                if (all && !mNullable[l]) mNullable[l] = changed = true;
            }
        }
    }

    State Closure(State items) const {
        std::vector<std::tuple<int, int, int>> work(items.begin(), items.end());
        while (!work.empty()) {
            const auto [rule, dot, la] = work.back();
            work.pop_back();
            const std::vector<int>& rhs = mRules[static_cast<std::size_t>(rule)].second;
            if (dot >= static_cast<int>(rhs.size()) || !IsNonterminal(rhs[static_cast<std::size_t>(dot)])) continue;
            // FIRST of what follows the nonterminal, then the item's own lookahead.
            std::set<int> follow;
            bool restNullable = true;
            for (std::size_t k = static_cast<std::size_t>(dot) + 1; k < rhs.size() && restNullable; ++k) {
                follow.insert(mFirst[static_cast<std::size_t>(rhs[k])].begin(), mFirst[static_cast<std::size_t>(rhs[k])].end());
                restNullable = mNullable[static_cast<std::size_t>(rhs[k])];
            }
            if (restNullable) follow.insert(la);
            for (std::size_t q = 0; q < mRules.size(); ++q)
                if (mRules[q].first == rhs[static_cast<std::size_t>(dot)])
                    for (int b : follow)
                        if (items.insert({static_cast<int>(q), 0, b}).second) work.emplace_back(static_cast<int>(q), 0, b);
        }
        return items;
    }

    State Goto(const State& state, int x) const {
        State moved;
        for (const auto& [rule, dot, la] : state) {
            const std::vector<int>& rhs = mRules[static_cast<std::size_t>(rule)].second;
            if (dot < static_cast<int>(rhs.size()) && rhs[static_cast<std::size_t>(dot)] == x) moved.insert({rule, dot + 1, la});
        }
        return Closure(moved);
    }

    static Core CoreOf(const State& state) {
        Core core;
        for (const auto& [rule, dot, la] : state) core.insert({rule, dot});
        return core;
    }

    const GrammarTables& mTables;
    std::vector<std::pair<int, std::vector<int>>> mRules;  // the start rule last, its left side -1
    std::vector<std::set<int>> mFirst;
    std::vector<bool> mNullable;
};

MergedLr1::Core CoreOf(const LalrAutomaton::State& state) {
    MergedLr1::Core core;
    for (const LalrAutomaton::Item& item : state.items) core.insert({item.rule, item.dot});
    return core;
}

// "" when the builder's automaton is the merged canonical one, else the first difference.
// Conflicts are fine unless mustBuild.
std::string CompareWithReference(const std::string& source, bool mustBuild = false) {
    GrammarTables tables;
    std::vector<GrammarDiagnostic> diagnostics;
    LalrAutomaton automaton;
    const bool built = GrammarBuilder::BuildTables(source, tables, diagnostics, &automaton);
    if (mustBuild && !built) return "the grammar did not build: " + GrammarBuilder::Format(diagnostics, "grammar");
    if (automaton.states.empty()) return "no automaton: " + GrammarBuilder::Format(diagnostics, "grammar");
    const MergedLr1 reference(tables, automaton.startRule);
    if (automaton.states.size() != reference.lookaheads.size())
        return std::to_string(automaton.states.size()) + " states, but " + std::to_string(reference.lookaheads.size()) + " cores";
    auto symbols = [&](const std::vector<int>& list) {
        std::string text;
        for (int s : list) text += " " + tables.symbols[static_cast<std::size_t>(s)].name;
        return "{" + text + " }";
    };
    for (std::size_t s = 0; s < automaton.states.size(); ++s) {
        const LalrAutomaton::State& state = automaton.states[s];
        const auto found = reference.lookaheads.find(CoreOf(state));
        if (found == reference.lookaheads.end()) return "state " + std::to_string(s) + " has no canonical LR(1) state of its items";
        if (found->second.size() != state.items.size()) return "state " + std::to_string(s) + " lists an item twice";
        for (const LalrAutomaton::Item& item : state.items) {
            const std::set<int>& expected = found->second.at({item.rule, item.dot});
            if (std::vector<int>(expected.begin(), expected.end()) != item.lookaheads)
                return "state " + std::to_string(s) + ", item " +
                       (item.rule == automaton.startRule ? std::string("(Start)") : TableText::ItemText(tables, item.rule, item.dot)) +
                       ": lookaheads " + symbols(item.lookaheads) + ", canonical " +
                       symbols(std::vector<int>(expected.begin(), expected.end()));
            if (item.kernel != (item.dot > 0 || item.rule == automaton.startRule))
                return "state " + std::to_string(s) + ": an item is marked kernel wrongly";
        }
        const auto& expectedEdges = reference.edges.count(found->first) ? reference.edges.at(found->first) : std::map<int, MergedLr1::Core>{};
        if (expectedEdges.size() != state.edges.size()) return "state " + std::to_string(s) + ": edges differ in number";
        for (const auto& [symbol, target] : state.edges) {
            const auto edge = expectedEdges.find(symbol);
            if (edge == expectedEdges.end() || edge->second != CoreOf(automaton.states[static_cast<std::size_t>(target)]))
                return "state " + std::to_string(s) + ": the edge on " + tables.symbols[static_cast<std::size_t>(symbol)].name +
                       " leads elsewhere";
        }
    }
    return "";
}

// <E0> ::= <E0> '+0' <E1> | <E1>; ...; <En> ::= Id | '(' <E0> ')'; with optional, each level
// also takes a nullable marker after its operator and at its end.
std::string Ladder(int levels, bool withNullable) {
    std::string g = "token Id = {letter}+;\nwhitespace Blank = ' '+;\n";
    for (int i = 0; i < levels; ++i) {
        const std::string e = "<E" + std::to_string(i) + ">", next = "<E" + std::to_string(i + 1) + ">";
        const std::string mark = "<M" + std::to_string(i) + ">";
        if (withNullable) {
            g += e + " ::= " + e + " '+" + std::to_string(i) + "' " + mark + " " + next + " " + mark + " | " + next + ";\n";
            g += mark + " ::= '!" + std::to_string(i) + "' | ;\n";
        } else {
            g += e + " ::= " + e + " '+" + std::to_string(i) + "' " + next + " | " + next + ";\n";
        }
    }
    g += "<E" + std::to_string(levels) + "> ::= Id | '(' <E0> ')';\n";
    return g;
}

TEST(LalrReference, DeepOperatorLaddersAreTheMergedCanonicalAutomaton) {
    EXPECT_EQ(CompareWithReference(Ladder(16, false)), "");
    EXPECT_EQ(CompareWithReference(Ladder(8, true)), "");
}

TEST(LalrReference, HandPickedGrammarsAreTheMergedCanonicalAutomaton) {
    const struct {
        const char* what;
        const char* source;
    } kCases[] = {
        // Lookaheads that only LALR (not SLR) gets right.
        {"assignment", "<S> ::= <L> '=' <R> | <R>; <L> ::= '*' <R> | 'i'; <R> ::= <L>;"},
        // Merging the two LR(1) states of 'c' makes a reduce-reduce conflict.
        {"merge conflict", "<S> ::= 'a' <A> 'd' | 'b' <B> 'd' | 'a' <B> 'e' | 'b' <A> 'e'; <A> ::= 'c'; <B> ::= 'c';"},
        // Lookaheads read through chains of nullable nonterminals.
        {"nullable chains",
         "<S> ::= <A> <B> <C> 'x' | <C> <B> 'y' | <B>; <A> ::= 'a' | ; <B> ::= 'b' <B> | ; <C> ::= <A> <B> | 'c';"},
        // Follow sets that depend on each other round a cycle (mutual right recursion with a
        // nullable tail), and a start symbol that derives the empty text.
        {"includes cycle", "<A> ::= 'x' <B> <N> | ; <B> ::= 'y' <A> <N> | 'z'; <N> ::= 'n' | ;"},
        // <B> takes <A>'s Follow sets and gives them back (a cycle of includes); the deep
        // 'v' context, found last, must reach every member of the cycle.
        {"includes cycle with a late context",
         "<S> ::= <A> | 'w' <A> 'q' | 'v' 'v' 'v' <A> 'r'; <A> ::= 'x' <B>; <B> ::= 'y' <A> | 'z';"},
        // A cycle of unit rules: ambiguous, but the automaton is still built.
        {"unit cycle", "<A> ::= <B> | 'a'; <B> ::= <A> | 'b';"},
        // Left recursion through a nullable prefix.
        {"nullable left recursion", "<L> ::= <P> <L> 'x' | 'y'; <P> ::= ;"},
        {"dangling else", "<S> ::= 'if' 'c' <S> | 'if' 'c' <S> 'else' <S> | 's';"},
    };
    for (const auto& c : kCases) EXPECT_EQ(CompareWithReference(c.source), "") << c.what;
}

TEST(LalrReference, DialectGrammarIsTheMergedCanonicalAutomaton) {
    std::ifstream f(std::string(NBX_SOURCE_DIR) + "/data/nbx.grm", std::ios::binary);
    ASSERT_TRUE(f) << "data/nbx.grm is missing";
    std::ostringstream text;
    text << f.rdbuf();
    EXPECT_EQ(CompareWithReference(text.str()), "");
}

// Small grammars of up to 6 nonterminals and 4 terminals, drawn from a fixed seed, with
// empty rules and left and right recursion: 200 without conflicts and the first 10 with
// (the reference is asked first, on tables of its own). Only a few with conflicts, as
// each conflict's message comes with a counterexample, a search that takes far longer
// than the automaton.
TEST(LalrReference, RandomSmallGrammarsAreTheMergedCanonicalAutomaton) {
    std::uint64_t seed = 0x2545F4914F6CDD1Dull;
    auto next = [&](unsigned bound) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return static_cast<unsigned>(seed % bound);
    };
    int withConflicts = 0;
    for (int built = 0; built < 200;) {
        const unsigned nonterminals = 1 + next(6), terminals = 1 + next(4);
        // Symbols of the reference's own tables: EOF, Error, t0..., then <N0>...
        GrammarTables own;
        own.symbols = {{"EOF", kSymbolEnd}, {"Error", kSymbolError}};
        for (unsigned t = 0; t < terminals; ++t) own.symbols.push_back({"t" + std::to_string(t), kSymbolTerminal});
        for (unsigned n = 0; n < nonterminals; ++n) own.symbols.push_back({"N" + std::to_string(n), kSymbolNonterminal});
        own.startSymbol = static_cast<int>(2 + terminals);
        std::string g;
        for (unsigned n = 0; n < nonterminals; ++n) {
            const int lhs = static_cast<int>(2 + terminals + n);
            g += "<N" + std::to_string(n) + "> ::= ";
            const unsigned alternatives = 1 + next(3);
            for (unsigned a = 0; a <= alternatives; ++a) {
                if (a > 0) g += " | ";
                GrammarTables::Rule rule;
                rule.nonterminal = lhs;
                // The last alternative is one terminal, so that every nonterminal derives a text.
                const unsigned length = a == alternatives ? 1 : next(5);
                for (unsigned k = 0; k < length; ++k) {
                    if (a < alternatives && next(2) == 0) {
                        const unsigned m = next(nonterminals);
                        g += " <N" + std::to_string(m) + ">";
                        rule.symbols.push_back(static_cast<int>(2 + terminals + m));
                    } else {
                        const unsigned t = next(terminals);
                        g += " 't" + std::to_string(t) + "'";
                        rule.symbols.push_back(static_cast<int>(2 + t));
                    }
                }
                own.rules.push_back(rule);
            }
            g += ";\n";
        }
        const bool conflicts = MergedLr1(own, static_cast<int>(own.rules.size())).hasConflicts;
        if (conflicts && withConflicts == 10) continue;
        const std::string difference = CompareWithReference(g, !conflicts);
        EXPECT_EQ(difference, "") << g;
        if (!difference.empty()) break;
        ++(conflicts ? withConflicts : built);
    }
}

}  // namespace
}  // namespace nbx::test
