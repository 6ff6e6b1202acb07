#pragma once
// Which source statement each instruction of a compiled program belongs to, kept
// beside the bytecode. The row marks in the code follow the parser's look-ahead
// (the token after a construct), so they cannot say where a statement stands;
// this map holds every statement by its own first and last token instead.
//
// A statement is what a learner steps through: a simple statement, the header of
// an If, ElseIf or While (keyword to Then, or the condition), a Wend, an
// End Sub / End Function, a declaration with initial values. The code that
// belongs to no statement (the jump over a procedure, its entry, the jump at the
// end of an If branch, the final IEND) maps to none.
//
// The compiler only appends code, so it records runs: "from address A on, the
// code belongs to statement S" in rising address order.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace nbx {

// A stretch of source: the first character of its first token, and the position
// just behind the last character of its last token. Lines and columns count
// from 1; columns in UTF-16 code units as the tokenizer does. Line 0: unknown.
struct tSourceSpan {
    std::int32_t lFirstLine = 0;
    std::int32_t lFirstCol = 0;
    std::int32_t lLastLine = 0;
    std::int32_t lLastCol = 0;

    bool IsKnown() const noexcept { return lFirstLine > 0; }
    bool operator==(const tSourceSpan&) const = default;
};

struct tSourceStatement {
    tSourceSpan oSpan;
    bool bLibrary = false;  // from the resource library, not from the program text
    bool operator==(const tSourceStatement&) const = default;
};

class cSourceMap {
public:
    static constexpr std::int32_t kNoStatement = -1;

    // Room for about lStatements statements, so that a long program's map is not
    // copied again and again as it grows.
    void Reserve(std::size_t lStatements);
    // Adds a statement and returns its number.
    std::int32_t AddStatement(const tSourceSpan& oSpan, bool bLibrary);
    // From lAddr on, the code belongs to statement lStatement (kNoStatement: to
    // none). Addresses must not fall; a mark at the address of the last one
    // replaces it.
    void Mark(std::int32_t lAddr, std::int32_t lStatement);

    // The statement of the instruction at lAddr, or kNoStatement.
    std::int32_t StatementAt(std::int32_t lAddr) const;
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(mtStatements.size()); }
    // Statement lStatement; an empty statement for a number out of range.
    const tSourceStatement& Statement(std::int32_t lStatement) const;
    // The runs as (first address, statement), in address order.
    const std::vector<std::pair<std::int32_t, std::int32_t>>& Runs() const noexcept { return mtRuns; }

private:
    std::vector<tSourceStatement> mtStatements;
    std::vector<std::pair<std::int32_t, std::int32_t>> mtRuns;
};

}  // namespace nbx
