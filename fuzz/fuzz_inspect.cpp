// The debug session under a random learner: a program (written by the generator of
// valid programs, or any text) and, from the bytes left over, a sequence of debug
// commands: steps of every kind, step back, breakpoints on lines and addresses set
// and cleared, continue, run to line, go to a step, pause and stop. The answers to
// inputbox come from the bytes, the random seed is fixed. What must hold:
//  - a command's halt agrees with where it stopped (a breakpoint is there, run to
//    line is on its line, step out is shallower, End and Error match the outcome);
//  - a step count reached twice shows the same snapshot (pc, both stacks, output,
//    statement), however it was reached: forward, by step back or by go to step;
//  - step back, then as many instructions forward, is exactly where it started;
//  - run on to the end, the session has the output, the error and the stacks of a
//    plain fast-loop run of the same program with the same seed and answers.
// Runs stay under a step budget (the host's event pump pauses a command that goes
// past it), so no input can hang.
//
// Layout: a first byte below 0x20 (other than tab, LF, CR) asks for a generated
// program, steered by the bytes after it; the generator reads what it needs. Any
// other input is program text up to its first NUL byte. Of the bytes left, four
// choose the inputbox answers and the rest are commands. Run a finding with
// NBX_FUZZ_PRINT=1 to see the program and the commands.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "ProgramGenerator.h"
#include "common/TextFile.h"
#include "compiler/cProgram.h"
#include "inspect/cDebugSession.h"

namespace {

using namespace nbx;
using eHalt = cDebugSession::eHalt;
using eOutcome = cDebugSession::eOutcome;
using tSnapshot = cDebugSession::tSnapshot;

// Steps a session may take before every command that runs on is paused.
constexpr std::int64_t kBudget = 4000;
constexpr int kMaxCommands = 40;
constexpr std::uint64_t kSeed = 20261215;

bool bPrint = false;

[[noreturn]] void Fail(const char* sWhat, const std::string& sProgram) {
    std::fprintf(stderr, "fuzz_inspect: %s\nprogram:\n%s\n", sWhat, sProgram.c_str());
    std::abort();
}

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

// Answers from the list in turn (Cancel after it); the plain run gets a fresh one.
class AnswerHost : public Host {
public:
    explicit AnswerHost(std::vector<std::optional<std::string>> tAnswers) : mtAnswers(std::move(tAnswers)) {}
    std::optional<std::string> InputBox(std::string_view, std::string_view) override {
        ++mlAsked;
        return mlNext < mtAnswers.size() ? mtAnswers[mlNext++] : std::nullopt;
    }
    std::size_t Asked() const { return mlAsked; }

private:
    std::vector<std::optional<std::string>> mtAnswers;
    std::size_t mlNext = 0;
    std::size_t mlAsked = 0;
};

// The session's host: its event pump pauses a command past the budget, and
// delivers a pause or a stop the commands asked for while a run goes on.
class SessionHost : public AnswerHost {
public:
    using AnswerHost::AnswerHost;
    cDebugSession* pSession = nullptr;
    bool bPauseArmed = false;
    bool bStopArmed = false;
    void PumpEvents() override {
        if (pSession == nullptr) return;
        if (bPauseArmed || pSession->Steps() >= kBudget) {
            bPauseArmed = false;
            pSession->RequestPause();
        }
        if (bStopArmed) {
            bStopArmed = false;
            pSession->RequestStop();
        }
    }
};

// A stopped run shows the machine as it stood; the same step reached while running
// must show the same.
tSnapshot Normalised(tSnapshot o) {
    if (o.eState == eOutcome::Stopped) {
        o.eState = eOutcome::Running;
        o.sError.clear();
    }
    return o;
}

const char* StateName(eOutcome e) {
    switch (e) {
        case eOutcome::Running: return "running";
        case eOutcome::Ended: return "ended";
        case eOutcome::Failed: return "failed";
        case eOutcome::Stopped: return "stopped";
    }
    return "?";
}

void PrintSnapshot(const char* sWhat, const tSnapshot& o) {
    std::fprintf(stderr, "%s: steps=%lld pc=%d bp=%d row=%d statement=%d '%s' %s '%s'\noutput: '%s'\n", sWhat,
                 static_cast<long long>(o.lSteps), o.lPC, o.lBP, o.lRow, o.lStatement, o.sInstruction.c_str(),
                 StateName(o.eState), o.sError.c_str(), o.sOutput.c_str());
    for (const tCell& c : o.tVar)
        std::fprintf(stderr, "  var  %d %s %s %s (%s)\n", c.lIndex, c.sName.c_str(), c.sTypeName.c_str(),
                     c.sValue.c_str(), c.sFrame.c_str());
    for (const tCell& c : o.tAddr)
        std::fprintf(stderr, "  addr %d %s %s %s (%s)\n", c.lIndex, c.sName.c_str(), c.sTypeName.c_str(),
                     c.sValue.c_str(), c.sFrame.c_str());
}

class Driver {
public:
    Driver(const std::string& sProgram, const tProgramCode& oCode,
           const std::vector<std::optional<std::string>>& tAnswers, const std::uint8_t* pData, std::size_t lSize)
        : msProgram(sProgram),
          moCode(oCode),
          mtAnswers(tAnswers),
          mpData(pData),
          mlSize(lSize),
          moHost(tAnswers),
          moSession(oCode, &moHost) {
        moHost.pSession = &moSession;
        for (std::size_t i = 0; i < sProgram.size(); ++i)
            if (sProgram[i] == '\n' || (sProgram[i] == '\r' && (i + 1 == sProgram.size() || sProgram[i + 1] != '\n')))
                ++miLines;
    }

