/*
 * Drives the workbench model for the page and answers nearly every call with one JSON report: why
 * it halted, new output and the whole view. Command starts an action and works in slices until it
 * is done, its time is up or the program needs a box. After "slice" the caller goes on with
 * Command("resume"); after "box" it first hands over the reply through Answer. Slice sizes, the
 * animation flag and the two cell windows live in the session, so they carry over from call to
 * call.
 */
#include "web/wasm/WorkbenchSession.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "inspect/Decode.h"
#include "web/wasm/DataFiles.h"
#include "web/wasm/Json.h"

namespace nbx {

namespace {

using Clock = std::chrono::steady_clock;

// The page gets these words as the status's state. A new eRunState value needs its own case here,
// or the page receives an empty word.
const char* StateWord(eRunState e) {
    switch (e) {
        case eRunState::NoProgram: return "noProgram";
        case eRunState::NotCompiled: return "notCompiled";
        case eRunState::Ready: return "ready";
        case eRunState::Running: return "running";
        case eRunState::Stepped: return "stepped";
        case eRunState::Paused: return "paused";
        case eRunState::Breakpoint: return "breakpoint";
        case eRunState::Ended: return "ended";
        case eRunState::Error: return "error";
        case eRunState::Stopped: return "stopped";
    }
    return "";
}

// The set gives the lines in ascending order, each once.
std::string LinesJson(const std::set<std::int32_t>& tLines) {
    JsonArray a;
    for (const std::int32_t l : tLines) a.Number(l);
    return a.Done();
}

// [index, name, type, value, frame] per cell.
std::string CellsJson(const std::vector<tCell>& tCells) {
    JsonArray a;
    for (const tCell& c : tCells)
        a.Raw(JsonArray().Number(c.lIndex).Text(c.sName).Text(c.sTypeName).Text(c.sValue).Text(c.sFrame).Done());
    return a.Done();
}

// The first cell of a window: lFrom, or when it follows the frame (lFrom < 0)
// a third of its rows before lFrame (0 when there is no frame).
std::int32_t WindowFrom(int lFrom, int lCount, std::int32_t lFrame) {
    if (lFrom >= 0) return lFrom;
    // With lCount 30 and lFrame 100 the window starts at 90, leaving ten rows of context before
    // the frame. With lFrame 5 the difference is -5 and the outer max brings it to 0; a negative
    // lFrame counts as 0 first.
    return std::max(0, std::max<std::int32_t>(lFrame, 0) - lCount / 3);
}

}  // namespace

WorkbenchSession::WorkbenchSession() : moModel(Parser(), DataFile("nbxres.vb"), moHost) {}

std::string WorkbenchSession::Open(const std::string& sName, const std::string& sText) {
    moHost.Forget();
    moModel.Open(sName, sText);
    return Report("done");
}

std::string WorkbenchSession::Edit(const std::string& sText) {
    moModel.Edit(sText);
    return Report("done");
}

std::string WorkbenchSession::ToggleBreakpoint(int lLine) {
    moModel.ToggleLineBreakpoint(lLine);
    return Report("done");
}

// sLines is a comma-separated list. "3,,7,3" gives the set {3, 7}: empty pieces are skipped and
// duplicates merge. The model gets the set in one call rather than line by line.
std::string WorkbenchSession::SetBreakpoints(const std::string& sLines) {
    std::set<std::int32_t> t;
    std::istringstream in(sLines);
    for (std::string s; std::getline(in, s, ',');)
        if (!s.empty()) t.insert(std::atoi(s.c_str()));
    moModel.SetLineBreakpoints(std::move(t));
    return Report("done");
}

std::string WorkbenchSession::ClearBreakpoints() {
    moModel.ClearBreakpoints();
    return Report("done");
}

std::string WorkbenchSession::Compile() {
    moHost.Forget();
    moModel.Compile();
    return Report("done", nullptr, CompiledJson());
}

// Reads the model's diagnostics, listing and symbols as they stand, without compiling, so call it
// after moModel.Compile(). "ok" says whether there is a program to run.
std::string WorkbenchSession::CompiledJson() const {
    JsonArray tDiagnostics;
    for (const tDiagnostic& d : moModel.Diagnostics())
        tDiagnostics.Raw(JsonObject()
                             .Number("code", d.iCode)
                             .Text("text", d.sText)
                             .Number("line", d.lLine)
                             .Number("col", d.lCol)
                             .Text("hint", d.sHint)
                             .Done());
    JsonArray tListing;
    for (const tListingRow& r : moModel.Listing()) {
        // Filled only to borrow tInstruction's Text(), which joins the address, mnemonic and
        // operands into one listing line.
        tInstruction o;
        o.lAddress = r.lAddress;
        o.sMnemonic = r.sMnemonic;
        o.sOperands = r.sOperands;
        tListing.Raw(JsonArray().Text(o.Text()).Number(r.lLine).Done());
    }
    return JsonObject()
        .Bool("ok", moModel.HasProgram())
        .Raw("diagnostics", tDiagnostics.Done())
        .Raw("listing", tListing.Done())
        .Raw("symbols", JsonLines(moModel.SymbolLines()))
        .Done();
}

// Starts one plain command; lArg counts only for "toLine", and an unknown word does nothing.
// "animate" and "resume" are handled in Command. The flag is cleared first because the model call
// may leave by throwing tBoxNeeded.
void WorkbenchSession::Do(const std::string& sWhat, int lArg) {
    using S = cPresentation::eStep;
    mbAnimating = false;
    if (sWhat == "run") moModel.Run();
    else if (sWhat == "instruction") moModel.Step(S::Instruction);
    else if (sWhat == "line") moModel.Step(S::Line);
    else if (sWhat == "over") moModel.Step(S::Over);
    else if (sWhat == "out") moModel.Step(S::Out);
    else if (sWhat == "continue") moModel.Step(S::Continue);
    else if (sWhat == "toLine") moModel.Step(S::ToLine, lArg);
    else if (sWhat == "back") moModel.StepBack();
}

std::string WorkbenchSession::Command(const std::string& sWhat, int lArg, double dMs) {
    const bool bResume = sWhat == "resume";
    std::optional<std::string> sCompiled;
    // "run" compiles every time. A step or "animate" compiles only when nothing is running yet, so
    // stepping inside a running program keeps its state; "resume" and "back" never compile.
    if (sWhat == "run" || (!bResume && sWhat != "back" && !moModel.IsRunning())) {
        moHost.Forget();
        moModel.Compile();
        sCompiled = CompiledJson();
        // Without a program there is nothing to start, so the answer carries the diagnostics and
        // ends here.
        if (!moModel.HasProgram()) return Report("done", nullptr, sCompiled);
    }
    // dMs is in milliseconds: 40 becomes 40000 microseconds. The deadline is tested only after a
    // slice, so even a dMs of 0 gets one slice done.
    const Clock::time_point tEnd = Clock::now() + std::chrono::microseconds(static_cast<std::int64_t>(dMs * 1000));
    bool bFirst = !bResume;
    for (;;) {
        // On the first pass the command has not started, so the kind of run is foretold from the
        // word and the breakpoints; later passes ask the model. Free and watched runs keep
        // separate slice sizes, and the reference lets the tuning below write back to the right
        // one.
        const bool bFree = bFirst ? sWhat == "run" && !moModel.HasBreakpoints() : moModel.IsRunningFree();
        std::uint64_t& lSlice = bFree ? mlFreeSlice : mlWatchSlice;
        moModel.SetSlice(lSlice);
        const Clock::time_point t0 = Clock::now();
        // Stays empty unless an animation step has just finished; Report then leaves "animates"
        // out.
        std::optional<bool> bAnimates;
        try {
            if (bFirst && sWhat == "animate") {
                bAnimates = moModel.AnimationStep();
            } else if (bFirst) {
                Do(sWhat, lArg);
            } else {
                moModel.Resume();
                // The step of an animation a box cut short is over: the animation
                // goes on while AnimationStep would say so.
                if (mbAnimating && !moModel.IsMidCommand())
                    bAnimates = moModel.IsWatching() && !moModel.StandsOnBreakpoint();
            }
        } catch (const tBoxNeeded& o) {
            // Remembers that the interrupted step belonged to an animation, so that the later
            // "resume" can answer whether it goes on. If a resumed step meets another box, the
            // flag keeps its value.
            mbAnimating = bFirst ? sWhat == "animate" : mbAnimating;
            return Report("box", &o, sCompiled);
        }
        bFirst = false;
        if (!moModel.IsMidCommand()) {
            mbAnimating = false;
            return Report("done", nullptr, sCompiled, bAnimates);
        }
        // Slices of about a quarter of the call's time, so the last one ends near it.
        const Clock::time_point t1 = Clock::now();
        const double dTook = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double dWant = std::max(dMs / 4, 1.0);
        // With dMs 40 the target is 10 ms: a slice under 5 ms doubles the size, one over 20 ms
        // halves it, and anything between leaves it alone. Doubling needs a size below 2^30 and
        // halving one above 256, which keeps the size within bounds.
        if (dTook < dWant / 2 && lSlice < (1u << 30)) lSlice *= 2;
        else if (dTook > dWant * 2 && lSlice > 256) lSlice /= 2;
        // The command is still under way here, and the caller must send "resume" to carry it on.
        if (t1 >= tEnd) return Report("slice", nullptr, sCompiled);
    }
}

// Only passes the reply to the host; the program does not move until the next Command("resume").
void WorkbenchSession::Answer(bool bCancel, const std::string& sText) { moHost.Answer(bCancel, sText); }

// Can be called between two slices, when Command has returned to the page with the run unfinished.
std::string WorkbenchSession::Pause() {
    moModel.Pause();
    return Report("done");
}

// Clears the animation flag too, so that no later "resume" takes its step for part of the stopped
// animation.
std::string WorkbenchSession::Stop() {
    moHost.Forget();
    mbAnimating = false;
    moModel.Stop();
    return Report("done");
}

// A negative start is kept as it is and means that the window follows the frame (see WindowFrom).
// Counts are held to 0 to 1000, so 1500 becomes 1000. Nothing is answered; the next View uses the
// new windows.
void WorkbenchSession::SetWindow(int lVarFrom, int lVarCount, int lAddrFrom, int lAddrCount) {
    moVar = {lVarFrom, std::clamp(lVarCount, 0, 1000)};
    moAddr = {lAddrFrom, std::clamp(lAddrCount, 0, 1000)};
}

// Goes from listing row to instruction address to source span. An unknown span gives an empty
// object, so the page must test for "span" before reading it.
std::string WorkbenchSession::SpanOfRow(int lRow) const {
    const tSourceSpan o = moModel.SpanOfInstruction(moModel.AddressOfRow(lRow));
    if (!o.IsKnown()) return "{}";
    return JsonObject()
        .Raw("span", JsonArray().Number(o.lFirstLine).Number(o.lFirstCol).Number(o.lLastLine).Number(o.lLastCol).Done())
        .Done();
}

std::string WorkbenchSession::View() const {
    const tStatus s = moModel.Status();
    const tMachineView m = moModel.Machine();
    // Worked out afresh for each view, so a following window moves along with the frame. The
    // resulting start is sent as "from" beside the cells.
    const std::int32_t lVarFrom = WindowFrom(moVar.lFrom, moVar.lCount, m.lFrameVarFrom);
    const std::int32_t lAddrFrom = WindowFrom(moAddr.lFrom, moAddr.lCount, m.lFrameAddrFrom);
    // May be null, in which case "replayed" is 0.
    const cDebugSession* pSession = moModel.Session();
    return JsonObject()
        .Raw("status",
             JsonObject().Text("state", StateWord(s.eState)).Number("line", s.lLine).Text("text", s.sText).Done())
        .Text("title", moModel.Title())
        .Text("name", moModel.Name())
        .Bool("stale", moModel.IsStale())
        .Bool("running", moModel.IsRunning())
        .Bool("watching", moModel.IsWatching())
        .Bool("canStepBack", moModel.CanStepBack())
        .Text("stepBackUnit", moModel.StepBackUnit())
        .Raw("breakpoints", LinesJson(moModel.LineBreakpoints()))
        .Text("hint", moModel.RunHint())
        .Number("errorLine", moModel.ErrorLine())
        .Number("replayed", pSession ? pSession->ReplayedSteps() : 0)
        .Raw("machine", JsonObject()
                            .Bool("shown", m.bShown)
                            .Bool("named", m.bNamed)
                            .Number("pc", m.lPC)
                            .Number("bp", m.lBP)
                            .Number("line", m.lLine)
                            .Number("listingRow", m.lListingRow)
                            .Number("steps", m.lSteps)
                            .Number("depth", m.lDepth)
                            .Number("varCount", m.lVarCount)
                            .Number("addrCount", m.lAddrCount)
                            .Number("frameVarFrom", m.lFrameVarFrom)
                            .Number("frameVarTo", m.lFrameVarTo)
                            .Number("frameAddrFrom", m.lFrameAddrFrom)
                            .Number("frameAddrTo", m.lFrameAddrTo)
                            .Number("baseCell", m.lBaseCell)
                            .Text("registers", m.sRegisters)
                            .Done())
        .Raw("var", JsonObject()
                        .Number("from", lVarFrom)
                        .Raw("cells", CellsJson(moModel.VarCells(lVarFrom, moVar.lCount)))
                        .Done())
        .Raw("addr", JsonObject()
                         .Number("from", lAddrFrom)
                         .Raw("cells", CellsJson(moModel.AddrCells(lAddrFrom, moAddr.lCount)))
                         .Done())
        .Done();
}

// "box", "compiled" and "animates" appear only when the caller passes them, so the page must allow
// for their absence; "halt", "output" and "view" are always there. sCompiled is JSON already and
// goes in raw.
std::string WorkbenchSession::Report(const char* sHalt, const tBoxNeeded* pBox,
                                     const std::optional<std::string>& sCompiled, const std::optional<bool>& bAnimates) {
    JsonObject j;
    j.Text("halt", sHalt);
    if (pBox) j.Raw("box", JsonObject().Text("kind", pBox->sKind).Text("text", pBox->sText).Done());
    if (sCompiled) j.Raw("compiled", *sCompiled);
    if (bAnimates) j.Bool("animates", *bAnimates);
    const tOutputUpdate o = moModel.TakeOutput();
    j.Raw("output", JsonObject().Text("text", o.sText).Bool("replace", o.bReplace).Done());
    return j.Raw("view", View()).Done();
}

}  // namespace nbx
