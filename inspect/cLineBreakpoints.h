#pragma once
// The line breakpoints of one program text. They belong to the text they were set
// in: an edit moves them with their lines (three lines inserted above a
// breakpoint move it three lines down; a breakpoint on a deleted line goes), and
// another text opened in its place takes them all away.

#include <cstdint>
#include <set>
#include <string_view>

namespace nbx {

class cLineBreakpoints {
public:
    // Sets or clears the breakpoint on lLine (from 1); true when it is now set.
    bool Toggle(std::int32_t lLine);
    void Set(std::set<std::int32_t> tLines);
    void Clear() { mtLines.clear(); }
    const std::set<std::int32_t>& Lines() const { return mtLines; }
    bool IsSet(std::int32_t lLine) const { return mtLines.count(lLine) != 0; }

    // The text changed from sOld to sNew (lines ended by CR LF, CR or LF, as the
    // tokenizer counts them). The lines both share at their start
    // and at their end are the same lines; a breakpoint among the lines between
    // stays on its line number while the new text still has that many changed
    // lines there (a line edited in place), else it goes with its line.
    void Follow(std::string_view sOld, std::string_view sNew);

private:
    std::set<std::int32_t> mtLines;
};

}  // namespace nbx
