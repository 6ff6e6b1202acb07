#pragma once
// Builds the LALR(1) parse table: the LR(0) automaton (closures from each nonterminal's
// precomputed list of the nonterminals that can start it), then LALR lookaheads by DeRemer
// and Pennello's relations (reads, includes, lookback; each closed by the digraph
// algorithm over strongly connected components), then the action table. A cell with more than one action is a conflict: it is
// reported with a shortest example and a counterexample, and the table takes the
// conventional choice (shift over reduce, the earlier rule between reductions).

#include <vector>

#include "tools/GrammarDefinition.h"
#include "grammar/GrammarTables.h"
#include "tools/LalrAutomaton.h"

namespace nbx {

class LalrBuilder {
public:
    // Uses tables.symbols, tables.rules and tables.startSymbol; fills tables.lalrStates and
    // tables.initialLalrState. ruleLines[i] is the source line of rule i (for messages).
    // Returns false on a nonterminal that derives no text, and on a conflict unless
    // resolveConflicts (then the conflicts are warnings that say what the table took). A
    // conflict's message ends with a shortest example (grammar symbols that lead from the
    // start to the state, a dot, and the lookahead), followed by the lines of a
    // counterexample (tools/Counterexample.h). With automaton, the states' items, edges and
    // conflicts are stored there as well, also when there are conflicts.
    bool Build(GrammarTables& tables, const std::vector<int>& ruleLines, int endSymbol,
               std::vector<GrammarDiagnostic>& diagnostics, LalrAutomaton* automaton = nullptr,
               bool resolveConflicts = false);
};

}  // namespace nbx
