// The presentation model under a random learner: a program (written by the generator
// of valid programs, or any text) and, from the bytes left over, what a learner does
// with it in a front end: opens another text (or the same again), edits lines
// (inserts, deletes, replaces), sets and clears breakpoints on lines and on
// instructions of the listing, compiles, runs (whole or in slices of a few
// instructions), resumes, steps by every unit, steps back, animates, pauses and
// stops (between commands, and from the event pump while one runs), ends the run,
// takes the output, and answers boxes at once or later (the host leaves the machine
// and the command goes on with Resume, as the page does). After every command the
// view must be one truth:
//  - the status agrees with the session: Error iff the run failed and is over, its
//    line the error's line; Ended on line 0; Paused, Breakpoint, Stepped and
//    Stopped on the session's line; a text always;
//  - the machine view: the listing row of the program counter is the row of its
//    address, the current frame's ranges lie inside the stacks;
//  - cells by range are the cells of the whole stack (named as a walk over all
//    frames names them in a watched run), never more than asked for nor outside
//    the stack;
//  - breakpoints: none after Open; an edit adds none, keeps them on lines from 1,
//    an inserted line keeps every one on its line's text, a replaced line moves
//    none; address breakpoints only where a listing row begins; a breakpoint stop
//    stands on a breakpoint;
//  - IsStale iff the text was edited since the last compilation, and while stale
//    no line has instructions;
//  - Step Back after a step command goes back to where that command began;
//  - the output updates put together (a replace starting afresh) are the
//    session's output.
// Runs stay under a step budget (the host's event pump pauses a command past it,
// and a plain run at its first look), and the whole input under a budget of work,
// so no input can hang.
//
// Layout: a first byte below 0x20 (other than tab, LF, CR) asks for a generated
// program, steered by the bytes after it; the generator reads what it needs. Any
// other input is program text up to its first NUL byte. Of the bytes left, four
// choose the inputbox answers and the rest are commands. A finding prints the
// commands it ran; NBX_FUZZ_PRINT=1 prints them as they run.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "ProgramGenerator.h"
#include "common/TextFile.h"
#include "inspect/cPresentation.h"

namespace {

using namespace nbx;
using eStep = cPresentation::eStep;
using eOutcome = cDebugSession::eOutcome;

// Steps a run may take before the event pump pauses every command that runs on.
constexpr std::int64_t kBudget = 4000;
// Instructions run and run again (replays) over the whole input, after which no
// command is taken.
constexpr std::int64_t kWork = 1500000;
constexpr int kMaxCommands = 48;
// Stacks up to this deep are compared cell by cell with the whole stack.
constexpr std::int32_t kWholeStack = 20000;

bool bPrint = false;

// What a host throws to leave the machine for a box it shows later (the page's way).
struct tBoxLater {};

// Small programs a learner opens: calls, an endless loop, boxes, an error, a deep
// recursion, a text that does not compile.
const char* const kPrograms[] = {
    "Dim g = 1\nSub Twice(ByVal n)\n    g = n * 2\nEnd Sub\ng = g + 1\nTwice(g)\nprint(g)\n",
    "Dim i = 0\nWhile True\n    i = i + 1\n    If i Mod 100 = 0 Then print(i)\nWend\n",
    "Dim a = 1\nSub F(ByVal s)\n    a = s & 1\n    a = a + s\nEnd Sub\nF(\"x\")\n",
    "Dim s\ns = inputbox(\"name?\")\nmsgbox(\"hi \" & s)\nprint(s)\nprint(inputbox(\"again?\"))\n",
    "Sub R(ByVal n)\n    R(n + 1)\nEnd Sub\nR(1)\n",
    ("Function F(ByVal n)\n    If n < 2 Then\n        F = 1\n    Else\n        F = n * F(n - 1)\n    End If\n"
     "End Function\nprint(F(6) + F(3))\n"),
    "x = = 1\n",
    "",
};

// Lines an edit puts in.
const char* const kLines[] = {
    "",      "' note",    "print(1)", "Dim q = 2", "x = = 1", "q = q + 1", "print(\"a\" & 1)", "msgbox(\"hi\")",
    "print(inputbox(\"n?\"))", "While True", "Wend", "End Sub", "Sub S\r\nEnd Sub", "print(1)\rprint(2)",
};

// The inputbox answers of a run; nullopt is Cancel.
std::vector<std::optional<std::string>> Answers(std::uint32_t w) {
    static const char* const kAnswers[] = {"12", "", "2.5", "x", "-3", "1E3", "True"};
    std::vector<std::optional<std::string>> t;
    for (int i = 0; i < 10; ++i, w /= 8) {
        if (w % 8 == 7) t.emplace_back(std::nullopt);
        else t.emplace_back(kAnswers[w % 8]);
    }
    return t;
}

// A text's lines as the tokenizer counts them (CR LF, CR or LF end one), each
// with its ending; the text is their concatenation.
std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> t;
    std::size_t lStart = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r' && s[i] != '\n') continue;
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        t.push_back(s.substr(lStart, i + 1 - lStart));
        lStart = i + 1;
    }
    t.push_back(s.substr(lStart));
    return t;
}

