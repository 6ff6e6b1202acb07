#pragma once
// A grammar symbol: terminal, nonterminal, or one of the special kinds the tokenizer
// and parse driver treat on their own (whitespace, comments, end of file, error).

#include <cstdint>
#include <string>
#include <string_view>

namespace nbx {

enum SymbolKind : std::int32_t {
    kSymbolNonterminal = 0,
    kSymbolTerminal = 1,
    kSymbolWhitespace = 2,
    kSymbolEnd = 3,
    kSymbolCommentStart = 4,
    kSymbolCommentEnd = 5,
    kSymbolCommentLine = 6,
    kSymbolError = 7,
};

// How a symbol of this name and kind is written in a rule: <Stmt>, If, '<''>', (EOF).
std::string SymbolText(std::string_view sName, std::int32_t lKind);

class Symbol {
public:
    Symbol() = default;
    Symbol(std::string Name, std::int32_t Kind, std::int16_t TableIndex)
        : msName(std::move(Name)), mlKind(Kind), miTableIndex(TableIndex) {}

    const std::string& Name() const { return msName; }  // UTF-8
    std::int32_t Kind() const { return mlKind; }
    std::int16_t TableIndex() const { return miTableIndex; }

    std::string Text() const { return SymbolText(msName, mlKind); }

private:
    std::string msName;
    std::int32_t mlKind = 0;
    std::int16_t miTableIndex = -1;
};

}  // namespace nbx
