#pragma once
// The unit that flows from the tokenizer through the parse driver to the compiler:
// a grammar symbol plus its Data. A scanned token's Data is its text; a nonterminal
// token's Data is its Reduction, or the object the caller stored in its place.
// Text is held as UTF-16 code units; DataText() hands it out as UTF-8.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "grammar/ParseObject.h"
#include "grammar/Symbol.h"

namespace nbx {

class Token {
public:
    using DataValue = std::variant<std::monostate, std::u16string, std::shared_ptr<ParseObject>>;

    Token() = default;
    Token(std::shared_ptr<Symbol> ParentSymbol, DataValue Data)
        : mpSymbol(std::move(ParentSymbol)), mvData(std::move(Data)) {}

    const std::shared_ptr<Symbol>& ParentSymbol() const { return mpSymbol; }
    void SetParentSymbol(std::shared_ptr<Symbol> TheSymbol) { mpSymbol = std::move(TheSymbol); }

    const DataValue& Data() const { return mvData; }
    void SetData(DataValue Value) { mvData = std::move(Value); }
    bool DataIsEmpty() const { return std::holds_alternative<std::monostate>(mvData); }
    // The object the token carries, or nullptr when its Data is text or empty.
    std::shared_ptr<ParseObject> DataObject() const;
    // Moves the carried object out, leaving Data empty; nullptr when there is none.
    std::shared_ptr<ParseObject> TakeDataObject();
    // The token's text as UTF-8; "" when its Data is not text.
    std::string DataText() const;
    // The token's text as UTF-16 code units; "" when its Data is not text.
    const std::u16string& DataUtf16() const;

    // The LALR state entered when the parse driver pushed this token.
    std::int16_t State() const { return miState; }
    void SetState(std::int16_t iState) { miState = iState; }

    // Read through the symbol; -1 / "" for a token without one.
    std::int32_t Kind() const { return mpSymbol ? mpSymbol->Kind() : -1; }
    std::string Name() const { return mpSymbol ? mpSymbol->Name() : std::string(); }
    std::int16_t TableIndex() const { return mpSymbol ? mpSymbol->TableIndex() : std::int16_t{-1}; }
    std::string Text() const { return mpSymbol ? mpSymbol->Text() : std::string(); }

    // Where the tokenizer found the token: line and column (from 1) of its first
    // character; 0 for a token it did not scan (start tokens, nonterminals).
    std::int32_t Line() const { return mlLine; }
    std::int32_t Column() const { return mlColumn; }
    void SetPosition(std::int32_t lLine, std::int32_t lColumn) {
        mlLine = lLine;
        mlColumn = lColumn;
    }

private:
    std::shared_ptr<Symbol> mpSymbol;
    DataValue mvData;
    std::int16_t miState = 0;
    std::int32_t mlLine = 0;
    std::int32_t mlColumn = 0;
};

}  // namespace nbx