    void Run() {
        moSession.Start(kSeed);
        Check(moSession.Seed() == kSeed, "the session did not take the seed it was given");
        Remember();
        for (int i = 0; i < kMaxCommands && mlNext < mlSize; ++i) {
            Command(Byte());
            Remember();
        }
        RunToTheEnd();
        CompareWithPlainRun();
    }

private:
    unsigned Byte() { return mlNext < mlSize ? mpData[mlNext++] : 0; }
    std::int32_t AnyLine() { return static_cast<std::int32_t>(Byte() % static_cast<unsigned>(miLines + 2)); }
    std::int32_t AnyAddress() {
        const std::uint32_t n = static_cast<std::uint32_t>(moCode.oCode->Count()) + 2;
        return static_cast<std::int32_t>(((Byte() << 8) | Byte()) % n);
    }
    bool OverBudget() const { return moSession.Steps() >= kBudget; }

    void Check(bool bHolds, const char* sWhat) const {
        if (!bHolds) {
            PrintSnapshot("now", moSession.Snapshot());
            Fail(sWhat, msProgram);
        }
    }

    void Same(const tSnapshot& oWas, const tSnapshot& oNow, const char* sWhat) const {
        if (Normalised(oWas) == Normalised(oNow)) return;
        PrintSnapshot("expected", oWas);
        PrintSnapshot("found", oNow);
        Fail(sWhat, msProgram);
    }

    // The snapshot of every step count a command ended on; a count met again must
    // show the same state. A failed instruction is not counted, so a failure is
    // kept apart from the running state at the same count.
    void Remember() {
        const tSnapshot o = moSession.Snapshot();
        const std::pair<std::int64_t, bool> tKey{o.lSteps, o.eState == eOutcome::Failed};
        if (o.lSteps > mlFurthest) mlFurthest = o.lSteps;
        const auto it = mtSeen.find(tKey);
        if (it != mtSeen.end()) Same(it->second, o, "a step count reached again shows another state");
        else mtSeen.emplace(tKey, o);
    }

