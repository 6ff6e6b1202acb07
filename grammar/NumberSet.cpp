#include "grammar/NumberSet.h"

#include <algorithm>

namespace nbx {

void NumberSet::Add(std::int16_t Number) {
    if (mtMembers.empty() || mtMembers.back() < Number) {
        mtMembers.push_back(Number);
        return;
    }
    const auto it = std::lower_bound(mtMembers.begin(), mtMembers.end(), Number);
    if (it != mtMembers.end() && *it == Number) return;
    mtMembers.insert(it, Number);
}

void NumberSet::AddUnits(std::u16string_view Units) {
    const std::size_t lOld = mtMembers.size();
    // A table file lists a set's units in ascending order: a fresh set then takes
    // them in one pass, with neither a sort nor a search for duplicates.
    if (lOld == 0) {
        mtMembers.resize(Units.size());
        std::int16_t* p = mtMembers.data();
        // Counted, not branched on, so that the loop stays a straight copy.
        std::size_t lRises = 0;
        for (std::size_t i = 0; i < Units.size(); ++i) {
            p[i] = static_cast<std::int16_t>(Units[i]);
            lRises += i > 0 && p[i - 1] < p[i];
        }
        if (Units.size() < 2 || lRises == Units.size() - 1) return;
    } else {
        mtMembers.resize(lOld + Units.size());
        std::transform(Units.begin(), Units.end(), mtMembers.begin() + static_cast<std::ptrdiff_t>(lOld),
                       [](char16_t c) { return static_cast<std::int16_t>(c); });
    }
    if (!std::is_sorted(mtMembers.begin(), mtMembers.end())) std::sort(mtMembers.begin(), mtMembers.end());
    mtMembers.erase(std::unique(mtMembers.begin(), mtMembers.end()), mtMembers.end());
    if (lOld == 0) mtMembers.shrink_to_fit();
}

bool NumberSet::HasMember(std::int16_t Number) const {
    if (mtMembers.empty() || Number < mtMembers.front() || Number > mtMembers.back()) return false;
    return std::binary_search(mtMembers.begin(), mtMembers.end(), Number);
}

}  // namespace nbx
