// Loading a compiled grammar table file into the engine's tables. Records are
// handled in file order; each one resolves its references (a rule's symbols, an
// LALR state's symbols, a DFA edge's character set) against the tables as they stand
// then, so a table file lists character sets and symbols before what uses them.
// Slots are written through ObjectArray::SetMember, which drops a record whose
// index lies outside the counts the Table Counts record announced.

#include "common/Host.h"
#include "grammar/GrammarParser.h"
#include "grammar/TableFile.h"

namespace nbx {

bool GrammarParser::LoadTables(const std::string& FileName) {
    // The engine takes what it can of any file; the builder's strict read is for
    // checking tables, not for running them.
    TableFileReader oReader(TableStrictness::Lenient, mpHost);
    if (!oReader.Open(FileName)) return false;

    bool bOk = true;
    TableRecord r;
    for (;;) {
        const TableFileReader::Result eResult = oReader.Next(r);
        if (eResult == TableFileReader::Result::End) break;
        if (eResult == TableFileReader::Result::BadField) return false;  // the tables keep what was stored so far
        if (eResult == TableFileReader::Result::BadRecord) {
            bOk = false;  // a damaged table or an unknown record kind ends the load
            break;
        }
        ApplyTableRecord(r);
        if (mpHost != nullptr) mpHost->PumpEvents();
    }

    return FinishLoad() && bOk;
}

void GrammarParser::ApplyTableRecord(TableRecord& r) {
    const auto iIndex = static_cast<std::int16_t>(r.lIndex);
    switch (r.lKind) {
    case kRecordParameters:
        msName = std::move(r.sName);
        msVersion = std::move(r.sVersion);
        msAuthor = std::move(r.sAuthor);
        msAbout = std::move(r.sAbout);
        msCaseSensitive = r.bCaseSensitive ? "True" : "False";
        mlStartSymbolIndex = r.lStartSymbol;
        break;
    case kRecordTableCounts:
        mtSymbolTable.ReDimension(r.tCounts[0]);
        mtCharacterSetTable.ReDimension(r.tCounts[1]);
        mtRuleTable.ReDimension(r.tCounts[2]);
        mtDFATable.ReDimension(r.tCounts[3]);
        mtLALRTable.ReDimension(r.tCounts[4]);
        break;
    case kRecordInitialStates:
        miInitialDFAState = static_cast<std::int16_t>(r.lInitialDFAState);
        miInitialLALRState = static_cast<std::int16_t>(r.lInitialLALRState);
        break;
    case kRecordCharacterSet: {
        auto pSet = std::make_shared<NumberSet>();
        pSet->AddUnits(r.sCharacters);
        mtCharacterSetTable.SetMember(iIndex, std::move(pSet));
        break;
    }
    case kRecordSymbol:
        mtSymbolTable.SetMember(iIndex, std::make_shared<Symbol>(std::move(r.oSymbol.name), r.oSymbol.kind, iIndex));
        break;
    case kRecordRule: {
        auto pRule = std::make_shared<Rule>(iIndex, mtSymbolTable.Member(r.oRule.nonterminal));
        for (const int s : r.oRule.symbols) pRule->AddSymbol(mtSymbolTable.Member(s));
        mtRuleTable.SetMember(iIndex, std::move(pRule));
        break;
    }
    case kRecordDFAState: {
        auto pState = std::make_shared<FAState>();
        pState->SetAcceptSymbol(static_cast<std::int16_t>(r.oDFAState.acceptSymbol));
        for (const GrammarTables::Edge& e : r.oDFAState.edges) {
            pState->AddEdge(mtCharacterSetTable.Member(e.charSet), static_cast<std::int16_t>(e.target),
                            static_cast<std::int16_t>(e.charSet));
        }
        mtDFATable.SetMember(iIndex, std::move(pState));
        break;
    }
    case kRecordLALRState: {
        auto pTable = std::make_shared<LRActionTable>();
        pTable->Reserve(r.tActions.size());
        for (const GrammarTables::Action& a : r.tActions) {
            pTable->AddItem(mtSymbolTable.Member(a.symbol), a.action, static_cast<std::int16_t>(a.target));
        }
        mtLALRTable.SetMember(iIndex, std::move(pTable));
        break;
    }
    default: break;  // no other kind is handed out
    }
}

bool GrammarParser::FinishLoad() {
    // A start symbol that names no loaded symbol fails the load, as in a file that
    // holds nothing but its header.
    const Symbol* pStart = mtSymbolTable.Get(mlStartSymbolIndex);
    if (pStart == nullptr) return false;
    msStartSymbol = pStart->Name();
    return true;
}

// The records a table file of these tables would hold, in the order the file
// lists them, so a table built in memory goes through the same checks as one read.
bool GrammarParser::LoadGrammarTables(const GrammarTables& oTables) {
    Reset();
    TableRecord r;
    r.lKind = kRecordParameters;
    r.sName = oTables.name;
    r.sVersion = oTables.version;
    r.sAuthor = oTables.author;
    r.sAbout = oTables.about;
    r.bCaseSensitive = oTables.caseSensitive;
    r.lStartSymbol = oTables.startSymbol;
    ApplyTableRecord(r);
    r.lKind = kRecordTableCounts;
    r.tCounts[0] = static_cast<std::int32_t>(oTables.symbols.size());
    r.tCounts[1] = static_cast<std::int32_t>(oTables.charSets.size());
    r.tCounts[2] = static_cast<std::int32_t>(oTables.rules.size());
    r.tCounts[3] = static_cast<std::int32_t>(oTables.dfaStates.size());
    r.tCounts[4] = static_cast<std::int32_t>(oTables.lalrStates.size());
    ApplyTableRecord(r);
    r.lKind = kRecordInitialStates;
    r.lInitialDFAState = oTables.initialDfaState;
    r.lInitialLALRState = oTables.initialLalrState;
    ApplyTableRecord(r);
    auto each = [&](std::int32_t lKind, std::size_t lCount, auto&& fill) {
        for (std::size_t i = 0; i < lCount; ++i) {
            r.lKind = lKind;
            r.lIndex = static_cast<std::int32_t>(i);
            fill(i);
            ApplyTableRecord(r);
        }
    };
    each(kRecordCharacterSet, oTables.charSets.size(), [&](std::size_t i) { r.sCharacters = oTables.charSets[i]; });
    each(kRecordSymbol, oTables.symbols.size(), [&](std::size_t i) { r.oSymbol = oTables.symbols[i]; });
    each(kRecordRule, oTables.rules.size(), [&](std::size_t i) { r.oRule = oTables.rules[i]; });
    each(kRecordDFAState, oTables.dfaStates.size(), [&](std::size_t i) { r.oDFAState = oTables.dfaStates[i]; });
    each(kRecordLALRState, oTables.lalrStates.size(), [&](std::size_t i) { r.tActions = oTables.lalrStates[i]; });
    const bool bLoaded = FinishLoad();
    mtDFACache.clear();
    mtActionCache.clear();
    return bLoaded;
}

}  // namespace nbx
