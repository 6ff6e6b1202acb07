#pragma once
// The LALR(1) automaton behind a parse table, for people to look at: every state's items
// (kernel first, then the closure) with their lookaheads, and its goto edges.

#include <utility>
#include <vector>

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
    // The added rule "(Start) ::= <start symbol>" whose reduction on end of file accepts;
    // its index is one past the grammar's rules.
    int startRule = 0;
    std::vector<State> states;
};

}  // namespace nbx
