#pragma once
// Builds the tokenizer's DFA from the terminals' regular expressions: a Thompson NFA, the
// subset construction over a partition of the alphabet into classes of characters that no
// expression tells apart, then Moore's partition refinement to minimise it.

#include <vector>

#include "tools/GrammarDefinition.h"
#include "tools/GrammarTables.h"

namespace nbx {

class DfaBuilder {
public:
    // symbolOf[i] is the table symbol index of terminals[i]. Fills tables.dfaStates,
    // tables.charSets and tables.initialDfaState. Returns false when two terminals tie.
    bool Build(const std::vector<TerminalDef>& terminals, const std::vector<int>& symbolOf,
               GrammarTables& tables, std::vector<GrammarDiagnostic>& diagnostics);
};

}  // namespace nbx
