/*
 * Gathers the tokens, parse steps and code addresses of a text and words the rows that show them.
 * cViewGrammar::Load has to succeed before ComputeFrontEnd can use the grammar; AddAddresses then
 * works on that result once the program is compiled. A text over the limits is cut to its head,
 * and then only the head's tokens and steps are kept.
 */
#include "inspect/FrontEndModel.h"

#include <algorithm>

#include "grammar/TableFile.h"
#include "inspect/cCodeMap.h"
#include "vm/cByteCode.h"

namespace nbx {

bool cViewGrammar::Load(const std::string& sPath, std::string& sError) {
    if (!ReadTableFile(sPath, oTables, sError)) return false;
    // The file is loaded twice, into the tables and into the engine. If the engine fails, the
    // tables are already replaced while the statement symbols are still the former ones.
    if (!oParser.LoadCompiledGrammar(sPath)) {
        sError = "the engine cannot load " + sPath;
        return false;
    }
    tStatementSymbols.clear();
    std::vector<std::string> tStatements;
    for (const GrammarTables::Symbol& oSymbol : oTables.symbols) {
        if (oSymbol.kind != kSymbolNonterminal) continue;
        if (oSymbol.name == "Line") tStatementSymbols = {"<Line>"};
        const std::string sEnd = "Statement";
        // The size test comes first because the unsigned subtraction would wrap for shorter names.
        // "IfStatement" matches, "Statements" does not.
        if (oSymbol.name.size() >= sEnd.size() && oSymbol.name.compare(oSymbol.name.size() - sEnd.size(), sEnd.size(), sEnd) == 0)
            tStatements.push_back("<" + oSymbol.name + ">");
    }
    // The suffix matches serve only as a fallback, so "<Line>" wins wherever it stands among the
    // symbols.
    if (tStatementSymbols.empty()) tStatementSymbols = std::move(tStatements);
    return true;
}

tFrontEnd ComputeFrontEnd(cViewGrammar& oGrammar, std::string_view sText, std::size_t lMaxLines,
                          std::size_t lMaxBytes) {
    tFrontEnd o;
    const std::string_view sHead = ViewHead(sText, lMaxLines, lMaxBytes);
    const bool bWhole = sHead.size() == sText.size();
    o.tTokens = TokenizeForView(oGrammar.oTables, sHead);
    // The head's end is not the text's.
    if (!bWhole && !o.tTokens.empty() && o.tTokens.back().eWhat == tViewToken::eClass::End) o.tTokens.pop_back();
    // A cut text is never accepted, so AddAddresses later leaves it without addresses.
    o.bAccepted = ParseHeadForView(oGrammar.oParser, sHead, bWhole, o.tSteps);
    o.tStatementSymbols = oGrammar.tStatementSymbols;
    if (!bWhole) {
        // Counts line feeds plus an unfinished last line: "a\nb" gives 2, "a\n" gives 1 and an
        // empty text 0.
        const auto Lines = [](std::string_view s) {
            return static_cast<std::int32_t>(std::count(s.begin(), s.end(), '\n') + (s.empty() || s.back() == '\n' ? 0 : 1));
        };
        o.lLines = Lines(sText);
        o.lHeadLines = Lines(sHead);
    }
    return o;
}

void AddAddresses(tFrontEnd& oFrontEnd, const cByteCode& oCode, const cSourceMap& oMap) {
    if (!oFrontEnd.bAccepted) return;
    ParseTree oTree;
    // The tree is rebuilt by replaying the recorded steps in order. Node i of it owns entry i of
    // both tAddresses and tCodeText, so the two lists must be filled together.
    for (const ParseStep& oStep : oFrontEnd.tSteps) oTree.Add(oStep);
    oFrontEnd.tAddresses = NodeAddresses(oTree, oCode, oMap, false);
    const cCodeMap oCodeMap(oCode);
    oFrontEnd.tCodeText.clear();
    for (const std::vector<std::int32_t>& tNode : oFrontEnd.tAddresses)
        oFrontEnd.tCodeText.push_back(AddressRunsText(tNode, oCodeMap));
}

std::string TokenKindText(tViewToken::eClass eWhat) {
    switch (eWhat) {
        case tViewToken::eClass::Whitespace: return "white space";
        case tViewToken::eClass::Comment: return "comment";
        case tViewToken::eClass::End: return "end of text";
        case tViewToken::eClass::Error: return "lexical error";
        case tViewToken::eClass::Terminal: break;
    }
    return "token";
}

std::string StepActionText(const ParseStep& oStep) {
    const std::string s = StepText(oStep);
    // Keeps what follows the last separator, whose length is 3; a text without one is returned
    // whole.
    const std::size_t lAt = s.rfind(" | ");
    return lAt == std::string::npos ? s : s.substr(lAt + 3);
}

std::string StepStackTop(const ParseStep& oStep) {
    constexpr std::size_t kShown = 5;
    if (oStep.Stack.size() <= kShown) return StackText(oStep);
    // A temporary step holding just the last five entries lets StackText do the formatting. A
    // stack of seven shows "..." and five states.
    ParseStep oTop;
    oTop.Stack.assign(oStep.Stack.end() - static_cast<std::ptrdiff_t>(kShown), oStep.Stack.end());
    return "... " + StackText(oTop);
}

std::string StepLookaheadText(const ParseStep& oStep) {
    if (oStep.LookaheadSymbol < 0) return {};
    if (oStep.LookaheadText.empty()) return oStep.Lookahead;
    return oStep.Lookahead + " " + QuotedText(oStep.LookaheadText);
}

std::string TreeNodeText(const ParseTreeNode& oNode) {
    // A negative rule marks a leaf made from a token; only such a node has token text to quote.
    return oNode.Rule < 0 ? oNode.Text + " " + QuotedText(oNode.TokenText) : oNode.Text;
}

bool IsErrorStep(const ParseStep& oStep) {
    return oStep.What != ParseStep::Kind::Shift && oStep.What != ParseStep::Kind::Reduce &&
           oStep.What != ParseStep::Kind::Accept;
}

// The start is included and the end excluded: a span from 1:1 to 1:3 holds columns 1 and 2, and an
// empty span holds nothing.
bool SpanContains(const SourceSpan& o, std::int32_t lLine, std::int32_t lColumn) {
    const bool bAfterStart = lLine > o.StartLine || (lLine == o.StartLine && lColumn >= o.StartColumn);
    const bool bBeforeEnd = lLine < o.EndLine || (lLine == o.EndLine && lColumn < o.EndColumn);
    return bAfterStart && bBeforeEnd;
}

}  // namespace nbx
