#pragma once
// The tokenizer's DFA and the LALR(1) automaton in Graphviz's DOT language, for slides and
// lessons: `dot -Tsvg` draws them.

#include <string>
#include <string_view>
#include <vector>

#include "grammar/GrammarTables.h"
#include "tools/LalrAutomaton.h"

namespace nbx {

// What Lalr draws of the automaton beyond the default of every state with all its items.
struct LalrDotOptions {
    std::vector<int> states;  // the states drawn, ascending; empty for all
    int current = -1;         // a state drawn lit (filled), -1 for none
    bool allItems = true;     // false: a state's label lists its kernel items only
    bool ids = false;         // each state's node with the id "stateN", which SVG output keeps
    // A lookahead set of more terminals than this is written by its size, "{23 terminals}";
    // -1 writes every set whole.
    int maxLookaheads = -1;
};

class GrammarDot {
public:
    // States as circles, accepting ones doubled and labelled with the symbol they accept;
    // edges labelled with their character sets. An arrow from a point marks the start.
    static std::string Dfa(const GrammarTables& tables);
    // States as boxes listing their items with lookaheads; edges labelled with the symbol
    // shifted or gone to; the accepting state has an edge on end of file to "accept".
    static std::string Lalr(const GrammarTables& tables, const LalrAutomaton& automaton);
    // Only the states asked for, with the edges between them; a state drawn with an edge
    // to or from a state left out is dashed. The start arrow is drawn when state 0 is.
    static std::string Lalr(const GrammarTables& tables, const LalrAutomaton& automaton, const LalrDotOptions& options);
    // The text as the contents of a DOT double-quoted string: " and \ escaped, and each
    // line end written as \l, a line break that left-aligns the line before it.
    static std::string Escape(std::string_view text);
};

}  // namespace nbx
