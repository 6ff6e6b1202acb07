/*
 * Turns a global symbol table into two lookups: variable names by slot, and procedures by the
 * address where their code begins. The constructor fills both once, and the queries only read
 * them. The procedures are kept in an ordered map, so one container answers both an exact entry
 * address and an address inside a body.
 */
#include "inspect/cStackNames.h"

#include <iterator>

#include "compiler/cSymbTable.h"

namespace nbx {

cStackNames::cStackNames(std::shared_ptr<const cSymbTable> oGlobal) : moGlobal(std::move(oGlobal)) {
    if (!moGlobal) return;
    mtGlobals = SlotNames(*moGlobal);
    // Table positions count from 1, so Count itself is a valid position.
    for (std::int32_t lPos = 1; lPos <= moGlobal->Count(); ++lPos) {
        const auto oEntry = moGlobal->Item(lPos);
        if (!oEntry || !oEntry->oFuncInfos) continue;
        if (oEntry->iType != kSymFunc && oEntry->iType != kSymSub) continue;
        // Reserved procedures are the machine's own and have no code (-1).
        if (oEntry->oFuncInfos->lInstrPointer >= 0) mtProcedures[oEntry->oFuncInfos->lInstrPointer] = oEntry.get();
    }
}

const cSymbTableEl* cStackNames::ProcedureAt(std::int32_t lEntry) const {
    const auto it = mtProcedures.find(lEntry);
    return it == mtProcedures.end() ? nullptr : it->second;
}

const cSymbTableEl* cStackNames::ProcedureHolding(std::int32_t lAddr) const {
    // upper_bound gives the first entry beyond lAddr, so its predecessor is the holder. With
    // entries at 10 and 40, address 25 finds the first, 40 the second and 5 none.
    const auto it = mtProcedures.upper_bound(lAddr);
    return it == mtProcedures.begin() ? nullptr : std::prev(it)->second;
}

std::vector<std::int32_t> cStackNames::Entries() const {
    std::vector<std::int32_t> tEntries;
    for (const auto& [lEntry, oProc] : mtProcedures) tEntries.push_back(lEntry);
    return tEntries;
}

// A slot is an entry's rank among the scope's Var and Const entries, the same
// rank the code generator addresses it by.
std::vector<std::string> cStackNames::SlotNames(const cSymbTable& oScope) {
    std::vector<std::string> tNames;
    for (std::int32_t lPos = 1; lPos <= oScope.Count(); ++lPos) {
        // Other kinds of entry take no slot: Var, Sub, Const yields two names, in slots 0 and 1.
        const auto oEntry = oScope.Item(lPos);
        if (oEntry && (oEntry->iType == kSymVar || oEntry->iType == kSymConst)) tNames.push_back(oEntry->sName);
    }
    return tNames;
}

std::vector<std::string> cStackNames::FrameNames(const cSymbTableEl& oProc) {
    if (!oProc.oFuncInfos || !oProc.oFuncInfos->oSymbTable) return {};
    return SlotNames(*oProc.oFuncInfos->oSymbTable);
}

}  // namespace nbx
