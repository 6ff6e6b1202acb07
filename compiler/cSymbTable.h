#pragma once
// One scope of names: the global scope of a compilation, or a procedure's own.
// Entries keep their insertion order (positions count from 1) and are never
// removed. Names are unique within a scope apart from letter case.
//
// Only Var and Const entries take storage: an entry's slot is its 0-based rank
// among them. The table indexes each entry's name and kind when it is added, so
// lookups stay fast in large programs; an entry's sName and iType must not be
// changed once it is in a table.

#include "common/Host.h"
#include "compiler/cSymbTableEl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nbx {

class cSymbTable {
public:
    // A scope holds at most this many entries; adding one more raises an error.
    static constexpr std::int32_t kMaxEntries = 32767;

    std::int16_t Count() const;
    std::int16_t CountType(std::int32_t iType) const;
    // Slot of the Var or Const entry named sSymbName (any letter case). For a name
    // without such an entry: the number of Var and Const entries minus 1.
    std::int16_t GetVarIndex(std::string_view sSymbName) const;
    std::shared_ptr<cSymbTableEl> Search(std::string_view sName, bool bMatchCase) const;
    // Search in any letter case that also gives what GetVarIndex would answer for
    // the entry found, with one lookup instead of two; nullptr when none is found.
    const cSymbTableEl* Find(std::string_view sName, std::int16_t& iSlot) const;

    // Each returns the entry once added, or nullptr when refused: no entry, an
    // empty name, or a name the scope already holds in any letter case.
    std::shared_ptr<cSymbTableEl> Add(std::shared_ptr<cSymbTableEl> oSymbEl);
    std::shared_ptr<cSymbTableEl> AddVar(std::string sName, std::int32_t iType, std::int32_t iAccMod);
    std::shared_ptr<cSymbTableEl> AddFunc(std::string sName, std::int32_t iType, std::int32_t iAccMod);

    // The listing, one line per entry, each procedure's scope indented under it.
    // With iIndent 0 the list is cleared first.
    void Output(std::int16_t iIndent, ListBox& lstOut) const;

    // The entry at position lPos (1 to Count()), or nullptr outside.
    std::shared_ptr<cSymbTableEl> Item(std::int32_t lPos) const;

private:
    std::vector<std::shared_ptr<cSymbTableEl>> mtItems;
    std::vector<std::int16_t> mtSlot;  // per entry: its slot, or -1 when it has none
    std::unordered_map<std::string, std::int32_t> mIndex;  // lower-case name -> 0-based position
    std::int16_t miStorage = 0;  // number of Var and Const entries
};

// Lower case as the dialect compares names: ASCII letters only, other bytes kept.
std::string LowerName(std::string_view sName);

}  // namespace nbx
