#include "grammar/Symbol.h"

#include <string_view>

namespace nbx {

std::string Symbol::Text() const {
    switch (mlKind) {
    case kSymbolNonterminal: return "<" + msName + ">";
    case kSymbolTerminal: {
        // Characters that mean something in rule notation are quoted one by one.
        static constexpr std::string_view kSpecial = "|-+*?()[]{}<>!\"";
        std::string s;
        for (const char c : msName) {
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
    default: return "(" + msName + ")";
    }
}

}  // namespace nbx
