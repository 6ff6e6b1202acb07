/*
 * Writes a rule as one line, checking each index so that damaged tables give "?" instead of an
 * out-of-range read.
 */
#include "tools/TableText.h"

namespace nbx {

std::string TableText::RuleText(const GrammarTables& tables, int rule) {
    if (rule < 0 || static_cast<std::size_t>(rule) >= tables.rules.size()) return "?";
    const GrammarTables::Rule& r = tables.rules[static_cast<std::size_t>(rule)];
    auto name = [&](int s) -> std::string {
        if (s < 0 || static_cast<std::size_t>(s) >= tables.symbols.size()) return "?";
        return tables.symbols[static_cast<std::size_t>(s)].name;
    };
    // The nonterminal's bare name is bracketed here, while symbols on the right get their form
    // from SymbolText.
    std::string out = "<" + name(r.nonterminal) + "> ::= ";
    std::string body;
    for (int s : r.symbols) {
        if (s < 0 || static_cast<std::size_t>(s) >= tables.symbols.size()) body += "? ";
        else body += SymbolText(tables.symbols[static_cast<std::size_t>(s)].name, tables.symbols[static_cast<std::size_t>(s)].kind) + " ";
    }
    while (!body.empty() && body.back() == ' ') body.pop_back();
    // Only body was trimmed, so an empty rule keeps the space after "::=".
    return out + body;
}

}  // namespace nbx
