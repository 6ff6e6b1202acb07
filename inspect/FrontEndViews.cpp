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

// The tables' character sets, each sorted for a binary search: a file need not
// list the members in the order of unsigned code units.
std::vector<std::u16string> SortedSets(const GrammarTables& oTables) {
    std::vector<std::u16string> tSets = oTables.charSets;
    for (std::u16string& sSet : tSets) std::sort(sSet.begin(), sSet.end());
    return tSets;
}

// The longest text at lAt the DFA accepts: its length, and its symbol in iSymbol;
// 0 when no terminal reads the text there.
std::size_t LongestMatch(const GrammarTables& oTables, const std::vector<std::u16string>& tSets,
                         std::u16string_view s, std::size_t lAt, int& iSymbol) {
    const auto lStates = static_cast<int>(oTables.dfaStates.size());
    int lState = oTables.initialDfaState;
    std::size_t lLength = 0;
    iSymbol = -1;
    for (std::size_t p = lAt; p < s.size() && lState >= 0 && lState < lStates; ++p) {
        const char16_t c = s[p];
        int lTarget = -1;
        for (const GrammarTables::Edge& oEdge : oTables.dfaStates[static_cast<std::size_t>(lState)].edges) {
            if (oEdge.charSet < 0 || static_cast<std::size_t>(oEdge.charSet) >= tSets.size()) continue;
            const std::u16string& sSet = tSets[static_cast<std::size_t>(oEdge.charSet)];
            if (std::binary_search(sSet.begin(), sSet.end(), c)) {
                lTarget = oEdge.target;
                break;
            }
        }
        if (lTarget < 0 || lTarget >= lStates) break;
        const int iAccept = oTables.dfaStates[static_cast<std::size_t>(lTarget)].acceptSymbol;
        if (iAccept >= 0 && static_cast<std::size_t>(iAccept) < oTables.symbols.size()) {
            iSymbol = iAccept;
            lLength = p - lAt + 1;
        }
        lState = lTarget;
    }
    return lLength;
}

int KindOf(const GrammarTables& oTables, int iSymbol) {
    return iSymbol < 0 ? -1 : oTables.symbols[static_cast<std::size_t>(iSymbol)].kind;
}

// The name of the table's first symbol of kind lKind, as a rule writes it.
std::string SymbolOfKind(const GrammarTables& oTables, int lKind, std::string_view sDefault) {
    for (const GrammarTables::Symbol& oSymbol : oTables.symbols)
        if (oSymbol.kind == lKind) return SymbolText(oSymbol.name, oSymbol.kind);
    return std::string(sDefault);
}

bool NotBefore(std::int32_t lLineA, std::int32_t lColA, std::int32_t lLineB, std::int32_t lColB) {
    return lLineA > lLineB || (lLineA == lLineB && lColA >= lColB);
}

}  // namespace

std::vector<tViewToken> TokenizeForView(const GrammarTables& oTables, std::string_view sText) {
    const std::u16string s = Utf8ToUtf16(ToCrLf(sText));
    const std::vector<std::u16string> tSets = SortedSets(oTables);
    std::vector<tViewToken> tTokens;
    std::int32_t lLine = 1;
    std::int32_t lColumn = 1;
    std::size_t lPos = 0;
    auto emit = [&](tViewToken::eClass eWhat, std::string sSymbol, std::size_t lLength) {
        const std::u16string_view sPart = std::u16string_view(s).substr(lPos, lLength);
        tViewToken oToken{eWhat, std::move(sSymbol), Utf16ToUtf8(sPart), SpanOfText(lLine, lColumn, sPart)};
        lLine = oToken.oSpan.EndLine;
        lColumn = oToken.oSpan.EndColumn;
        lPos += lLength;
        tTokens.push_back(std::move(oToken));
    };
    while (lPos < s.size()) {
        int iSymbol = -1;
        std::size_t lLength = LongestMatch(oTables, tSets, s, lPos, iSymbol);
        if (lLength == 0) {
            emit(tViewToken::eClass::Error, SymbolOfKind(oTables, kSymbolError, "(Error)"), 1);
            continue;
        }
        const std::string sSymbol =
            SymbolText(oTables.symbols[static_cast<std::size_t>(iSymbol)].name, KindOf(oTables, iSymbol));
        switch (KindOf(oTables, iSymbol)) {
        case kSymbolCommentLine:
            // The engine reads the rest of the line into the comment, not its line end.
            while (lPos + lLength < s.size() && s[lPos + lLength] != u'\r' && s[lPos + lLength] != u'\n') ++lLength;
            emit(tViewToken::eClass::Comment, sSymbol, lLength);
            break;
        case kSymbolCommentStart: {
            // Inside a block comment the tokenizer goes on cutting tokens, counting
            // nested starts, until the matching end (or the end of the text).
            int lLevel = 1;
            std::size_t p = lPos + lLength;
            while (p < s.size() && lLevel > 0) {
                int iInner = -1;
                const std::size_t lInner = LongestMatch(oTables, tSets, s, p, iInner);
                if (lInner == 0) {
                    ++p;
                    continue;
                }
                if (KindOf(oTables, iInner) == kSymbolCommentStart) ++lLevel;
                if (KindOf(oTables, iInner) == kSymbolCommentEnd) --lLevel;
                p += lInner;
            }
            emit(tViewToken::eClass::Comment, sSymbol, p - lPos);
            break;
        }
        case kSymbolWhitespace: emit(tViewToken::eClass::Whitespace, sSymbol, lLength); break;
        default: emit(tViewToken::eClass::Terminal, sSymbol, lLength); break;
        }
    }
    emit(tViewToken::eClass::End, SymbolOfKind(oTables, kSymbolEnd, "(EOF)"), 0);
    return tTokens;
}

std::string TokensText(const std::vector<tViewToken>& tTokens) {
    std::string s;
    for (const tViewToken& oToken : tTokens) {
        s += SpanText(oToken.oSpan) + "  " + oToken.sSymbol;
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
        if (oStatement.bLibrary != bLibrary || !oStatement.oSpan.IsKnown()) continue;
        const tSourceSpan& o = oStatement.oSpan;
        for (std::size_t n = 0; n < tNodes.size(); ++n) {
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
    std::vector<std::pair<std::int32_t, std::size_t>> tWork{{oTree.Root(), 0}};  // node, depth
    while (!tWork.empty()) {
        const auto [lNode, lDepth] = tWork.back();
        tWork.pop_back();
        const auto n = static_cast<std::size_t>(lNode);
        const ParseTreeNode& oNode = tNodes[n];
        s.append(2 * lDepth, ' ');
        s += oNode.Text;
        if (oNode.Rule < 0) s += " " + QuotedText(oNode.TokenText);
        s += "  " + SpanText(oNode.Span);
        if (n < tAddresses.size() && !tAddresses[n].empty()) s += "  @" + AddressRunsText(tAddresses[n], oCodeMap);
        s += "\n";
        for (auto it = oNode.Children.rbegin(); it != oNode.Children.rend(); ++it) tWork.emplace_back(*it, lDepth + 1);
    }
    return s;
}

}  // namespace nbx
