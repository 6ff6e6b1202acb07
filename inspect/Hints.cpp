/*
 * Turns an error into advice by reading the program text again. ExplainCompileError takes number,
 * line and column out of the error text, cuts the source into lines and goes one of two ways: an
 * undefined name is read off its line and compared with the declared names by edit distance, while
 * a call that isn't implemented is matched with the Function around it. What can't be settled
 * leaves its field empty. TypeMismatchHint stands apart and needs just the two type names.
 */
#include "inspect/Hints.h"

#include <algorithm>
#include <cctype>

#include "compiler/cCompilerError.h"
#include "compiler/cSymbTable.h"

namespace nbx {
namespace {

// The cast matters because isalnum is undefined for a negative char, which a byte of a UTF-8
// character can be.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool SameName(std::string_view a, std::string_view b) { return LowerName(a) == LowerName(b); }

// The program's lines as the tokenizer counts them: CR LF, CR or LF end one.
std::vector<std::string_view> Lines(std::string_view sText) {
    std::vector<std::string_view> t;
    std::size_t lStart = 0;
    for (std::size_t i = 0; i < sText.size(); ++i) {
        if (sText[i] != '\r' && sText[i] != '\n') continue;
        t.push_back(sText.substr(lStart, i - lStart));
        // Without this skip the LF of a CR LF would end an empty line of its own and shift the
        // later line numbers.
        if (sText[i] == '\r' && i + 1 < sText.size() && sText[i + 1] == '\n') ++i;
        lStart = i + 1;
    }
    // The rest counts as a line even when empty, so an empty text still gives one line.
    t.push_back(sText.substr(lStart));
    return t;
}

// The byte offset in sLine of column lCol (UTF-16 units from 1, as the tokenizer
// counts): a four-byte character takes two columns.
std::size_t ByteOfColumn(std::string_view sLine, std::int32_t lCol) {
    std::int32_t c = 1;
    std::size_t i = 0;
    while (i < sLine.size() && c < lCol) {
        const auto b = static_cast<unsigned char>(sLine[i]);
        // From 0xF0 up a lead byte opens a surrogate pair in UTF-16. In a line of x, one such
        // character and y, y is column 4 and the result is byte 5.
        c += b >= 0xF0 ? 2 : 1;
        ++i;
        while (i < sLine.size() && (static_cast<unsigned char>(sLine[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

// The word that ends before byte lEnd of sLine, blanks between skipped.
std::string NameBefore(std::string_view sLine, std::size_t lEnd) {
    // In "x = foo + 1" the token behind foo is the + at byte 8: e drops to 7, b runs back to 4 and
    // foo is returned.
    std::size_t e = std::min(lEnd, sLine.size());
    while (e > 0 && (sLine[e - 1] == ' ' || sLine[e - 1] == '\t')) --e;
    std::size_t b = e;
    while (b > 0 && IsNameChar(sLine[b - 1])) --b;
    return std::string(sLine.substr(b, e - b));
}

// The words of a line, in order.
std::vector<std::string> Words(std::string_view sLine) {
    std::vector<std::string> t;
    for (std::size_t i = 0; i < sLine.size();) {
        // Strings are stepped over and an apostrophe ends the scan, so that a keyword in quoted
        // text or in a comment isn't taken for code.
        if (sLine[i] == '"') {
            const std::size_t q = sLine.find('"', i + 1);
            i = q == std::string_view::npos ? sLine.size() : q + 1;
        } else if (sLine[i] == '\'') {
            break;
        } else if (IsNameChar(sLine[i])) {
            std::size_t j = i;
            while (j < sLine.size() && IsNameChar(sLine[j])) ++j;
            t.emplace_back(sLine.substr(i, j - i));
            i = j;
        } else {
            ++i;
        }
    }
    return t;
}

// The Function whose body holds line lLine (from 1), or "".
std::string EnclosingFunction(const std::vector<std::string_view>& tLines, std::int32_t lLine) {
    for (std::int32_t i = std::min<std::int32_t>(lLine, static_cast<std::int32_t>(tLines.size())) - 1; i >= 0; --i) {
        const std::vector<std::string> w = Words(tLines[static_cast<std::size_t>(i)]);
        // An End line above lLine means that lLine lies outside that procedure. The line itself is
        // exempt, because an End Function there still belongs to the body it closes.
        if (i + 1 < lLine && w.size() >= 2 && SameName(w[0], "End") && (SameName(w[1], "Function") || SameName(w[1], "Sub")))
            return {};
        // The keyword may be the second word, which leaves room for a modifier. Asking for a word
        // behind it keeps a bare Exit Function from passing as a header.
        for (std::size_t k = 0; k + 1 < w.size() && k < 2; ++k) {
            if (SameName(w[k], "Sub")) return {};
            if (SameName(w[k], "Function")) return w[k + 1];
        }
    }
    return {};
}

// The line calls sName: the name followed by an opening bracket.
bool CallsName(std::string_view sLine, const std::string& sName) {
    const std::string sLow = LowerName(sLine);
    const std::string sWant = LowerName(sName);
    for (std::size_t p = sLow.find(sWant); p != std::string::npos; p = sLow.find(sWant, p + 1)) {
        // For fact, the text myfact( is passed over here; factor( fails below, where no bracket
        // follows the match.
        if (p > 0 && IsNameChar(sLow[p - 1])) continue;
        std::size_t e = p + sWant.size();
        while (e < sLow.size() && sLow[e] == ' ') ++e;
        if (e < sLow.size() && sLow[e] == '(') return true;
    }
    return false;
}

// Insertions, deletions, changes and swaps of two neighbours each count one: the
// usual typing mistakes.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    const std::size_t n = b.size() + 1;
    // One flat table, row by row: at(i, j) is the cost of turning the first i characters of a into
    // the first j of b.
    std::vector<std::size_t> d((a.size() + 1) * n);
    auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * n + j]; };
    for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
    for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // The last two characters are the same pair in reverse, so one mistake settles both:
            // pirnt and print are 1 apart, not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(a.size(), b.size());
}

// Leaves i on the first character that is no digit, which lets the caller check for the closing
// bracket; with no digit at all it returns 0. In base 16, "1F)" gives 31.
std::int32_t Number(std::string_view s, std::size_t& i, int iBase) {
    std::int32_t l = 0;
    while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])) &&
           (iBase == 16 || std::isdigit(static_cast<unsigned char>(s[i])))) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        l = l * iBase + (c >= 'a' ? c - 'a' + 10 : c - '0');
        ++i;
    }
    return l;
}

}  // namespace

