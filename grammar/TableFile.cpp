/*
 * Turns the records of a compiled grammar file into checked plain values and writes such values
 * back in the same layout. Next fetches one record through the CGTReader and Decode takes its
 * fields in file order, with the strictness deciding how far a field's type may differ.
 * ReadTableFile drives that loop strictly and puts each record in its slot, so the table counts
 * must come before the initial states and before the records that carry an index. WriteTableFile
 * emits the records in an order that meets this rule. The field order in Decode and in
 * WriteRecords has to change together, or a written file no longer reads back.
 */
#include "grammar/TableFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "grammar/TextConvert.h"

namespace nbx {

TableFileReader::TableFileReader(TableStrictness eStrictness, Host* pHost)
    : moReader(pHost), meStrictness(eStrictness) {}

bool TableFileReader::Open(const std::string& FileName) {
    msError.clear();
    mbCut = false;
    if (moReader.OpenFile(FileName, "R")) return true;
    msError = moReader.ErrorDescription();
    return false;
}

// A failed fetch is either the regular end or a wrong marker, and the end-of-file flag tells
// which; after a successful fetch the same flag means a cut record. oRecord is not touched until
// both checks have passed.
TableFileReader::Result TableFileReader::Next(TableRecord& oRecord) {
    if (!moReader.GetNextRecord()) {
        if (moReader.Eof()) return Result::End;
        msError = "a byte that should start a record is not the record marker";
        return Result::BadRecord;
    }
    // A complete last record leaves the end-of-file flag clear; only a cut one sets it.
    if (moReader.Eof()) {
        if (meStrictness == TableStrictness::Lenient) {
            mbCut = true;
            return Result::End;
        }
        msError = "the file ends inside a record";
        return Result::BadRecord;
    }
    // The reset is needed because Decode appends to the symbol, edge and action lists; a record
    // reused by the caller would otherwise keep the entries of the one before.
    oRecord = TableRecord{};
    oRecord.lKind = moReader.RecordType();
    switch (oRecord.lKind) {
    case kRecordParameters:
    case kRecordTableCounts:
    case kRecordInitialStates:
    case kRecordCharacterSet:
    case kRecordSymbol:
    case kRecordRule:
    case kRecordDFAState:
    case kRecordLALRState: return Decode(oRecord) ? Result::Record : Result::BadField;
    // An unknown kind is refused under both strictness settings.
    default:
        msError = "unknown record kind " + std::to_string(oRecord.lKind);
        return Result::BadRecord;
    }
}

// The result is always false, so a field method can report and give up in one return. A symbol
// record without a usable name gives "record 'S': bad or missing name".
bool TableFileReader::Fail(const char* sWhat) {
    msError = std::string("record '") + static_cast<char>(moReader.RecordType()) + "': bad or missing " + sWhat;
    return false;
}

// Strict reading wants an integer entry. Lenient reading takes what ToNumber can convert, but
// still only within 16 bits: 32767 passes and 40000 is refused. lOut changes only on success.
bool TableFileReader::Number(std::int32_t& lOut, const char* sWhat) {
    EntryValue v = moReader.TakeNext();
    std::optional<std::int32_t> l;
    if (meStrictness == TableStrictness::Strict) {
        if (v.GetType() == EntryValue::Type::Integer) l = v.AsNumber();
    } else {
        l = v.ToNumber();
        if (l && (*l < INT16_MIN || *l > INT16_MAX)) l.reset();
    }
    if (!l) return Fail(sWhat);
    lOut = *l;
    return true;
}

bool TableFileReader::Flag(bool& bOut, const char* sWhat) {
    EntryValue v = moReader.TakeNext();
    const std::optional<bool> b = meStrictness == TableStrictness::Strict ? v.AsBoolean() : v.ToBoolean();
    if (!b) return Fail(sWhat);
    bOut = *b;
    return true;
}

// The entry is not read again after the conversion, so it is moved and the conversion may take its
// string.
bool TableFileReader::Text(std::u16string& sOut, const char* sWhat) {
    EntryValue v = moReader.TakeNext();
    std::optional<std::u16string> s =
        meStrictness == TableStrictness::Strict ? std::move(v).AsString() : std::move(v).ToText();
    if (!s) return Fail(sWhat);
    sOut = std::move(*s);
    return true;
}

bool TableFileReader::Text(std::string& sOut, const char* sWhat) {
    std::u16string s;
    if (!Text(s, sWhat)) return false;
    sOut = Utf16ToUtf8(s);
    return true;
}

// Strict reading asks that the entry be there, not what it holds. The presence test has to come
// before TakeNext, which moves past the entry.
bool TableFileReader::Reserved() {
    if (meStrictness == TableStrictness::Strict && moReader.RetrieveDone()) return Fail("reserved field");
    moReader.TakeNext();
    return true;
}

// Each call takes the next entry, so the order of the operands is the order of the fields in the
// file. The first failure stops the chain with its reason in msError and leaves r partly filled.
bool TableFileReader::Decode(TableRecord& r) {
    switch (r.lKind) {
    case kRecordParameters:
        return Text(r.sName, "name") && Text(r.sVersion, "version") && Text(r.sAuthor, "author") &&
               Text(r.sAbout, "about") && Flag(r.bCaseSensitive, "case flag") && Number(r.lStartSymbol, "start symbol");
    case kRecordTableCounts:
        for (std::int32_t& lCount : r.tCounts) {
            if (!Number(lCount, "count")) return false;
        }
        return true;
    case kRecordInitialStates:
        return Number(r.lInitialDFAState, "initial DFA state") && Number(r.lInitialLALRState, "initial LALR state");
    case kRecordCharacterSet: return Number(r.lIndex, "index") && Text(r.sCharacters, "characters");
    case kRecordSymbol:
        return Number(r.lIndex, "index") && Text(r.oSymbol.name, "name") && Number(r.oSymbol.kind, "kind") && Reserved();
    case kRecordRule:
        if (!Number(r.lIndex, "index") || !Number(r.oRule.nonterminal, "nonterminal") || !Reserved()) return false;
        // The record holds no symbol count; whatever follows the reserved field is the rule's
        // symbol list. The entries 3, 5, reserved, 7, 8 give rule 3 for nonterminal 5 with the
        // symbols 7 and 8, and an empty rule has nothing left here.
        while (!moReader.RetrieveDone()) {
            if (!Number(r.oRule.symbols.emplace_back(), "symbol")) return false;
        }
        return true;
    case kRecordDFAState: {
        bool bAccepting = false;
        std::int32_t lAccept = -1;
        if (!Number(r.lIndex, "index") || !Flag(bAccepting, "accepting flag")) return false;
        // The builder always writes an integer here; the engine passes over whatever a
        // state that does not accept holds.
        if (bAccepting || meStrictness == TableStrictness::Strict) {
            if (!Number(lAccept, "accept symbol")) return false;
        } else {
            moReader.TakeNext();
        }
        // A number read for a state that does not accept is dropped, so acceptSymbol is -1 for
        // such a state whatever the file holds.
        r.oDFAState.acceptSymbol = bAccepting ? lAccept : -1;
        if (!Reserved()) return false;
        // Edges come in groups of three entries, so six entries left make two edges. Strict
        // reading refuses a group that breaks off before its reserved entry.
        while (!moReader.RetrieveDone()) {
            GrammarTables::Edge& e = r.oDFAState.edges.emplace_back();
            if (!Number(e.charSet, "edge set") || !Number(e.target, "edge target") || !Reserved()) return false;
        }
        return true;
    }
    case kRecordLALRState:
        if (!Number(r.lIndex, "index") || !Reserved()) return false;
        // An action takes four entries, the last one reserved, so eight entries left make two
        // actions.
        while (!moReader.RetrieveDone()) {
            GrammarTables::Action& a = r.tActions.emplace_back();
            if (!Number(a.symbol, "action symbol") || !Number(a.action, "action code") ||
                !Number(a.target, "action target") || !Reserved())
                return false;
        }
        return true;
    default: return false;
    }
}

// The tables are emptied first and filled as records arrive, so after a false result t may hold
// part of a grammar and must not be used. Each refusal sets Error, and the last line relies on
// that: success means Error is still empty.
bool ReadTableFile(const std::string& Path, GrammarTables& t, std::string& Error) {
    t = GrammarTables{};
    Error.clear();
    TableFileReader oReader(TableStrictness::Strict);
    if (!oReader.Open(Path)) {
        Error = oReader.Error();
        return false;
    }
    bool bCounted = false;
    bool bParameters = false;
    bool bInitial = false;
    // Which slots a record filled, per table: symbols, sets, rules, DFA states, LALR states.
    std::vector<bool> tFilled[5];
    // Claims slot r.lIndex of table iTable; false (with Error set) when it is not one.
    auto claim = [&](int iTable, const TableRecord& r, const char* sWhat) {
        // The counts are tested first because tFilled is empty before them, and the index would
        // then be reported as out of range instead.
        if (!bCounted) {
            Error = "a table record comes before the table counts";
        } else if (r.lIndex < 0 || static_cast<std::size_t>(r.lIndex) >= tFilled[iTable].size()) {
            Error = std::string(sWhat) + " index out of range";
        } else {
            tFilled[iTable][static_cast<std::size_t>(r.lIndex)] = true;
            return true;
        }
        return false;
    };
    TableRecord r;
    for (;;) {
        const TableFileReader::Result eResult = oReader.Next(r);
        if (eResult == TableFileReader::Result::End) break;
        if (eResult != TableFileReader::Result::Record) {
            Error = oReader.Error();
            return false;
        }
        // Converted before the index is checked, so a negative index becomes a huge number here.
        // The slot is used only after claim has accepted the index; claim must stay ahead of the
        // table access in each case.
        const auto lSlot = static_cast<std::size_t>(r.lIndex);
        switch (r.lKind) {
        case kRecordParameters:
            t.name = std::move(r.sName);
            t.version = std::move(r.sVersion);
            t.author = std::move(r.sAuthor);
            t.about = std::move(r.sAbout);
            t.caseSensitive = r.bCaseSensitive;
            t.startSymbol = r.lStartSymbol;
            bParameters = true;
            break;
        case kRecordTableCounts:
            // A second counts record would resize tables that may already be filled and wipe the
            // marks in tFilled.
            if (bCounted) {
                Error = "a second table counts record";
                return false;
            }
            {
                std::size_t lSlots = 0;
                // Strict reading limits each count to 16 bits, so the five add up to at most
                // 163835 and the sum cannot overflow.
                for (const std::int32_t lCount : r.tCounts) {
                    if (lCount < 0) Error = "negative table count";
                    else lSlots += static_cast<std::size_t>(lCount);
                }
                if (!Error.empty()) return false;
                // Nothing is sized by counts the rest of the file cannot hold.
                if (lSlots > oReader.RemainingBytes() / kMinSlotRecordBytes) {
                    Error = "the table counts more records than the rest of the file can hold";
                    return false;
                }
            }
            // The position of a count is also the table number used by claim, tFilled and tNames,
            // so all of them must keep this order.
            t.symbols.resize(static_cast<std::size_t>(r.tCounts[0]));
            t.charSets.resize(static_cast<std::size_t>(r.tCounts[1]));
            t.rules.resize(static_cast<std::size_t>(r.tCounts[2]));
            t.dfaStates.resize(static_cast<std::size_t>(r.tCounts[3]));
            t.lalrStates.resize(static_cast<std::size_t>(r.tCounts[4]));
            for (int i = 0; i < 5; ++i) tFilled[i].assign(static_cast<std::size_t>(r.tCounts[i]), false);
            bCounted = true;
            break;
        case kRecordInitialStates:
            if (!bCounted) {
                Error = "a table record comes before the table counts";
                return false;
            }
            t.initialDfaState = r.lInitialDFAState;
            t.initialLalrState = r.lInitialLALRState;
            bInitial = true;
            break;
        case kRecordSymbol:
            if (!claim(0, r, "symbol")) return false;
            t.symbols[lSlot] = std::move(r.oSymbol);
            break;
        case kRecordCharacterSet:
            if (!claim(1, r, "character set")) return false;
            t.charSets[lSlot] = std::move(r.sCharacters);
            break;
        case kRecordRule:
            if (!claim(2, r, "rule")) return false;
            t.rules[lSlot] = std::move(r.oRule);
            break;
        case kRecordDFAState:
            if (!claim(3, r, "DFA state")) return false;
            t.dfaStates[lSlot] = std::move(r.oDFAState);
            break;
        case kRecordLALRState:
            if (!claim(4, r, "LALR state")) return false;
            t.lalrStates[lSlot] = std::move(r.tActions);
            break;
        default: break;  // the reader hands out no other kind
        }
    }
    // Earlier errors have already returned, so Error is empty here and the first missing kind of
    // record is the one reported.
    if (!bCounted) Error = "no table counts record";
    else if (!bParameters) Error = "no parameters record";
    else if (!bInitial) Error = "no initial states record";
    const char* const tNames[5] = {"symbol", "character set", "rule", "DFA state", "LALR state"};
    // Stops at the first gap: with three symbols counted and only 0 and 2 read, the reason is
    // "symbol 1 is missing".
    for (int i = 0; Error.empty() && i < 5; ++i) {
        for (std::size_t k = 0; k < tFilled[i].size(); ++k) {
            if (tFilled[i][k]) continue;
            Error = std::string(tNames[i]) + " " + std::to_string(k) + " is missing";
            break;
        }
    }
    return Error.empty();
}

namespace {

// A value outside 16 bits goes in as a 32-bit one, which EndRecord refuses, rather
// than wrapping round into another index.
EntryValue Int(long long n) {
    // An index of 32767 still goes in as an integer, while 40000 becomes a Long and makes the
    // write fail. The clamp keeps the narrowing cast from turning a larger value into a small one.
    if (n >= INT16_MIN && n <= INT16_MAX) return EntryValue::Integer(static_cast<std::int16_t>(n));
    return EntryValue::Long(static_cast<std::int32_t>(std::clamp<long long>(n, INT32_MIN, INT32_MAX)));
}
EntryValue Text(const std::string& sUtf8) { return EntryValue::String(Utf8ToUtf16(sUtf8)); }

// Goes on after a refused record and remembers the failure in bOk; the caller then discards the
// whole file.
bool WriteRecords(CGTReader& w, const GrammarTables& t) {
    bool bOk = true;
    auto record = [&](TableRecordKind eKind, const std::vector<EntryValue>& tEntries) {
        w.SetRecordType(eKind);
        w.Store(tEntries);
        if (!w.EndRecord()) {
            w.Clear();
            bOk = false;
        }
    };
    record(kRecordParameters, {Text(t.name), Text(t.version), Text(t.author), Text(t.about),
                               EntryValue::Boolean(t.caseSensitive), Int(t.startSymbol)});
    // Has to precede the initial states and the slot records, which ReadTableFile refuses before
    // the counts.
    record(kRecordTableCounts, {Int(t.symbols.size()), Int(t.charSets.size()), Int(t.rules.size()),
                                Int(t.dfaStates.size()), Int(t.lalrStates.size())});
    record(kRecordInitialStates, {Int(t.initialDfaState), Int(t.initialLalrState)});
    for (std::size_t i = 0; i < t.charSets.size(); ++i) record(kRecordCharacterSet, {Int(i), EntryValue::String(t.charSets[i])});
    // The empty entry at the end is the reserved field, which strict reading insists on. The other
    // slot records carry theirs for the same reason.
    for (std::size_t i = 0; i < t.symbols.size(); ++i)
        record(kRecordSymbol, {Int(i), Text(t.symbols[i].name), Int(t.symbols[i].kind), EntryValue()});
    for (std::size_t i = 0; i < t.rules.size(); ++i) {
        std::vector<EntryValue> e{Int(i), Int(t.rules[i].nonterminal), EntryValue()};
        for (const int s : t.rules[i].symbols) e.push_back(Int(s));
        record(kRecordRule, e);
    }
    for (std::size_t i = 0; i < t.dfaStates.size(); ++i) {
        const GrammarTables::DfaState& d = t.dfaStates[i];
        // Any negative accept symbol is written as False and -1, which Decode turns back into -1.
        std::vector<EntryValue> e{Int(i), EntryValue::Boolean(d.acceptSymbol >= 0),
                                  Int(d.acceptSymbol >= 0 ? d.acceptSymbol : -1), EntryValue()};
        for (const GrammarTables::Edge& edge : d.edges) {
            e.push_back(Int(edge.charSet));
            e.push_back(Int(edge.target));
            e.push_back(EntryValue());
        }
        record(kRecordDFAState, e);
    }
    for (std::size_t i = 0; i < t.lalrStates.size(); ++i) {
        std::vector<EntryValue> e{Int(i), EntryValue()};
        for (const GrammarTables::Action& a : t.lalrStates[i]) {
            e.push_back(Int(a.symbol));
            e.push_back(Int(a.action));
            e.push_back(Int(a.target));
            e.push_back(EntryValue());
        }
        record(kRecordLALRState, e);
    }
    return bOk;
}

}  // namespace

// Error is written only on failure and not cleared on success, so callers must go by the result.
bool WriteTableFile(const GrammarTables& Tables, const std::string& Path, std::string& Error) {
    const std::string sTemp = Path + ".tmp";
    {
        CGTReader oWriter;
        if (!oWriter.OpenFile(sTemp, "W")) {
            Error = "cannot write " + sTemp + ": " + oWriter.ErrorDescription();
            return false;
        }
        const bool bOk = WriteRecords(oWriter, Tables);
        // The file is closed before it is removed or renamed, since Windows can refuse either
        // while it is open.
        oWriter.CloseFile();
        if (!bOk) {
            std::remove(sTemp.c_str());
            Error = "writing " + sTemp + " failed (a record the format cannot hold, or the disk is full)";
            return false;
        }
    }
    std::error_code ec;
    // The temporary file lies in the same directory as Path, so the rename need not cross file
    // systems. The error_code form reports a failure instead of throwing, and the temporary file
    // can then be removed.
    std::filesystem::rename(sTemp, Path, ec);
    if (ec) {
        std::remove(sTemp.c_str());
        Error = "cannot replace " + Path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace nbx
