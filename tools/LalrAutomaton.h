#pragma once
// The LALR(1) automaton behind a parse table, for people to look at: every state's items
// (kernel first, then the closure) with their lookaheads, its goto edges, and the cells of
// the action table where the grammar allows more than one action.

#include <cstddef>
#include <utility>
#include <vector>

#include "grammar/GrammarTables.h"

namespace nbx {

struct LalrAutomaton {
    struct Item {
        int rule = 0;  // a rule's table index, or startRule
        int dot = 0;   // symbols of the right side before the dot
        bool kernel = false;
        std::vector<int> lookaheads;  // symbol indices, ascending
    };
    struct State {
        std::vector<Item> items;
        std::vector<std::pair<int, int>> edges;  // symbol, target state; by symbol
    };
    // One cell of the action table that holds more than one action: one per state and
    // lookahead, a shift and any number of reductions together.
    struct Conflict {
        int state = 0;
        int lookahead = 0;  // a terminal's symbol index
        // Every action of the cell: the shift first (when there is one), then the
        // reductions by ascending rule index (the start rule's reduction is an accept).
        std::vector<GrammarTables::Action> actions;
        // The index in actions of the one the conventional resolution takes: shift over
        // reduce, the earlier rule between reductions. With the order above it is 0.
        int chosen = 0;
        bool IsShiftReduce() const { return !actions.empty() && actions.front().action == kActionShift; }
    };
    // The added rule "(Start) ::= <start symbol>" whose reduction on end of file accepts;
    // its index is one past the grammar's rules.
    int startRule = 0;
    std::vector<State> states;
    std::vector<Conflict> conflicts;  // by state, then lookahead

    // The conflict of a cell, or nullptr when the cell has at most one action.
    const Conflict* ConflictAt(int state, int lookahead) const {
        for (const Conflict& c : conflicts)
            if (c.state == state && c.lookahead == lookahead) return &c;
        return nullptr;
    }
};

// The tables with a conflicting cell set to another of its actions (index into
// conflict.actions), so that a text can be parsed along that choice, taken every time
// the cell is met; the other cells stay as they are. An index out of range changes
// nothing.
inline GrammarTables TablesWithChoice(GrammarTables tables, const LalrAutomaton::Conflict& conflict, int action) {
    if (action < 0 || static_cast<std::size_t>(action) >= conflict.actions.size() || conflict.state < 0 ||
        static_cast<std::size_t>(conflict.state) >= tables.lalrStates.size())
        return tables;
    for (GrammarTables::Action& a : tables.lalrStates[static_cast<std::size_t>(conflict.state)])
        if (a.symbol == conflict.lookahead) a = conflict.actions[static_cast<std::size_t>(action)];
    return tables;
}

}  // namespace nbx
