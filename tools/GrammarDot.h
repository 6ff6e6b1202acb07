#pragma once
// The tokenizer's DFA and the LALR(1) automaton in Graphviz's DOT language, for slides and
// lessons: `dot -Tsvg` draws them.

#include <string>
#include <string_view>

#include "grammar/GrammarTables.h"
#include "tools/LalrAutomaton.h"

namespace nbx {

class GrammarDot {
public:
    // States as circles, accepting ones doubled and labelled with the symbol they accept;
    // edges labelled with their character sets. An arrow from a point marks the start.
    static std::string Dfa(const GrammarTables& tables);
    // States as boxes listing their items with lookaheads; edges labelled with the symbol
    // shifted or gone to; the accepting state has an edge on end of file to "accept".
    static std::string Lalr(const GrammarTables& tables, const LalrAutomaton& automaton);
    // The text as the contents of a DOT double-quoted string: " and \ escaped, and each
    // line end written as \l, a line break that left-aligns the line before it.
    static std::string Escape(std::string_view text);
};

}  // namespace nbx
