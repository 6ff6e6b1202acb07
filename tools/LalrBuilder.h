#pragma once
// Builds the LALR(1) parse table: the LR(0) automaton, then LALR lookaheads by the classic
// "spontaneous generation and propagation" method (closures of kernel items with a dummy
// lookahead), then the action table. Conflicts are reported, never resolved.

#include <vector>

#include "tools/GrammarDefinition.h"
#include "grammar/GrammarTables.h"

namespace nbx {

class LalrBuilder {
public:
    // Uses tables.symbols, tables.rules and tables.startSymbol; fills tables.lalrStates and
    // tables.initialLalrState. ruleLines[i] is the source line of rule i (for messages).
    // Returns false on a conflict or a nonterminal that derives no text.
    bool Build(GrammarTables& tables, const std::vector<int>& ruleLines, int endSymbol,
               std::vector<GrammarDiagnostic>& diagnostics);
};

}  // namespace nbx
