#pragma once
// A conflict of the LALR(1) table shown as an input: one sequence of grammar symbols and
// the two derivations the two actions of the conflict lead to.
//
// Unifying: the input is a sentential form of the start symbol with two different parse
// trees, one that takes the first action of the conflict where the conflict stands and one
// that takes the second (as GNU Bison's counterexamples do): the grammar is ambiguous.
// Non-unifying (no such input found within the search bound, or none exists): the input
// is the symbols of a shortest path from state 0 to the conflicting state and the
// lookahead, and each derivation is the stack at the conflict: the symbols before the
// rule of the action as leaves, then a partial node of that rule over the symbols it has
// (a reduction's whole right side; a shift's symbols before the dot and the lookahead).
//
// The search tries sentential forms of the nonterminals above the conflict's first
// reduction (innermost first, up to the start symbol), each in a context that leads the
// parser through the conflicting state: first the context a backward search from the
// reduced item finds (over every edge into a state, up through the items that brought
// each one in, until the lookahead can follow), then the symbols of the shortest path
// before it and after it what the rules above leave. It is bounded so that it always ends: forms of at
// most kMaxFormSymbols symbols (the context not counted), at most kMaxForms of them per
// conflict, shared evenly between those nonterminals, at most kMaxParseSteps parser
// steps spent on each form and kMaxSearchSteps on all of them.

#include <cstddef>
#include <string>
#include <vector>

#include "grammar/GrammarTables.h"
#include "tools/LalrAutomaton.h"

namespace nbx {

struct Derivation {
    int symbol = -1;  // a symbol index; -1 only for the root of a non-unifying derivation (the stack)
    int rule = -1;    // the rule that expands symbol (the automaton's startRule for the start), -1 for a leaf
    bool partial = false;  // a node whose rule is only partly there (non-unifying examples)
    std::vector<Derivation> children;
};

struct Counterexample {
    static constexpr std::size_t kMaxFormSymbols = 14;
    static constexpr std::size_t kMaxForms = 20000;
    static constexpr std::size_t kMaxParseSteps = 4000;
    static constexpr std::size_t kMaxSearchSteps = 50000;
    static constexpr std::size_t kMaxBuildSteps = 1000000;  // FindAll: over all conflicts
    static constexpr std::size_t kQuickSearchSteps = 2000;  // FindAll: each conflict's first try

    int state = 0;
    int lookahead = 0;
    bool unifying = false;
    std::vector<int> input;  // symbol indices, terminals and nonterminals
    std::size_t at = 0;      // index in input of the lookahead where the conflict stands
    GrammarTables::Action firstAction, secondAction;  // the conflict's actions[0] and actions[1]
    Derivation first, second;  // the derivation by firstAction, and by secondAction
};

class CounterexampleFinder {
public:
    // tables and automaton as the builder made them (tables.lalrStates resolved or not).
    static Counterexample Find(const GrammarTables& tables, const LalrAutomaton& automaton,
                               const LalrAutomaton::Conflict& conflict);
    // Every conflict's, in the order of automaton.conflicts, at most kMaxBuildSteps parser
    // steps on all of them: first kQuickSearchSteps for each, then up to kMaxSearchSteps
    // for each still without a unifying example while the steps last.
    static std::vector<Counterexample> FindAll(const GrammarTables& tables, const LalrAutomaton& automaton);

    // "if C then if C then <S> • else <S>".
    static std::string InputText(const GrammarTables& tables, const Counterexample& example);
    // A derivation in one line, a node as its symbol with its children in parentheses,
    // the dot before the at-th leaf (at the end when there are no more leaves):
    //   <S>(if C then <S>(if C then <S> • else <S>))
    // A non-unifying stack is its symbols, the partial node ending in an ellipsis:
    //   if C then <S>(if C then <S> • else …)
    static std::string DerivationText(const GrammarTables& tables, const Derivation& derivation, std::size_t at);
    // Lines ended by '\n' ("" when there is no example); two parse trees are shown from the
    // node where they part (above it they are the same):
    //   counterexample: if C then if C then <S> • else <S> (one input, two parse trees)
    //     shift: <S>(if C then <S>(if C then <S> • else <S>))
    //     reduce by rule 0: <S>(if C then <S>(if C then <S>) • else <S>)
    static std::string Text(const GrammarTables& tables, const Counterexample& example);
};

}  // namespace nbx
