#pragma once
// A compile log as data: each error with its code, text, line, column and the
// advice for it, so that no front end reads positions back out of the log's
// lines. The compiler and the parse front write three kinds of line:
//   "SYNTAX ERROR. Line:3, Column:5. ..."        (code kDiagSyntax)
//   "LEXICAL ERROR. Line 3. ..."                 (code kDiagLexical)
//   "Compiler Error: (6) ... Line: 3 Col: 9"     (the compile error's number)
// and lines with no position (the expected tokens, a missing library), which
// carry on the error above them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nbx {

class cSymbTable;

inline constexpr std::int32_t kDiagSyntax = -1;
inline constexpr std::int32_t kDiagLexical = -2;
inline constexpr std::int32_t kDiagOther = 0;

struct tDiagnostic {
    std::int32_t iCode = kDiagOther;
    std::string sText;      // the log line as the compiler wrote it
    std::int32_t lLine = 0;  // from 1; 0 when the line names no place
    std::int32_t lCol = 0;   // from 1; 0 when it names no column
    std::string sHint;      // advice for a classic mistake, "" for none
    bool operator==(const tDiagnostic&) const = default;
};

// The log of one compilation of sSource; pSymbols (may be null) names what it
// had declared, for the advice.
std::vector<tDiagnostic> DiagnosticsOf(const std::vector<std::string>& tLog, std::string_view sSource,
                                       const cSymbTable* pSymbols);

// The place a log line names: line and column from 1, or false when none.
bool LogLinePlace(std::string_view sLine, std::int32_t& lLine, std::int32_t& lCol, std::int32_t& iCode);

}  // namespace nbx
