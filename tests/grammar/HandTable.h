#pragma once
// Grammar tables written by hand through CGTReader's writer, for loader tests and
// for damaged tables that no builder would produce. Records come out in the usual
// order: parameters, counts, initial states, character sets, symbols, rules, DFA
// states, LALR states.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "grammar/CGTReader.h"

namespace nbx::test {

struct HandTable {
    struct Sym {
        std::u16string sName;
        std::int16_t iKind;
    };
    struct RuleDef {
        std::int16_t iHead;
        std::vector<std::int16_t> tBody;
    };
    struct Edge {
        std::int16_t iSet, iTarget;
    };
    struct DfaState {
        std::int16_t iAccept;  // -1: not accepting
        std::vector<Edge> tEdges;
        std::int16_t iIgnoredAccept = 0;  // the accept field written for a state that does not accept
    };
    struct Action {
        std::int16_t iSymbol, iAction, iValue;
    };

    std::u16string sName = u"Hand", sVersion = u"1", sAuthor = u"Tests", sAbout = u"A hand-written table";
    bool bCaseSensitive = false;
    std::int16_t iStart = 0;
    std::int16_t iInitialDfa = 0, iInitialLalr = 0;
    std::vector<std::u16string> tSets;
    std::vector<Sym> tSymbols;
    std::vector<RuleDef> tRules;
    std::vector<DfaState> tDfa;
    std::vector<std::vector<Action>> tLalr;
    std::int16_t iExtraSymbolSlots = 0;  // announced in the counts but never written

    // Changes a record's fields just before it is written (damage no field above can
    // express: a field of another type, a missing or extra one, a record cut short).
    std::function<void(std::int32_t lKind, std::vector<EntryValue>& tFields)> fEdit;

    // Writes the table; false if the writer refused anything.
    bool Write(const std::string& sPath) const {
        CGTReader w;
        if (!w.OpenFile(sPath, "W")) return false;
        bool bOk = true;
        auto record = [&](std::int32_t lKind, std::vector<EntryValue> tFields) {
            if (fEdit) fEdit(lKind, tFields);
            w.SetRecordType(lKind);
            w.Store(tFields);
            bOk = w.EndRecord() && bOk;
        };
        record('P', {EntryValue::String(sName), EntryValue::String(sVersion), EntryValue::String(sAuthor),
                     EntryValue::String(sAbout), EntryValue::Boolean(bCaseSensitive), EntryValue::Integer(iStart)});
        record('T', {Int(tSymbols.size() + static_cast<std::size_t>(iExtraSymbolSlots)), Int(tSets.size()), Int(tRules.size()),
                     Int(tDfa.size()), Int(tLalr.size())});
        record('I', {EntryValue::Integer(iInitialDfa), EntryValue::Integer(iInitialLalr)});
        for (std::size_t i = 0; i < tSets.size(); ++i) record('C', {Int(i), EntryValue::String(tSets[i])});
        for (std::size_t i = 0; i < tSymbols.size(); ++i) {
            record('S', {Int(i), EntryValue::String(tSymbols[i].sName), EntryValue::Integer(tSymbols[i].iKind), EntryValue()});
        }
        for (std::size_t i = 0; i < tRules.size(); ++i) {
            std::vector<EntryValue> tFields = {Int(i), EntryValue::Integer(tRules[i].iHead), EntryValue()};
            for (std::int16_t s : tRules[i].tBody) tFields.push_back(EntryValue::Integer(s));
            record('R', std::move(tFields));
        }
        for (std::size_t i = 0; i < tDfa.size(); ++i) {
            const DfaState& d = tDfa[i];
            std::vector<EntryValue> tFields = {Int(i), EntryValue::Boolean(d.iAccept >= 0),
                                               EntryValue::Integer(d.iAccept < 0 ? d.iIgnoredAccept : d.iAccept), EntryValue()};
            for (const Edge& e : d.tEdges) {
                tFields.insert(tFields.end(), {EntryValue::Integer(e.iSet), EntryValue::Integer(e.iTarget), EntryValue()});
            }
            record('D', std::move(tFields));
        }
        for (std::size_t i = 0; i < tLalr.size(); ++i) {
            std::vector<EntryValue> tFields = {Int(i), EntryValue()};
            for (const Action& a : tLalr[i]) {
                tFields.insert(tFields.end(), {EntryValue::Integer(a.iSymbol), EntryValue::Integer(a.iAction),
                                               EntryValue::Integer(a.iValue), EntryValue()});
            }
            record('L', std::move(tFields));
        }
        w.CloseFile();
        return bOk;
    }

    static EntryValue Int(std::size_t n) { return EntryValue::Integer(static_cast<std::int16_t>(n)); }
};

// A complete tiny grammar: <S> ::= id, where id is [a-z]+ and blanks are whitespace.
// Symbols: 0 EOF, 1 Error, 2 Whitespace, 3 id, 4 S.
inline HandTable TinyTable() {
    HandTable t;
    t.iStart = 4;
    t.tSets = {u"abcdefghijklmnopqrstuvwxyz", u" "};
    t.tSymbols = {{u"EOF", 3}, {u"Error", 7}, {u"Whitespace", 2}, {u"id", 1}, {u"S", 0}};
    t.tRules = {{4, {3}}};
    t.tDfa = {{-1, {{0, 1}, {1, 2}}}, {3, {{0, 1}}}, {2, {{1, 2}}}};
    t.tLalr = {{{3, 1, 1}, {4, 3, 2}}, {{0, 2, 0}}, {{0, 4, 0}}};
    return t;
}

}  // namespace nbx::test
