#pragma once
// Reads grammar source text in the notation described in tools/nbxgram.md and produces a
// GrammarDefinition. Every problem becomes a diagnostic naming the source line; reading goes
// on after an error (skipping to the next ';') so that one run reports as much as it can.

#include <string_view>
#include <vector>

#include "tools/GrammarDefinition.h"

namespace nbx {

class GrammarReader {
public:
    // Returns true when the source has no errors (warnings do not count).
    bool Read(std::string_view source, GrammarDefinition& out, std::vector<GrammarDiagnostic>& diagnostics);
};

}  // namespace nbx
