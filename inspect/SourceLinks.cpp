/*
 * Links source lines and bytecode addresses both ways, through the statements of the source map;
 * library statements are left out in either direction. The listing must come from the same code as
 * the map, since addresses of one are looked up in the other.
 */
#include "inspect/SourceLinks.h"

#include "inspect/cCodeMap.h"

namespace nbx {

namespace {

bool LiesOn(const tSourceStatement& oStatement, std::int32_t lLine) {
    const tSourceSpan& o = oStatement.oSpan;
    return !oStatement.bLibrary && o.IsKnown() && o.lFirstLine <= lLine && lLine <= o.lLastLine;
}

}  // namespace

std::vector<std::int32_t> InstructionsOfLine(const cSourceMap& oMap, const cCodeMap& oListing, std::int32_t lLine) {
    std::vector<std::int32_t> tAddrs;
    const auto& tRuns = oMap.Runs();
    for (std::size_t i = 0; i < tRuns.size(); ++i) {
        if (!LiesOn(oMap.Statement(tRuns[i].second), lLine)) continue;
        // A run lasts up to the next one; the last one up to the end of the listing.
        const std::int32_t lEnd = i + 1 < tRuns.size() ? tRuns[i + 1].first : oListing.AddressAt(oListing.Count() - 1) + 1;
        // LineOf gives -1 for an operand cell, so only cells where an instruction begins are kept.
        for (std::int32_t a = tRuns[i].first; a < lEnd; ++a)
            if (oListing.LineOf(a) >= 0) tAddrs.push_back(a);
    }
    return tAddrs;
}

tSourceSpan StatementSpanAt(const cSourceMap& oMap, std::int32_t lAddr) {
    const tSourceStatement& o = oMap.Statement(oMap.StatementAt(lAddr));
    return o.bLibrary ? tSourceSpan{} : o.oSpan;
}

}  // namespace nbx
