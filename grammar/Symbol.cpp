/*
 * Turns a symbol's name and kind into the notation used in rule texts.
 */
#include "grammar/Symbol.h"

#include <string_view>

namespace nbx {

std::string SymbolText(std::string_view sName, std::int32_t lKind) {
    switch (lKind) {
    case kSymbolNonterminal: return "<" + std::string(sName) + ">";
    case kSymbolTerminal: {
        // Characters that mean something in rule notation are quoted one by one.
        static constexpr std::string_view kSpecial = "|-+*?()[]{}<>!\"";
        std::string s;
        for (const char c : sName) {
            // A quote is doubled instead of being wrapped like the characters in kSpecial: the
            // terminal a'b+ comes out as a''b'+'.
            if (c == '\'') {
                s += "''";
            } else if (kSpecial.find(c) != std::string_view::npos) {
                s += '\'';
                s += c;
                s += '\'';
            } else {
                s += c;
            }
        }
        return s;
    }
    default: return "(" + std::string(sName) + ")";
    }
}

}  // namespace nbx