    void Command(unsigned iOp) {
        const std::int32_t lDepth = moSession.Depth();
        const std::int64_t lSteps = moSession.Steps();
        const eOutcome eBefore = moSession.Outcome();
        if (bPrint) std::fprintf(stderr, "command %u at step %lld\n", iOp % 16, static_cast<long long>(lSteps));
        switch (iOp % 16) {
            case 0:
            case 1: {
                const eHalt e = moSession.StepInstruction();
                Halted(e);
                if (eBefore == eOutcome::Running && (e == eHalt::Step || e == eHalt::End))
                    Check(moSession.Steps() == lSteps + 1, "a step instruction did not count one step");
                if (e == eHalt::Error && eBefore == eOutcome::Running)
                    Check(moSession.Steps() == lSteps, "a failed instruction was counted");
                break;
            }
            case 2:
                if (!OverBudget()) Halted(moSession.StepLine());
                break;
            case 3:
                if (!OverBudget()) {
                    const eHalt e = moSession.StepOver();
                    Halted(e);
                    if (e == eHalt::Statement) Check(moSession.Depth() <= lDepth, "step over stopped deeper");
                }
                break;
            case 4:
                if (!OverBudget()) {
                    const eHalt e = moSession.StepOut();
                    Halted(e);
                    if (e == eHalt::Arrived) Check(moSession.Depth() < lDepth, "step out did not return");
                }
                break;
            case 5:
            case 6: StepBack(1 + Byte() % (iOp % 16 == 5 ? 4 : 64)); break;
            case 7:
                if (!OverBudget()) Halted(moSession.Continue());
                break;
            case 8: {
                const std::int32_t lLine = AnyLine();
                if (OverBudget()) break;
                const eHalt e = moSession.RunToLine(lLine);
                Halted(e);
                if (e == eHalt::Arrived) Check(moSession.Line() == lLine, "run to line arrived on another line");
                break;
            }
            case 9: Toggle(mtLines, AnyLine()), moSession.SetLineBreakpoints(mtLines); break;
            case 10: Toggle(mtAddrs, AnyAddress()), moSession.SetAddressBreakpoints(mtAddrs); break;
            case 11:
                mtLines.clear();
                mtAddrs.clear();
                moSession.SetLineBreakpoints(mtLines);
                moSession.SetAddressBreakpoints(mtAddrs);
                break;
            case 12:  // a pause or a stop pressed while a run goes on
                if (Byte() % 2 == 0) moHost.bPauseArmed = true;
                else moHost.bStopArmed = true;
                break;
            case 13:
                moSession.Stop();
                Check(eBefore != eOutcome::Running || moSession.Outcome() == eOutcome::Stopped,
                      "stop left the run going");
                break;
            case 14: {
                const std::int64_t lTo = static_cast<std::int64_t>(Byte()) % (lSteps + 16);
                const bool bStopArmed = moHost.bStopArmed;
                const bool bOk = moSession.GoToStep(lTo);
                Check(bOk, "go to step refused a step");
                if (StoppedOnTheWay(bStopArmed)) break;
                if (moSession.Outcome() == eOutcome::Running)
                    Check(moSession.Steps() == lTo, "go to step stopped on another step");
                else
                    Check(moSession.Outcome() != eOutcome::Stopped && moSession.Steps() <= lTo,
                          "go to step ended elsewhere");
                break;
            }
            default: {  // a few instructions at once
                const unsigned n = Byte() % 16;
                for (unsigned i = 0; i < n; ++i)
                    if (moSession.StepInstruction() != eHalt::Step) break;
                break;
            }
        }
    }

    static void Toggle(std::set<std::int32_t>& t, std::int32_t l) {
        if (!t.erase(l)) t.insert(l);
    }

    // What a command says about where it stopped must be true there.
    void Halted(eHalt e) {
        switch (e) {
            case eHalt::Breakpoint:
                Check(mtAddrs.count(moSession.PC()) != 0 || mtLines.count(moSession.Line()) != 0,
                      "a breakpoint halt where there is none");
                break;
            case eHalt::End: Check(moSession.Outcome() == eOutcome::Ended, "End halt, but the run did not end"); break;
            case eHalt::Error:
                Check(moSession.Outcome() == eOutcome::Failed && moSession.Failure().has_value(),
                      "Error halt without a failure");
                break;
            case eHalt::Stopped: Check(moSession.Outcome() == eOutcome::Stopped, "Stopped halt, but not stopped"); break;
            default: Check(moSession.Outcome() == eOutcome::Running, "the run halted as going on, but is not"); break;
        }
    }

    // A stop pressed while a replay goes on ends the run there, short of the step
    // the replay was going to: still a step the run went through.
    bool StoppedOnTheWay(bool bStopArmed) {
        if (!bStopArmed || moHost.bStopArmed || moSession.Outcome() != eOutcome::Stopped) return false;
        Remember();
        return true;
    }

    // Back k instructions, then k forward: the state must be the one left.
    void StepBack(unsigned k) {
        const tSnapshot oBefore = moSession.Snapshot();
        const std::int64_t n = oBefore.lSteps;
        const bool bStopArmed = moHost.bStopArmed;
        const bool bOk = moSession.StepBack(k);
        Check(bOk == (n > 0), "step back refused (or took) a step it should not");
        if (!bOk || StoppedOnTheWay(bStopArmed)) return;
        const std::int64_t lBack = n > static_cast<std::int64_t>(k) ? n - k : 0;
        Check(moSession.Steps() == lBack && moSession.Outcome() == eOutcome::Running,
              "step back did not reach the step it asked for");
        Remember();
        while (moSession.Steps() < n && moSession.StepInstruction() == eHalt::Step) {
        }
        // A failure is one instruction past the steps counted.
        if (oBefore.eState == eOutcome::Failed && moSession.Outcome() == eOutcome::Running)
            moSession.StepInstruction();
        Same(oBefore, moSession.Snapshot(), "step back and the same steps forward do not meet");
        if (oBefore.eState == eOutcome::Stopped) moSession.Stop();
    }

