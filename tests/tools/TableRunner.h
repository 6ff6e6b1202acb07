#pragma once
// A deliberately plain interpreter of built tables, for tests only: longest-match scanning
// over the DFA and a textbook LALR driver. It lets the builder's tests check what the tables
// do, not just what they contain.

#include <string>
#include <vector>

#include "grammar/GrammarTables.h"

namespace nbx::test {

struct ScannedToken {
    int symbol;
    std::u16string text;
};

// Splits text into tokens; a character no token accepts becomes one Error-symbol token.
std::vector<ScannedToken> Scan(const GrammarTables& tables, const std::u16string& text);

// Symbol names of the tokens, separated by spaces, e.g. "If Identifier NewLine".
std::string ScanNames(const GrammarTables& tables, const std::string& utf8);

// Parses text (whitespace dropped, comment lines and nested block comments skipped) and
// returns the tree as "<A>(child child)" with terminal texts as leaves, or
// "syntax error at 'text'", "lexical error at 'c'", "internal error".
std::string ParseTree(const GrammarTables& tables, const std::string& utf8);

}  // namespace nbx::test
