#pragma once
// Entry points of the grammar table builder: grammar source text in, tables (in memory or
// as a compiled grammar table file) out. The notation is described in tools/nbxgram.md.

#include <string>
#include <string_view>
#include <vector>

#include "tools/GrammarDefinition.h"
#include "grammar/GrammarTables.h"

namespace nbx {

class GrammarBuilder {
public:
    // Builds the tables. Diagnostics (errors and warnings) are appended; the result is
    // false when there is any error, and tables are then incomplete.
    static bool BuildTables(std::string_view source, GrammarTables& tables,
                            std::vector<GrammarDiagnostic>& diagnostics);

    // "NAME:LINE: error: TEXT" lines (warnings say "warning"), each ended by '\n'.
    static std::string Format(const std::vector<GrammarDiagnostic>& diagnostics, std::string_view sourceName);

    // Builds and writes the table file. On any error nothing is written (an existing file
    // at outPath is left as it was). messages receives the formatted diagnostics and, on a
    // write failure, the reason.
    static bool BuildFile(std::string_view source, const std::string& outPath, std::string& messages,
                          std::string_view sourceName = "grammar");
};

// The short form for tests and tools.
inline bool BuildGrammarFile(std::string_view source, const std::string& outPath, std::string& errors) {
    return GrammarBuilder::BuildFile(source, outPath, errors);
}

// Builds in memory; errors receives the formatted diagnostics.
inline bool BuildGrammarTables(std::string_view source, GrammarTables& tables, std::string& errors) {
    std::vector<GrammarDiagnostic> diagnostics;
    const bool ok = GrammarBuilder::BuildTables(source, tables, diagnostics);
    errors = GrammarBuilder::Format(diagnostics, "grammar");
    return ok;
}

}  // namespace nbx
