/*
 * Does set arithmetic on lists of closed ranges. AddRange is the one routine that merges ranges;
 * Union and FoldCase go through it, while Minus writes its pieces directly because they already
 * come out in order and apart. Intersect is two calls of Minus, and Contains needs the sorted
 * order for its binary search.
 */
#include "tools/CharClass.h"

#include <algorithm>

namespace nbx {

void CharClass::AddRange(std::uint32_t lo, std::uint32_t hi) {
    if (lo > hi) return;
    std::vector<Range> out;
    out.reserve(mRanges.size() + 1);
    bool placed = false;
    for (const Range& r : mRanges) {
        // The + 1 makes touching ranges merge: adding 4-8 to {1-3, 10-12} absorbs 1-3, since 3 + 1
        // is not below 4, and gives {1-8, 10-12}. Otherwise equal sets could be stored differently
        // and compare unequal.
        if (r.second + 1 < lo) {
            out.push_back(r);
        } else if (hi + 1 < r.first) {
            if (!placed) { out.emplace_back(lo, hi); placed = true; }
            out.push_back(r);
        } else {
            // Overlapping or touching: absorb into the new range.
            lo = std::min(lo, r.first);
            hi = std::max(hi, r.second);
        }
    }
    if (!placed) out.emplace_back(lo, hi);
    mRanges = std::move(out);
}

CharClass CharClass::Union(const CharClass& other) const {
    CharClass result = *this;
    for (const Range& r : other.mRanges) result.AddRange(r.first, r.second);
    return result;
}

CharClass CharClass::Minus(const CharClass& other) const {
    CharClass result;
    std::size_t j = 0;
    for (Range r : mRanges) {
        std::uint32_t lo = r.first;
        const std::uint32_t hi = r.second;
        while (j < other.mRanges.size() && other.mRanges[j].second < lo) ++j;
        // j stays put because one cut may also reach into this set's next range.
        std::size_t k = j;
        bool consumed = false;
        while (k < other.mRanges.size() && other.mRanges[k].first <= hi) {
            const Range& cut = other.mRanges[k];
            // 1-10 minus {3-4, 8-20} emits 1-2, moves lo to 5, emits 5-7, and stops because 20 >=
            // 10.
            if (cut.first > lo) result.mRanges.emplace_back(lo, cut.first - 1);
            if (cut.second >= hi) { consumed = true; break; }
            lo = cut.second + 1;
            ++k;
        }
        if (!consumed) result.mRanges.emplace_back(lo, hi);
    }
    return result;
}

CharClass CharClass::Intersect(const CharClass& other) const {
    return Minus(Minus(other));
}

bool CharClass::Contains(std::uint32_t c) const {
    // Finds the first range starting above c; only the range before it can hold c.
    auto it = std::upper_bound(mRanges.begin(), mRanges.end(), c,
                               [](std::uint32_t v, const Range& r) { return v < r.first; });
    if (it == mRanges.begin()) return false;
    --it;
    return c <= it->second;
}

std::size_t CharClass::Size() const {
    std::size_t n = 0;
    for (const Range& r : mRanges) n += r.second - r.first + 1;
    return n;
}

std::u16string CharClass::Units() const {
    std::u16string out;
    out.reserve(Size());
    // The 32-bit counter lets a range ending at 0xFFFF finish; a 16-bit one would wrap to 0.
    for (const Range& r : mRanges)
        for (std::uint32_t c = r.first; c <= r.second; ++c) out.push_back(static_cast<char16_t>(c));
    return out;
}

CharClass CharClass::FoldCase() const {
    // Upper-case blocks whose lower-case partners lie 0x20 above them.
    static const Range kUpperBlocks[] = {{0x41, 0x5A}, {0xC0, 0xD6}, {0xD8, 0xDE}};
    CharClass result = *this;
    for (const Range& block : kUpperBlocks) {
        const CharClass upper = Between(block.first, block.second);
        const CharClass lower = Between(block.first + 0x20, block.second + 0x20);
        for (const Range& r : Intersect(upper).mRanges) result.AddRange(r.first + 0x20, r.second + 0x20);
        for (const Range& r : Intersect(lower).mRanges) result.AddRange(r.first - 0x20, r.second - 0x20);
    }
    return result;
}

}  // namespace nbx
