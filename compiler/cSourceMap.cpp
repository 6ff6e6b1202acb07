/*
 * Keeps statements in one list and, in another, the runs that tie code addresses to them.
 * AddStatement hands out the index that Mark then stores, and StatementAt finds the run by binary
 * search, which relies on Mark keeping the run addresses strictly rising.
 */
#include "compiler/cSourceMap.h"

#include <algorithm>

namespace nbx {

void cSourceMap::Reserve(std::size_t lStatements) {
    mtStatements.reserve(lStatements);
    mtRuns.reserve(lStatements);
}

std::int32_t cSourceMap::AddStatement(const tSourceSpan& oSpan, bool bLibrary) {
    mtStatements.push_back({oSpan, bLibrary});
    return Count() - 1;
}

void cSourceMap::Mark(std::int32_t lAddr, std::int32_t lStatement) {
    if (!mtRuns.empty() && mtRuns.back().first >= lAddr) {
        mtRuns.back().second = lStatement;
        return;
    }
    // A run that goes on with the same statement needs no new entry.
    if (!mtRuns.empty() && mtRuns.back().second == lStatement) return;
    mtRuns.emplace_back(lAddr, lStatement);
}

std::int32_t cSourceMap::StatementAt(std::int32_t lAddr) const {
    auto it = std::upper_bound(mtRuns.begin(), mtRuns.end(), lAddr,
                               [](std::int32_t a, const std::pair<std::int32_t, std::int32_t>& r) { return a < r.first; });
    // With runs starting at 0 and 5, address 4 finds the run at 5 and steps back to the one at 0.
    if (it == mtRuns.begin()) return kNoStatement;
    return std::prev(it)->second;
}

const tSourceStatement& cSourceMap::Statement(std::int32_t lStatement) const {
    static const tSourceStatement kNone;
    if (lStatement < 0 || lStatement >= Count()) return kNone;
    return mtStatements[static_cast<std::size_t>(lStatement)];
}

}  // namespace nbx
