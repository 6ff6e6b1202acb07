// Loading a compiled grammar table file into the engine's tables. Records are
// handled in file order; each one resolves its references (a rule's symbols, an
// LALR state's symbols, a DFA edge's character set) against the tables as they stand
// then, so a table file lists character sets and symbols before what uses them.
// A table whose records do not match its counts (a count too large or too small, a
// record outside them or twice, a file cut short) is refused and nothing of it kept.

#include <algorithm>
#include <vector>

#include "common/Host.h"
#include "grammar/GrammarParser.h"
#include "grammar/TableFile.h"

namespace nbx {

namespace {

constexpr const char* kTableNames[5] = {"symbol", "character set", "rule", "DFA state", "LALR state"};
constexpr const char* kTableNamesPlural[5] = {"symbols", "character sets", "rules", "DFA states", "LALR states"};

// The table a record of this kind fills a slot of (in the order of the counts), or -1.
int TableOfKind(std::int32_t lKind) {
    switch (lKind) {
    case kRecordSymbol: return 0;
    case kRecordCharacterSet: return 1;
    case kRecordRule: return 2;
    case kRecordDFAState: return 3;
    case kRecordLALRState: return 4;
    default: return -1;
    }
}

}  // namespace

bool GrammarParser::LoadTables(const std::string& FileName) {
    msLoadError.clear();
    // The engine takes what it can of any file; the builder's strict read is for
    // checking tables, not for running them. What it does check is the table's
    // shape: the counts against the bytes the file holds before anything is sized by
    // them, and every slot they announce filled once by a record inside them, so
    // that a table cut short or with damaged counts is refused, not half loaded.
    TableFileReader oReader(TableStrictness::Lenient, mpHost);
    if (!oReader.Open(FileName)) {
        msLoadError = FileName + ": " + oReader.Error();
        return false;
    }

    bool bOk = true;
    bool bCounted = false;
    std::string sDamage;
    std::vector<bool> tFilled[5];
    std::size_t tHeld[5] = {};
    TableRecord r;
    for (;;) {
        const TableFileReader::Result eResult = oReader.Next(r);
        if (eResult == TableFileReader::Result::End) {
            if (oReader.EndedInsideARecord()) sDamage = "the file ends inside a record";
            break;
        }
        if (eResult == TableFileReader::Result::BadField) {
            // The tables keep what was stored so far.
            msLoadError = FileName + ": " + oReader.Error();
            return false;
        }
        if (eResult == TableFileReader::Result::BadRecord) {
            msLoadError = FileName + ": " + oReader.Error();
            bOk = false;  // a damaged table or an unknown record kind ends the load
            break;
        }
        if (r.lKind == kRecordTableCounts) {
            if (bCounted) {
                sDamage = "a second table counts record";
                break;
            }
            std::size_t lSlots = 0;
            for (int i = 0; i < 5 && sDamage.empty(); ++i) {
                if (r.tCounts[i] < 0)
                    sDamage = "a negative count of " + std::string(kTableNamesPlural[i]) + " (" +
                              std::to_string(r.tCounts[i]) + ")";
                else
                    lSlots += static_cast<std::size_t>(r.tCounts[i]);
            }
            if (sDamage.empty() && lSlots > oReader.RemainingBytes() / kMinSlotRecordBytes) {
                sDamage = "its counts (" + std::to_string(r.tCounts[0]) + " symbols, " + std::to_string(r.tCounts[1]) +
                          " character sets, " + std::to_string(r.tCounts[2]) + " rules, " +
                          std::to_string(r.tCounts[3]) + " DFA states, " + std::to_string(r.tCounts[4]) +
                          " LALR states) need more records than the " + std::to_string(oReader.RemainingBytes()) +
                          " bytes after them can hold";
            }
            if (!sDamage.empty()) break;
            for (int i = 0; i < 5; ++i) tFilled[i].assign(static_cast<std::size_t>(r.tCounts[i]), false);
            bCounted = true;
        } else if (const int iTable = TableOfKind(r.lKind); iTable >= 0) {
            std::vector<bool>& tSlots = tFilled[iTable];
            if (!bCounted) {
                sDamage = std::string("a ") + kTableNames[iTable] + " record comes before the table counts";
                break;
            }
            if (r.lIndex < 0 || static_cast<std::size_t>(r.lIndex) >= tSlots.size()) {
                sDamage = std::string(kTableNames[iTable]) + " " + std::to_string(r.lIndex) + " lies outside the " +
                          std::to_string(tSlots.size()) + " " + kTableNamesPlural[iTable] + " the table counts";
                break;
            }
            if (tSlots[static_cast<std::size_t>(r.lIndex)]) {
                sDamage = std::string(kTableNames[iTable]) + " " + std::to_string(r.lIndex) + " comes twice";
                break;
            }
            tSlots[static_cast<std::size_t>(r.lIndex)] = true;
            ++tHeld[iTable];
        }
        ApplyTableRecord(r);
        if (mpHost != nullptr) mpHost->PumpEvents();
    }
    // Every slot the counts announce must have had its record (unless the load
    // stopped at damage found on the way).
    const bool bReadToTheEnd = sDamage.empty() || oReader.EndedInsideARecord();
    for (int i = 0; bOk && bReadToTheEnd && i < 5; ++i) {
        if (tHeld[i] == tFilled[i].size()) continue;
        const auto it = std::find(tFilled[i].begin(), tFilled[i].end(), false);
        std::string sMissing = "the table counts " + std::to_string(tFilled[i].size()) + " " + kTableNamesPlural[i] +
                               " and the file holds " + std::to_string(tHeld[i]) + " (" + kTableNames[i] + " " +
                               std::to_string(it - tFilled[i].begin()) + " is missing)";
        sDamage = sDamage.empty() ? sMissing : sDamage + "; " + sMissing;
        break;
    }
    // A file with no counts (a header alone) holds no grammar, and is not taken for
    // the tables an earlier load left either.
    if (bOk && !bCounted && sDamage.empty()) msLoadError = FileName + ": no table counts record: the file holds no grammar";
    else if (bOk && !sDamage.empty()) msLoadError = FileName + ": a damaged grammar table: " + sDamage;
    if (bOk && (!bCounted || !sDamage.empty())) {
        // Nothing of a damaged table is kept: a parse then says no grammar is loaded
        // instead of running on part of one.
        mtSymbolTable.Clear();
        mtCharacterSetTable.Clear();
        mtRuleTable.Clear();
        mtDFATable.Clear();
        mtLALRTable.Clear();
        msStartSymbol.clear();
        return false;
    }

    const bool bFinished = FinishLoad();
    if (!bFinished && msLoadError.empty())
        msLoadError = FileName + ": the start symbol " + std::to_string(mlStartSymbolIndex) + " names no symbol";
    return bFinished && bOk;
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
