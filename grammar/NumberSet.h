#pragma once
// A set of distinct 16-bit numbers kept in ascending order. Character sets of the
// tokenizer are NumberSets of UTF-16 code units taken as signed 16-bit numbers.

#include <cstdint>
#include <string_view>
#include <vector>

namespace nbx {

class NumberSet {
public:
    std::int32_t Count() const { return static_cast<std::int32_t>(mtMembers.size()); }
    // Inserting in ascending order, as a set built from a sorted range is, appends
    // in constant time; elsewhere the insertion point is found by binary search.
    void Add(std::int16_t Number);
    // Adds every code unit, taken as a signed 16-bit number: one sort instead of an
    // insertion per unit, for character sets of many thousand members.
    void AddUnits(std::u16string_view Units);
    bool HasMember(std::int16_t Number) const;
    std::int16_t Member(std::int32_t Index) const {  // 0 when out of range
        if (Index < 0 || Index >= Count()) return 0;
        return mtMembers[static_cast<std::size_t>(Index)];
    }
    void Clear() { mtMembers.clear(); }

private:
    std::vector<std::int16_t> mtMembers;
};

}  // namespace nbx
