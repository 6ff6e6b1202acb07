/*
 * Answers an editor's questions about a program from its tokens: what a name means at a position,
 * where it is used, what can be typed there, which stretch an error covers and what role each word
 * plays. The constructor works out the scopes in one pass and fills three lists, of declarations,
 * uses and procedures, which refer to one another by index. The queries are const and read these
 * lists, several of them relying on source order for a binary search or an early exit. Two tables
 * supply the texts on keywords and built-ins. Separately, a free function lists one procedure's
 * instructions from compiled byte code.
 */
#include "inspect/LanguageFacts.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <unordered_map>

#include "compiler/cResSymbols.h"
#include "compiler/cSourceMap.h"
#include "compiler/cSymbTable.h"
#include "inspect/Decode.h"
#include "inspect/Hints.h"
#include "inspect/cStackNames.h"
#include "vm/IstroTable.h"
#include "vm/cByteCode.h"

namespace nbx {
namespace {

// sWord keeps the spelling shown to the user. Lookups lower both sides, so entries can be written
// in mixed case.
struct tKeyword {
    std::string_view sWord;
    std::string_view sMeaning;
};

// The meanings as the language reference gives them.
constexpr tKeyword kKeywords[] = {
    {"And", "Logical and of two booleans; bit by bit on integers (`6 And 3` is 2)."},
    {"ByRef", "Marks a parameter as passed by reference. Accepted and remembered, but every argument is "
              "passed by value."},
    {"ByVal", "Marks a parameter as passed by value, as every argument is."},
    {"Const", "Declares constants: `Const Pi = 3.14159`. Every constant needs a literal value and can never "
              "be assigned to."},
    {"Dim", "Declares variables, each with an optional literal initial value: `Dim count, total = 0`."},
    {"Else", "Begins the part of an If that runs when no condition above was true."},
    {"ElseIf", "Another condition of a block If, tested when those above were false: `ElseIf x > 0 Then`."},
    {"Empty", "The literal of type none, the value of a variable never assigned."},
    {"End", "On its own, stops the program at once. `End If`, `End Sub` and `End Function` close a block."},
    {"Eqv", "Logical equivalence of two booleans; bit by bit on integers."},
    {"False", "The boolean literal false (0 in arithmetic)."},
    {"Function", "Declares a procedure with a result: `Function Add(ByVal a, ByVal b)` ... `End Function`. "
                 "It sets its result by assigning to its own name."},
    {"If", "Runs a block or a single statement when a boolean condition holds: `If x > 0 Then`."},
    {"Imp", "Logical implication of two booleans; bit by bit on integers."},
    {"Mod", "The remainder of a division, with the sign of the left operand (`-7 Mod 2` is -1)."},
    {"Not", "Logical not of a boolean; bit by bit on integers (`Not 0` is -1). Binds looser than the "
            "comparisons."},
    {"Or", "Logical or of two booleans; bit by bit on integers."},
    {"Private", "Access keyword for a top-level declaration or procedure; the name is visible to the whole "
                "program all the same."},
    {"Public", "Access keyword for a top-level declaration or procedure; the name is visible to the whole "
               "program."},
    {"Rem", "Begins a comment that runs to the end of the line, as `'` does."},
    {"Reserved", "Marks the built-in library's procedures; not allowed in programs."},
    {"Sub", "Declares a procedure without a result: `Sub Greet(ByVal who)` ... `End Sub`."},
    {"Then", "Follows the condition of an If or ElseIf."},
    {"True", "The boolean literal true (-1 in arithmetic)."},
    {"Var", "Declares variables, exactly as Dim does: `Var name = \"Ada\"`."},
    {"Wend", "Closes a While loop."},
    {"While", "Repeats the lines up to Wend while a boolean condition holds, testing it before every pass."},
    {"Xor", "Exclusive or of two booleans; bit by bit on integers."},
};

// sName must be in lower case: BuiltinText lowers the name it looks for but compares it with this
// field as it stands. sParam goes between the parentheses of the declaration shown, so an empty
// one gives "rnd()".
struct tBuiltinText {
    std::string_view sName;
    std::string_view sParam;
    std::string_view sNote;
};

constexpr tBuiltinText kBuiltinTexts[] = {
    {"print", "value", "Writes the value's text as a new line of the program's output."},
    {"msgbox", "value", "Shows the value's text in a message box and waits for OK (under nbx: a line on "
                        "standard error)."},
    {"clng", "value", "The value as a whole number (integer), rounding halves to the even neighbour: "
                      "`clng(2.5)` is 2, `clng(\"12\")` is 12."},
    {"cstr", "value", "The value's text, as a string: `cstr(12)` is `\"12\"`."},
    {"inputbox", "prompt", "Asks the user for a text, showing the prompt; gives the text entered, or `\"\"` "
                           "after Cancel."},
    {"rnd", "", "A random number from 0 up to (but not including) 1, of type integer."},
};

// Folds letter case for comparing names, one byte at a time. The step through unsigned char is
// needed because tolower is undefined for negative values other than EOF, and a plain char above
// 127 can be negative.
std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool IsTerminal(const tViewToken& o) { return o.eWhat == tViewToken::eClass::Terminal; }
bool IsNewLine(const tViewToken& o) { return IsTerminal(o) && o.sSymbol == "NewLine"; }
bool IsIdentifier(const tViewToken& o) { return IsTerminal(o) && o.sSymbol == "Identifier"; }
bool IsNumberSymbol(std::string_view s) {
    return s == "Integer" || s == "HexInteger" || s == "OctInteger" || s == "Real";
}
// A terminal named by a word that is no class of words: a keyword.
bool IsKeyword(const tViewToken& o) {
    // Symbols such as "(" or "+" fail the letter test, so what passes is named by a word. The word
    // classes that stand for many texts, like Identifier or Real, are then ruled out below.
    if (!IsTerminal(o) || o.sSymbol.empty() || !std::isalpha(static_cast<unsigned char>(o.sSymbol[0])))
        return false;
    return o.sSymbol != "Identifier" && o.sSymbol != "String" && o.sSymbol != "NewLine" && !IsNumberSymbol(o.sSymbol);
}
// Just the token's side is lowered, so sKeyword has to be passed in lower case.
bool Is(const tViewToken& o, std::string_view sKeyword) { return IsTerminal(o) && Lower(o.sSymbol) == sKeyword; }

// (line, column) order.
bool Before(std::int32_t lLine1, std::int32_t lCol1, std::int32_t lLine2, std::int32_t lCol2) {
    return lLine1 < lLine2 || (lLine1 == lLine2 && lCol1 < lCol2);
}
// Both ends count as inside, so a caret right behind a word still touches it: a name that starts
// at column 5 and has EndColumn 9 contains column 9.
bool Contains(const SourceSpan& o, std::int32_t lLine, std::int32_t lCol) {
    return !Before(lLine, lCol, o.StartLine, o.StartColumn) && !Before(o.EndLine, o.EndColumn, lLine, lCol);
}

// The text of the tokens [from, to] joined as written, ends trimmed.
std::string LineText(const std::vector<tViewToken>& t, std::size_t lFrom, std::size_t lTo) {
    std::string s;
    for (std::size_t i = lFrom; i <= lTo && i < t.size(); ++i) {
        // Comments and line ends are left out and a whitespace token of whatever length becomes
        // one space, so "Dim   x ' note" becomes "Dim x" once the ends are trimmed.
        if (t[i].eWhat == tViewToken::eClass::Comment || IsNewLine(t[i])) continue;
        s += t[i].eWhat == tViewToken::eClass::Whitespace ? std::string(" ") : t[i].sText;
    }
    const auto lFirst = s.find_first_not_of(' ');
    if (lFirst == std::string::npos) return {};
    return s.substr(lFirst, s.find_last_not_of(' ') - lFirst + 1);
}

const tBuiltinText* BuiltinText(std::string_view sName) {
    const std::string s = Lower(sName);
    for (const tBuiltinText& o : kBuiltinTexts)
        if (o.sName == s) return &o;
    return nullptr;
}

}  // namespace

std::string NameKindText(eNameKind eKind) {
    switch (eKind) {
        case eNameKind::Variable: return "variable";
        case eNameKind::Constant: return "constant";
        case eNameKind::Parameter: return "parameter";
        case eNameKind::Function: return "Function";
        case eNameKind::Sub: return "Sub";
        case eNameKind::BuiltinFunction: return "built-in Function";
        case eNameKind::BuiltinSub: return "built-in Sub";
    }
    return "name";
}

const std::vector<std::string_view>& LanguageKeywords() {
    static const std::vector<std::string_view> t = [] {
        std::vector<std::string_view> r;
        for (const tKeyword& o : kKeywords) r.push_back(o.sWord);
        return r;
    }();
    return t;
}

// Ignores letter case. A word that isn't in the table gives an empty string, which HoverAt takes
// as having nothing to show.
std::string KeywordMeaning(std::string_view sWord) {
    const std::string s = Lower(sWord);
    for (const tKeyword& o : kKeywords)
        if (Lower(o.sWord) == s) return std::string(o.sMeaning);
    return {};
}

std::string BuiltinNote(std::string_view sName) {
    const tBuiltinText* p = BuiltinText(sName);
    return p ? std::string(p->sNote) : std::string();
}

// Walks the tokens line by line and decides by a line's first words whether it declares names,
// opens or closes a procedure, or just uses names. Names are resolved during the walk, so a use
// finds what was declared above it, and a call to a Sub written further down stays unresolved.
// tGlobal and tLocal map lower-case names to indexes in mtDecls; tLocal holds the names of the
// open procedure and is emptied when that closes.
cLanguageFacts::cLanguageFacts(std::vector<tViewToken> tTokens) : mtTokens(std::move(tTokens)) {
    std::unordered_map<std::string, std::int32_t> tGlobal, tLocal;
    for (const tBuiltinName& b : kBuiltinNames) {
        tNameDeclaration o;
        o.sName = std::string(b.sName);
        o.eKind = b.bFunction ? eNameKind::BuiltinFunction : eNameKind::BuiltinSub;
        const tBuiltinText* p = BuiltinText(b.sName);
        o.sDeclaration = std::string(b.bFunction ? "Function " : "Sub ") + o.sName + "(" +
                         std::string(p ? p->sParam : "") + ")";
        // -1 is below every token index, so a built-in is visible even at the very start of the
        // text.
        o.lVisibleFrom = -1;
        // Built-ins share the global scope. A global name of the program that equals one of them
        // finds this entry in declare and becomes a use of the built-in, not a declaration of its
        // own.
        tGlobal.emplace(o.sName, static_cast<std::int32_t>(mtDecls.size()));
        mtDecls.push_back(std::move(o));
    }
    std::int32_t lProc = -1;  // the open procedure

    // Records the token as a use and, when its scope doesn't hold the name yet, as a declaration
    // too. The new index is read from mtDecls.size() before the push, so that the use, the scope
    // and the list agree.
    auto declare = [&](std::size_t lToken, eNameKind eKind, bool bGlobal, std::size_t lLineFrom,
                       std::size_t lLineTo) {
        const tViewToken& oTok = mtTokens[lToken];
        auto& tScope = bGlobal ? tGlobal : tLocal;
        const std::string sKey = Lower(oTok.sText);
        tNameUse oUse{oTok.oSpan, -1, false};
        if (const auto it = tScope.find(sKey); it != tScope.end()) {
            // Declared twice in one scope: the compiler refuses the second; it means the first.
            oUse.lDeclaration = it->second;
            mtUses.push_back(oUse);
            return;
        }
        tNameDeclaration o;
        o.sName = oTok.sText;
        o.eKind = eKind;
        o.oSpan = oTok.oSpan;
        o.lProcedure = bGlobal ? -1 : lProc;
        o.sDeclaration = LineText(mtTokens, lLineFrom, lLineTo);
        o.lVisibleFrom = static_cast<std::int32_t>(lToken);
        oUse.lDeclaration = static_cast<std::int32_t>(mtDecls.size());
        oUse.bDeclaring = true;
        tScope.emplace(sKey, oUse.lDeclaration);
        mtDecls.push_back(std::move(o));
        mtUses.push_back(oUse);
    };
    // Looks among the open procedure's names first, then among the globals. A name found in
    // neither is still stored, with lDeclaration -1, which lets HoverAt explain that no
    // declaration is in scope.
    auto resolve = [&](std::size_t lToken, bool bGlobalOnly = false) {
        const std::string sKey = Lower(mtTokens[lToken].sText);
        tNameUse oUse{mtTokens[lToken].oSpan, -1, false};
        if (const auto it = tLocal.find(sKey); !bGlobalOnly && lProc >= 0 && it != tLocal.end())
            oUse.lDeclaration = it->second;
        else if (const auto jt = tGlobal.find(sKey); jt != tGlobal.end()) oUse.lDeclaration = jt->second;
        mtUses.push_back(oUse);
    };
    // Replaces the provisional end that the procedure got when it was opened and drops its local
    // names. With no procedure open it returns at once, so a stray End Sub changes nothing.
    auto closeProcedure = [&](std::size_t lEndToken, const SourceSpan& oLast) {
        if (lProc < 0) return;
        tProcedureFacts& p = mtProcs[static_cast<std::size_t>(lProc)];
        p.lEndToken = static_cast<std::int32_t>(lEndToken);
        p.oWhole.EndLine = oLast.EndLine;
        p.oWhole.EndColumn = oLast.EndColumn;
        lProc = -1;
        tLocal.clear();
    };

    std::vector<std::size_t> tLine;  // the significant tokens of the line
    // Runs one step past the last token so that a final line without a line end is handled too.
    // That step counts as an end, and i is compared with the size before mtTokens[i] is read.
    for (std::size_t i = 0; i <= mtTokens.size(); ++i) {
        const bool bEnd = i == mtTokens.size() || mtTokens[i].eWhat == tViewToken::eClass::End;
        if (!bEnd && !IsNewLine(mtTokens[i])) {
            // Blanks and comments are left out, so neighbors in tLine are neighbors in the
            // statement. Error tokens stay in, which keeps the tokens on either side of one from
            // looking adjacent.
            if (IsTerminal(mtTokens[i]) || mtTokens[i].eWhat == tViewToken::eClass::Error) tLine.push_back(i);
            continue;
        }
        const std::size_t lLineEnd = i == 0 ? 0 : i - 1;
        if (!tLine.empty()) {
            // An access word in front is stepped over, so "Public Const Pi = 3" is judged by
            // Const. If nothing follows it, pHead is null and the line declares nothing.
            std::size_t k = 0;
            if (Is(mtTokens[tLine[0]], "public") || Is(mtTokens[tLine[0]], "private") ||
                Is(mtTokens[tLine[0]], "reserved"))
                k = 1;
            const tViewToken* pHead = k < tLine.size() ? &mtTokens[tLine[k]] : nullptr;
            if (pHead && (Is(*pHead, "const") || Is(*pHead, "dim") || Is(*pHead, "var"))) {
                const eNameKind eKind = Is(*pHead, "const") ? eNameKind::Constant : eNameKind::Variable;
                // In "Dim a, b = c" the name a follows the keyword and b follows a comma, so both
                // are declared, while c follows "=" and is looked up. The names are global when no
                // procedure is open.
                for (std::size_t j = k + 1; j < tLine.size(); ++j) {
                    if (!IsIdentifier(mtTokens[tLine[j]])) continue;
                    const tViewToken& oPrev = mtTokens[tLine[j - 1]];
                    if (j == k + 1 || oPrev.sText == ",") declare(tLine[j], eKind, lProc < 0, tLine[0], lLineEnd);
                    else resolve(tLine[j]);
                }
            } else if (pHead && (Is(*pHead, "sub") || Is(*pHead, "function")) && k + 1 < tLine.size() &&
                       IsIdentifier(mtTokens[tLine[k + 1]])) {
                // A heading met while another procedure is open ends that one just before this
                // line, as when its End Sub is missing. The guard keeps the index from dropping
                // below 0 when the heading is the first token.
                closeProcedure(tLine[0], mtTokens[tLine[0] - (tLine[0] > 0 ? 1 : 0)].oSpan);
                const std::size_t lName = tLine[k + 1];
                const std::int32_t lNew = static_cast<std::int32_t>(mtProcs.size());
                tProcedureFacts p;
                p.lDeclaration = static_cast<std::int32_t>(mtDecls.size());
                p.lFirstToken = static_cast<std::int32_t>(tLine[0]);
                // The end is first set to the end of the text, so a procedure that is never closed
                // reaches that far. closeProcedure puts in the real end.
                p.lEndToken = static_cast<std::int32_t>(mtTokens.size());
                p.oWhole = mtTokens[tLine[0]].oSpan;
                const SourceSpan& oLast = mtTokens.empty() ? SourceSpan{} : mtTokens.back().oSpan;
                p.oWhole.EndLine = oLast.EndLine;
                p.oWhole.EndColumn = oLast.EndColumn;
                const std::size_t lDeclsBefore = mtDecls.size();
                declare(lName, Is(*pHead, "sub") ? eNameKind::Sub : eNameKind::Function, true, tLine[0], lLineEnd);
                // declare added nothing because the name was taken already. The index assumed
                // above would then be past the list's end or belong to the next name declared, so
                // the procedure takes the existing declaration from the use just recorded.
                if (mtDecls.size() == lDeclsBefore) p.lDeclaration = mtUses.back().lDeclaration;
                mtProcs.push_back(p);
                // Has to come before the parameters are declared: declare writes lProc into each
                // of them as the procedure it belongs to.
                lProc = lNew;
                for (std::size_t j = k + 2; j < tLine.size(); ++j)
                    if (IsIdentifier(mtTokens[tLine[j]])) declare(tLine[j], eNameKind::Parameter, false, tLine[0], lLineEnd);
            } else if (pHead && Is(*pHead, "end") && k + 1 < tLine.size() &&
                       (Is(mtTokens[tLine[k + 1]], "sub") || Is(mtTokens[tLine[k + 1]], "function"))) {
                // The end lies behind the line's NewLine token, so a caret at the end of the End
                // Sub line is still inside, and one at the start of the next line is outside.
                // Without a line end, i + 1 is held to the token count.
                closeProcedure(i + 1 > mtTokens.size() ? mtTokens.size() : i + 1, mtTokens[tLine.back()].oSpan);
            } else {
                // A call statement (a name and its arguments as the whole statement, at
                // the line's start or after Then or Else) reaches the global procedure
                // even where a local has its name.
                for (std::size_t k2 = 0; k2 < tLine.size(); ++k2) {
                    if (!IsIdentifier(mtTokens[tLine[k2]])) continue;
                    // In "If x Then print(y)" the name print follows Then and has a parenthesis
                    // behind it, so locals are passed over for it, while x and y are looked up
                    // locals first.
                    const bool bStarts = k2 == 0 || Is(mtTokens[tLine[k2 - 1]], "then") ||
                                         Is(mtTokens[tLine[k2 - 1]], "else");
                    const bool bCall = k2 + 1 < tLine.size() && mtTokens[tLine[k2 + 1]].sText == "(";
                    resolve(tLine[k2], bStarts && bCall);
                }
            }
        }
        tLine.clear();
        if (bEnd) break;
    }
}

// A binary search, which needs the tokens in source order. For "Dim x", with tokens starting at
// columns 1, 4 and 5, column 5 gives 2 and column 6 gives 3. The result is also the index of the
// first token that starts at or after the position, or the token count when there is none.
std::int32_t cLanguageFacts::TokenIndexAt(std::int32_t lLine, std::int32_t lCol) const {
    // The number of tokens that begin before the position.
    const auto it = std::partition_point(mtTokens.begin(), mtTokens.end(), [&](const tViewToken& o) {
        return Before(o.oSpan.StartLine, o.oSpan.StartColumn, lLine, lCol);
    });
    return static_cast<std::int32_t>(it - mtTokens.begin());
}

// Expects an index as TokenIndexAt counts it. Both bounds are strict: a caret in front of the
// heading gives the index of the heading's first token and is outside, one behind its first letter
// is inside.
std::int32_t cLanguageFacts::ProcedureAtToken(std::int32_t lToken) const {
    for (std::size_t p = 0; p < mtProcs.size(); ++p)
        if (lToken > mtProcs[p].lFirstToken && lToken < mtProcs[p].lEndToken) return static_cast<std::int32_t>(p);
    return -1;
}

// The constructor adds uses in source order, so a binary search can find the last one starting at
// or before the position. It is the sole candidate: if it ends before the position, or there is
// none, the result is null. The pointer leads into mtUses and lives no longer than this object.
const tNameUse* cLanguageFacts::UseAt(std::int32_t lLine, std::int32_t lCol) const {
    const auto it = std::partition_point(mtUses.begin(), mtUses.end(), [&](const tNameUse& o) {
        return !Before(lLine, lCol, o.oSpan.StartLine, o.oSpan.StartColumn);
    });
    if (it == mtUses.begin()) return nullptr;
    const tNameUse& o = *(it - 1);
    return Contains(o.oSpan, lLine, lCol) ? &o : nullptr;
}

// The test for lDecl >= 0 matters because unresolved uses hold -1: without it, asking for -1 would
// gather unrelated undeclared names. A repeated declaration is stored as a plain use, so it is
// returned even when bDeclaration is false.
std::vector<SourceSpan> cLanguageFacts::References(std::int32_t lDecl, bool bDeclaration) const {
    std::vector<SourceSpan> t;
    for (const tNameUse& o : mtUses)
        if (o.lDeclaration == lDecl && lDecl >= 0 && (bDeclaration || !o.bDeclaring)) t.push_back(o.oSpan);
    return t;
}

// Compares the declared names without regard to letter case. Of two procedures with one name the
// first in the text is found; -1 means there is none.
std::int32_t cLanguageFacts::ProcedureNamed(std::string_view sName) const {
    const std::string s = Lower(sName);
    for (std::size_t p = 0; p < mtProcs.size(); ++p)
        if (Lower(mtDecls[static_cast<std::size_t>(mtProcs[p].lDeclaration)].sName) == s)
            return static_cast<std::int32_t>(p);
    return -1;
}

// Globals are added before the locals of the surrounding procedure, so that a local can take over
// the entry of a global with the same name. Keywords come last. A name is offered once its
// declaring token begins before the position, which keeps out names declared further down.
std::vector<tCompletion> cLanguageFacts::CompletionsAt(std::int32_t lLine, std::int32_t lCol) const {
    const std::int32_t lAt = TokenIndexAt(lLine, lCol);
    const std::int32_t lProc = ProcedureAtToken(lAt);
    std::vector<tCompletion> t;
    std::unordered_map<std::string, std::size_t> tSeen;
    auto add = [&](const tNameDeclaration& o, bool bLocal) {
        tCompletion c;
        c.sLabel = o.sName;
        c.eWhat = IsProcedureKind(o.eKind)           ? tCompletion::eKind::Function
                  : o.eKind == eNameKind::Constant ? tCompletion::eKind::Constant
                                                   : tCompletion::eKind::Variable;
        c.sDetail = o.sDeclaration;
        const std::string sKey = Lower(o.sName);
        if (const auto it = tSeen.find(sKey); it != tSeen.end()) {
            if (bLocal) t[it->second] = c;  // a local hides the global
            return;
        }
        tSeen.emplace(sKey, t.size());
        t.push_back(std::move(c));
    };
    for (const tNameDeclaration& o : mtDecls)
        if (o.lProcedure < 0 && o.lVisibleFrom < lAt) add(o, false);
    if (lProc >= 0)
        for (const tNameDeclaration& o : mtDecls)
            if (o.lProcedure == lProc && o.lVisibleFrom < lAt) add(o, true);
    for (std::string_view s : LanguageKeywords()) t.push_back({std::string(s), tCompletion::eKind::Keyword, "keyword"});
    return t;
}

std::string cLanguageFacts::HoverAt(std::int32_t lLine, std::int32_t lCol) const {
    if (const tNameUse* pUse = UseAt(lLine, lCol)) {
        // A use stores its span but not its text, so the text comes from the token with the same
        // span. An undeclared name has no declaration to take it from.
        const std::string sWritten = [&] {
            for (const tViewToken& o : mtTokens)
                if (o.oSpan == pUse->oSpan) return o.sText;
            return std::string();
        }();
        if (pUse->lDeclaration < 0)
            return "`" + sWritten + "`: no declaration of this name is in scope here (a name is declared above "
                   "its first use, a procedure's locals only inside it)";
        const tNameDeclaration& d = mtDecls[static_cast<std::size_t>(pUse->lDeclaration)];
        std::string s = "```vb\n" + d.sDeclaration + "\n```\n" + NameKindText(d.eKind) + " `" + d.sName + "`";
        // Built-ins leave here because they have no line in the program to report.
        if (d.eKind == eNameKind::BuiltinFunction || d.eKind == eNameKind::BuiltinSub)
            return s + ": " + BuiltinNote(d.sName);
        if (d.lProcedure >= 0) {
            const tNameDeclaration& p =
                mtDecls[static_cast<std::size_t>(mtProcs[static_cast<std::size_t>(d.lProcedure)].lDeclaration)];
            s += (d.eKind == eNameKind::Parameter ? " of " : ", local to ") + NameKindText(p.eKind) + " " + p.sName;
        } else if (!IsProcedureKind(d.eKind)) {
            s += ", global";
        }
        s += ", declared at line " + std::to_string(d.oSpan.StartLine);
        if (d.eKind == eNameKind::Function) s += "; inside it, its name is its result";
        return s;
    }
    for (const tViewToken& o : mtTokens) {
        // Tokens are in source order, so once one starts behind the position, no later one can
        // contain it.
        if (Before(lLine, lCol, o.oSpan.StartLine, o.oSpan.StartColumn)) break;
        if (!IsKeyword(o) || !Contains(o.oSpan, lLine, lCol)) continue;
        const std::string sMeaning = KeywordMeaning(o.sSymbol);
        if (!sMeaning.empty()) return "**" + o.sSymbol + "** (keyword): " + sMeaning;
    }
    return {};
}

// Finds the first token on the line that ends after the column, blanks and line ends aside. A
// position on a blank thus gives the next word: in "x = 1", column 2 gives the "=" at column 3.
// The end column is exclusive here, unlike in Contains. With nothing left on the line, the result
// is an empty span at the position.
SourceSpan cLanguageFacts::WordAt(std::int32_t lLine, std::int32_t lCol) const {
    for (const tViewToken& o : mtTokens) {
        if (o.oSpan.StartLine > lLine) break;
        if (o.oSpan.StartLine != lLine || o.oSpan.EndLine != lLine) continue;
        if (o.eWhat == tViewToken::eClass::Whitespace || o.eWhat == tViewToken::eClass::End || IsNewLine(o)) continue;
        if (o.oSpan.EndColumn > lCol && o.oSpan.EndColumn > o.oSpan.StartColumn) return o.oSpan;
    }
    return {lLine, lCol, lLine, lCol};
}

// Goes from special cases to the general one: no line, a position behind the text, a line without
// a column, a compile error about a known name, and at last the word at the position. The order
// matters, since the later steps count on a line and column within the text.
SourceSpan cLanguageFacts::DiagnosticSpan(const tDiagnostic& o, std::string_view sSource) const {
    if (o.lLine <= 0) return {1, 1, 1, 1};
    // The parser reads a line end after the text: an error there is marked at the end.
    if (!mtTokens.empty()) {
        const SourceSpan& oEnd = mtTokens.back().oSpan;
        if (Before(oEnd.StartLine, oEnd.StartColumn, o.lLine, o.bColumn ? o.lCol : 1))
            return {oEnd.StartLine, oEnd.StartColumn, oEnd.StartLine, oEnd.StartColumn};
    }
    if (!o.bColumn) {
        // With just a line to go by, the first unreadable token on it is marked. Failing that, an
        // empty span at column 1 points at the line.
        for (const tViewToken& t : mtTokens)
            if (t.eWhat == tViewToken::eClass::Error && t.oSpan.StartLine == o.lLine) return t.oSpan;
        return {o.lLine, 1, o.lLine, 1};
    }
    if (o.iCode > 0) {
        const std::string sName = Lower(ExplainCompileError(o.sText, sSource, nullptr).sName);
        const SourceSpan* pBest = nullptr;
        // The reported column can lie behind the name. Of the matching uses on the line that start
        // at or before it, a later one replaces an earlier one, so the nearest wins: with x at
        // columns 1 and 5 and an error at column 9, column 5 is marked.
        for (const tNameUse& u : mtUses) {
            if (u.oSpan.StartLine > o.lLine) break;
            if (u.oSpan.StartLine != o.lLine || u.oSpan.StartColumn > o.lCol) continue;
            for (const tViewToken& t : mtTokens)
                if (t.oSpan == u.oSpan && Lower(t.sText) == sName) pBest = &u.oSpan;
        }
        if (pBest && !sName.empty()) return *pBest;
    }
    return WordAt(o.lLine, o.lCol);
}

std::vector<tRoleToken> cLanguageFacts::RoleTokens() const {
    std::vector<tRoleToken> t;
    // Moves forward in step with the identifiers, which works because mtUses has the order of the
    // tokens. Starting over for each identifier would make the search quadratic.
    std::size_t lUse = 0;
    for (std::size_t i = 0; i < mtTokens.size(); ++i) {
        const tViewToken& o = mtTokens[i];
        // The result describes a token by line, start and length, so one that spans lines or has
        // no width can't be expressed and is left out.
        if (o.oSpan.StartLine != o.oSpan.EndLine || o.oSpan.EndColumn <= o.oSpan.StartColumn) continue;
        eTokenRole eRole;
        if (o.eWhat == tViewToken::eClass::Comment) {
            eRole = eTokenRole::Comment;
        } else if (!IsTerminal(o) || IsNewLine(o)) {
            continue;
        } else if (IsIdentifier(o)) {
            while (lUse < mtUses.size() && mtUses[lUse].oSpan != o.oSpan) ++lUse;
            const std::int32_t lDecl = lUse < mtUses.size() ? mtUses[lUse].lDeclaration : -1;
            bool bCall;
            if (lDecl >= 0) {
                bCall = IsProcedureKind(mtDecls[static_cast<std::size_t>(lDecl)].eKind);
            } else {
                // An undeclared name is judged by what follows it: with a parenthesis next, blanks
                // aside, it counts as a call. This covers a call to a Sub that is declared further
                // down.
                std::size_t j = i + 1;
                while (j < mtTokens.size() && mtTokens[j].eWhat == tViewToken::eClass::Whitespace) ++j;
                bCall = j < mtTokens.size() && mtTokens[j].sText == "(";
            }
            eRole = bCall ? eTokenRole::Function : eTokenRole::Variable;
        } else if (o.sSymbol == "String") {
            eRole = eTokenRole::String;
        } else if (IsNumberSymbol(o.sSymbol)) {
            eRole = eTokenRole::Number;
        } else if (IsKeyword(o)) {
            // Operators spelled as words, such as And or Mod, get this role and not Operator,
            // because this test comes first.
            eRole = eTokenRole::Keyword;
        } else if (o.sText == "(" || o.sText == ")" || o.sText == ",") {
            continue;
        } else {
            eRole = eTokenRole::Operator;
        }
        t.push_back({o.oSpan.StartLine, o.oSpan.StartColumn, o.oSpan.EndColumn - o.oSpan.StartColumn, eRole});
    }
    return t;
}

// Decodes the whole program and keeps the part from the procedure's entry address through the
// first IRETURN found from there. The result is empty for a name that isn't found, is neither Sub
// nor Function, or has no entry address.
std::string ProcedureListing(const cByteCode& oCode, const cSymbTable& oSymbols, const cSourceMap* pMap,
                             std::string_view sName) {
    const std::shared_ptr<cSymbTableEl> pEntry = oSymbols.Search(sName, false);
    if (!pEntry || (pEntry->iType != kSymFunc && pEntry->iType != kSymSub) || !pEntry->oFuncInfos ||
        pEntry->oFuncInfos->lInstrPointer < 0)
        return {};
    const std::int32_t lEntry = pEntry->oFuncInfos->lInstrPointer;
    // The names come from the table the caller keeps alive; the shared pointer owns nothing.
    const cStackNames oNames(std::shared_ptr<const cSymbTable>(&oSymbols, [](const cSymbTable*) {}));
    std::string s;
    for (const tInstruction& o : DecodeProgram(oCode, &oNames)) {
        if (o.lAddress < lEntry) continue;
        s += o.Text();
        // pMap may be null, which leaves the line notes out. Library statements and those without
        // a known span get none either, as they have no line of the program to name.
        if (pMap) {
            const std::int32_t lStatement = pMap->StatementAt(o.lAddress);
            if (lStatement != cSourceMap::kNoStatement) {
                const tSourceStatement& st = pMap->Statement(lStatement);
                if (!st.bLibrary && st.oSpan.IsKnown()) s += "    ' line " + std::to_string(st.oSpan.lFirstLine);
            }
        }
        s += '\n';
        if (o.lOpCode == IRETURN) break;
    }
    return s;
}

}  // namespace nbx
