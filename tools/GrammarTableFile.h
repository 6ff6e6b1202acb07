#pragma once
// Writes GrammarTables as a compiled grammar table file with CGTReader, and reads such a
// file back into GrammarTables (strictly: anything the builder would never write is refused
// with a reason, which is what round-trip checks need).

#include <string>

#include "tools/GrammarTables.h"

namespace nbx {

class GrammarTableFile {
public:
    // Writes to a temporary file beside path and renames it, so a failed write never leaves
    // a truncated table where a good one stood.
    static bool Write(const GrammarTables& tables, const std::string& path, std::string& error);
    static bool Read(const std::string& path, GrammarTables& tables, std::string& error);
};

}  // namespace nbx
