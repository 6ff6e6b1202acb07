#pragma once
// Display text of a rule of GrammarTables, in the form the engine's Rule::Text shows it,
// its symbols written by the engine's SymbolText. Unlike the engine's, it also shows a
// rule that names no symbol (a damaged file, in the dump).

#include <string>

#include "grammar/GrammarTables.h"

namespace nbx {

class TableText {
public:
    // "<A> ::= x <B>"; symbol indices out of range show as "?".
    static std::string RuleText(const GrammarTables& tables, int rule);
    // The dot of an LR item, U+2022 in UTF-8.
    static constexpr const char* kItemDot = "\xE2\x80\xA2";
    // "<A> ::= x \u2022 <B>"; a rule one past the table's rules is the added start rule,
    // written "(Start) ::= \u2022 <S>".
    static std::string ItemText(const GrammarTables& tables, int rule, int dot);
    // A set of UTF-16 code units in bracket notation, runs of three or more as ranges, with
    // the escapes of the grammar notation: [\t\r0-9A-Z\-].
    static std::string CharSetText(const std::u16string& units);
};

}  // namespace nbx
