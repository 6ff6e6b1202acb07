// The tokenizer: runs the grammar's DFA over a look-ahead buffer filled from the
// source stream and takes the longest prefix that ends in an accepting state. A
// character no DFA path accepts becomes an error token of that one character; the
// end of the text gives an end-of-file token. Whitespace and comments come back as
// tokens like any other; the parse driver deals with them.
//
// Line and column advance over each token's text: a carriage return starts a new
// line, a line feed alone counts for nothing, every other character (a tab too) is
// one column.

#include <algorithm>

#include "common/Host.h"
#include "grammar/GrammarParser.h"

#include <string>
#include "grammar/ParsePool.h"

namespace nbx {

namespace {
constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;
}  // namespace

std::int32_t GrammarParser::LookaheadLength() const {
    return static_cast<std::int32_t>(msLookahead.size() - miLookaheadStart);
}

bool GrammarParser::FillLookahead(std::int32_t CharIndex) {
    const std::int32_t lHave = LookaheadLength();
    if (lHave < CharIndex) {
        // A text in memory is taken a block at a time rather than a character at a
        // time; a file is read only as far as needed, since the caller may close it
        // part way and the rest must then stay unread.
        std::int32_t lWant = CharIndex - lHave;
        if (mpSource->SourceKind() == Stream::kSourceString) lWant = std::max(lWant, kLookaheadBlock);
        mpSource->ReadAppend(msLookahead, lWant);
    }
    if (LookaheadLength() < CharIndex) return false;
    miLookaheadSeen = std::max(miLookaheadSeen, miLookaheadStart + static_cast<std::size_t>(CharIndex));
    return true;
}

std::int32_t GrammarParser::EdgeTarget(const FAState& oState, std::int32_t c) const {
    const auto iNumber = static_cast<std::int16_t>(c);
    const std::int16_t n = oState.EdgeCount();
    for (std::int16_t i = 0; i < n; ++i) {
        const FAEdge* pEdge = oState.Edge(i);
        const NumberSet* pSet = pEdge ? mtCharacterSetTable.Get(pEdge->SetIndex) : nullptr;
        if (pSet != nullptr && pSet->HasMember(iNumber)) return pEdge->Target;
    }
    return -1;
}

std::int32_t GrammarParser::NextDFAState(std::int32_t lState, const FAState& oState, std::int32_t c) {
    if (c >= kDFACacheChars) return EdgeTarget(oState, c);
    // The edge search gives the same answer for a state and a character every
    // time, so for the common characters it is done once and remembered.
    if (mtDFACache.empty()) PrepareDFACache();
    std::int16_t& iSlot = mtDFACache[static_cast<std::size_t>(lState) * kDFACacheChars + static_cast<std::size_t>(c)];
    if (iSlot == kDFAUnknown) iSlot = static_cast<std::int16_t>(EdgeTarget(oState, c));
    return iSlot;
}

void GrammarParser::PrepareDFACache() {
    const std::int32_t lStates = mtDFATable.Count();
    mtDFACache.assign(static_cast<std::size_t>(lStates) * kDFACacheChars, kDFAUnknown);
    mtDFAAccept.assign(static_cast<std::size_t>(lStates), kDFANoState);
    for (std::int32_t i = 0; i < lStates; ++i) {
        if (const FAState* pState = mtDFATable.Get(i)) mtDFAAccept[static_cast<std::size_t>(i)] = pState->AcceptSymbol();
    }
}

std::int32_t GrammarParser::PeekCharacter(std::int32_t CharIndex) {
    if (CharIndex < 1 || !FillLookahead(CharIndex)) return -1;
    return msLookahead[miLookaheadStart + static_cast<std::size_t>(CharIndex) - 1];
}

std::u16string GrammarParser::ConsumeBuffer(std::int32_t Count) {
    if (Count < 0 || LookaheadLength() < Count) return std::u16string();
    std::u16string sOut = msLookahead.substr(miLookaheadStart, static_cast<std::size_t>(Count));
    DropBuffer(Count);
    return sOut;
}

void GrammarParser::DropBuffer(std::int32_t Count) {
    miLookaheadStart += static_cast<std::size_t>(Count);
    // Drop the consumed prefix once it outweighs the rest: each character is then
    // moved at most a constant number of times on average.
    if (miLookaheadStart > 64 && miLookaheadStart * 2 > msLookahead.size()) {
        msLookahead.erase(0, miLookaheadStart);
        miLookaheadSeen -= std::min(miLookaheadSeen, miLookaheadStart);
        miLookaheadStart = 0;
    }
}

void GrammarParser::AdvancePosition(const char16_t* pText, std::size_t lLength) {
    mlCurrentLineNumber = mlScanLineNumber;
    mlCurrentColumnNumber = mlScanColumnNumber;
    AdvanceScanPosition(pText, lLength);
}

void GrammarParser::AdvanceScanPosition(const char16_t* pText, std::size_t lLength) {
    for (std::size_t i = 0; i < lLength; ++i) {
        if (pText[i] == kCR) {
            ++mlScanLineNumber;
            mlScanColumnNumber = 1;
        } else if (pText[i] != kLF) {
            ++mlScanColumnNumber;
        }
    }
}

const std::shared_ptr<Symbol>* GrammarParser::ScanSymbol(std::int32_t& lLength) {
    lLength = 0;
    if (miLookaheadStart >= msLookahead.size() && PeekCharacter(1) < 0) return &mpEndSymbol;
    miLookaheadSeen = std::max(miLookaheadSeen, miLookaheadStart + 1);
    if (mtDFACache.empty()) PrepareDFACache();
    const std::int32_t* aAccept = mtDFAAccept.data();
    const std::int16_t* aMoves = mtDFACache.data();
    const std::size_t lStates = mtDFAAccept.size();
    std::int32_t lState = miInitialDFAState;
    if (lState < 0 || static_cast<std::size_t>(lState) >= lStates || aAccept[lState] == kDFANoState) {
        SetInternalError("the tokenizer's initial DFA state " + std::to_string(lState) +
                         " is not in the grammar table (it has " + std::to_string(lStates) + ")");
        return nullptr;  // a state the table does not hold
    }
    Host* const pHost = mpHost;
    // The characters already in the buffer are read in place; the buffer grows
    // only when the scan runs past its end.
    const char16_t* pBuffer = msLookahead.data();
    std::size_t lBuffered = msLookahead.size();
    std::size_t lAt = miLookaheadStart;  // the character at lPos
    std::int32_t lLastAcceptState = -1;
    std::int32_t lLastAcceptLength = -1;  // 32-bit: a token may run past 32,767 characters
    bool bFailed = false;
    for (std::int32_t lPos = 1;; ++lPos, ++lAt) {
        std::int32_t c;
        if (lAt < lBuffered) {
            c = pBuffer[lAt];
        } else {
            c = PeekCharacter(lPos);
            pBuffer = msLookahead.data();
            lBuffered = msLookahead.size();
            if (c < 0) {  // the end of the text
                if (pHost != nullptr) pHost->PumpEvents();
                break;
            }
        }
        // A move remembered already is taken without a call.
        std::int32_t lTarget;
        if (static_cast<std::uint32_t>(c) < static_cast<std::uint32_t>(kDFACacheChars)) {
            lTarget = aMoves[static_cast<std::size_t>(lState) * kDFACacheChars + static_cast<std::size_t>(c)];
            if (lTarget == kDFAUnknown) lTarget = NextDFAState(lState, *mtDFATable.Get(lState), c);
        } else {
            lTarget = NextDFAState(lState, *mtDFATable.Get(lState), c);
        }
        if (pHost != nullptr) pHost->PumpEvents();
        if (lTarget < 0) {
            ++lAt;  // this character was looked at
            break;
        }
        if (static_cast<std::size_t>(lTarget) >= lStates || aAccept[lTarget] == kDFANoState) {
            SetInternalError("DFA state " + std::to_string(lState) + " moves to state " + std::to_string(lTarget) +
                             ", which the grammar table does not hold (it has " + std::to_string(lStates) + ")");
            ++lAt;
            bFailed = true;
            break;
        }
        if (aAccept[lTarget] != -1) {
            lLastAcceptState = lTarget;
            lLastAcceptLength = lPos;
        }
        lState = lTarget;
    }
    miLookaheadSeen = std::max(miLookaheadSeen, lAt);
    if (bFailed) return nullptr;
    if (lLastAcceptState == -1) {
        lLength = 1;
        return &mpErrorSymbol;
    }
    lLength = lLastAcceptLength;
    return &mtSymbolTable.Member(aAccept[lLastAcceptState]);
}

std::shared_ptr<Token> GrammarParser::ScanToken(bool bDropWhitespace, bool& bDropped) {
    bDropped = false;
    std::int32_t lLength = 0;
    const std::shared_ptr<Symbol>* pSymbol = ScanSymbol(lLength);
    if (!pSymbol) return nullptr;
    // White space the caller would only throw away never becomes a token.
    if (bDropWhitespace && *pSymbol && (*pSymbol)->Kind() == kSymbolWhitespace) {
        AdvancePosition(msLookahead.data() + miLookaheadStart, static_cast<std::size_t>(lLength));
        DropBuffer(lLength);
        bDropped = true;
        return nullptr;
    }
    // The token's text is cut from the buffer, which holds it whole: the scan has
    // looked at every character of it.
    const char16_t* pText = msLookahead.data() + miLookaheadStart;
    std::shared_ptr<Token> pToken;
    if (*pSymbol) {  // else the table lacks the symbol to give the token
        AdvancePosition(pText, static_cast<std::size_t>(lLength));
        pToken = MakePooled<Token>(
            *pSymbol, Token::DataValue(std::in_place_type<std::u16string>, pText, static_cast<std::size_t>(lLength)));
        pToken->SetPosition(mlCurrentLineNumber, mlCurrentColumnNumber);
    }
    if (lLength > 0) DropBuffer(lLength);
    if (!pToken) SetInternalError("a DFA state accepts a symbol the grammar table does not hold");
    return pToken;
}

// The rest of the current line, without its line end, which stays for the next
// token. It runs to the end of the text when no line end comes, taking what the
// look-ahead buffer already holds as well as what the source still has.
std::u16string GrammarParser::ReadCommentLine() {
    std::int32_t n = 1;
    for (;;) {
        const std::int32_t c = PeekCharacter(n);
        if (c < 0 || c == kCR || c == kLF) break;
        ++n;
    }
    // The rest of the line moves the scan position on, so the line end after the
    // comment is placed where it stands; the comment keeps its own position.
    std::u16string sRest = ConsumeBuffer(n - 1);
    AdvanceScanPosition(sRest.data(), sRest.size());
    return sRest;
}

std::vector<std::shared_ptr<Token>> GrammarParser::ScanAllTokens() {
    std::vector<std::shared_ptr<Token>> tTokens;
    for (;;) {
        bool bDropped = false;
        std::shared_ptr<Token> pToken = ScanToken(false, bDropped);
        if (!pToken) break;
        const std::int32_t lKind = pToken->Kind();
        if (lKind == kSymbolCommentLine) {
            pToken->SetData(pToken->DataUtf16() + ReadCommentLine());
        } else if (lKind == kSymbolCommentStart) {
            // The text inside is cut into tokens as Parse() cuts it, so a nested
            // start or an end is found exactly where the parser would find it.
            std::u16string sComment = pToken->DataUtf16();
            std::shared_ptr<Token> pEnd;
            for (std::int32_t lLevel = 1; lLevel > 0;) {
                std::shared_ptr<Token> pInner = ScanToken(false, bDropped);
                if (!pInner) break;
                if (pInner->Kind() == kSymbolEnd) {
                    pEnd = std::move(pInner);
                    break;
                }
                sComment += pInner->DataUtf16();
                if (pInner->Kind() == kSymbolCommentStart) ++lLevel;
                if (pInner->Kind() == kSymbolCommentEnd) --lLevel;
            }
            pToken->SetData(std::move(sComment));
            tTokens.push_back(std::move(pToken));
            if (pEnd) {
                tTokens.push_back(std::move(pEnd));
                break;
            }
            continue;
        }
        tTokens.push_back(pToken);
        if (lKind == kSymbolEnd) break;
    }
    return tTokens;
}

}  // namespace nbx
