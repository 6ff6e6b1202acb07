#pragma once
// One state of the LALR(1) automaton told in words: its kernel and closure items with
// their lookaheads, and its actions.

#include <string>

#include "grammar/GrammarTables.h"
#include "tools/LalrAutomaton.h"

namespace nbx {

class LalrExplain {
public:
    // "{'+' (EOF)}".
    // A symbol's display text by its index; "?" for an index the tables do not hold.
    static std::string SymbolAt(const GrammarTables& tables, int s);
    static std::string Lookaheads(const GrammarTables& tables, const LalrAutomaton::Item& item);
    // "'+'  shift 4", "(EOF)  reduce 2 <E> ::= <T>", "<T>  goto 3", "(EOF)  accept".
    static std::string ActionText(const GrammarTables& tables, const GrammarTables::Action& action);
    // The state's text, lines ended by '\n':
    //   State 3
    //     Kernel items
    //       <E> ::= <E> • '+' <T>  {'+' (EOF)}
    //     Closure items           (only when there are any)
    //       ...
    //     Actions
    //       '+'  shift 4
    // A cell with a conflict lists every action of it, the one the table took marked
    // "[conflict: taken]", the others "[conflict: not taken]".
    // A state the automaton does not hold gives "".
    static std::string State(const GrammarTables& tables, const LalrAutomaton& automaton, int state);
};

}  // namespace nbx
