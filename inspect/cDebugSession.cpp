#include "inspect/cDebugSession.h"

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
}

cDebugSession::eHalt cDebugSession::StepInstruction() { return Advance(); }
cDebugSession::eHalt cDebugSession::StepLine() { return Run(eGoal::Statement, 0); }
cDebugSession::eHalt cDebugSession::StepOver() { return Run(eGoal::Over, 0); }
cDebugSession::eHalt cDebugSession::StepOut() { return Run(eGoal::Out, 0); }
cDebugSession::eHalt cDebugSession::RunToLine(std::int32_t lLine) { return Run(eGoal::Line, lLine); }
cDebugSession::eHalt cDebugSession::Continue() { return Run(eGoal::Continue, 0); }

cDebugSession::eHalt cDebugSession::Run(eGoal eWhat, std::int32_t lLine) {
    if (!mbStarted) Start();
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
        if (mbEntered && !mtLineBreaks.empty() && mtLineBreaks.count(Line()) != 0) return eHalt::Breakpoint;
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

namespace {

// A cell lies in the innermost frame that begins at or below it (frames lie in
// call order, bottom first). The cells are visited bottom up, so one walk over the
// frames serves them all: a stack thousands of calls deep is named in linear time.
std::vector<tCell> Cells(const cStack& oStack, const std::vector<std::string>& tNames,
                         const std::vector<cMachineWatch::tFrame>& tFrames, bool bAddr) {
    std::vector<tCell> t;
    t.reserve(static_cast<std::size_t>(oStack.Count()));
    std::size_t lFrame = 0;
    std::string sFrame = "main";
    for (std::int32_t i = 0; i < oStack.Count(); ++i) {
        for (; lFrame < tFrames.size() && (bAddr ? tFrames[lFrame].lAddrBase : tFrames[lFrame].lBase) <= i; ++lFrame)
            sFrame = tFrames[lFrame].oProc ? tFrames[lFrame].oProc->sName : std::string("new frame");
        const tStackEl e = oStack.Element(i);
        tCell c;
        c.lIndex = i;
        c.iType = e.iType;
        c.sName = static_cast<std::size_t>(i) < tNames.size() ? tNames[static_cast<std::size_t>(i)] : std::string();
        c.sTypeName = TypeName(e.iType);
        c.sValue = ValueLiteral(e.vValue);
        c.sFrame = sFrame;
        t.push_back(std::move(c));
    }
    return t;
}

}  // namespace

std::vector<tCell> cDebugSession::VarCells() const {
    return Cells(moWatch.Machine().GetStackVar(), moWatch.VarNames(), moWatch.Frames(), false);
}

std::vector<tCell> cDebugSession::AddrCells() const {
    return Cells(moWatch.Machine().GetStackAddr(), moWatch.AddrNames(), moWatch.Frames(), true);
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