std::string Bare(const std::string& sLine) {
    std::string s = sLine;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

std::string Joined(const std::vector<std::string>& t) {
    std::string s;
    for (const std::string& l : t) s += l;
    return s;
}

const char* StateName(eRunState e) {
    switch (e) {
        case eRunState::NoProgram: return "NoProgram";
        case eRunState::NotCompiled: return "NotCompiled";
        case eRunState::Ready: return "Ready";
        case eRunState::Running: return "Running";
        case eRunState::Stepped: return "Stepped";
        case eRunState::Paused: return "Paused";
        case eRunState::Breakpoint: return "Breakpoint";
        case eRunState::Ended: return "Ended";
        case eRunState::Error: return "Error";
        case eRunState::Stopped: return "Stopped";
    }
    return "?";
}

const char* OutcomeName(eOutcome e) {
    switch (e) {
        case eOutcome::Running: return "running";
        case eOutcome::Ended: return "ended";
        case eOutcome::Failed: return "failed";
        case eOutcome::Stopped: return "stopped";
    }
    return "?";
}

// The learner's host: answers inputbox from the list (Cancel after it), or once
// asked to, leaves the machine for a box it answers when asked again. Its event
// pump pauses a plain run at once and a watched command past the budget, and
// delivers the pause or stop the learner pressed while a command runs.
class LearnerHost : public Host {
public:
    explicit LearnerHost(std::vector<std::optional<std::string>> tAnswers) : mtAnswers(std::move(tAnswers)) {}
    cPresentation* pModel = nullptr;
    bool bPauseArmed = false;
    bool bStopArmed = false;
    bool bLaterArmed = false;  // the next box is shown later
    int iBoxesLeft = 0;        // boxes that left the machine

    void MessageBox(std::string_view, std::string_view) override { Later(); }
    std::optional<std::string> InputBox(std::string_view, std::string_view) override {
        Later();
        return mlNext < mtAnswers.size() ? mtAnswers[mlNext++] : std::nullopt;
    }
    void PumpEvents() override {
        if (pModel == nullptr || pModel->Session() == nullptr) return;
        if (bPauseArmed) {
            bPauseArmed = false;
            pModel->RequestPause();
        }
        if (bStopArmed) {
            bStopArmed = false;
            pModel->RequestStop();
        }
        if (pModel->IsRunningFree() || pModel->Session()->Steps() >= kBudget) pModel->RequestPause();
    }

private:
    void Later() {
        if (!std::exchange(bLaterArmed, false)) return;
        ++iBoxesLeft;
        throw tBoxLater{};
    }
    std::vector<std::optional<std::string>> mtAnswers;
    std::size_t mlNext = 0;
};

class Driver {
public:
    Driver(std::string sProgram, bool bGenerated, const std::vector<std::optional<std::string>>& tAnswers,
           const std::uint8_t* pData, std::size_t lSize)
        : msFirst(std::move(sProgram)),
          mbFirstGenerated(bGenerated),
          mpData(pData),
          mlSize(lSize),
          moHost(tAnswers),
          moModel(fuzz::DialectParser(), fuzz::DataDir() + "/nbxres.vb", moHost) {
        moHost.pModel = &moModel;
    }

    void Run() {
        Open("first.vb", msFirst, mbFirstGenerated);
        Compile();
        CheckAll();
        for (int i = 0; i < kMaxCommands && mlNext < mlSize && mlWork < kWork; ++i) {
            const std::int64_t lReplayed = Replayed();
            const cDebugSession* pBefore = moModel.Session();
            const std::int64_t lStepsBefore = moModel.Machine().lSteps;
            Command(Byte());
            // The work of the command: what it ran, and what it ran again.
            const std::int64_t lSteps = moModel.Machine().lSteps;
            if (moModel.Session() != pBefore) mlWork += lSteps + Replayed();
            else mlWork += (lSteps > lStepsBefore ? lSteps - lStepsBefore : 0) + Replayed() - lReplayed;
            CheckAll();
        }
        // The last look at the output.
        Log("take output (last)");
        TakeOutput();
        CheckAll();
    }

private:
    unsigned Byte() { return mlNext < mlSize ? mpData[mlNext++] : 0; }
    // Which cells the checks look at: a sequence of its own, so that the commands'
    // bytes are the commands'.
    unsigned Random() {
        mlRandom = mlRandom * 6364136223846793005u + 1442695040888963407u;
        return static_cast<unsigned>(mlRandom >> 33);
    }
    std::int64_t Replayed() const { return moModel.Session() ? moModel.Session()->ReplayedSteps() : 0; }
    std::int32_t LineCount() const { return static_cast<std::int32_t>(SplitLines(moModel.Text()).size()); }
    std::int32_t AnyLine() { return static_cast<std::int32_t>(Byte() % static_cast<unsigned>(LineCount() + 2)); }

    void Log(std::string s) {
        if (bPrint) std::fprintf(stderr, "command %zu: %s\n", msLog.size(), s.c_str());
        msLog.push_back(std::move(s));
    }

    [[noreturn]] void Fail(const std::string& sWhat) const {
        std::fprintf(stderr, "fuzz_presentation: %s\n", sWhat.c_str());
        std::fprintf(stderr, "first program:\n%s\n", msFirst.c_str());
        std::fprintf(stderr, "text now:\n%s\n", moModel.Text().c_str());
        if (moModel.CompiledText() != moModel.Text())
            std::fprintf(stderr, "text compiled last:\n%s\n", moModel.CompiledText().c_str());
        std::fprintf(stderr, "commands:\n");
        for (std::size_t i = 0; i < msLog.size(); ++i) std::fprintf(stderr, "  %zu %s\n", i, msLog[i].c_str());
        const tStatus s = moModel.Status();
        std::fprintf(stderr, "status: %s line %d '%s'\n", StateName(s.eState), s.lLine, s.sText.c_str());
        if (const cDebugSession* p = moModel.Session()) {
            std::fprintf(stderr, "session: %s, steps %lld, pc %d, line %d, depth %d%s%s\n", OutcomeName(p->Outcome()),
                         static_cast<long long>(p->Steps()), p->PC(), p->Line(), p->Depth(),
                         p->Failure() ? ", failure: " : "", p->Failure() ? p->Failure()->Description().c_str() : "");
        }
        std::abort();
    }

    void Check(bool bHolds, const char* sWhat) const {
        if (!bHolds) Fail(sWhat);
    }

    // ---- the commands

    void Open(std::string sName, std::string sText, bool bGenerated) {
        moModel.Open(std::move(sName), std::move(sText));
        mbGenerated = bGenerated;
        mbCompiled = false;
        mbEdited = false;
        mbStepTarget = false;
        Check(moModel.LineBreakpoints().empty() && moModel.AddressBreakpoints().empty() && !moModel.HasBreakpoints(),
              "breakpoints are left after Open");
        Check(moModel.Session() == nullptr && !moModel.HasProgram(), "a run or a program is left after Open");
    }

    void Compile() {
        const bool bOk = moModel.Compile();
        mbCompiled = true;
        mbEdited = false;
        mbStepTarget = false;
        if (mbGenerated && !bOk) {
            for (const auto& s : moModel.CompileLog()) std::fprintf(stderr, "%s\n", s.c_str());
            Fail("a generated program did not compile");
        }
        Check(bOk == moModel.HasProgram() && bOk == !moModel.Listing().empty(),
              "Compile's answer and the compiled program disagree");
        Check(moModel.AddressBreakpoints().empty(), "address breakpoints outlived the code they were set in");
        Check(moModel.Session() == nullptr, "a run outlived the compilation");
        Check(moModel.Status().eState == (bOk ? eRunState::Ready : eRunState::NotCompiled),
              "the status after Compile is neither Ready nor NotCompiled as it should be");
    }

    void Edit(std::string sText, int iKind) {
        const std::set<std::int32_t> tBefore = moModel.LineBreakpoints();
        const std::vector<std::string> tOld = SplitLines(moModel.Text());
        const bool bChanges = sText != moModel.Text();
        moModel.Edit(sText);
        if (bChanges) mbEdited = true, mbGenerated = false;
        Check(moModel.Text() == sText, "the text is not the edited text");
        const std::set<std::int32_t>& tAfter = moModel.LineBreakpoints();
        Check(tAfter.size() <= tBefore.size(), "an edit added breakpoints");
        Check(tAfter.empty() || *tAfter.begin() >= 1, "an edit left a breakpoint on a line before the first");
        const std::vector<std::string> tNew = SplitLines(moModel.Text());
        if (iKind == 0 && bChanges) {
            // One line inserted: every breakpoint stays, in order, on its line's text.
            Check(tAfter.size() == tBefore.size(), "inserting a line took a breakpoint away");
            auto it = tAfter.begin();
            for (const std::int32_t l : tBefore) {
                const std::int32_t m = *it++;
                Check(m >= l, "inserting a line moved a breakpoint up");
                if (static_cast<std::size_t>(l) <= tOld.size())
                    Check(static_cast<std::size_t>(m) <= tNew.size() && Bare(tNew[m - 1]) == Bare(tOld[l - 1]),
                          "inserting a line moved a breakpoint off its line's text");
                else
                    Check(m == l + static_cast<std::int32_t>(tNew.size() - tOld.size()),
                          "inserting a line did not move a breakpoint past the text's end with it");
            }
        }
        if (iKind == 2 && tNew.size() == tOld.size()) Check(tAfter == tBefore, "replacing a line moved breakpoints");
    }

    void EditCommand(int iKind) {
        std::vector<std::string> t = SplitLines(moModel.Text());
        const std::size_t lAt = Byte() % (t.size() + (iKind == 0 ? 1 : 0));
        // The line end for a line put in at lAt: the end of the line before it (an
        // LF after a line that ends in a CR alone would join the two into one
        // CR LF line), else of the line it goes before, else LF.
        const auto EndOf = [&t](std::size_t l) { return t[l].substr(Bare(t[l]).size()); };
        std::string sEnd = lAt > 0 ? EndOf(lAt - 1) : std::string();
        if (sEnd.empty() && lAt < t.size()) sEnd = EndOf(lAt);
        if (sEnd.empty()) sEnd = "\n";
        const unsigned iLine = Byte();
        std::string sLine = iLine % 4 == 3 && !t.empty() ? Bare(t[iLine / 4 % t.size()])
                                                          : kLines[iLine % (sizeof kLines / sizeof kLines[0])];
        switch (iKind) {
            case 0:
                Log("edit: insert line " + std::to_string(lAt + 1) + " '" + sLine + "'");
                if (lAt == t.size()) {
                    // After the last line: it gets an end first, the one of the line before it.
                    if (!t.empty() && Bare(t.back()) == t.back()) t.back() += t.size() > 1 ? EndOf(t.size() - 2) : sEnd;
                    t.push_back(sLine);
                } else {
                    t.insert(t.begin() + static_cast<std::ptrdiff_t>(lAt), sLine + sEnd);
                }
                break;
            case 1:
                Log("edit: delete line " + std::to_string(lAt + 1));
                t.erase(t.begin() + static_cast<std::ptrdiff_t>(lAt));
                break;
            default: {
                Log("edit: replace line " + std::to_string(lAt + 1) + " by '" + sLine + "'");
                std::string& s = t[lAt];
                // A replacement with several lines is no replacement of one.
                s = sLine + s.substr(Bare(s).size());
                if (SplitLines(Joined(t)).size() != SplitLines(moModel.Text()).size()) iKind = 3;
                break;
            }
        }
        Edit(Joined(t), iKind);
    }

    void OpenCommand() {
        const unsigned i = Byte();
        switch (i % 4) {
            case 0: {
                Log("open: the same text");
                const std::string s = moModel.Text();
                Open(moModel.Name(), s, mbGenerated && !mbEdited);
                break;
            }
            case 1:
                Log("open: the first program");
                Open("first.vb", msFirst, mbFirstGenerated);
                break;
            case 2: {
                fuzz::Choices oChoices(mpData + mlNext, mlSize - mlNext);
                std::string s = fuzz::Generator(oChoices).Program();
                mlNext += oChoices.Used();
                Log("open: a generated program");
                if (bPrint) std::fprintf(stderr, "%s\n", s.c_str());
                Open("generated.vb", std::move(s), true);
                break;
            }
            default: {
                const std::size_t k = (i / 4) % (sizeof kPrograms / sizeof kPrograms[0]);
                Log("open: program " + std::to_string(k));
                Open(k % 2 ? "" : "p.vb", kPrograms[k], false);
                break;
            }
        }
    }

    void Command(unsigned iOp) {
        const std::int64_t lSteps = moModel.Machine().lSteps;
        const bool bWasRunning = moModel.IsRunning();
        const cDebugSession* pWas = moModel.Session();
        // Whether the command takes the run on from where it stands.
        const unsigned iKind = iOp % 28;
        const bool bTakesOn = (iKind == 13 && moModel.IsMidCommand()) || (iKind >= 14 && iKind <= 20 && bWasRunning) ||
                              (iKind == 21 && moModel.CanStepBack()) || (iKind == 22 && moModel.IsWatching());
        const bool bStopPending = mbStopPending;
        bool bRuns = false;  // the command may run the program
        std::optional<eStep> eStepKind;
        switch (iKind) {
            case 0: OpenCommand(); break;
            case 1:
            case 2: EditCommand(0); break;
            case 3: EditCommand(1); break;
            case 4: EditCommand(2); break;
            case 5:
            case 6: {
                const std::int32_t l = AnyLine();
                Log("toggle line breakpoint " + std::to_string(l));
                const bool bWasSet = moModel.LineBreakpoints().count(l) != 0;
                const bool bOn = moModel.ToggleLineBreakpoint(l);
                Check(bOn == (moModel.LineBreakpoints().count(l) != 0), "toggling a line breakpoint answered wrong");
                Check(l < 1 ? !bOn : bOn != bWasSet, "toggling a line breakpoint did not toggle it");
                break;
            }
            case 7: {
                const unsigned k = (Byte() << 8) | Byte();
                const std::vector<tListingRow>& t = moModel.Listing();
                std::int32_t lAddr = static_cast<std::int32_t>(k % 64);
                if (!t.empty() && k % 8 != 0) lAddr = t[k / 8 % t.size()].lAddress;
                Log("toggle address breakpoint " + std::to_string(lAddr));
                const bool bWasSet = moModel.AddressBreakpoints().count(lAddr) != 0;
                const bool bOn = moModel.ToggleAddressBreakpoint(lAddr);
                Check(bOn == (moModel.AddressBreakpoints().count(lAddr) != 0),
                      "toggling an address breakpoint answered wrong");
                if (moModel.ListingRowOf(lAddr) < 0) Check(!bOn && !bWasSet, "a breakpoint where no instruction begins");
                else Check(bOn != bWasSet, "toggling an address breakpoint did not toggle it");
                break;
            }
            case 8:
                Log("clear breakpoints");
                moModel.ClearBreakpoints();
                Check(!moModel.HasBreakpoints(), "breakpoints are left after clearing them");
                break;
            case 9:
                Log("compile");
                Compile();
                break;
            case 10: {
                static const std::uint64_t kSlices[] = {0, 1, 2, 3, 7, 50, 300, 1000};
                const std::uint64_t n = kSlices[Byte() % 8];
                Log("set slice " + std::to_string(n));
                moModel.SetSlice(n);
                break;
            }
            case 11:
            case 12:
                Log("run");
                bRuns = true;
                Guarded([&] { moModel.Run(); });
                break;
            case 13:
                Log("resume");
                bRuns = true;
                Guarded([&] { moModel.Resume(); });
                break;
            case 14:
            case 15: eStepKind = eStep::Instruction; break;
            case 16: eStepKind = eStep::Line; break;
            case 17: eStepKind = eStep::Over; break;
            case 18: eStepKind = eStep::Out; break;
            case 19: eStepKind = eStep::Continue; break;
            case 20: eStepKind = eStep::ToLine; break;
            case 21: StepBack(); break;
            case 22: {
                const unsigned n = 1 + Byte() % 8;
                Log("animation steps " + std::to_string(n));
                bRuns = true;
                Animate(n);
                break;
            }
            case 23:
                Log("pause");
                moModel.Pause();
                break;
            case 24:
                Log("stop");
                moModel.Stop();
                Check(!bWasRunning || !moModel.IsRunning(), "stop left the run going");
                break;
            case 25:
                Log("end run");
                moModel.EndRun();
                Check(moModel.Session() == nullptr && !moModel.Machine().bShown, "the run is shown after EndRun");
                break;
            case 26:
                Log("take output");
                TakeOutput();
                break;
            default: {
                const unsigned k = Byte() % 5;
                static const char* const kNames[] = {"arm a pause in the pump", "arm a stop in the pump",
                                                     "request a pause now", "request a stop now",
                                                     "answer the next box later"};
                Log(kNames[k]);
                if (k == 0) moHost.bPauseArmed = true;
                else if (k == 1) moHost.bStopArmed = true;
                else if (k == 2) moModel.RequestPause();
                else if (k == 3) {
                    moModel.RequestStop();
                    mbStopPending = moModel.IsRunning();
                }
                else moHost.bLaterArmed = true;
                break;
            }
        }
        mbStepTarget = false;
        if (eStepKind) {
            bRuns = true;
            Step(*eStepKind, lSteps, bWasRunning);
        }
        if (bRuns) AfterRun(pWas, lSteps);
        // A stop asked for between commands ends the run at the next command that
        // takes it on; a command that ends the run or makes another forgets it.
        if (bStopPending && bTakesOn)
            Check(!moModel.IsRunning(), "a stop asked for between commands did not end the run at the next command");
        if (bTakesOn || iKind == 0 || iKind == 9 || iKind == 11 || iKind == 12 || (iKind >= 23 && iKind <= 25))
            mbStopPending = false;
    }

    template <class F>
    void Guarded(F&& f) {
        try {
            f();
        } catch (const tBoxLater&) {
            Log("  (a box left the machine)");
            Check(moModel.IsMidCommand(), "a box that left the machine left no command to resume");
        }
    }

    void Step(eStep e, std::int64_t lSteps, bool bWasRunning) {
        static const char* const kNames[] = {"instruction", "line", "over", "out", "continue", "to line"};
        std::int32_t lLine = 0;
        if (e == eStep::ToLine) lLine = AnyLine();
        Log(std::string("step ") + kNames[static_cast<int>(e)] + (e == eStep::ToLine ? " " + std::to_string(lLine) : ""));
        Guarded([&] { moModel.Step(e, lLine); });
        if (!moModel.IsWatching() || moModel.Machine().lSteps == lSteps) return;
        // Where Step Back must go back to: where the command began, or the start of
        // the run it began.
        mlStepTarget = bWasRunning ? lSteps : 0;
        if (!bWasRunning && e != eStep::Continue && e != eStep::ToLine) return;  // a new run, standing
        mbStepTarget = true;
    }

    void StepBack() {
        Log("step back");
        const bool bTarget = mbStepTarget;
        const bool bCould = moModel.CanStepBack();
        const std::int64_t lSteps = moModel.Machine().lSteps;
        moModel.StepBack();
        if (!bCould) {
            Check(moModel.Machine().lSteps == lSteps, "a step back that could not be moved the run");
            return;
        }
        if (moModel.Session()->Outcome() == eOutcome::Stopped) return;  // a stop pressed on the way
        Check(moModel.Machine().lSteps < lSteps, "step back did not go back");
        if (bTarget)
            Check(moModel.Machine().lSteps == mlStepTarget,
                  "step back after a step command did not go back to where that command began");
    }

    void Animate(unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            bool bOn = false;
            bool bLeft = false;
            try {
                bOn = moModel.AnimationStep();
            } catch (const tBoxLater&) {
                bLeft = true;
            }
            if (bLeft) {
                Log("  (a box left the machine)");
                return;
            }
            if (!bOn) return;
        }
    }

    // What a command that ran the program must leave: a breakpoint stop it made
    // stands on a breakpoint.
    void AfterRun(const cDebugSession* pWas, std::int64_t lWas) {
        if (moModel.Status().eState != eRunState::Breakpoint) return;
        if (moModel.Session() == pWas && moModel.Machine().lSteps == lWas) return;  // it did not run
        Check(moModel.StandsOnBreakpoint(), "a breakpoint stop that does not stand on a breakpoint");
    }

    void TakeOutput() {
        const tOutputUpdate o = moModel.TakeOutput();
        if (o.bReplace) msOutput.clear();
        msOutput += o.sText;
        if (const cDebugSession* p = moModel.Session())
            Check(msOutput == p->Output(), "the output updates put together are not the session's output");
        else
            Check(msOutput.empty(), "output is shown without a run");
    }

    // ---- the properties after every command

    void CheckAll() {
        CheckStatus();
        CheckMachine();
        CheckCells();
        CheckBreakpoints();
        CheckLinks();
    }

    void CheckStatus() {
        const tStatus s = moModel.Status();
        const cDebugSession* p = moModel.Session();
        Check(!s.sText.empty(), "the status has no text");
        const bool bOver = p != nullptr && p->Outcome() != eOutcome::Running;
        Check((s.eState == eRunState::Error) == (bOver && p->Failure().has_value()),
              "the status says Error, but the run did not fail (or the other way round)");
        switch (s.eState) {
            case eRunState::NoProgram:
            case eRunState::NotCompiled:
                Check(!moModel.HasProgram() && p == nullptr, "no program, but a program or a run is shown");
                break;
            case eRunState::Ready: Check(moModel.HasProgram() && p == nullptr, "Ready, but no program or a run"); break;
            case eRunState::Running:
                Check(p != nullptr && !bOver && moModel.IsMidCommand(), "Running, but no command on its way");
                break;
            case eRunState::Ended:
                Check(s.lLine == 0, "Ended on a line");
                Check(p != nullptr && p->Outcome() == eOutcome::Ended, "Ended, but the run did not end");
                break;
            case eRunState::Error: Check(s.lLine == moModel.ErrorLine(), "Error on another line than the error's"); break;
            case eRunState::Stopped:
                Check(p != nullptr && p->Outcome() == eOutcome::Stopped, "Stopped, but the run was not stopped");
                Check(s.lLine == p->Line(), "Stopped on another line than the run's");
                break;
            case eRunState::Paused:
            case eRunState::Breakpoint:
            case eRunState::Stepped:
                Check(p != nullptr && !bOver, "paused, on a breakpoint or stepped, but no run goes on");
                Check(s.lLine == p->Line(), "the status's line is not the run's");
                break;
        }
    }

    void CheckMachine() {
        const tMachineView v = moModel.Machine();
        const cDebugSession* p = moModel.Session();
        Check(v.bShown == (p != nullptr), "the machine is shown without a run (or not with one)");
        if (!p) return;
        const std::vector<tListingRow>& t = moModel.Listing();
        Check(v.lListingRow == -1 ||
                  (v.lListingRow >= 0 && static_cast<std::size_t>(v.lListingRow) < t.size() &&
                   t[static_cast<std::size_t>(v.lListingRow)].lAddress == v.lPC),
              "the listing row of the program counter is not the row of its address");
        Check(v.lSteps == p->Steps() && v.lVarCount == p->Watch().Machine().GetStackVar().Count() &&
                  v.lAddrCount == p->Watch().Machine().GetStackAddr().Count(),
              "the machine view's counts are not the session's");
        auto range = [](std::int32_t lFrom, std::int32_t lTo, std::int32_t lCount) {
            return (lFrom == -1 && lTo == -1) || (lFrom >= 0 && lFrom <= lTo && lTo <= lCount);
        };
        Check(range(v.lFrameVarFrom, v.lFrameVarTo, v.lVarCount), "the frame's variable cells lie outside the stack");
        Check(range(v.lFrameAddrFrom, v.lFrameAddrTo, v.lAddrCount), "the frame's address cells lie outside the stack");
        Check(v.lBaseCell == -1 || (v.lBaseCell >= 0 && v.lBaseCell < v.lVarCount),
              "the base pointer's cell lies outside the stack");
    }

    // Cells asked for by range: never more than asked for, none outside the stack,
    // in order from where asked; in a watched run each the cell of the whole stack.
    void CheckCells() {
        const tMachineView v = moModel.Machine();
        const cDebugSession* p = moModel.Session();
        if (!p) {
            Check(moModel.VarCells(0, 4).empty() && moModel.AddrCells(0, 4).empty(), "cells without a run");
            return;
        }
        const bool bWhole = v.lVarCount <= kWholeStack && v.lAddrCount <= kWholeStack;
        std::vector<tCell> tVar, tAddr;
        std::vector<std::string> tVarNames, tAddrNames;
        if (bWhole) {
            tVar = p->VarCells();
            tAddr = p->AddrCells();
            Check(static_cast<std::int32_t>(tVar.size()) == v.lVarCount &&
                      static_cast<std::int32_t>(tAddr.size()) == v.lAddrCount,
                  "the whole stack has another count of cells than the machine view");
            if (v.bNamed) {
                tVarNames = p->Watch().VarNames();
                tAddrNames = p->Watch().AddrNames();
            }
        }
        const unsigned k = Random();
        const std::int32_t lAny = v.lVarCount > 0 ? static_cast<std::int32_t>(k % static_cast<unsigned>(v.lVarCount)) : 0;
        const std::int32_t lAnyAddr = v.lAddrCount > 0 ? static_cast<std::int32_t>(k % static_cast<unsigned>(v.lAddrCount)) : 0;
        for (const std::int32_t i : {0, v.lVarCount - 1, v.lFrameVarFrom, v.lBaseCell, lAny})
            One(true, i, v, tVar, tVarNames);
        for (const std::int32_t i : {0, v.lAddrCount - 1, v.lFrameAddrFrom, lAnyAddr}) One(false, i, v, tAddr, tAddrNames);
        // A range from anywhere near the stack, of any small size.
        const unsigned r = Random() % 256;
        const std::int32_t lCount = static_cast<std::int32_t>(r % 9);
        const std::int32_t lFrom = static_cast<std::int32_t>(r / 9 % 8) - 3 + (r & 0x80 ? v.lVarCount - 2 : 0);
        Range(true, lFrom, lCount, v, tVar);
        Range(false, lFrom + (r & 0x80 ? v.lAddrCount - v.lVarCount : 0), lCount, v, tAddr);
        Range(true, v.lFrameVarFrom, v.lFrameVarTo - v.lFrameVarFrom, v, tVar);
        Range(false, v.lFrameAddrFrom, v.lFrameAddrTo - v.lFrameAddrFrom, v, tAddr);
    }

    void One(bool bVar, std::int32_t i, const tMachineView& v, const std::vector<tCell>& tWhole,
             const std::vector<std::string>& tNames) {
        const std::int32_t lCount = bVar ? v.lVarCount : v.lAddrCount;
        if (i < 0 || i >= lCount) return;
        const std::vector<tCell> t = bVar ? moModel.VarCells(i, 1) : moModel.AddrCells(i, 1);
        Check(t.size() == 1 && t[0].lIndex == i, "one cell asked for is not that one cell");
        if (tWhole.empty()) return;
        const tCell& w = tWhole[static_cast<std::size_t>(i)];
        if (v.bNamed) {
            Check(t[0] == w, bVar ? "a variable cell by range differs from the whole stack's"
                                  : "an address cell by range differs from the whole stack's");
            if (!tNames.empty())
                Check(t[0].sName == tNames[static_cast<std::size_t>(i)],
                      bVar ? "a variable cell's name differs from the walk over all frames"
                           : "an address cell's name differs from the walk over all frames");
        } else {
            Check(t[0].iType == w.iType && t[0].sValue == w.sValue && t[0].sTypeName == w.sTypeName,
                  "a cell of a plain run by range differs from the whole stack's");
        }
    }

    void Range(bool bVar, std::int32_t lFrom, std::int32_t lCount, const tMachineView& v,
               const std::vector<tCell>& tWhole) {
        if (lCount < 0) return;
        const std::int32_t lStack = bVar ? v.lVarCount : v.lAddrCount;
        const std::vector<tCell> t = bVar ? moModel.VarCells(lFrom, lCount) : moModel.AddrCells(lFrom, lCount);
        Check(t.size() <= static_cast<std::size_t>(lCount), "more cells than asked for");
        const std::int64_t lEnd = std::min<std::int64_t>(static_cast<std::int64_t>(lFrom) + lCount, lStack);
        const std::int64_t lStart = std::max<std::int32_t>(lFrom, 0);
        Check(static_cast<std::int64_t>(t.size()) == std::max<std::int64_t>(lEnd - lStart, 0),
              "not all the cells asked for that the stack has");
        for (std::size_t j = 0; j < t.size(); ++j) {
            Check(t[j].lIndex >= 0 && t[j].lIndex < lStack, "a cell outside the stack");
            Check(t[j].lIndex == lStart + static_cast<std::int64_t>(j), "the cells of a range are not in order");
            if (v.bNamed && !tWhole.empty())
                Check(t[j] == tWhole[static_cast<std::size_t>(t[j].lIndex)], "a range of cells differs from the whole stack's");
        }
    }

    void CheckBreakpoints() {
        const std::set<std::int32_t>& tLines = moModel.LineBreakpoints();
        Check(tLines.empty() || *tLines.begin() >= 1, "a line breakpoint before the first line");
        for (const std::int32_t a : moModel.AddressBreakpoints())
            Check(moModel.ListingRowOf(a) >= 0, "an address breakpoint where no instruction of the listing begins");
        Check(moModel.HasBreakpoints() == (!tLines.empty() || !moModel.AddressBreakpoints().empty()),
              "HasBreakpoints says otherwise than the breakpoints");
    }

    void CheckLinks() {
        const bool bStale = mbCompiled && mbEdited;
        Check(moModel.IsStale() == bStale, bStale ? "the text was edited since it was compiled, but is not stale"
                                                  : "the text is stale, but was not edited since it was compiled");
        const std::int32_t n = LineCount();
        for (std::int32_t l = 1; l <= n && l <= 6; ++l) {
            const std::vector<std::int32_t> t = moModel.InstructionsOfLine(l);
            if (bStale) {
                Check(t.empty(), "a line of a stale text has instructions");
                continue;
            }
            for (const std::int32_t a : t) {
                Check(moModel.ListingRowOf(a) >= 0, "an instruction of a line where no instruction begins");
                const tSourceSpan o = moModel.SpanOfInstruction(a);
                Check(o.lFirstLine <= l && l <= o.lLastLine, "an instruction of a line whose statement is not on it");
            }
        }
        if (bStale && !moModel.Listing().empty())
            Check(!moModel.SpanOfInstruction(moModel.Listing().back().lAddress).IsKnown(),
                  "an instruction of a stale text has a span");
    }

    const std::string msFirst;
    const bool mbFirstGenerated;
    const std::uint8_t* mpData;
    std::size_t mlSize;
    std::size_t mlNext = 0;
    LearnerHost moHost;
    cPresentation moModel;
    std::vector<std::string> msLog;
    std::int64_t mlWork = 0;
    bool mbGenerated = false;  // the text is a generated program, unedited
    bool mbCompiled = false;   // compiled since opened
    bool mbEdited = false;     // edited since compiled
    std::string msOutput;      // the output updates put together
    bool mbStepTarget = false;  // the last command was a step: Step Back goes to mlStepTarget
    std::int64_t mlStepTarget = 0;
    std::uint64_t mlRandom = 1;
    bool mbStopPending = false;  // a stop was asked for between commands, while the run went on
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t lSize) {
    if (lSize == 0 || lSize > 4096) return -1;
    bPrint = std::getenv("NBX_FUZZ_PRINT") != nullptr;
    std::string sProgram;
    std::size_t lUsed = 0;
    const bool bGenerated = pData[0] < 0x20 && pData[0] != '\t' && pData[0] != '\n' && pData[0] != '\r';
    if (bGenerated) {
        fuzz::Choices oChoices(pData + 1, lSize - 1);
        sProgram = fuzz::Generator(oChoices).Program();
        lUsed = 1 + oChoices.Used();
    } else {
        const auto* pEnd = static_cast<const std::uint8_t*>(std::memchr(pData, 0, lSize));
        const std::size_t lText = pEnd ? static_cast<std::size_t>(pEnd - pData) : lSize;
        sProgram = DecodeTextFileBytes(std::string_view(reinterpret_cast<const char*>(pData), lText));
        lUsed = pEnd ? lText + 1 : lSize;
    }
    if (bPrint) std::fprintf(stderr, "%s\n", sProgram.c_str());
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i, ++lUsed) w = (w << 8) | (lUsed < lSize ? pData[lUsed] : 0u);
    lUsed = lUsed < lSize ? lUsed : lSize;
    Driver(std::move(sProgram), bGenerated, Answers(w), pData + lUsed, lSize - lUsed).Run();
    return 0;
}
