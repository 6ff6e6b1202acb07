#pragma once
// Helpers for engine tests on real tables: build a grammar source with the table
// builder, load it, and print a whole parse as one line of events so that a test
// compares the engine's behaviour in a single assertion.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TempFile.h"
#include "grammar/GrammarParser.h"
#include "tools/GrammarBuilder.h"

namespace nbx::test {

// A small grammar for the engine's tests: assignments of sums, with white space,
// line and block comments.
// Rules: 0 <Program> ::= <Lines>, 1 <Lines> ::= <Line> <Lines>, 2 <Lines> ::= ,
// 3 <Line> ::= Identifier '=' <Expr> NewLine, 4 <Line> ::= NewLine,
// 5 <Expr> ::= <Expr> '+' <Term>, 6 <Expr> ::= <Term>, 7 <Term> ::= <Value>,
// 8..10 <Value> ::= Identifier | Number | '(' <Expr> ')'.
inline const char* const kCalc = R"(
%name "Calc"; %start <Program>;
token Identifier = {letter} {alnum}*;
token Number = {digit}+ | {digit}+ '.' {digit}+;
token NewLine = {cr} {lf} | {cr} | {lf};
whitespace Blank = [ \t]+;
comment-line Quote = "'";
comment-start Open = '/*';
comment-end Close = '*/';
<Program> ::= <Lines>;
<Lines> ::= <Line> <Lines> | ;
<Line> ::= Identifier '=' <Expr> NewLine | NewLine;
<Expr> ::= <Expr> '+' <Term> | <Term>;
<Term> ::= <Value>;
<Value> ::= Identifier | Number | '(' <Expr> ')';
)";

// Builds the grammar source into a table file and loads it; fails the test if
// either step fails.
inline void LoadGrammar(GrammarParser& p, const std::string& sSource) {
    TempFile f;
    std::string sErrors;
    ASSERT_TRUE(BuildGrammarFile(sSource, f.Path(), sErrors)) << sErrors;
    ASSERT_TRUE(p.LoadCompiledGrammar(f.Path()));
}

// Control characters made visible: \r, \n, \t.
inline std::string Visible(const std::string& s) {
    std::string t;
    for (char c : s) {
        if (c == '\r') t += "\\r";
        else if (c == '\n') t += "\\n";
        else if (c == '\t') t += "\\t";
        else t += c;
    }
    return t;
}

// A parse tree as text: a reduction is "<Rule text>[child, child]"; a terminal child
// is its text in quotes; any other object is "?".
inline std::string TreeText(const std::shared_ptr<ParseObject>& pObject) {
    const auto pReduction = std::dynamic_pointer_cast<Reduction>(pObject);
    if (!pReduction) return "?";
    std::string s = "{";
    s += pReduction->ParentRule()->Text();
    s += "}[";
    for (std::int16_t i = 0; i < pReduction->TokenCount(); ++i) {
        if (i > 0) s += ", ";
        const std::shared_ptr<Token>& t = pReduction->Tokens(i);
        if (t->DataObject()) {
            s += TreeText(t->DataObject());
        } else {
            s += '\'';
            s += Visible(t->DataText());
            s += '\'';
        }
    }
    s += ']';
    return s;
}

// Events of Parse calls, separated by " | ", until accept, an error or iCap calls:
//   read Name 'text' L:C, reduce <rule> L:C, accept, lexical 'c' L:C,
//   syntax 'text' L:C expects a b c, comment-error 'text', internal, not-loaded,
//   block 'text', line 'text'.
inline std::string Trace(GrammarParser& p, int iCap = 200) {
    // Built with += only: operator+ chains trip a false warning of g++ 12 at -O3.
    std::string s;
    for (int i = 0; i < iCap; ++i) {
        const std::int32_t m = p.Parse();
        std::string e;
        const auto pos = [&] {
            e += ' ';
            e += std::to_string(p.CurrentLineNumber());
            e += ':';
            e += std::to_string(p.CurrentColumnNumber());
        };
        const auto quoted = [&](const std::string& sText) {
            e += '\'';
            e += Visible(sText);
            e += '\'';
        };
        switch (m) {
        case GrammarParser::MessageTokenRead:
            e += "read ";
            e += p.CurrentToken()->Name();
            e += ' ';
            quoted(p.CurrentToken()->DataText());
            pos();
            break;
        case GrammarParser::MessageReduction: {
            const auto pReduction = std::dynamic_pointer_cast<Reduction>(p.CurrentReduction());
            e += "reduce ";
            e += pReduction ? pReduction->ParentRule()->Text() : std::string("?");
            pos();
            break;
        }
        case GrammarParser::MessageAccept: e += "accept"; break;
        case GrammarParser::MessageNotLoadedError: e += "not-loaded"; break;
        case GrammarParser::MessageLexicalError:
            e += "lexical ";
            quoted(p.CurrentToken()->DataText());
            pos();
            break;
        case GrammarParser::MessageSyntaxError:
            e += "syntax ";
            quoted(p.CurrentToken()->DataText());
            pos();
            e += " expects";
            for (std::int16_t k = 0; k < p.TokenCount(); ++k) {
                e += ' ';
                e += p.Tokens(k)->Text();
            }
            break;
        case GrammarParser::MessageCommentError:
            e += "comment-error ";
            quoted(p.CurrentComment());
            break;
        case GrammarParser::MessageInternalError: e += "internal"; break;
        case GrammarParser::MessageCommentBlockRead:
            e += "block ";
            quoted(p.CurrentComment());
            break;
        case GrammarParser::MessageCommentLineRead:
            e += "line ";
            quoted(p.CurrentComment());
            break;
        default:
            e += "message ";
            e += std::to_string(m);
            break;
        }
        if (!s.empty()) s += " | ";
        s += e;
        if (m >= GrammarParser::MessageAccept && m <= GrammarParser::MessageInternalError) break;
    }
    return s;
}

}  // namespace nbx::test
