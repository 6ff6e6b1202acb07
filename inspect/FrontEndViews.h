#pragma once
// The front end made visible: a text's token stream (white space and comments
// included, as the tokenizer cuts them), its parse tree with the bytecode each
// node produced, and the parse driver's steps. These views never touch the
// compiler's own parse: they run the table again, with trimming off, so that
// every reduction is seen.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/ParseSteps.h"
#include "grammar/ParseTree.h"

namespace nbx {

struct GrammarTables;
class GrammarParser;
class cByteCode;
class cCodeMap;
class cSourceMap;

struct tViewToken {
    enum class eClass { Terminal, Whitespace, Comment, End, Error };
    eClass eWhat = eClass::Terminal;
    std::string sSymbol;  // as a rule writes it: Identifier, '=', (EOF)
    std::string sText;    // UTF-8
    SourceSpan oSpan;
};

// sText (UTF-8, line ends as the engine takes them: CR LF) cut into tokens by
// oParser's own tokenizer, as a parse would cut it (GrammarParser::ScanAllTokens):
// white space and whole comments included, a character no terminal reads as an
// Error token of its own. The last token is the end of the text.
std::vector<tViewToken> TokenizeForView(GrammarParser& oParser, std::string_view sText);
// The same with an engine of its own loaded from oTables.
std::vector<tViewToken> TokenizeForView(const GrammarTables& oTables, std::string_view sText);

// One line per token: "1:1-1:2  Identifier  \"x\"", with "  white space" or
// "  comment" behind the tokens the parser never sees, "  lexical error" behind
// an Error token.
std::string TokensText(const std::vector<tViewToken>& tTokens);

// Parses sText (UTF-8, any line ends) with oParser's table and records every step.
// True when the text is accepted.
bool ParseForView(GrammarParser& oParser, std::string_view sText, std::vector<ParseStep>& tSteps);
// The steps a parse of a longer text takes while it reads sText, its head up to a
// line end: every step until the look-ahead is the end of sText (where the longer
// text goes on), so the steps are the first ones of the longer text's parse. True
// when sText holds all of it and the parse was accepted.
bool ParseHeadForView(GrammarParser& oParser, std::string_view sText, bool bWhole, std::vector<ParseStep>& tSteps);
// The head of sText that the views show in full: whole lines, at most lMaxLines
// of them and lMaxBytes, but at least the first line. sText itself when it fits.
std::string_view ViewHead(std::string_view sText, std::size_t lMaxLines, std::size_t lMaxBytes);

// Per node of oTree, the addresses of the instructions it produced: those whose
// statement (oMap) lies within the node's span. bLibrary picks the statements of
// the resource library instead of the program's. An instruction of no statement
// belongs to no node.
std::vector<std::vector<std::int32_t>> NodeAddresses(const ParseTree& oTree, const cByteCode& oCode,
                                                     const cSourceMap& oMap, bool bLibrary);

// "0-3,9" for the instruction addresses 0 1 3 9 when the instructions at 0, 1 and
// 3 follow each other in the code and 9 comes after a gap: runs of consecutive
// instructions as "first-last" by their start addresses.
std::string AddressRunsText(const std::vector<std::int32_t>& tAddresses, const cCodeMap& oCodeMap);

// The tree as ParseTree::Text prints it, each node followed by "  @" and its
// address runs when it has any.
std::string TreeText(const ParseTree& oTree, const std::vector<std::vector<std::int32_t>>& tAddresses,
                     const cCodeMap& oCodeMap);

}  // namespace nbx
