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
    // The text names the column; a lexical error names only its line (lCol is 1
    // then, where the caret goes).
    bool bColumn = false;
    bool operator==(const tDiagnostic&) const = default;
};

// The log of one compilation of sSource; pSymbols (may be null) names what it
// had declared, for the advice.
std::vector<tDiagnostic> DiagnosticsOf(const std::vector<std::string>& tLog, std::string_view sSource,
                                       const cSymbTable* pSymbols);

// The place a log line names: line and column from 1, or false when none. A line
// that names no column has column 1, and *pColumn (when given) says whether it did.
bool LogLinePlace(std::string_view sLine, std::int32_t& lLine, std::int32_t& lCol, std::int32_t& iCode,
                  bool* pColumn = nullptr);

// A run-time error of the program as a diagnostic: the text as the front ends show
// it ("Runtime Error: " and the error's description), the line the machine was on
// (0 for none), no column.
tDiagnostic RunTimeDiagnostic(const std::string& sDescription, std::int32_t lRow);

// The diagnostics in the form editors, graders and make read (GNU's), one line each:
//   FILE:LINE:COL: error: TEXT     an error with its place
//   FILE:LINE: error: TEXT         one that names no column
//   FILE: error: TEXT              one that names no place
// A line that carries on the error above (the expected tokens) and the advice for an
// error follow it as notes at the same place: FILE:LINE:COL: note: TEXT. TEXT is the
// diagnostic's own text. Each line ends in "\n".
std::string GnuDiagnostics(std::string_view sFile, const std::vector<tDiagnostic>& tDiagnostics);

}  // namespace nbx
