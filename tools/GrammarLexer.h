#pragma once
// Splits grammar source text into the tokens of the notation (tools/nbxgram.md). Bracket
// sets are decoded here, so the parser receives them as finished character classes.

#include <string>
#include <string_view>
#include <vector>

#include "tools/CharClass.h"

namespace nbx {

struct GrammarToken {
    enum class Type {
        Name,         // Identifier, also the keywords comment-line / comment-start / comment-end
        Directive,    // %name and friends; text without the %
        Nonterminal,  // <text>; text without the brackets
        Literal,      // 'text' or "text"; units holds the text
        Bracket,      // [ ... ]; set holds the members
        SetRef,       // {Name}; text without the braces
        Define,       // ::=
        Equals, Semicolon, Bar, LParen, RParen, Question, Star, Plus, Minus,
        Error,        // text holds the message
        End,
    };
    Type type = Type::End;
    std::string text;        // UTF-8
    std::u16string units;    // Literal only
    CharClass set;           // Bracket only
    int line = 0;
};

class GrammarLexer {
public:
    static std::vector<GrammarToken> Tokenize(std::string_view source);
};

}  // namespace nbx