std::string NearestName(std::string_view sName, const std::vector<std::string>& tNames) {
    const std::string sWant = LowerName(sName);
    std::string sBest;
    // Up to one mistake in three letters, and at least one.
    std::size_t lBest = std::max<std::size_t>(1, sWant.size() / 3) + 1;
    for (const std::string& s : tNames) {
        const std::size_t d = EditDistance(sWant, LowerName(s));
        // lBest starts one above the limit, so a name of 7 letters allows 2 mistakes. Distance 0
        // is the name itself and no suggestion; the last test keeps a one-letter name from
        // matching any other letter. Among equals the first in tNames stays.
        if (d > 0 && d < lBest && d < sWant.size()) {
            lBest = d;
            sBest = s;
        }
    }
    return sBest;
}

std::vector<std::string> DeclaredNames(const cSymbTable& oSymbols) {
    std::vector<std::string> t;
    for (std::int32_t i = 1; i <= oSymbols.Count(); ++i) {
        const auto o = oSymbols.Item(i);
        if (!o) continue;
        t.push_back(o->sName);
        if (o->oFuncInfos && o->oFuncInfos->oSymbTable) {
            const cSymbTable& oScope = *o->oFuncInfos->oSymbTable;
            // The entry with the procedure's own name is left out, as that name has just been
            // added.
            for (std::int32_t k = 1; k <= oScope.Count(); ++k)
                if (const auto p = oScope.Item(k); p && !SameName(p->sName, o->sName)) t.push_back(p->sName);
        }
    }
    return t;
}

std::string TypeMismatchHint(const std::string& sLeft, const std::string& sRight) {
    std::string s = "The two sides have different types (" + sLeft + " & " + sRight + ").";
    if (sRight == "boolean" || sLeft == "boolean")
        return s + " A condition must be a comparison or True/False, for example: If n <> 0 Then";
    return s + " Both sides must have one type: cstr(n) turns a number into text, clng(s) text into a number.";
}

tCompileErrorFacts ExplainCompileError(std::string_view sError, std::string_view sSource, const cSymbTable* pSymbols) {
    tCompileErrorFacts o;
    const std::size_t lOpen = sError.find('(');
    const std::size_t lAt = sError.rfind(" Line: ");
    const std::size_t lColAt = sError.rfind(" Col: ");
    if (lOpen == std::string_view::npos || lAt == std::string_view::npos || lColAt == std::string_view::npos ||
        lColAt < lAt)
        return o;
    std::size_t i = lOpen + 1;
    const std::int32_t iNumber = Number(sError, i, 16);
    if (i >= sError.size() || sError[i] != ')') return o;
    i = lAt + 7;
    o.lLine = Number(sError, i, 10);
    i = lColAt + 6;
    o.lCol = Number(sError, i, 10);
    // Set only once the whole position has been read: the returns above leave 0, which tells the
    // caller there is none.
    o.iNumber = iNumber;

    const std::vector<std::string_view> tLines = Lines(sSource);
    if (o.lLine < 1 || o.lLine > static_cast<std::int32_t>(tLines.size())) return o;
    const std::string_view sLine = tLines[static_cast<std::size_t>(o.lLine - 1)];
    if (o.iNumber == kCeNotDefined) {
        // The position is the token behind the name.
        o.sName = NameBefore(sLine, ByteOfColumn(sLine, o.lCol));
        if (o.sName.empty()) return o;
        if (pSymbols) o.sNearest = NearestName(o.sName, DeclaredNames(*pSymbols));
        o.sHint = "The name '" + o.sName + "' is not declared here.";
        o.sHint += o.sNearest.empty() ? " Declare it first, for example: Dim " + o.sName
                                      : " Did you mean '" + o.sNearest + "'?";
    } else if (o.iNumber == kCeNotImplemented) {
        const std::string sFunction = EnclosingFunction(tLines, o.lLine);
        // The advice fits only a Function calling itself, so without such a call on the line the
        // hint stays empty.
        if (sFunction.empty() || !CallsName(sLine, sFunction)) return o;
        o.sName = sFunction;
        o.sHint = "Inside Function " + sFunction + ", the name " + sFunction +
                  " is its result variable (" + sFunction + " = ... sets the result), so " + sFunction +
                  "(...) cannot call it again. Let a Sub call itself and keep the result in a global:\n"
                  "    Dim result\n"
                  "    Sub " + sFunction + "Step(ByVal n)\n"
                  "        If n > 1 Then\n"
                  "            " + sFunction + "Step(n - 1)\n"
                  "        End If\n"
                  "    End Sub\n"
                  "and end the Function with " + sFunction + " = result.";
    }
    return o;
}

}  // namespace nbx
