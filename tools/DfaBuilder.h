#pragma once
// Builds the tokenizer's DFA from the terminals' regular expressions: a Thompson NFA, the
// subset construction over a partition of the alphabet into classes of characters that no
// expression tells apart, then Moore's partition refinement to minimise it.

#include <cstddef>
#include <vector>

#include "tools/GrammarDefinition.h"
#include "grammar/GrammarTables.h"

namespace nbx {

class DfaBuilder {
public:
    // Expressions like (a|b)* a (a|b)(a|b)... need exponentially many states; past this many
    // the build stops with an error instead of running for ever. The minimal DFA must fit in
    // 16-bit indices anyway, and real grammars need a few hundred.
    static constexpr std::size_t kDefaultMaxSubsetStates = 60000;

    explicit DfaBuilder(std::size_t maxSubsetStates = kDefaultMaxSubsetStates) : mMaxSubsetStates(maxSubsetStates) {}

    // symbolOf[i] is the table symbol index of terminals[i]. Fills tables.dfaStates,
    // tables.charSets and tables.initialDfaState. Returns false when two terminals tie.
    bool Build(const std::vector<TerminalDef>& terminals, const std::vector<int>& symbolOf,
               GrammarTables& tables, std::vector<GrammarDiagnostic>& diagnostics);

private:
    std::size_t mMaxSubsetStates;
};

}  // namespace nbx
