/*
 * Keeps a set of line numbers, counted from 1, in step with a program text that is being edited.
 * An edit is known only by the text before and after it. Follow cuts both into lines, measures
 * what they share at the start and at the end, and keeps, shifts or drops each breakpoint by where
 * it falls.
 */
#include "inspect/cLineBreakpoints.h"

#include <algorithm>
#include <vector>

namespace nbx {

namespace {

// The text's lines without their ends, as the tokenizer counts them (the lines a
// breakpoint names): CR LF, CR and LF each end one.
std::vector<std::string_view> TextLines(std::string_view sText) {
    std::vector<std::string_view> t;
    std::size_t lFrom = 0;
    for (;;) {
        const std::size_t lEnd = sText.find_first_of("\r\n", lFrom);
        if (lEnd == std::string_view::npos) {
            // What follows the last line end is a line too, even when empty: "a\r\n" gives "a" and
            // "", and an empty text gives one empty line.
            t.push_back(sText.substr(lFrom));
            return t;
        }
        t.push_back(sText.substr(lFrom, lEnd - lFrom));
        lFrom = lEnd + (sText[lEnd] == '\r' && lEnd + 1 < sText.size() && sText[lEnd + 1] == '\n' ? 2 : 1);
    }
}

}  // namespace

bool cLineBreakpoints::Toggle(std::int32_t lLine) {
    if (lLine < 1) return false;
    if (mtLines.erase(lLine) != 0) return false;
    mtLines.insert(lLine);
    return true;
}

void cLineBreakpoints::Set(std::set<std::int32_t> tLines) {
    mtLines.clear();
    for (const std::int32_t l : tLines)
        if (l >= 1) mtLines.insert(l);
}

void cLineBreakpoints::Follow(std::string_view sOld, std::string_view sNew) {
    if (mtLines.empty() || sOld == sNew) return;
    const std::vector<std::string_view> tOld = TextLines(sOld);
    const std::vector<std::string_view> tNew = TextLines(sNew);
    const std::size_t lShorter = std::min(tOld.size(), tNew.size());
    std::size_t lHead = 0;
    while (lHead < lShorter && tOld[lHead] == tNew[lHead]) ++lHead;
    // The tail may not reach into the head, or a line would count twice: from two equal lines to
    // three, the head is 2 and the tail 0.
    std::size_t lTail = 0;
    while (lTail < lShorter - lHead && tOld[tOld.size() - 1 - lTail] == tNew[tNew.size() - 1 - lTail]) ++lTail;
    // Lines lHead+1 .. old size - lTail changed into lHead+1 .. new size - lTail.
    const auto lOldChangedEnd = static_cast<std::int64_t>(tOld.size() - lTail);
    const auto lNewChangedEnd = static_cast<std::int64_t>(tNew.size() - lTail);
    const std::int64_t lShift = lNewChangedEnd - lOldChangedEnd;
    std::set<std::int32_t> tMoved;
    for (const std::int32_t l : mtLines) {
        if (l <= static_cast<std::int64_t>(lHead)) tMoved.insert(l);
        else if (l > lOldChangedEnd) tMoved.insert(static_cast<std::int32_t>(l + lShift));
        else if (l <= lNewChangedEnd) tMoved.insert(l);
    }
    mtLines = std::move(tMoved);
}

}  // namespace nbx
