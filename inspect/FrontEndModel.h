#pragma once
// The front end of a text as the Tokens, Parse Tree and Parser panes show it, for
// every front end alike: the tokens of the engine's own tokenizer, the parser's
// steps, the tree they build with the instructions each node produced, and the
// words of each row. The views parse with a grammar of their own (cViewGrammar:
// tables and an engine loaded from the same file), which reports every reduction
// the compiler's engine may skip.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/GrammarParser.h"
#include "grammar/GrammarTables.h"
#include "grammar/ParseSteps.h"
#include "grammar/ParseTree.h"
#include "inspect/FrontEndViews.h"

namespace nbx {

class cByteCode;
class cSourceMap;

// A grammar's tables with an engine loaded from the same file, for the views.
struct cViewGrammar {
    GrammarTables oTables;
    GrammarParser oParser;
    // The statement rules' left-hand sides: "<Line>" when the grammar has that
    // nonterminal, else every nonterminal whose name ends in "Statement".
    std::vector<std::string> tStatementSymbols;
    // Reads a compiled grammar table file; false with the reason in sError.
    bool Load(const std::string& sPath, std::string& sError);
};

// What the panes show for one text.
struct tFrontEnd {
    std::vector<tViewToken> tTokens;
    std::vector<ParseStep> tSteps;
    bool bAccepted = false;
    // Per node of the tree of tSteps, its instruction addresses; empty without code.
    std::vector<std::vector<std::int32_t>> tAddresses;
    std::vector<std::string> tCodeText;  // the addresses as runs: "4-9,12"
    std::vector<std::string> tStatementSymbols{"<Line>"};
    // A long text is shown by its head: then its lines, and the head's (else 0).
    std::int32_t lLines = 0;
    std::int32_t lHeadLines = 0;
};

// Every parse step holds its stack, so the panes of a long program would take
// far more memory and time than its compile: they show a head of it.
inline constexpr std::size_t kFrontEndLines = 2000;
inline constexpr std::size_t kFrontEndBytes = 128 * 1024;

// Tokenizes and parses sText (UTF-8) with the grammar; a text longer than
// lMaxLines lines or lMaxBytes only as far as its head of whole lines within them
// (ViewHead): the tokens there and the steps of the whole parse while it reads
// them.
tFrontEnd ComputeFrontEnd(cViewGrammar& oGrammar, std::string_view sText, std::size_t lMaxLines = kFrontEndLines,
                          std::size_t lMaxBytes = kFrontEndBytes);
// Adds the addresses of a compiled program to a front end whose parse was accepted.
void AddAddresses(tFrontEnd& oFrontEnd, const cByteCode& oCode, const cSourceMap& oMap);

// The words of the rows.
// A token's kind: "token", "white space", "comment", "end of text", "lexical error".
std::string TokenKindText(tViewToken::eClass eWhat);
// The action of a step: "shift to state 4", "syntax error, expected: ...".
std::string StepActionText(const ParseStep& oStep);
// The top of the state stack, which is what a step works on: its last entries,
// the rest left out as "...".
std::string StepStackTop(const ParseStep& oStep);
// The look-ahead as "Identifier \"x\"", "" when the step has none.
std::string StepLookaheadText(const ParseStep& oStep);
// A tree node's label: the rule as the grammar writes it, or a token with its text.
std::string TreeNodeText(const ParseTreeNode& oNode);
// A step that is no shift, reduction or accept: an error of some kind.
bool IsErrorStep(const ParseStep& oStep);
// True when the place (line and column from 1) lies within the span.
bool SpanContains(const SourceSpan& oSpan, std::int32_t lLine, std::int32_t lColumn);

}  // namespace nbx