    void RunToTheEnd() {
        mtLines.clear();
        mtAddrs.clear();
        moSession.SetLineBreakpoints(mtLines);
        moSession.SetAddressBreakpoints(mtAddrs);
        moHost.bPauseArmed = moHost.bStopArmed = false;
        // A stopped run starts again by replay, to the step it stood on.
        if (moSession.Outcome() == eOutcome::Stopped) {
            const tSnapshot oWas = moSession.Snapshot();
            Check(moSession.GoToStep(oWas.lSteps), "go to step refused a stopped run");
            Same(oWas, moSession.Snapshot(), "a stopped run replayed to its step shows another state");
        }
        while (moSession.Outcome() == eOutcome::Running && !OverBudget()) {
            const eHalt e = moSession.Continue();
            Halted(e);
            Check(e != eHalt::Breakpoint, "a breakpoint halt with no breakpoints");
        }
        Remember();
    }

    // The plain run, made for exactly as many steps as the session made when the
    // session did not finish.
    void CompareWithPlainRun() {
        const bool bFinished = moSession.Outcome() != eOutcome::Running;
        const std::int64_t lSteps = moSession.Steps();
        if (!bFinished && lSteps == 0) return;
        AnswerHost oHost(mtAnswers);
        const fuzz::tOutcome oPlain = fuzz::RunFast(*moCode.oCode, {static_cast<std::uint64_t>(lSteps) + (bFinished ? 1 : 0), cStack::kDefaultLimit}, oHost, kSeed);

        TextBuffer out;
        out.InsertAtCaret(moSession.Output());
        fuzz::tOutcome oSession = fuzz::Capture(moSession.Watch().Machine(), out);
        if (moSession.Failure()) {
            oSession.bError = true;
            oSession.lNumber = moSession.Failure()->Number();
            oSession.sDescription = moSession.Failure()->Description();
        }
        fuzz::tOutcome oCompared = oPlain;
        if (!bFinished) {
            // The plain run stopped at its step limit, where the session stood.
            const std::string sLimit = cRunTimeError::Describe(kRteStepLimit, 0);
            if (!oPlain.bError || oPlain.sDescription.rfind(sLimit.substr(0, sLimit.rfind(" Line: ")), 0) != 0) {
                fuzz::Print("plain", oPlain);
                Fail("the plain run ended before the steps the session made", msProgram);
            }
            oCompared.bError = false;
            oCompared.lNumber = 0;
            oCompared.sDescription.clear();
        }
        // The record of answers reaches as far as the run ever went; a run stepped
        // back and left there has used only part of it.
        const bool bInputs = bFinished || lSteps >= mlFurthest ? oHost.Asked() == moSession.Inputs().size()
                                                                : oHost.Asked() <= moSession.Inputs().size();
        if (oCompared == oSession && bInputs) return;
        fuzz::Print("plain", oPlain);
        fuzz::Print("session", oSession);
        std::fprintf(stderr, "inputbox: plain %zu, session %zu\n", oHost.Asked(), moSession.Inputs().size());
        Fail("the session's run and the plain run differ", msProgram);
    }

    const std::string& msProgram;
    const tProgramCode& moCode;
    const std::vector<std::optional<std::string>> mtAnswers;
    const std::uint8_t* mpData;
    std::size_t mlSize;
    std::size_t mlNext = 0;
    SessionHost moHost;
    cDebugSession moSession;
    std::int32_t miLines = 1;
    std::int64_t mlFurthest = 0;  // the most steps the run has stood on
    std::set<std::int32_t> mtLines, mtAddrs;
    std::map<std::pair<std::int64_t, bool>, tSnapshot> mtSeen;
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

    cProgram oCompiler(fuzz::DialectParser(), fuzz::DataDir() + "/nbxres.vb");
    LineList lstLog;
    if (!oCompiler.Compile(sProgram, lstLog)) {
        if (bGenerated) {
            for (const auto& s : lstLog.Lines()) std::fprintf(stderr, "%s\n", s.c_str());
            Fail("a generated program did not compile", sProgram);
        }
        return 0;
    }
    const tProgramCode oCode{oCompiler.GetByteCode(), oCompiler.GetSymbTable(), oCompiler.GetSourceMap()};
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i, ++lUsed) w = (w << 8) | (lUsed < lSize ? pData[lUsed] : 0u);
    lUsed = lUsed < lSize ? lUsed : lSize;
    Driver(sProgram, oCode, Answers(w), pData + lUsed, lSize - lUsed).Run();
    return 0;
}
