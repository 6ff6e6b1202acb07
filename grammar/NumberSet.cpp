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

bool NumberSet::HasMember(std::int16_t Number) const {
    if (mtMembers.empty() || Number < mtMembers.front() || Number > mtMembers.back()) return false;
    return std::binary_search(mtMembers.begin(), mtMembers.end(), Number);
}

}  // namespace nbx
