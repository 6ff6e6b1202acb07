#pragma once
// A set of UTF-16 code units kept as sorted, disjoint, non-adjacent closed ranges.
// The builder needs unions, differences and case folding of sets that can span the whole
// 16-bit range ({any}), so a range list is far cheaper than a bitmap per set.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nbx {

class CharClass {
public:
    using Range = std::pair<std::uint32_t, std::uint32_t>;  // inclusive bounds

    CharClass() = default;
    static CharClass Single(std::uint32_t c) { CharClass s; s.AddRange(c, c); return s; }
    static CharClass Between(std::uint32_t lo, std::uint32_t hi) { CharClass s; s.AddRange(lo, hi); return s; }

    void AddRange(std::uint32_t lo, std::uint32_t hi);
    void Add(std::uint32_t c) { AddRange(c, c); }
    CharClass Union(const CharClass& other) const;
    CharClass Minus(const CharClass& other) const;
    CharClass Intersect(const CharClass& other) const;
    // Adds the other letter case of every ASCII and Latin-1 letter in the set.
    CharClass FoldCase() const;

    bool Empty() const { return mRanges.empty(); }
    bool Contains(std::uint32_t c) const;
    std::uint32_t First() const { return mRanges.empty() ? 0 : mRanges.front().first; }
    std::size_t Size() const;
    const std::vector<Range>& Ranges() const { return mRanges; }
    // Every member in ascending order, as UTF-16 code units.
    std::u16string Units() const;

    bool operator==(const CharClass& o) const { return mRanges == o.mRanges; }
    bool operator<(const CharClass& o) const { return mRanges < o.mRanges; }

private:
    std::vector<Range> mRanges;
};

}  // namespace nbx
