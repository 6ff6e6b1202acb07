/*
 * Recovers code, line and column from the text of compile log lines, adds advice, and prints the
 * result in the GNU message form. LogLinePlace recognises two prefixes itself and leaves other
 * lines to ExplainCompileError. DiagnosticsOf keeps the log's order, which GnuDiagnostics depends
 * on to attach a line without a place to the error before it.
 */
#include "inspect/Diagnostics.h"

#include "inspect/Hints.h"

namespace nbx {

namespace {

// The decimal number at sText[i] on (blanks skipped), or -1.
std::int32_t NumberAt(std::string_view sText, std::size_t i) {
    while (i < sText.size() && sText[i] == ' ') ++i;
    // Stays -1 until a digit is seen, so "no number" differs from 0. The 64-bit type lets a value
    // beyond 32 bits be noticed before it is narrowed.
    std::int64_t l = -1;
    for (; i < sText.size() && sText[i] >= '0' && sText[i] <= '9'; ++i) {
        l = (l < 0 ? 0 : l) * 10 + (sText[i] - '0');
        if (l > 0x7fffffff) return -1;
    }
    return static_cast<std::int32_t>(l);
}

// substr shortens itself to the text available, so a line shorter than the head just compares
// unequal.
bool StartsWith(std::string_view s, std::string_view sHead) { return s.substr(0, sHead.size()) == sHead; }

}  // namespace

// The outputs are reset first, so they are defined even on false. iCode can still name the kind of
// error when no line number was found.
bool LogLinePlace(std::string_view sLine, std::int32_t& lLine, std::int32_t& lCol, std::int32_t& iCode,
                  bool* pColumn) {
    lLine = 0;
    lCol = 0;
    iCode = kDiagOther;
    if (pColumn) *pColumn = false;
    bool bColumn = true;
    if (StartsWith(sLine, "SYNTAX ERROR. Line:")) {
        iCode = kDiagSyntax;
        // 19 is the length of the prefix just matched, so reading starts right behind it; the
        // lexical prefix below has 20 characters.
        lLine = NumberAt(sLine, 19);
        const std::size_t lAt = sLine.find("Column:");
        bColumn = lAt != std::string_view::npos;
        lCol = bColumn ? NumberAt(sLine, lAt + 7) : 1;
    } else if (StartsWith(sLine, "LEXICAL ERROR. Line ")) {
        iCode = kDiagLexical;
        lLine = NumberAt(sLine, 20);
        const std::size_t lAt = sLine.find("Column ");
        bColumn = lAt != std::string_view::npos;
        lCol = bColumn ? NumberAt(sLine, lAt + 7) : 1;
    } else {
        const tCompileErrorFacts o = ExplainCompileError(sLine, "", nullptr);
        if (o.iNumber == 0) return false;
        iCode = o.iNumber;
        lLine = o.lLine;
        lCol = o.lCol;
        bColumn = o.lCol > 0;
    }
    // A line without a column gets column 1, but a missing line number then clears both, so a
    // column never stands without its line.
    if (lCol < 1) lCol = 1;
    if (lLine < 1) {
        lLine = 0;
        lCol = 0;
        bColumn = false;
    }
    if (pColumn) *pColumn = bColumn;
    return lLine > 0;
}

std::vector<tDiagnostic> DiagnosticsOf(const std::vector<std::string>& tLog, std::string_view sSource,
                                       const cSymbTable* pSymbols) {
    std::vector<tDiagnostic> t;
    for (const std::string& sLine : tLog) {
        tDiagnostic o;
        o.sText = sLine;
        // Only numbered compile errors have positive codes, so syntax and lexical errors get no
        // hint here. LogLinePlace must run first, since it sets the code tested after it.
        if (LogLinePlace(sLine, o.lLine, o.lCol, o.iCode, &o.bColumn) && o.iCode > 0)
            o.sHint = ExplainCompileError(sLine, sSource, pSymbols).sHint;
        t.push_back(std::move(o));
    }
    return t;
}

tDiagnostic RunTimeDiagnostic(const std::string& sDescription, std::int32_t lRow) {
    tDiagnostic o;
    o.sText = "Runtime Error: " + sDescription;
    o.lLine = lRow > 0 ? lRow : 0;
    return o;
}

std::string GnuDiagnostics(std::string_view sFile, const std::vector<tDiagnostic>& tDiagnostics) {
    std::string s;
    // The place of the last error, which the lines without one carry on.
    std::string sPlace;
    auto Line = [&](const std::string& sAt, std::string_view sKind, std::string_view sText) {
        s.append(sAt).append(": ").append(sKind).append(": ").append(sText).push_back('\n');
    };
    for (const tDiagnostic& o : tDiagnostics) {
        if (o.lLine <= 0) {
            // Before any placed error there is nothing to carry on, so the line counts as an error
            // of the file itself.
            if (!sPlace.empty()) Line(sPlace, "note", o.sText);
            else Line(std::string(sFile), "error", o.sText);
            continue;
        }
        sPlace = std::string(sFile) + ':' + std::to_string(o.lLine);
        if (o.bColumn) sPlace += ':' + std::to_string(o.lCol);
        Line(sPlace, "error", o.sText);
        if (!o.sHint.empty()) Line(sPlace, "note", o.sHint);
    }
    return s;
}

}  // namespace nbx
