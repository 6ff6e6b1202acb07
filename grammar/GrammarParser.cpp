/*
 * Sets the engine up between parses: swaps grammar tables, attaches a source and answers plain
 * queries about the grammar. Reset is the hinge, run first by each load and each opening to bring
 * positions, stacks and the look-ahead buffer back to their start. It also takes the error and end
 * symbols and the initial LALR state from the tables as they stand, so a source must be opened
 * after a load, not before it.
 */
#include "grammar/GrammarParser.h"

#include <algorithm>
#include <string>

#include "common/Host.h"
#include "grammar/TextConvert.h"

namespace nbx {

GrammarParser::GrammarParser(Host* pHost) : mpHost(pHost), mpSource(std::make_unique<Stream>(pHost)) {
    Reset();
    mbTrimReductions = true;
}

void GrammarParser::SetHost(Host* pHost) {
    mpHost = pHost;
    mpSource->SetHost(pHost);
}

bool GrammarParser::LoadCompiledGrammar(const std::string& FileName) {
    Reset();
    // The Reset above still saw the old symbol table; the new error and end symbols are found by
    // the Reset of the next opening. Both caches go even when the load fails, since some records
    // may already be stored.
    const bool bLoaded = LoadTables(FileName);
    mtDFACache.clear();
    mtActionCache.clear();
    return bLoaded;
}

void GrammarParser::SetInternalError(std::string sReason) { msInternalError = std::move(sReason); }

bool GrammarParser::OpenTextString(std::string_view Text) { return OpenTextStringUtf16(Utf8ToUtf16(Text)); }

bool GrammarParser::OpenTextStringUtf16(std::u16string Text) {
    Reset();
    mpSource = std::make_unique<Stream>(mpHost);
    mpSource->SetText(std::move(Text));
    // Reset emptied the LALR stack, whose entry 0 must be the start state before the first Parse.
    PushStartToken();
    return true;
}

bool GrammarParser::OpenFile(const std::string& FileName, bool DetectEncodingFromByteOrderMarks) {
    Reset();
    const bool bOpened = mpSource->OpenFile(FileName, 2, DetectEncodingFromByteOrderMarks);
    PushStartToken();
    return bOpened;
}

void GrammarParser::CloseFile() { mpSource->CloseFile(); }

void GrammarParser::Reset() {
    // An empty slot (a malformed table) is passed over rather than ending the reset
    // half done. A table that lacks one of the two symbols leaves it unset, so the
    // symbols of an earlier grammar never label this one's tokens.
    mpErrorSymbol.reset();
    mpEndSymbol.reset();
    for (std::int32_t i = 0; i < mtSymbolTable.Count(); ++i) {
        const std::shared_ptr<Symbol>& pSymbol = mtSymbolTable.Member(i);
        if (!pSymbol) continue;
        if (pSymbol->Kind() == kSymbolError) mpErrorSymbol = pSymbol;
        if (pSymbol->Kind() == kSymbolEnd) mpEndSymbol = pSymbol;
    }
    mlCurrentLALRState = miInitialLALRState;
    mlScanLineNumber = 1;
    mlScanColumnNumber = 1;
    mlCurrentLineNumber = 1;
    mlCurrentColumnNumber = 1;
    // Characters read ahead but never looked at are the source's again: the text
    // goes on right after what the scanner has seen.
    mpSource->PutBack(msLookahead.size() - std::min(msLookahead.size(), std::max(miLookaheadSeen, miLookaheadStart)));
    // The put-back has to come before the close and before the buffer and its indexes are cleared
    // below: with 10 units buffered, start 4 and seen 6, it returns the last 4.
    mpSource->CloseFile();
    miCommentLevel = 0;
    mbHaveReduction = false;
    // A plain pointer that owns nothing, so it is dropped before a load can replace the rules.
    mpLastReducedRule = nullptr;
    msInternalError.clear();
    mLastAction = Action();
    mlReductionsSinceShift = 0;
    mlStackDepthAtShift = 0;
    mtExpectedTokens.Clear();
    mtInputStack.Clear();
    mtLALRStack.Clear();
    msLookahead.clear();
    miLookaheadStart = 0;
    miLookaheadSeen = 0;
    mtDFACache.clear();
}

// The tables are emptied before Reset runs, so its symbol search finds nothing and both symbols
// stay unset.
void GrammarParser::Clear() {
    mtSymbolTable.Clear();
    mtRuleTable.Clear();
    mtCharacterSetTable.Clear();
    mtDFATable.Clear();
    mtLALRTable.Clear();
    mtActionCache.clear();
    mtExpectedTokens.Clear();
    mtInputStack.Clear();
    msName.clear();
    msVersion.clear();
    msAuthor.clear();
    msAbout.clear();
    msCaseSensitive.clear();
    msStartSymbol.clear();
    Reset();
}

std::string GrammarParser::Parameter(std::string_view Name) const {
    std::string sKey(Name);
    for (char& c : sKey) {
        // Folds ASCII letters only; "Start Symbol" matches, but the single space must be there.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (sKey == "NAME") return msName;
    if (sKey == "VERSION") return msVersion;
    if (sKey == "AUTHOR") return msAuthor;
    if (sKey == "ABOUT") return msAbout;
    if (sKey == "START SYMBOL") return msStartSymbol;
    if (sKey == "CASE SENSITIVE") return msCaseSensitive;
    return std::string();
}

std::int16_t GrammarParser::SymbolTableCount() const {
    // Clamped before narrowing: 40000 slots answer 32767, where a bare cast would give -25536.
    return static_cast<std::int16_t>(std::min<std::int32_t>(mtSymbolTable.Count(), INT16_MAX));
}

std::shared_ptr<Symbol> GrammarParser::SymbolTableEntry(std::int32_t Index) const {
    return mtSymbolTable.Member(Index);
}

std::int16_t GrammarParser::RuleTableCount() const {
    return static_cast<std::int16_t>(std::min<std::int32_t>(mtRuleTable.Count(), INT16_MAX));
}

std::shared_ptr<Rule> GrammarParser::RuleTableEntry(std::int32_t Index) const { return mtRuleTable.Member(Index); }

void GrammarParser::ShowAboutWindow() {
    if (mpHost != nullptr && !msAboutText.empty()) mpHost->MessageBox(msAboutText, kAppTitle);
}

std::string GrammarParser::CurrentComment() const { return Utf16ToUtf8(msCurrentComment); }

}  // namespace nbx
