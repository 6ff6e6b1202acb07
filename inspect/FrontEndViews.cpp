/*
 * Produces the token, parse step and parse tree views of a text. The tokenizing and parsing
 * functions bring the line ends to CR LF, open the text in a GrammarParser and collect what it
 * reports; a parser passed in is thereby switched to the new text. For the tree, NodeAddresses
 * links instructions to nodes through the source map, and TreeText prints that result beside each
 * node, shortened by AddressRunsText. The address lists are indexed by node number, so they must
 * come from the same tree that is printed.
 */
#include "inspect/FrontEndViews.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "common/TextFile.h"
#include "compiler/cSourceMap.h"
#include "grammar/GrammarParser.h"
#include "grammar/GrammarTables.h"
#include "grammar/Symbol.h"
#include "grammar/TextConvert.h"
#include "inspect/cCodeMap.h"
#include "vm/cByteCode.h"

namespace nbx {
namespace {

// Compares lines first and columns only on the same line: 3:1 is not before 2:9. Equal positions
// count as true, so spans that share an edge still contain one another.
bool NotBefore(std::int32_t lLineA, std::int32_t lColA, std::int32_t lLineB, std::int32_t lColB) {
    return lLineA > lLineB || (lLineA == lLineB && lColA >= lColB);
}

}  // namespace

std::vector<tViewToken> TokenizeForView(GrammarParser& oParser, std::string_view sText) {
    oParser.OpenTextString(ToCrLf(sText));
    std::vector<tViewToken> tTokens;
    for (const std::shared_ptr<Token>& pToken : oParser.ScanAllTokens()) {
        tViewToken oToken;
        switch (pToken->Kind()) {
        case kSymbolWhitespace: oToken.eWhat = tViewToken::eClass::Whitespace; break;
        case kSymbolCommentLine:
        case kSymbolCommentStart: oToken.eWhat = tViewToken::eClass::Comment; break;
        case kSymbolEnd: oToken.eWhat = tViewToken::eClass::End; break;
        case kSymbolError: oToken.eWhat = tViewToken::eClass::Error; break;
        // Kinds not listed above are shown as ordinary terminals.
        default: oToken.eWhat = tViewToken::eClass::Terminal; break;
        }
        oToken.sSymbol = pToken->Text();
        oToken.sText = pToken->DataText();
        oToken.oSpan = SpanOfText(pToken->Line(), pToken->Column(), pToken->DataUtf16());
        tTokens.push_back(std::move(oToken));
    }
    return tTokens;
}

std::vector<tViewToken> TokenizeForView(const GrammarTables& oTables, std::string_view sText) {
    // The engine may end with this call, because the view tokens hold their own copies of the
    // texts.
    GrammarParser oParser;
    oParser.LoadGrammarTables(oTables);
    return TokenizeForView(oParser, sText);
}

std::string TokensText(const std::vector<tViewToken>& tTokens) {
    std::string s;
    for (const tViewToken& oToken : tTokens) {
        s += SpanText(oToken.oSpan) + "  " + oToken.sSymbol;
        // The end token has no text of its own to quote.
        if (oToken.eWhat != tViewToken::eClass::End) s += "  " + QuotedText(oToken.sText);
        switch (oToken.eWhat) {
        case tViewToken::eClass::Whitespace: s += "  white space"; break;
        case tViewToken::eClass::Comment: s += "  comment"; break;
        case tViewToken::eClass::Error: s += "  lexical error"; break;
        default: break;
        }
        s += "\n";
    }
    return s;
}

bool ParseForView(GrammarParser& oParser, std::string_view sText, std::vector<ParseStep>& tSteps) {
    oParser.OpenTextString(ToCrLf(sText));
    return RecordParse(oParser, tSteps) == GrammarParser::MessageAccept;
}

// Steps are appended to tSteps, which is not cleared here. When sText is only a head the result is
// false, however far the parse got.
bool ParseHeadForView(GrammarParser& oParser, std::string_view sText, bool bWhole, std::vector<ParseStep>& tSteps) {
    if (bWhole) return ParseForView(oParser, sText, tSteps);
    oParser.OpenTextString(ToCrLf(sText));
    // Both settings are made on the caller's parser and are not restored here.
    oParser.SetTrimReductions(false);
    oParser.SetPassThroughRules({});
    ParseStepRecorder oRecorder;
    for (;;) {
        // The recorder has to see the parser on both sides of Parse(), so Before and After must
        // enclose the call. The step is stored ahead of the end test below, so one recorded for
        // reading the end token is kept.
        oRecorder.Before(oParser);
        const std::int32_t lMessage = oParser.Parse();
        ParseStep oStep;
        if (oRecorder.After(oParser, lMessage, oStep)) tSteps.push_back(std::move(oStep));
        // The head's end is no end of the text: the steps from here on would
        // depend on what follows it.
        if (lMessage == GrammarParser::MessageTokenRead) {
            const std::shared_ptr<Token> pToken = oParser.CurrentToken();
            if (pToken && pToken->Kind() == kSymbolEnd) return false;
        }
        switch (lMessage) {
        // After these messages the parse can go on; any other one stops the loop.
        case GrammarParser::MessageTokenRead:
        case GrammarParser::MessageReduction:
        case GrammarParser::MessageCommentBlockRead:
        case GrammarParser::MessageCommentLineRead: break;
        default: return false;
        }
    }
}

// lEnd is the length of the whole lines taken so far. For "ab\ncd\nef" with 2 lines and 4 bytes
// allowed, the first line gives 3; the second would reach 6, so the head is "ab\n".
std::string_view ViewHead(std::string_view sText, std::size_t lMaxLines, std::size_t lMaxBytes) {
    std::size_t lEnd = 0;
    for (std::size_t lLines = 0; lLines < lMaxLines; ++lLines) {
        const std::size_t lNext = sText.find('\n', lEnd);
        if (lNext == std::string_view::npos) return sText;
        // The test on lLines lets the first line through whatever its length.
        if (lNext + 1 > lMaxBytes && lLines > 0) break;
        lEnd = lNext + 1;
    }
    return lEnd >= sText.size() ? sText : sText.substr(0, lEnd);
}

// An instruction is listed under each node whose span encloses its statement, so a parent repeats
// the addresses of its children. Addresses are added in the order of the code map, which
// AddressRunsText relies on to find runs.
std::vector<std::vector<std::int32_t>> NodeAddresses(const ParseTree& oTree, const cByteCode& oCode,
                                                     const cSourceMap& oMap, bool bLibrary) {
    const std::vector<ParseTreeNode>& tNodes = oTree.Nodes();
    std::vector<std::vector<std::int32_t>> tAddresses(tNodes.size());
    const cCodeMap oCodeMap(oCode);
    for (std::int32_t lLine = 0; lLine < oCodeMap.Count(); ++lLine) {
        const std::int32_t lAddr = oCodeMap.AddressAt(lLine);
        const std::int32_t lStatement = oMap.StatementAt(lAddr);
        if (lStatement == cSourceMap::kNoStatement) continue;
        const tSourceStatement& oStatement = oMap.Statement(lStatement);
        // Statements of the other text are skipped, as are those without a known span, which
        // cannot be placed in the tree.
        if (oStatement.bLibrary != bLibrary || !oStatement.oSpan.IsKnown()) continue;
        const tSourceSpan& o = oStatement.oSpan;
        for (std::size_t n = 0; n < tNodes.size(); ++n) {
            // The statement must start no earlier and end no later than the node: 2:1-2:9 lies
            // within 1:1-3:4.
            const SourceSpan& oNode = tNodes[n].Span;
            if (NotBefore(o.lFirstLine, o.lFirstCol, oNode.StartLine, oNode.StartColumn) &&
                NotBefore(oNode.EndLine, oNode.EndColumn, o.lLastLine, o.lLastCol))
                tAddresses[n].push_back(lAddr);
        }
    }
    return tAddresses;
}

std::string AddressRunsText(const std::vector<std::int32_t>& tAddresses, const cCodeMap& oCodeMap) {
    std::string s;
    for (std::size_t i = 0; i < tAddresses.size();) {
        std::size_t j = i;
        while (j + 1 < tAddresses.size() && oCodeMap.LineOf(tAddresses[j + 1]) == oCodeMap.LineOf(tAddresses[j]) + 1) ++j;
        if (!s.empty()) s += ",";
        s += std::to_string(tAddresses[i]);
        if (j > i) s += "-" + std::to_string(tAddresses[j]);
        i = j + 1;
    }
    return s;
}

std::string TreeText(const ParseTree& oTree, const std::vector<std::vector<std::int32_t>>& tAddresses,
                     const cCodeMap& oCodeMap) {
    std::string s;
    if (oTree.Root() < 0) return s;
    const std::vector<ParseTreeNode>& tNodes = oTree.Nodes();
    // An explicit stack instead of recursion, so a deep tree cannot exhaust the call stack.
    std::vector<std::pair<std::int32_t, std::size_t>> tWork{{oTree.Root(), 0}};  // node, depth
    while (!tWork.empty()) {
        // Copied, not referenced, because the entry is removed on the next line.
        const auto [lNode, lDepth] = tWork.back();
        tWork.pop_back();
        const auto n = static_cast<std::size_t>(lNode);
        const ParseTreeNode& oNode = tNodes[n];
        s.append(2 * lDepth, ' ');
        s += oNode.Text;
        if (oNode.Rule < 0) s += " " + QuotedText(oNode.TokenText);
        s += "  " + SpanText(oNode.Span);
        // The size test allows a shorter or empty address list; those nodes are printed without
        // addresses.
        if (n < tAddresses.size() && !tAddresses[n].empty()) s += "  @" + AddressRunsText(tAddresses[n], oCodeMap);
        s += "\n";
        // Pushed last to first, so the first child is taken next and its whole subtree is printed
        // before its siblings.
        for (auto it = oNode.Children.rbegin(); it != oNode.Children.rend(); ++it) tWork.emplace_back(*it, lDepth + 1);
    }
    return s;
}

}  // namespace nbx
