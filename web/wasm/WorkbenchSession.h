#pragma once
// The workbench of the page: one presentation model (inspect/cPresentation.h)
// with a JSON face, which the page's worker and the Node.js tests call. The model
// decides everything shown (status, title, breakpoints, the named cells, the
// output, the hints); this face only passes its view on, and runs the model's
// commands in slices so that the worker returns to its event loop in between,
// where the page's Pause and Stop reach it.
//
// Every call that changes something answers a report:
//   {halt, box, compiled, animates, output, view}
//   halt      "slice": the command's time was up, it goes on with
//                      command("resume") (or pause, stop);
//             "box":   box {kind: "msgbox" | "inputbox", text} must be shown;
//                      answer, then command("resume");
//             "done":  the command is over.
//   compiled  when the call compiled the text: {ok, diagnostics, listing, symbols}
//   animates  after an animation's step: whether the animation goes on
//   output    {text, replace}: printed since the last report (replace: instead of
//             all before)
//   view      the model's view: status, title, registers, the stacks' counts and
//             the cells of the windows SetWindow asked for (never more)

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "inspect/cPresentation.h"
#include "web/wasm/PageHost.h"

namespace nbx {

class WorkbenchSession {
public:
    WorkbenchSession();

    // Another program in place of the one before (New: an empty name and text).
    std::string Open(const std::string& sName, const std::string& sText);
    // The text after an edit: the breakpoints move with their lines.
    std::string Edit(const std::string& sText);
    // Line breakpoints, from 1.
    std::string ToggleBreakpoint(int lLine);
    // Puts back the breakpoints of a page whose machine was replaced: "3,7,12".
    std::string SetBreakpoints(const std::string& sLines);
    std::string ClearBreakpoints();
    std::string Compile();
    // A command: run (compiles and runs), instruction, line, over, out,
    // continue, toLine (to line lArg), animate (one step of an animation), back
    // (Step Back by the unit of the last step), or resume (goes on with the
    // command a slice or a box cut short). A step command compiles the text first
    // when no run is on its way. dMs: about how long the call may run.
    std::string Command(const std::string& sWhat, int lArg, double dMs);
    // Answers the box the run waits for; bCancel: inputbox gives Cancel.
    void Answer(bool bCancel, const std::string& sText);
    std::string Pause();
    std::string Stop();

    // The rows of each stack the view carries: lCount cells from lFrom on; a
    // negative lFrom follows the current frame (Machine().lFrameVarFrom and
    // lFrameAddrFrom, the bottom in the main code): the window then begins a
    // third of its rows before the frame's first cell.
    void SetWindow(int lVarFrom, int lVarCount, int lAddrFrom, int lAddrCount);
    // The view alone (after SetWindow, for a scrolled stack).
    std::string View() const;
    // The text span of the instruction on listing row lRow: {span: [line, column,
    // end line, end column]}, or {} while the text changed since it compiled.
    std::string SpanOfRow(int lRow) const;

private:
    struct tWindow {
        int lFrom = -1;
        int lCount = 60;
    };
    void Do(const std::string& sWhat, int lArg);
    std::string Report(const char* sHalt, const tBoxNeeded* pBox = nullptr,
                       const std::optional<std::string>& sCompiled = std::nullopt,
                       const std::optional<bool>& bAnimates = std::nullopt);
    std::string CompiledJson() const;

    PageHost moHost;
    cPresentation moModel;
    tWindow moVar;
    tWindow moAddr;
    // Instructions per slice, one size for plain runs (the machine's fast loop)
    // and one for watched ones, each grown or shrunk so a slice takes a few
    // milliseconds.
    std::uint64_t mlFreeSlice = 1u << 16;
    std::uint64_t mlWatchSlice = 1u << 12;
    bool mbAnimating = false;  // the command a box cut short was an animation's step
};

}  // namespace nbx
