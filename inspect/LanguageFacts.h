#pragma once
// What an editor asks of a program while it is being typed: the names it declares
// (with their place, kind and scope), which declaration each name in the text
// means, the procedures and globals as an outline, the names in scope at a place
// for completion, the text shown when hovering a name, a built-in or a keyword,
// and each token's role for colouring. A language server shows these; any other
// front end can.
//
// The facts are read from the engine's own tokens (TokenizeForView), line by
// line: every declaration and procedure header takes a line of its own, so a text
// with a syntax error further down still has its names. The names are resolved
// as the compiler resolves them: a global from its declaration onwards, also
// inside the procedures below it; a procedure's parameters and locals inside it,
// hiding globals of the same spelling (but a call statement reaches the global
// procedure all the same); letter case aside. Inside a Function its
// own name is the Function (whose result it stands for). The six built-ins of
// the resource library are declared before everything.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/ParseSteps.h"
#include "inspect/Diagnostics.h"
#include "inspect/FrontEndViews.h"

namespace nbx {

class cByteCode;
class cSymbTable;
class cSourceMap;

enum class eNameKind { Variable, Constant, Parameter, Function, Sub, BuiltinFunction, BuiltinSub };

// "variable", "constant", "parameter", "Function", "Sub", "built-in Function",
// "built-in Sub".
std::string NameKindText(eNameKind eKind);
inline bool IsProcedureKind(eNameKind e) {
    return e == eNameKind::Function || e == eNameKind::Sub || e == eNameKind::BuiltinFunction ||
           e == eNameKind::BuiltinSub;
}

struct tNameDeclaration {
    std::string sName;  // as written where it is declared
    eNameKind eKind = eNameKind::Variable;
    SourceSpan oSpan;                // the name where it is declared; line 0 for a built-in
    std::int32_t lProcedure = -1;    // the procedure (index into Procedures) whose scope holds it; -1 global
    std::string sDeclaration;        // the declaring line as written, trimmed ("Dim a, b = 2");
                                     // a built-in's header ("Function clng(value)")
    std::int32_t lVisibleFrom = 0;   // the token index from which it is in scope
};

struct tProcedureFacts {
    std::int32_t lDeclaration = -1;  // its entry in Declarations
    SourceSpan oWhole;               // from the header's first word to the end of its End line
                                     // (to the end of the text when it is not closed)
    std::int32_t lFirstToken = 0;    // [first, end) token indexes of its scope
    std::int32_t lEndToken = 0;
};

// An Identifier of the text and the declaration it means (-1: none in scope there).
struct tNameUse {
    SourceSpan oSpan;
    std::int32_t lDeclaration = -1;
    bool bDeclaring = false;  // this is the place it is declared
};

// What a token is, for colouring.
enum class eTokenRole { Keyword, Variable, Function, String, Number, Comment, Operator };
struct tRoleToken {
    std::int32_t lLine = 0;    // from 1
    std::int32_t lCol = 0;     // from 1, UTF-16 code units
    std::int32_t lLength = 0;  // UTF-16 code units
    eTokenRole eRole = eTokenRole::Keyword;
    bool operator==(const tRoleToken&) const = default;
};

struct tCompletion {
    std::string sLabel;
    enum class eKind { Variable, Constant, Function, Keyword } eWhat = eKind::Variable;
    std::string sDetail;  // the declaration, a built-in's header, or "keyword"
};

class cLanguageFacts {
public:
    cLanguageFacts() = default;
    // tTokens as TokenizeForView cuts the text.
    explicit cLanguageFacts(std::vector<tViewToken> tTokens);

    const std::vector<tViewToken>& Tokens() const { return mtTokens; }
    // The built-ins first, then the text's declarations in text order.
    const std::vector<tNameDeclaration>& Declarations() const { return mtDecls; }
    const std::vector<tProcedureFacts>& Procedures() const { return mtProcs; }
    // Every Identifier of the text, in text order.
    const std::vector<tNameUse>& Uses() const { return mtUses; }

    // The name at line, column (from 1; the position just behind a name counts
    // too), or nullptr.
    const tNameUse* UseAt(std::int32_t lLine, std::int32_t lCol) const;
    // Where declaration lDecl is meant in the text: its uses (and its declaration
    // when bDeclaration), in text order.
    std::vector<SourceSpan> References(std::int32_t lDecl, bool bDeclaration) const;
    // The names in scope at line, column (locals hiding globals), then the keywords.
    std::vector<tCompletion> CompletionsAt(std::int32_t lLine, std::int32_t lCol) const;
    // Markdown for the word at line, column: a name's declaration, kind and place,
    // a built-in's header and what it does, a keyword's meaning; "" for none.
    std::string HoverAt(std::int32_t lLine, std::int32_t lCol) const;
    // The span of the word at or just after line, column on that line (not white
    // space, not a line break), for marking a diagnostic; the position itself
    // when there is none.
    SourceSpan WordAt(std::int32_t lLine, std::int32_t lCol) const;
    // Where to mark a diagnostic of this text: the name a compile error is about
    // (its position is often just behind the name), the character a lexical error
    // could not read, else the word at its place; line 1, column 1 for an error
    // that names no place; never a place behind the end of the text.
    // sSource is the text compiled.
    SourceSpan DiagnosticSpan(const tDiagnostic& oDiagnostic, std::string_view sSource) const;
    // Every token worth a colour, in text order (white space, line breaks,
    // brackets and commas have none).
    std::vector<tRoleToken> RoleTokens() const;
    // The procedure with this name (any letter case), or -1.
    std::int32_t ProcedureNamed(std::string_view sName) const;

private:
    std::int32_t TokenIndexAt(std::int32_t lLine, std::int32_t lCol) const;
    std::int32_t ProcedureAtToken(std::int32_t lToken) const;

    std::vector<tViewToken> mtTokens;
    std::vector<tNameDeclaration> mtDecls;
    std::vector<tProcedureFacts> mtProcs;
    std::vector<tNameUse> mtUses;
};

// The reserved words and the closing words, as the language reference writes them.
const std::vector<std::string_view>& LanguageKeywords();
// What a keyword means, in a sentence or two; "" for a word that is none.
std::string KeywordMeaning(std::string_view sWord);
// What a built-in does; "" for a name that is none.
std::string BuiltinNote(std::string_view sName);

// The decoded code of the procedure named sName (any letter case) in a compiled
// program: one line per instruction from its entry to its IRETURN,
// "00012: ILOAD a" and "  ' line 3" behind each instruction whose statement is a
// line of the program. "" when no procedure of that name has code.
std::string ProcedureListing(const cByteCode& oCode, const cSymbTable& oSymbols, const cSourceMap* pMap,
                             std::string_view sName);

}  // namespace nbx
