/*
 * Holds one scope in three structures that must stay in step: the entries in insertion order, a
 * slot for each, and an index from lower-case name to position. Add alone writes to them, and
 * AddVar and AddFunc build an entry and go through it. Lookups in any letter case use the index,
 * while the exact-case search and the listing walk the entries.
 */
#include "compiler/cSymbTable.h"

#include "common/cError.h"

#include <cstdio>

namespace nbx {
namespace {

const char* KindWord(std::int32_t iType) {
    switch (iType) {
        case kSymVar: return "Var";
        case kSymConst: return "Const";
        case kSymFunc: return "Func";
        case kSymSub: return "Sub";
        default: return "";
    }
}

const char* AccessTag(std::int32_t iAccMod) {
    switch (iAccMod) {
        case kAccPublic: return "[PUBLIC] ";
        case kAccPrivate: return "[PRIVATE] ";
        case kAccReserved: return "[RESERVED] ";
        default: return "";
    }
}

bool TakesStorage(std::int32_t iType) { return iType == kSymVar || iType == kSymConst; }

}  // namespace

std::string LowerName(std::string_view sName) {
    std::string s(sName);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::int16_t cSymbTable::Count() const { return static_cast<std::int16_t>(mtItems.size()); }

std::int16_t cSymbTable::CountType(std::int32_t iType) const {
    std::int16_t n = 0;
    for (const auto& el : mtItems)
        if (el->iType == iType) ++n;
    return n;
}

std::int16_t cSymbTable::GetVarIndex(std::string_view sSymbName) const {
    const auto it = mIndex.find(LowerName(sSymbName));
    if (it != mIndex.end() && mtSlot[static_cast<std::size_t>(it->second)] >= 0)
        return mtSlot[static_cast<std::size_t>(it->second)];
    // A Func or Sub entry ends here just like an unknown name. With Var a, Func f and Const b the
    // slots are 0, -1 and 1, so asking for f gives 2 - 1 = 1, which is also b's slot; an empty
    // scope gives -1.
    return static_cast<std::int16_t>(miStorage - 1);
}

// The pointer returned is owned by the table, and iSlot is left untouched when the name is not
// found.
const cSymbTableEl* cSymbTable::Find(std::string_view sName, std::int16_t& iSlot) const {
    const auto it = mIndex.find(LowerName(sName));
    if (it == mIndex.end()) return nullptr;
    const auto lPos = static_cast<std::size_t>(it->second);
    iSlot = mtSlot[lPos] >= 0 ? mtSlot[lPos] : static_cast<std::int16_t>(miStorage - 1);
    return mtItems[lPos].get();
}

std::shared_ptr<cSymbTableEl> cSymbTable::Search(std::string_view sName, bool bMatchCase) const {
    // The index holds only folded names, so an exact match compares each entry's name as written:
    // an entry Foo is not found as foo.
    if (bMatchCase) {
        for (const auto& el : mtItems)
            if (el->sName == sName) return el;
        return nullptr;
    }
    const auto it = mIndex.find(LowerName(sName));
    return it == mIndex.end() ? nullptr : mtItems[static_cast<std::size_t>(it->second)];
}

std::shared_ptr<cSymbTableEl> cSymbTable::Add(std::shared_ptr<cSymbTableEl> oSymbEl) {
    if (!oSymbEl || oSymbEl->sName.empty()) return nullptr;
    std::string sKey = LowerName(oSymbEl->sName);
    // This test comes before the limit, so a duplicate name in a full scope is refused with
    // nullptr instead of raising the error.
    if (mIndex.count(sKey)) return nullptr;
    // The limit keeps Count and the slots within 16 bits: even if every entry takes storage,
    // miStorage stops at 32767.
    if (static_cast<std::int32_t>(mtItems.size()) >= kMaxEntries)
        throw cError(kErrGeneral, "cSymbTable.Add",
                     "Overflow: a scope holds at most 32767 names");
    const bool bStorage = TakesStorage(oSymbEl->iType);
    // The position is the size before the entry is appended, so this must run ahead of the push to
    // mtItems.
    mIndex.emplace(std::move(sKey), static_cast<std::int32_t>(mtItems.size()));
    mtSlot.push_back(bStorage ? miStorage : std::int16_t{-1});
    if (bStorage) ++miStorage;
    mtItems.push_back(oSymbEl);
    return oSymbEl;
}

std::shared_ptr<cSymbTableEl> cSymbTable::AddVar(std::string sName, std::int32_t iType, std::int32_t iAccMod) {
    auto el = std::make_shared<cSymbTableEl>();
    el->sName = std::move(sName);
    el->iType = iType;
    el->iAccMod = iAccMod;
    return Add(std::move(el));
}

std::shared_ptr<cSymbTableEl> cSymbTable::AddFunc(std::string sName, std::int32_t iType, std::int32_t iAccMod) {
    auto el = std::make_shared<cSymbTableEl>();
    el->sName = std::move(sName);
    el->iType = iType;
    el->iAccMod = iAccMod;
    // The record is attached before Add, so a Func or Sub made here has one from the start; Output
    // prints an address only for entries that carry it.
    el->oFuncInfos = std::make_shared<cFuncInfos>();
    return Add(std::move(el));
}

void cSymbTable::Output(std::int16_t iIndent, ListBox& lstOut) const {
    if (iIndent == 0) lstOut.Clear();
    for (std::size_t i = 0; i < mtItems.size(); ++i) {
        const cSymbTableEl& el = *mtItems[i];
        char sPos[24];
        // The number printed counts from 0, so the entry shown as 00000 is Item(1).
        std::snprintf(sPos, sizeof sPos, "%05zu", i);
        std::string sLine = "+";
        sLine.append(static_cast<std::size_t>(iIndent < 0 ? 0 : iIndent), '-');
        sLine += ' ';
        sLine += sPos;
        sLine += ' ';
        sLine += AccessTag(el.iAccMod);
        sLine += KindWord(el.iType);
        sLine += ' ';
        sLine += el.sName;
        if (el.oFuncInfos) sLine += " addr:" + std::to_string(el.oFuncInfos->lInstrPointer);
        lstOut.AddItem(sLine);
        // From a top-level indent of 0 the nested scopes get 5, 10 and so on, so they append to
        // the list without clearing it.
        if (el.oFuncInfos && el.oFuncInfos->oSymbTable)
            el.oFuncInfos->oSymbTable->Output(static_cast<std::int16_t>(iIndent + 5), lstOut);
    }
}

std::shared_ptr<cSymbTableEl> cSymbTable::Item(std::int32_t lPos) const {
    if (lPos < 1 || lPos > static_cast<std::int32_t>(mtItems.size())) return nullptr;
    return mtItems[static_cast<std::size_t>(lPos - 1)];
}

}  // namespace nbx
