#pragma once
// Entry points of the grammar table builder: grammar source text in, tables (in memory or
// as a compiled grammar table file) out. The notation is described in tools/nbxgram.md.

#include <string>
#include <string_view>
#include <vector>

#include "tools/GrammarDefinition.h"
#include "grammar/GrammarTables.h"
#include "tools/LalrAutomaton.h"

namespace nbx {

class GrammarBuilder {
public:
    // What a build does with a conflict of the LALR(1) table: refuse the grammar (an error),
    // or take the conventional choice (shift over reduce, the earlier rule between
    // reductions) and report it as a warning, so that the grammar can be looked at and
    // tried on texts. A resolved table is only ever in memory: BuildFile refuses.
    enum class Conflicts { Refuse, Resolve };

    // Builds the tables. Diagnostics (errors and warnings) are appended; the result is
    // false when there is any error, and tables are then incomplete. With automaton, the
    // LALR(1) automaton's items, edges and conflicts are stored there when the build gets
    // that far; its conflicts are the cells a resolved table chose in.
    static bool BuildTables(std::string_view source, GrammarTables& tables,
                            std::vector<GrammarDiagnostic>& diagnostics, LalrAutomaton* automaton = nullptr,
                            Conflicts conflicts = Conflicts::Refuse);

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
