#pragma once
// Prints any compiled grammar table file readably: parameters, symbols with their kinds,
// rules as the engine shows them, character sets, DFA states with edges and LALR states with
// actions. Malformed records are printed as far as they go, never rejected.

#include <ostream>
#include <string>

namespace nbx {

class TableDumper {
public:
    // False (with error set) only when the file cannot be opened or has a wrong header.
    static bool Dump(const std::string& path, std::ostream& out, std::ostream& diagnostics, std::string& error);
};

}  // namespace nbx
