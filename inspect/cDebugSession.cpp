#include "inspect/cDebugSession.h"

#include <algorithm>
#include <chrono>

#include "compiler/cSymbTable.h"
#include "vm/cByteCode.h"
#include "vm/cRunTimeError.h"

namespace nbx {

bool IsStopRequest(const cError& oError) { return IsRunTimeError(oError, kRteStopped); }

void cDebugSession::cReplayHost::MessageBox(std::string_view sText, std::string_view sCaption) {
    if (!bSilent && pUser) pUser->MessageBox(sText, sCaption);
}

std::optional<std::string> cDebugSession::cReplayHost::InputBox(std::string_view sPrompt, std::string_view sCaption) {
    if (lNext < tAnswers.size()) return tAnswers[lNext++];
    std::optional<std::string> s = pUser ? pUser->InputBox(sPrompt, sCaption) : std::nullopt;
    tAnswers.push_back(s);
    lNext = tAnswers.size();
    return s;
}

// Also while silent: a long replay must leave the user interface answering (and
// able to ask for a stop).
void cDebugSession::cReplayHost::PumpEvents() {
    if (pUser) pUser->PumpEvents();
}

std::string cDebugSession::OutputPart(std::size_t lFrom, std::size_t lCount) const {
    if (moOutput.pLive) {
        const std::string sLive = moOutput.pLive->Text();
        return lFrom < sLive.size() ? sLive.substr(lFrom, lCount) : std::string();
    }
    const std::string_view sText = moOutput.oBuffer.View();
    return lFrom < sText.size() ? std::string(sText.substr(lFrom, lCount)) : std::string();
}

std::size_t cDebugSession::OutputSize() const {
    return moOutput.pLive ? moOutput.pLive->Text().size() : moOutput.oBuffer.View().size();
}

cDebugSession::cDebugSession(tProgramCode oProgram, Host* oHost)
    : moProgram(std::move(oProgram)), moWatch(moProgram.oCode, moProgram.oSymbols, &moReplay) {
    moReplay.pUser = oHost;
}

void cDebugSession::Start(std::optional<std::uint64_t> lSeed) {
    mlSeed = lSeed ? *lSeed
                   : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    moReplay.tAnswers.clear();
    mlReplayed = 0;
    Restart();
}

// The run from address 0 with the session's seed, reading the recorded answers
// from their first.
void cDebugSession::Restart() {
    ++mlOutputGeneration;
    mbFreeSliced = false;
    moReplay.lNext = 0;
    moWatch.Machine().SetRandomSeed(mlSeed);
    moWatch.Start(moOutput);
    meOutcome = moWatch.Failure() ? eOutcome::Failed : eOutcome::Running;
    mbStarted = true;
    mbRan = false;
    mbEntered = false;
    moLastStatement = {};
    moCommand = {};
    mtMismatch.clear();
    mbPause.store(false, std::memory_order_relaxed);
    mbStop.store(false, std::memory_order_relaxed);
}

std::int32_t cDebugSession::Statement() const {
    return moProgram.oSourceMap ? moProgram.oSourceMap->StatementAt(PC()) : cSourceMap::kNoStatement;
}

std::int32_t cDebugSession::LineOfStatement(std::int32_t lStatement) const {
    if (!moProgram.oSourceMap || lStatement < 0) return 0;
    const tSourceStatement& o = moProgram.oSourceMap->Statement(lStatement);
    return o.bLibrary ? 0 : o.oSpan.lFirstLine;
}

std::int32_t cDebugSession::Line() const { return LineOfStatement(Statement()); }

bool cDebugSession::IsRunStart(std::int32_t lAddr) const {
    if (!moProgram.oSourceMap) return false;
    const auto& t = moProgram.oSourceMap->Runs();
    const auto it = std::lower_bound(t.begin(), t.end(), lAddr, [](const auto& o, std::int32_t l) { return o.first < l; });
    return it != t.end() && it->first == lAddr;
}

cDebugSession::eHalt cDebugSession::Halted() const {
    switch (meOutcome) {
        case eOutcome::Ended: return eHalt::End;
        case eOutcome::Stopped: return eHalt::Stopped;
        default: return eHalt::Error;
    }
}

// One instruction; notes the types an operator is about to meet, so that a type
// mismatch can name them, and whether a statement was entered.
cDebugSession::eHalt cDebugSession::Advance() {
    if (!mbStarted) Start();
    // A step in a plain run watches it from where it stands.
    if (mbFreeSliced && PauseFreeRun() != eHalt::Paused) return Halted();
    TakeStopRequest();
    if (IsStopped()) return Halted();
    std::vector<std::string> tMeeting;
    if (moProgram.oCode && PC() >= 0 && PC() < moProgram.oCode->Count()) {
        const std::int32_t op = cByteCode::OpCodeOf(moProgram.oCode->Data(PC()));
        const cStack& s = moWatch.Machine().GetStackVar();
        if (op == IBINOP && s.Count() >= 2)
            tMeeting = {TypeName(s.Element(s.Count() - 2).iType), TypeName(s.Element(s.Count() - 1).iType)};
        else if (op == IPOPJF && s.Count() >= 1)
            tMeeting = {TypeName(s.Element(s.Count() - 1).iType), TypeName(kTypeBoolean)};
    }
    mbRan = true;
    const cMachineWatch::eHalt e = moWatch.StepInstruction();
    mbEntered = false;
    if (e == cMachineWatch::eHalt::End) {
        meOutcome = eOutcome::Ended;
        return eHalt::End;
    }
    if (e == cMachineWatch::eHalt::Error) {
        meOutcome = eOutcome::Failed;
        if (moWatch.Failure() && IsRunTimeError(*moWatch.Failure(), kRteTypeMismatch)) mtMismatch = tMeeting;
        return eHalt::Error;
    }
    const tPosition oHere = Here();
    if (oHere.lStatement != cSourceMap::kNoStatement) {
        mbEntered = !(oHere == moLastStatement);
        moLastStatement = oHere;
    }
    return eHalt::Step;
}

void cDebugSession::TakeStopRequest() {
    if (mbStop.exchange(false, std::memory_order_relaxed) && !IsStopped()) meOutcome = eOutcome::Stopped;
}

void cDebugSession::Stop() {
    if (mbStarted && !IsStopped()) meOutcome = eOutcome::Stopped;
    mbFreeSliced = false;
}

cDebugSession::eHalt cDebugSession::RunFreeSlice(std::uint64_t lSlice) {
    if (!mbFreeSliced) {
        if (!mbStarted) Start();
        else if (mbRan) Restart();
        mbPause.store(false, std::memory_order_relaxed);
        mbFreeSliced = true;
        mbRan = true;
    }
    TakeStopRequest();
    if (IsStopped()) {
        mbFreeSliced = false;
        return Halted();
    }
    mbFree.store(true, std::memory_order_relaxed);
    cMachineWatch::eHalt e = cMachineWatch::eHalt::Paused;
    try {
        e = moWatch.RunFreeOn(lSlice);
    } catch (...) {
        mbFree.store(false, std::memory_order_relaxed);
        throw;
    }
    mbFree.store(false, std::memory_order_relaxed);
    if (e == cMachineWatch::eHalt::End) meOutcome = eOutcome::Ended;
    if (e == cMachineWatch::eHalt::Error) meOutcome = eOutcome::Failed;
    TakeStopRequest();
    if (IsStopped()) {
        mbFreeSliced = false;
        return Halted();
    }
    if (mbPause.exchange(false, std::memory_order_relaxed)) return PauseFreeRun();
    return eHalt::Slice;
}

cDebugSession::eHalt cDebugSession::PauseFreeRun() {
    if (!mbFreeSliced) return IsStopped() ? Halted() : eHalt::Paused;
    mbFreeSliced = false;
    if (IsStopped()) return Halted();
    const std::int64_t lStoppedAt = Steps();
    if (!moWatch.ReadFrames()) {
        // The calls in progress could not be read off the stack: the same run is
        // made again, silently, and watched up to there.
        const std::uint64_t lGeneration = mlOutputGeneration;
        Restart();
        mlOutputGeneration = lGeneration;
        moReplay.bSilent = true;
        Replay(lStoppedAt);
        moReplay.bSilent = false;
        if (IsStopped()) return Halted();
    }
    mbRan = true;
    const tPosition oHere = Here();
    if (oHere.lStatement != cSourceMap::kNoStatement) moLastStatement = oHere;
    return eHalt::Paused;
}

cDebugSession::eHalt cDebugSession::StepInstruction() { return Advance(); }
cDebugSession::eHalt cDebugSession::StepLine() { return Run(eGoal::Statement, 0); }
cDebugSession::eHalt cDebugSession::StepOver() { return Run(eGoal::Over, 0); }
cDebugSession::eHalt cDebugSession::StepOut() { return Run(eGoal::Out, 0); }
cDebugSession::eHalt cDebugSession::RunToLine(std::int32_t lLine) { return Run(eGoal::Line, lLine); }
cDebugSession::eHalt cDebugSession::Continue() { return Run(eGoal::Continue, 0); }

cDebugSession::eHalt cDebugSession::Run(eGoal eWhat, std::int32_t lLine) {
    if (!mbStarted) Start();
    // A stop asked for since the last command comes first.
    TakeStopRequest();
    // An address breakpoint on the very first instruction is met before it runs;
    // later, the instruction a command starts on is where the last one stopped.
    if (!mbRan && !IsStopped() && mtAddrBreaks.count(PC()) != 0) {
        mbRan = true;
        return eHalt::Breakpoint;
    }
    moCommand = {eWhat, lLine, Here()};
    return RunCommand();
}

cDebugSession::eHalt cDebugSession::Resume() {
    if (!mbStarted) Start();
    return RunCommand();
}

cDebugSession::eHalt cDebugSession::RunCommand() {
    const auto [eWhat, lLine, oStart] = moCommand;
    // A pause asked for between commands is no pause of this one.
    mbPause.store(false, std::memory_order_relaxed);
    for (std::int64_t n = 1;; ++n) {
        const eHalt e = Advance();
        if (e != eHalt::Step) return e;
        const tPosition oHere = Here();
        if (mtAddrBreaks.count(PC()) != 0) return eHalt::Breakpoint;
        if (mbEntered && !mtLineBreaks.empty() && mtLineBreaks.count(Line()) != 0 && IsRunStart(PC()))
            return eHalt::Breakpoint;
        switch (eWhat) {
            case eGoal::Statement:
                if (mbEntered) return eHalt::Statement;
                break;
            case eGoal::Over:
                // Back on the start's own statement after a call it made is not a new one.
                if (mbEntered && oHere.lDepth <= oStart.lDepth && !(oHere == oStart)) return eHalt::Statement;
                break;
            case eGoal::Out:
                if (oHere.lDepth < oStart.lDepth) return eHalt::Arrived;
                break;
            case eGoal::Line:
                if (mbEntered && Line() == lLine) return eHalt::Arrived;
                break;
            case eGoal::Continue: break;
        }
        if (mlSlice != 0 && static_cast<std::uint64_t>(n) >= mlSlice) return eHalt::Slice;
        if (n % kCheckEvery == 0) {
            if (mbPause.exchange(false, std::memory_order_relaxed)) return eHalt::Paused;
            moReplay.PumpEvents();
        }
    }
}

bool cDebugSession::StepBack(std::int64_t lSteps) {
    if (!mbStarted || Steps() == 0 || lSteps <= 0) return false;
    return GoToStep(Steps() > lSteps ? Steps() - lSteps : 0);
}

cDebugSession::eHalt cDebugSession::RunFree(OutputBox& txtLive) {
    if (!mbStarted) Start();
    else if (mbRan) Restart();
    // As with the other commands, a pause asked for before is no pause of this run.
    mbPause.store(false, std::memory_order_relaxed);
    if (IsStopped()) return Halted();
    moOutput.pLive = &txtLive;
    mbFree.store(true, std::memory_order_relaxed);
    std::int64_t lStoppedAt = 0;
    const cMachineWatch::eHalt e = moWatch.RunFree(lStoppedAt);
    mbFree.store(false, std::memory_order_relaxed);
    moOutput.oBuffer.Clear();
    moOutput.oBuffer.InsertAtCaret(txtLive.Text());
    moOutput.pLive = nullptr;
    mbRan = true;
    if (e == cMachineWatch::eHalt::End) meOutcome = eOutcome::Ended;
    if (e == cMachineWatch::eHalt::Error) meOutcome = eOutcome::Failed;
    if (IsStopped()) return Halted();
    mbPause.store(false, std::memory_order_relaxed);
    if (mbStop.exchange(false, std::memory_order_relaxed)) {
        meOutcome = eOutcome::Stopped;
        return eHalt::Stopped;
    }
    if (Steps() != lStoppedAt) {
        // The calls in progress could not be read off the stack: the watch stands
        // at the start again, and only stepping there names them.
        Restart();
        moReplay.bSilent = true;
        Replay(lStoppedAt);
        moReplay.bSilent = false;
        if (IsStopped()) return Halted();
    }
    const tPosition oHere = Here();
    if (oHere.lStatement != cSourceMap::kNoStatement) moLastStatement = oHere;
    return eHalt::Paused;
}

bool cDebugSession::TakeUpPlainRun(std::uint64_t lSeed, std::vector<std::optional<std::string>> tInputs,
                                   std::int64_t lSteps) {
    mlSeed = lSeed;
    moReplay.tAnswers = std::move(tInputs);
    Restart();
    moReplay.bSilent = true;
    Replay(lSteps);
    moReplay.bSilent = false;
    return !IsStopped() && Steps() == lSteps;
}

bool cDebugSession::GoToStep(std::int64_t lStep) {
    if (lStep < 0) return false;
    if (!mbStarted) Start();
    // A stop asked for since the last command ends the run where it stands, as it
    // ends any other next command; the run made anew would forget it.
    if (!IsStopped() && mbStop.exchange(false, std::memory_order_relaxed)) {
        meOutcome = eOutcome::Stopped;
        return true;
    }
    if (lStep < Steps() || IsStopped()) {
        Restart();
        moReplay.bSilent = true;
    }
    Replay(lStep);
    moReplay.bSilent = false;
    return true;
}

// Forward to lStep. From the start the machine's fast loop gets there at the
// speed of a plain run, and the calls in progress are read off the stack
// afterwards; where that cannot be done, instruction by instruction.
void cDebugSession::Replay(std::int64_t lStep) {
    if (lStep > Steps()) mlReplayed += lStep - Steps();
    if (Steps() == 0 && lStep > kFastFrom) {
        if (moWatch.FastForward(lStep)) {
            mbRan = true;
            const tPosition oHere = Here();
            if (oHere.lStatement != cSourceMap::kNoStatement) moLastStatement = oHere;
            return;
        }
        moReplay.lNext = 0;  // the watch stands at the start again
    }
    while (Steps() < lStep && Advance() == eHalt::Step) {
        if (Steps() % kCheckEvery == 0) moReplay.PumpEvents();
    }
    // A stop asked for by the events pumped on arrival ends the replay here, as one
    // asked for on the way does; left for the next command, it would end that
    // command before its first step.
    TakeStopRequest();
}

std::vector<tCell> cDebugSession::VarCells(std::int32_t lFrom, std::int32_t lCount) const {
    const cStack& oStack = moWatch.Machine().GetStackVar();
    std::vector<tCell> t;
    const std::int32_t lEnd = lCount < 0 ? oStack.Count() : static_cast<std::int32_t>(std::min<std::int64_t>(
                                                                 oStack.Count(), static_cast<std::int64_t>(lFrom) + lCount));
    for (std::int32_t i = std::max(lFrom, 0); i < lEnd; ++i) {
        const tStackEl e = oStack.Element(i);
        t.push_back({i, e.iType, moWatch.VarNameAt(i), TypeName(e.iType), ValueLiteral(e.vValue),
                     moWatch.FrameLabel(moWatch.VarFrameOf(i))});
    }
    return t;
}

std::vector<tCell> cDebugSession::AddrCells(std::int32_t lFrom, std::int32_t lCount) const {
    const cStack& oStack = moWatch.Machine().GetStackAddr();
    std::vector<tCell> t;
    const std::int32_t lEnd = lCount < 0 ? oStack.Count() : static_cast<std::int32_t>(std::min<std::int64_t>(
                                                                 oStack.Count(), static_cast<std::int64_t>(lFrom) + lCount));
    for (std::int32_t i = std::max(lFrom, 0); i < lEnd; ++i) {
        const tStackEl e = oStack.Element(i);
        t.push_back({i, e.iType, moWatch.AddrNameAt(i), TypeName(e.iType), ValueLiteral(e.vValue),
                     moWatch.FrameLabel(moWatch.AddrFrameOf(i))});
    }
    return t;
}

tInstruction cDebugSession::Instruction(std::int32_t lAddr) const {
    if (!moProgram.oCode) return {};
    return DecodeInstruction(*moProgram.oCode, lAddr, &moWatch.Names());
}

cDebugSession::tSnapshot cDebugSession::Snapshot() const {
    tSnapshot o;
    const cVirtualMachine& m = moWatch.Machine();
    o.lSteps = Steps();
    o.lPC = m.GetPC();
    o.lBP = m.GetBP();
    o.lRow = m.GetRow();
    o.lStatement = Statement();
    if (moProgram.oSourceMap) o.oSpan = moProgram.oSourceMap->Statement(o.lStatement).oSpan;
    o.sInstruction = Instruction(o.lPC).Text();
    o.tVar = VarCells();
    o.tAddr = AddrCells();
    o.sOutput = Output();
    o.eState = meOutcome;
    if (Failure()) o.sError = Failure()->Description();
    else if (meOutcome == eOutcome::Stopped) o.sError = "Stopped";
    return o;
}

}  // namespace nbx
