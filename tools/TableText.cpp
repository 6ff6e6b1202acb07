#include "tools/TableText.h"

#include <algorithm>
#include <vector>

#include "grammar/Symbol.h"
#include "grammar/TextConvert.h"

namespace nbx {

std::string TableText::RuleText(const GrammarTables& tables, int rule) {
    if (rule < 0 || static_cast<std::size_t>(rule) >= tables.rules.size()) return "?";
    const GrammarTables::Rule& r = tables.rules[static_cast<std::size_t>(rule)];
    auto name = [&](int s) -> std::string {
        if (s < 0 || static_cast<std::size_t>(s) >= tables.symbols.size()) return "?";
        return tables.symbols[static_cast<std::size_t>(s)].name;
    };
    std::string out = "<" + name(r.nonterminal) + "> ::= ";
    std::string body;
    for (int s : r.symbols) {
        if (s < 0 || static_cast<std::size_t>(s) >= tables.symbols.size()) body += "? ";
        else body += SymbolText(tables.symbols[static_cast<std::size_t>(s)].name, tables.symbols[static_cast<std::size_t>(s)].kind) + " ";
    }
    while (!body.empty() && body.back() == ' ') body.pop_back();
    return out + body;
}

std::string TableText::ItemText(const GrammarTables& tables, int rule, int dot) {
    std::vector<std::string> parts;
    std::string head;
    if (rule >= 0 && static_cast<std::size_t>(rule) == tables.rules.size()) {
        head = "(Start) ::=";
        const int s = tables.startSymbol;
        parts.push_back(s >= 0 && static_cast<std::size_t>(s) < tables.symbols.size()
                            ? SymbolText(tables.symbols[static_cast<std::size_t>(s)].name, kSymbolNonterminal)
                            : "?");
    } else if (rule < 0 || static_cast<std::size_t>(rule) > tables.rules.size()) {
        return "?";
    } else {
        const std::string text = RuleText(tables, rule);
        const std::size_t arrow = text.find(" ::=");
        head = text.substr(0, arrow + 4);
        for (int s : tables.rules[static_cast<std::size_t>(rule)].symbols)
            parts.push_back(s >= 0 && static_cast<std::size_t>(s) < tables.symbols.size()
                                ? SymbolText(tables.symbols[static_cast<std::size_t>(s)].name,
                                             tables.symbols[static_cast<std::size_t>(s)].kind)
                                : "?");
    }
    std::string out = head;
    for (std::size_t i = 0; i <= parts.size(); ++i) {
        if (static_cast<int>(i) == dot) out += std::string(" ") + kItemDot;
        if (i < parts.size()) out += " " + parts[i];
    }
    return out;
}

namespace {

std::string UnitText(char16_t c) {
    static const char* hex = "0123456789ABCDEF";
    if (c == '\\' || c == ']' || c == '[' || c == '-' || c == '^') return std::string("\\") + static_cast<char>(c);
    if (c == '\t') return "\\t";
    if (c == '\n') return "\\n";
    if (c == '\r') return "\\r";
    if (c < 0x20 || c == 0x7F) return std::string("\\x") + hex[c >> 4] + hex[c & 15];
    if (c >= 0x100 || (c >= 0x80 && c < 0xA0)) {
        std::string s = "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) s += hex[(c >> shift) & 15];
        return s;
    }
    return Utf16ToUtf8(std::u16string(1, c));
}

}  // namespace

std::string TableText::CharSetText(const std::u16string& units) {
    std::vector<char16_t> sorted(units.begin(), units.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string out = "[";
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
        if (j - i >= 2) {
            out += UnitText(sorted[i]) + "-" + UnitText(sorted[j]);
        } else {
            for (std::size_t k = i; k <= j; ++k) out += UnitText(sorted[k]);
        }
        i = j + 1;
    }
    return out + "]";
}

}  // namespace nbx
