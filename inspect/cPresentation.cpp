#include "inspect/cPresentation.h"

#include <algorithm>
#include <utility>

#include "compiler/cProgram.h"
#include "compiler/cSymbTable.h"
#include "inspect/Decode.h"
#include "inspect/Hints.h"
#include "inspect/SourceLinks.h"
#include "inspect/cStackNames.h"
#include "vm/cByteCode.h"
#include "vm/cRunTimeError.h"

namespace nbx {

// A command on its way: the event pump sees IsBusy, and a box the host leaves the
// machine with (an exception) leaves the command cut short, for Resume.
struct cPresentation::tBusy {
    cPresentation& o;
    explicit tBusy(cPresentation& oModel) : o(oModel) {
        o.mbBusy = true;
        o.mbMidCommand = true;
        o.moStatus.eState = eRunState::Running;
    }
    ~tBusy() { o.mbBusy = false; }
};

cPresentation::cPresentation(GrammarParser& oParser, std::string sLibraryPath, Host& oHost)
    : moParser(oParser), msLibraryPath(std::move(sLibraryPath)), moHost(oHost) {}

cPresentation::~cPresentation() = default;

// ---------------------------------------------------------------- the program

void cPresentation::Open(std::string sName, std::string sText) {
    ForgetProgram();
    moLines.Clear();
    mtAddrBreaks.clear();
    msName = std::move(sName);
    msText = std::move(sText);
    ++mlVersion;
    mbHasCompiled = false;
}

void cPresentation::Edit(std::string sText) {
    if (sText == msText) return;
    moLines.Follow(msText, sText);
    msText = std::move(sText);
    ++mlVersion;
    if (moSession) moSession->SetLineBreakpoints(RunLines());
}

std::string cPresentation::Title() const {
    return "Execution Window - " + (msName.empty() ? std::string("Untitled") : msName);
}

void cPresentation::ForgetProgram() {
    EndRun();
    moProgram = {};
    moMap.reset();
    mtListing.clear();
    mtSymbols.clear();
    mtLog.clear();
    mtDiagnostics.clear();
    msCompiledText.clear();
    moFrontEnd.reset();
    mbCompiledOk = false;
    moStatus = {};
}

bool cPresentation::Compile() {
    const std::shared_ptr<const cByteCode> oBefore = moProgram.oCode;
    ForgetProgram();
    // The compiler pumps the host's events, and the user may type meanwhile:
    // it compiles a copy of the text as it is now, and an edit made during the
    // compilation leaves the result stale.
    std::string sText = msText;
    const std::uint64_t lVersion = mlVersion;
    cProgram oCompiler(moParser, msLibraryPath);
    LineList lstLog;
    mbCompiledOk = oCompiler.Compile(sText, lstLog);
    mbHasCompiled = true;
    mlCompiledVersion = lVersion;
    msCompiledText = std::move(sText);
    mtLog = lstLog.Lines();
    mtDiagnostics = DiagnosticsOf(mtLog, msCompiledText, oCompiler.GetSymbTable().get());
    // Breakpoints on addresses belong to the code they were set in.
    mtAddrBreaks.clear();
    (void)oBefore;
    if (!mbCompiledOk) {
        moStatus = {eRunState::NotCompiled, 0, {}};
        return false;
    }
    moProgram = {oCompiler.GetByteCode(), oCompiler.GetSymbTable(), oCompiler.GetSourceMap()};
    const cStackNames oNames(moProgram.oSymbols);
    moMap = std::make_unique<cCodeMap>(*moProgram.oCode, oNames.Entries());
    for (const tInstruction& o : DecodeProgram(*moProgram.oCode, &oNames))
        mtListing.push_back({o.lAddress, o.sMnemonic, o.sOperands, LineAt(o.lAddress)});
    LineList lstSymbols;
    moProgram.oSymbols->Output(0, lstSymbols);
    mtSymbols = lstSymbols.Lines();
    moStatus = {eRunState::Ready, 0, {}};
    return true;
}

const tFrontEnd& cPresentation::FrontEnd(cViewGrammar& oGrammar) {
    if (!moFrontEnd) {
        moFrontEnd = ComputeFrontEnd(oGrammar, msCompiledText);
        if (moProgram.oCode && moProgram.oSourceMap) AddAddresses(*moFrontEnd, *moProgram.oCode, *moProgram.oSourceMap);
    }
    return *moFrontEnd;
}

// The first line of the statement the instruction at lAddr belongs to; 0 for
// none or the library's.
std::int32_t cPresentation::LineAt(std::int32_t lAddr) const {
    if (!moProgram.oSourceMap) return 0;
    const std::int32_t lStatement = moProgram.oSourceMap->StatementAt(lAddr);
    if (lStatement == cSourceMap::kNoStatement) return 0;
    const tSourceStatement& o = moProgram.oSourceMap->Statement(lStatement);
    return o.bLibrary || !o.oSpan.IsKnown() ? 0 : o.oSpan.lFirstLine;
}

// ---------------------------------------------------------------- links

std::vector<std::int32_t> cPresentation::InstructionsOfLine(std::int32_t lLine) const {
    if (IsStale() || !moMap || !moProgram.oSourceMap) return {};
    return nbx::InstructionsOfLine(*moProgram.oSourceMap, *moMap, lLine);
}

tSourceSpan cPresentation::SpanOfInstruction(std::int32_t lAddr) const {
    if (IsStale() || !moProgram.oSourceMap) return {};
    return StatementSpanAt(*moProgram.oSourceMap, lAddr);
}

std::int32_t cPresentation::ListingRowOf(std::int32_t lAddr) const { return moMap ? moMap->LineOf(lAddr) : -1; }

std::int32_t cPresentation::AddressOfRow(std::int32_t lRow) const { return moMap ? moMap->AddressAt(lRow) : -1; }

// ---------------------------------------------------------------- breakpoints

bool cPresentation::ToggleLineBreakpoint(std::int32_t lLine) {
    const bool bOn = moLines.Toggle(lLine);
    if (moSession) moSession->SetLineBreakpoints(RunLines());
    return bOn;
}

void cPresentation::SetLineBreakpoints(std::set<std::int32_t> tLines) {
    moLines.Set(std::move(tLines));
    if (moSession) moSession->SetLineBreakpoints(RunLines());
}

bool cPresentation::ToggleAddressBreakpoint(std::int32_t lAddr) {
    if (ListingRowOf(lAddr) < 0) return false;
    const bool bOn = mtAddrBreaks.erase(lAddr) == 0;
    if (bOn) mtAddrBreaks.insert(lAddr);
    if (moSession) moSession->SetAddressBreakpoints(mtAddrBreaks);
    return bOn;
}

void cPresentation::ClearBreakpoints() {
    moLines.Clear();
    mtAddrBreaks.clear();
    if (!moSession) return;
    moSession->SetLineBreakpoints({});
    moSession->SetAddressBreakpoints({});
}

// A line breakpoint holds where a run of its statement's code begins.
bool cPresentation::StandsOnBreakpoint() const {
    if (!moSession || !mbWatched) return false;
    const std::int32_t lPC = moSession->PC();
    if (mtAddrBreaks.count(lPC) != 0) return true;
    if (!moProgram.oSourceMap || moLines.Lines().empty()) return false;
    const auto& tRuns = moProgram.oSourceMap->Runs();
    return std::any_of(tRuns.begin(), tRuns.end(), [lPC](const auto& o) { return o.first == lPC; }) &&
           RunLines().count(moSession->Line()) != 0;
}

// The run's code has the lines of the text compiled last: after edits the
// breakpoints are followed back over them to those lines (one on a line the
// edits made has none there).
std::set<std::int32_t> cPresentation::RunLines() const {
    if (!IsStale()) return moLines.Lines();
    cLineBreakpoints oRun;
    oRun.Set(moLines.Lines());
    oRun.Follow(msText, msCompiledText);
    return oRun.Lines();
}

// ---------------------------------------------------------------- the run

bool cPresentation::IsWatching() const { return moSession && mbWatched && IsRunning(); }

bool cPresentation::IsRunning() const {
    return moSession && moSession->Outcome() == cDebugSession::eOutcome::Running;
}

void cPresentation::EndRun() {
    moSession.reset();
    mbWatched = false;
    mbMidCommand = false;
    mtUndo.clear();
    mbOutOfMain = false;
    mlShownOutput = 0;
    mbClearOutput = true;
    if (HasProgram()) moStatus = {eRunState::Ready, 0, {}};
}

bool cPresentation::StartWatch() {
    if (!HasProgram()) return false;
    EndRun();
    moSession = std::make_unique<cDebugSession>(moProgram, &moHost);
    moSession->SetLineBreakpoints(RunLines());
    moSession->SetAddressBreakpoints(mtAddrBreaks);
    moSession->SetSlice(mlSlice);
    moSession->Start();
    mbWatched = true;
    mlShownGeneration = moSession->OutputGeneration() - 1;  // the first look shows it all
    moStatus = {eRunState::Stepped, moSession->Line(), {}};
    return true;
}

void cPresentation::Run() {
    if (!StartWatch()) return;
    if (HasBreakpoints()) {
        Step(eStep::Continue);
        return;
    }
    mbWatched = false;
    meLast = eStep::Continue;
    tBusy oBusy(*this);
    AfterHalt(moSession->RunFreeSlice(mlSlice));
}

void cPresentation::Resume() {
    if (!moSession || !mbMidCommand || !IsRunning()) return;
    if (!mbWatched) {
        tBusy oBusy(*this);
        AfterHalt(moSession->RunFreeSlice(mlSlice));
        return;
    }
    tBusy oBusy(*this);
    moSession->SetSlice(mlSlice);
    AfterHalt(meLast == eStep::Instruction ? moSession->StepInstruction() : moSession->Resume());
}

// Statements of the resource library have no line in the program: a step by
// line, over or out goes on through them, back to the program's own.
cDebugSession::eHalt cPresentation::RunStep(eStep eWhat, std::int32_t lLine) {
    using H = cDebugSession::eHalt;
    cDebugSession& s = *moSession;
    switch (eWhat) {
        case eStep::Instruction: return s.StepInstruction();
        case eStep::Line: {
            // A new run already stands on its first statement, which the session
            // enters only with its first instruction: the step goes on to the next.
            bool bOnFirst = s.Steps() == 0 && s.Statement() != cSourceMap::kNoStatement;
            const std::int32_t lFirst = s.Statement();
            for (;;) {
                const H e = s.StepLine();
                if (e != H::Statement) return e;
                const bool bStillFirst = bOnFirst && s.Statement() == lFirst && s.Depth() == 0;
                bOnFirst = false;
                if (!bStillFirst && s.Line() != 0) return e;
            }
        }
        case eStep::Over:
        case eStep::Out: {
            H e = eWhat == eStep::Over ? s.StepOver() : s.StepOut();
            while ((e == H::Statement || e == H::Arrived) && s.Line() == 0) e = s.StepOver();
            return e;
        }
        case eStep::ToLine: return s.RunToLine(lLine);
        case eStep::Continue: break;
    }
    return s.Continue();
}

void cPresentation::Step(eStep eWhat, std::int32_t lLine) {
    if (mbBusy) return;
    if (!IsRunning()) {
        // A new watched run stands before its first instruction; only Continue
        // and run to line go on from there at once.
        if (!StartWatch() || (eWhat != eStep::Continue && eWhat != eStep::ToLine)) return;
    } else if (!mbWatched) {
        // A plain run between slices is watched on from where it stands.
        Pause();
        if (!IsWatching()) return;
    }
    mtUndo.push_back({moSession->Steps(), eWhat});
    meLast = eWhat;
    // The main program has no call to return from: Step Out there runs on, and
    // the status says why it went so far.
    mbOutOfMain = eWhat == eStep::Out && moSession->Depth() == 0;
    moSession->SetSlice(mlSlice);
    tBusy oBusy(*this);
    AfterHalt(RunStep(eWhat, lLine));
}

bool cPresentation::CanStepBack() const { return IsWatching() && !mbBusy && moSession->Steps() > 0; }

std::string cPresentation::StepBackUnit() const {
    if (mtUndo.empty()) return "instruction";
    switch (mtUndo.back().eWhat) {
        case eStep::Instruction: return "instruction";
        case eStep::Line: return "line";
        case eStep::Over: return "step over";
        case eStep::Out: return "step out";
        case eStep::Continue: return "continue";
        case eStep::ToLine: return "run to line";
    }
    return "instruction";
}

void cPresentation::StepBack() {
    if (!CanStepBack()) return;
    mbOutOfMain = false;
    std::int64_t lTo = moSession->Steps() - 1;
    // The last command went nowhere (a step that stood still) is no step to undo.
    while (!mtUndo.empty() && mtUndo.back().lSteps >= moSession->Steps()) mtUndo.pop_back();
    if (!mtUndo.empty()) {
        lTo = mtUndo.back().lSteps;
        mtUndo.pop_back();
    }
    tBusy oBusy(*this);
    moSession->GoToStep(std::max<std::int64_t>(lTo, 0));
    mbMidCommand = false;
    AfterHalt(moSession->Outcome() == cDebugSession::eOutcome::Stopped ? cDebugSession::eHalt::Stopped
                                                                         : cDebugSession::eHalt::Step);
}

bool cPresentation::AnimationStep() {
    if (mbBusy) return true;
    if (!IsWatching() && !StartWatch()) return false;
    Step(eStep::Instruction);
    return IsWatching() && !StandsOnBreakpoint();
}

void cPresentation::Pause() {
    if (mbBusy) {
        RequestPause();
        return;
    }
    if (!moSession || !IsRunning()) return;
    if (!mbWatched) {
        mbWatched = true;
        AfterHalt(moSession->PauseFreeRun());
        return;
    }
    // A watched command a slice cut short stops where it stands.
    if (mbMidCommand) AfterHalt(cDebugSession::eHalt::Paused);
}

void cPresentation::RequestPause() noexcept {
    if (moSession) moSession->RequestPause();
}

void cPresentation::RequestStop() noexcept {
    if (moSession) moSession->RequestStop();
}

void cPresentation::Stop() {
    if (mbBusy) {
        RequestStop();
        return;
    }
    if (!moSession || !IsRunning()) return;
    moSession->Stop();
    AfterHalt(cDebugSession::eHalt::Stopped);
}

// How a command handed back decides the status; a plain run that failed is
// taken up under watch first, so that the error shows the same named cells,
// frames and advice as one reached by stepping.
void cPresentation::AfterHalt(cDebugSession::eHalt eHalt) {
    using H = cDebugSession::eHalt;
    mbMidCommand = eHalt == H::Slice;
    const std::int32_t lLine = moSession->Line();
    switch (eHalt) {
        case H::Slice: moStatus = {eRunState::Running, lLine, {}}; return;
        case H::Paused:
            mbWatched = true;
            moStatus = {eRunState::Paused, lLine, {}};
            return;
        case H::Breakpoint:
            mbWatched = true;
            moStatus = {eRunState::Breakpoint, lLine, {}};
            return;
        case H::Step:
        case H::Statement:
        case H::Arrived: moStatus = {eRunState::Stepped, lLine, {}}; return;
        case H::End: moStatus = {eRunState::Ended, 0, {}}; return;
        case H::Stopped: moStatus = {eRunState::Stopped, lLine, {}}; return;
        case H::Error:
            if (!mbWatched) TakeUpError();
            mbWatched = true;
            // A stop pressed while the error was taken up ended the run made again
            // short of the error: it stands stopped there.
            if (!moSession->Failure()) {
                AfterHalt(moSession->Outcome() == cDebugSession::eOutcome::Ended ? H::End
                          : IsRunning()                                          ? H::Paused
                                                                                 : H::Stopped);
                return;
            }
            moStatus = {eRunState::Error, ErrorLine(), {}};
            return;
    }
}

void cPresentation::TakeUpError() {
    cDebugSession& s = *moSession;
    if (!s.Failure()) return;
    const cError oFirst = *s.Failure();
    const std::int64_t lBefore = s.Steps();
    mbWatched = true;
    s.SetSlice(0);
    // The same run again, silently, to just before the failing instruction, which
    // then fails under watch. A stop pressed on the way ends it there (AfterHalt
    // shows it so).
    if (!s.GoToStep(lBefore) || s.Outcome() != cDebugSession::eOutcome::Running || s.Steps() != lBefore) return;
    s.StepInstruction();
    (void)oFirst;
}

std::int32_t cPresentation::ErrorLine() const {
    if (!moSession || !moSession->Failure()) return 0;
    const std::int32_t lLine = LineAt(moSession->PC());
    return lLine != 0 ? lLine : moSession->Watch().Machine().GetRow();
}

// ---------------------------------------------------------------- the view

tStatus cPresentation::Status() const {
    tStatus o = moStatus;
    const std::string sLine = std::to_string(o.lLine);
    switch (o.eState) {
        case eRunState::NoProgram: o.sText = "No program compiled: Run compiles the text"; break;
        case eRunState::NotCompiled:
            o.sText = "The program did not compile: the log says why. Run compiles it again";
            break;
        case eRunState::Ready: o.sText = "Compiled, not run: Run or a step command runs it"; break;
        case eRunState::Running:
            if (moSession && mbWatched) o.lLine = moSession->Line();
            o.sText = mbWatched && o.lLine > 0 ? "Running, at line " + std::to_string(o.lLine) : "Running...";
            break;
        case eRunState::Stepped:
            if (o.lLine > 0) o.sText = "At line " + sLine;
            else if (moSession && moSession->Steps() == 0) o.sText = "Watching the run: it stands before its first instruction";
            else o.sText = "In code of no line of the program";
            break;
        // Code of no line: a procedure's entry, the resource library's code.
        case eRunState::Paused:
            o.sText = o.lLine > 0 ? "Paused at line " + sLine : "Paused in code of no line of the program";
            break;
        case eRunState::Breakpoint:
            o.sText = mbOutOfMain ? "No call to return from in the main program: Step Out ran on to the breakpoint on line " + sLine
                                  : "Stopped at a breakpoint on line " + sLine;
            break;
        case eRunState::Ended:
            o.sText = mbOutOfMain ? "Run ended: Step Out in the main program has no call to return from" : "Run ended";
            break;
        case eRunState::Error:
            o.sText = "Runtime Error: " + (moSession && moSession->Failure() ? moSession->Failure()->Description()
                                                                             : std::string());
            break;
        case eRunState::Stopped:
            o.sText = o.lLine > 0 ? "Stopped at line " + sLine : "Stopped in code of no line of the program";
            break;
    }
    if (IsStale() && o.eState != eRunState::NoProgram)
        o.sText += " (the text changed since: the panes show the text compiled last)";
    return o;
}

tMachineView cPresentation::Machine() const {
    tMachineView o;
    if (!moSession) return o;
    const cDebugSession& s = *moSession;
    const cMachineWatch& w = s.Watch();
    const cVirtualMachine& m = w.Machine();
    const bool bEnded = s.Outcome() == cDebugSession::eOutcome::Ended;
    o.bShown = true;
    o.bNamed = mbWatched;
    o.lPC = m.GetPC();
    o.lBP = m.GetBP();
    o.lLine = bEnded ? 0 : LineAt(o.lPC);
    o.lListingRow = bEnded ? -1 : ListingRowOf(o.lPC);
    o.lSteps = s.Steps();
    o.lDepth = s.Depth();
    o.lVarCount = m.GetStackVar().Count();
    o.lAddrCount = m.GetStackAddr().Count();
    if (const cMachineWatch::tFrame* f = mbWatched ? w.CurrentFrame() : nullptr) {
        o.lFrameVarFrom = std::min(f->lBase, o.lVarCount);
        o.lFrameVarTo = o.lVarCount;
        o.lFrameAddrFrom = std::min(f->lAddrBase, o.lAddrCount);
        o.lFrameAddrTo = std::min(o.lAddrCount, f->lAddrBase + 3);
        o.lBaseCell = o.lBP < o.lVarCount ? o.lBP : -1;
    }
    o.sRegisters = "PC " + std::to_string(o.lPC) + "  BP " + std::to_string(o.lBP) + "  Line " + std::to_string(o.lLine);
    return o;
}

std::vector<tCell> cPresentation::VarCells(std::int32_t lFrom, std::int32_t lCount) const {
    if (!moSession) return {};
    std::vector<tCell> t = moSession->VarCells(lFrom, lCount);
    // A plain run on its way has not followed its calls: only the globals have names.
    if (!mbWatched) {
        const std::size_t lGlobals = moSession->Watch().Names().Globals().size();
        for (tCell& c : t)
            if (static_cast<std::size_t>(c.lIndex) >= lGlobals) c.sFrame.clear();
    }
    return t;
}

std::vector<tCell> cPresentation::AddrCells(std::int32_t lFrom, std::int32_t lCount) const {
    if (!moSession) return {};
    std::vector<tCell> t = moSession->AddrCells(lFrom, lCount);
    if (!mbWatched)
        for (tCell& c : t) {
            c.sName.clear();
            c.sFrame.clear();
        }
    return t;
}

tOutputUpdate cPresentation::TakeOutput() {
    tOutputUpdate o;
    o.bReplace = std::exchange(mbClearOutput, false);
    if (!moSession) return o;
    const std::size_t lSize = moSession->OutputSize();
    if (moSession->OutputGeneration() != mlShownGeneration || lSize < mlShownOutput) {
        o.bReplace = true;
        mlShownOutput = 0;
        mlShownGeneration = moSession->OutputGeneration();
    }
    if (lSize > mlShownOutput) o.sText = moSession->OutputPart(mlShownOutput);
    mlShownOutput = lSize;
    return o;
}

std::string cPresentation::RunHint() const {
    if (!moSession || !moSession->Failure() || !IsRunTimeError(*moSession->Failure(), kRteTypeMismatch)) return {};
    const std::vector<std::string>& t = moSession->MismatchTypes();
    if (t.size() == 2) return TypeMismatchHint(t[0], t[1]);
    return "an operator met two values of different types. Both sides must have one type: cstr(n) turns a number "
           "into text, clng(s) text into a number.";
}

}  // namespace nbx
