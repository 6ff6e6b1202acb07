/*
 * Runs a compiled program on a virtual machine and keeps a list of its procedure frames beside it,
 * so that stack cells can be shown with names. Start must come first, as it resets the state that
 * the runs share. Single steps all pass through Advance, which hands the opcode and the earlier
 * stack heights to Track to keep mtFrames current. FastForward and RunFree run without tracking
 * and let RebuildFrames read the frames off the address stack afterwards. The name and label
 * functions then lay those frames over the cells.
 */
#include "inspect/cMachineWatch.h"

#include "compiler/cSymbTable.h"
#include "vm/CallFrame.h"
#include "vm/cByteCode.h"
#include "vm/cRunTimeError.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

namespace nbx {

// moNames is given the member moSymbols, since the parameter has been moved from; moSymbols must
// therefore be declared before moNames in the class.
cMachineWatch::cMachineWatch(std::shared_ptr<const cByteCode> oCode, std::shared_ptr<const cSymbTable> oSymbols,
                             Host* oHost)
    : moCode(std::move(oCode)), moSymbols(std::move(oSymbols)), moMachine(oHost), moNames(moSymbols) {
    if (moCode) moMap = cCodeMap(*moCode, moNames.Entries());
    // Each procedure's names are worked out once here and found again by its symbol's address, so
    // the name lookups need no further work on the symbol table.
    for (const std::int32_t lEntry : moNames.Entries()) {
        const cSymbTableEl* oProc = moNames.ProcedureAt(lEntry);
        mtFrameNames[oProc] = cStackNames::FrameNames(*oProc);
    }
}

// Run-time errors share one number, so the kind is told by how the description starts. The
// expected text is made with row 0 and cut before its last " Line: ", which lets an error from any
// row match.
bool IsRunTimeError(const cError& oError, std::int32_t iErr) {
    // The description without its row: "(12) Run stopped by request".
    const std::string s = cRunTimeError::Describe(iErr, 0);
    return oError.Number() == kErrRunTime && oError.Description().rfind(s.substr(0, s.rfind(" Line: ")), 0) == 0;
}

// Only the address of txtOut is kept, so it must outlive the run. Breakpoints are not cleared and
// hold for the next run too. Without code the failure is set at once and nothing can be stepped.
void cMachineWatch::Start(OutputBox& txtOut) {
    moOut = &txtOut;
    mtFrames.clear();
    mlDepth = 0;
    moFailure.reset();
    mbEnded = false;
    mlSteps = 0;
    mbHasStopped = false;
    mbFreeOn = false;
    mbStarted = moCode != nullptr;
    if (mbStarted) moMachine.StepExecute(*moCode, txtOut);
    else moFailure = cError(kErrGeneral, "cMachineWatch.Start", "No Program");
}

// Runs the program from its beginning under a step limit, so the count is set to lSteps, not added
// to. If the program ends or fails earlier, or its frames can't be read back, it is started over
// and the result is false.
bool cMachineWatch::FastForward(std::int64_t lSteps) {
    if (!mbStarted || moOut == nullptr || lSteps <= 0) return false;
    bool bThere = false;
    moMachine.SetStepLimit(static_cast<std::uint64_t>(lSteps));
    try {
        moMachine.Execute(*moCode, *moOut);
    } catch (const cError& oError) {
        // The limit ends the run exactly where lSteps single steps would stand.
        bThere = IsRunTimeError(oError, kRteStepLimit);
    } catch (const std::exception&) {
    }
    // The limit belongs to the machine and would outlast this call, so it comes off before
    // anything else runs.
    moMachine.SetStepLimit(0);
    if (!bThere || !RebuildFrames()) {
        Start(*moOut);
        return false;
    }
    mlSteps = lSteps;
    mbHasStopped = true;
    return true;
}

// Runs from the beginning without looking at breakpoints. A stop on request is not stored as a
// failure, so it comes back as Paused and not as Error.
cMachineWatch::eHalt cMachineWatch::RunFree(std::int64_t& lStoppedAt) {
    lStoppedAt = 0;
    if (!mbStarted || moOut == nullptr) return eHalt::Error;
    mbHasStopped = true;
    moMachine.SetStepLimit(0);
    try {
        moMachine.Execute(*moCode, *moOut);
        mbEnded = true;
    } catch (const cError& oError) {
        if (!IsRunTimeError(oError, kRteStopped)) moFailure = oError;
    } catch (const std::exception& oError) {
        moFailure = cError(kErrGeneral, "cMachineWatch.RunFree", oError.what());
    }
    mlSteps = static_cast<std::int64_t>(moMachine.StepsAtLastCheck());
    if (IsFinished()) return Finished();
    // Taken before Start, which sets mlSteps back to 0. After a pause, mlSteps equals lStoppedAt
    // when the frames were read back, and is 0 when the run was started over.
    lStoppedAt = mlSteps;
    if (!RebuildFrames()) Start(*moOut);
    return eHalt::Paused;
}

// Runs at most lSlice instructions and can be called again to go on. A used-up slice and a stop on
// request both give Paused. mtFrames is not rebuilt here.
cMachineWatch::eHalt cMachineWatch::RunFreeOn(std::uint64_t lSlice) {
    if (!mbStarted || moOut == nullptr) return eHalt::Error;
    if (IsFinished()) return Finished();
    mbHasStopped = true;
    // The limit counts anew with every call: it is this slice's.
    struct tLimit {
        cVirtualMachine& m;
        // A destructor takes the limit off on every way out, the rethrow below included.
        ~tLimit() { m.SetStepLimit(0); }
    } oLimit{moMachine};
    moMachine.SetStepLimit(lSlice);
    try {
        // The flag is set before the call, because a slice that reaches its limit leaves by an
        // exception; the next call must still go on and not begin again. Start clears it.
        if (std::exchange(mbFreeOn, true)) moMachine.ExecuteOn();
        else moMachine.Execute(*moCode, *moOut);
        mbEnded = true;
    } catch (const cError& oError) {
        if (!IsRunTimeError(oError, kRteStopped) && !IsRunTimeError(oError, kRteStepLimit)) moFailure = oError;
    } catch (const std::bad_alloc&) {
        // Must stand before the std::exception handler, which would catch this too and store it as
        // a general error instead of a run-time one.
        moFailure = cError(kErrRunTime, "cVirtualMachine.Execute", "Out of memory");
    } catch (const std::exception& oError) {
        moFailure = cError(kErrGeneral, "cMachineWatch.RunFreeOn", oError.what());
    } catch (...) {
        mlSteps += static_cast<std::int64_t>(moMachine.StepsAtLastCheck());
        throw;
    }
    // Added, unlike in RunFree, because the machine's count covers only this slice: three slices
    // of 1000 make 3000.
    mlSteps += static_cast<std::int64_t>(moMachine.StepsAtLastCheck());
    return IsFinished() ? Finished() : eHalt::Paused;
}

// A return address lies just behind an IFCALL; lTarget is that call's target.
bool cMachineWatch::IsReturnAddress(std::int32_t lAddr, std::int32_t& lTarget) const {
    // lAddr may equal the code's size, when the call is the last instruction; the opcode and
    // operand read below still lie inside the code.
    const std::int32_t lCall = lAddr - cByteCode::IstroSize(IFCALL);
    if (lCall < 0 || lAddr > moCode->Count() || moMap.LineOf(lCall) < 0) return false;
    return cByteCode::OpCodeOf(moCode->Data(lCall)) == IFCALL && cByteCode::OperandOf(moCode->Data(lCall + 1), lTarget);
}

// The calls in progress, read off the address stack from its bottom: each frame
// is open (caller's BP and frame base: IFRAME ran) or called (and the return
// address: IFCALL ran). A frame is opened under the base pointer of the innermost
// called frame below it (0 in the main code), a return address lies behind an
// IFCALL, and the innermost called frame's base is the machine's BP. True when
// exactly one reading of the stack fits all that.
bool cMachineWatch::RebuildFrames() {
    const cStack& oAddr = moMachine.GetStackAddr();
    const std::int32_t n = oAddr.Count();
    auto cell = [&](std::int32_t i) { return oAddr.Element(i).vValue.AsInt32(); };
    struct tChoice {
        std::int32_t lAt;      // where the frame begins
        std::int32_t lBP;      // the base pointer it was opened under
        bool bCalled;          // the reading tried for it
    };
    std::vector<tChoice> tPath;
    std::vector<tFrame> tFound;
    int iReadings = 0;
    // Bounds the backtracking, since a misleading stack could have very many partial readings: 100
    // cells allow 864 rounds. Running out counts as unreadable.
    std::int64_t lBudget = 8 * static_cast<std::int64_t>(n) + 64;
    // Depth first; the second reading of a frame is tried when the first fails.
    std::int32_t lAt = 0;
    std::int32_t lBP = 0;
    bool bCalled = false;
    for (;;) {
        if (--lBudget < 0) return false;
        bool bFits = false;
        std::int32_t lTarget = 0;
        // The whole stack is read. The search goes on after a first fit, since a second one would
        // make the frames ambiguous. An empty stack with BP 0 is one valid reading, without
        // frames.
        if (lAt == n) {
            if (lBP == moMachine.GetBP() && ++iReadings == 1) {
                tFound.clear();
                for (const tChoice& c : tPath) {
                    tFrame o{cell(c.lAt + kFrameBase), c.lAt, nullptr, c.bCalled};
                    // IsReturnAddress sets lTarget to where the call went, and that names the
                    // procedure. An open frame has made no call yet, so its oProc stays null.
                    if (c.bCalled && IsReturnAddress(cell(c.lAt + kFrameReturn), lTarget))
                        o.oProc = moNames.ProcedureAt(lTarget);
                    tFound.push_back(o);
                }
            }
            if (iReadings > 1) return false;
        } else if (lAt + kOpenFrameCells <= n && cell(lAt + kFrameCallerBP) == lBP) {
            bFits = !bCalled || (lAt + kCalledFrameCells <= n && IsReturnAddress(cell(lAt + kFrameReturn), lTarget));
        }
        if (bFits) {
            tPath.push_back({lAt, lBP, bCalled});
            if (bCalled) lBP = cell(lAt + kFrameBase);
            lAt += bCalled ? kCalledFrameCells : kOpenFrameCells;
            bCalled = false;
            continue;
        }
        if (lAt < n && !bCalled) {
            bCalled = true;
            continue;
        }
        // Back to the latest frame that has a reading left.
        while (!tPath.empty() && tPath.back().bCalled) tPath.pop_back();
        if (tPath.empty()) break;
        // Example: a single called frame with base 4 is first taken as open, which leaves its
        // return address over and fits nothing. The search comes back here, puts BP 0 back and
        // tries it as called; BP becomes 4 and the stack ends there.
        lAt = tPath.back().lAt;
        lBP = tPath.back().lBP;
        bCalled = true;
        tPath.pop_back();
    }
    if (iReadings != 1) return false;
    // Replaced only on success, so a failed reading leaves the former frames as they were.
    mtFrames = std::move(tFound);
    // The depth counts called frames only: one called and one open frame give 1.
    mlDepth = static_cast<std::int32_t>(
        std::count_if(mtFrames.begin(), mtFrames.end(), [](const tFrame& o) { return o.bActive; }));
    return true;
}

bool cMachineWatch::IsBreakpoint(std::int32_t lAddr) const {
    if (mtAddrBreaks.count(lAddr) != 0) return true;
    // A row's breakpoint counts only where the row starts, or a run would halt again at each
    // further instruction of the same row.
    return moMap.IsRowStart(lAddr) && mtRowBreaks.count(moMap.RowOf(lAddr)) != 0;
}

// Runs one instruction whatever breakpoints there are.
cMachineWatch::eHalt cMachineWatch::StepInstruction() {
    mbHasStopped = true;
    return Advance();
}

cMachineWatch::eHalt cMachineWatch::StepLine(const std::function<bool()>& fnKeepGoing) {
    // The row is taken before anything runs. Calls are followed, so a procedure on another row
    // ends the step at its first instruction, while a loop within one row runs through.
    const std::int32_t lRow = moMap.RowOf(moMachine.GetPC());
    return RunUntil(fnKeepGoing, [this, lRow] { return moMap.RowOf(moMachine.GetPC()) != lRow; });
}

// Never arrives by itself: it halts at a breakpoint, at the end, on an error or when fnKeepGoing
// says no.
cMachineWatch::eHalt cMachineWatch::Continue(const std::function<bool()>& fnKeepGoing) {
    return RunUntil(fnKeepGoing, [] { return false; });
}

cMachineWatch::eHalt cMachineWatch::RunUntil(const std::function<bool()>& fnKeepGoing,
                                             const std::function<bool()>& fnArrived) {
    // After an earlier halt the first instruction is not tested, or the run could never leave the
    // breakpoint it stands on. In a fresh run it is, so a breakpoint on the very first instruction
    // works.
    bool bCheck = !mbHasStopped;
    mbHasStopped = true;
    for (std::int64_t n = 1;; ++n) {
        if (IsFinished()) return Finished();
        // Tested before the instruction runs, so a halt leaves it still to be done.
        if (bCheck && IsBreakpoint(moMachine.GetPC())) return eHalt::Breakpoint;
        bCheck = true;
        const eHalt eStep = Advance();
        if (eStep != eHalt::Step) return eStep;
        if (fnArrived()) return eHalt::Row;
        // Asked only once every kCheckEvery instructions to keep the loop fast; an empty
        // fnKeepGoing lets the run go on unasked.
        if (n % kCheckEvery == 0 && fnKeepGoing && !fnKeepGoing()) return eHalt::Paused;
    }
}

cMachineWatch::eHalt cMachineWatch::Advance() {
    if (!mbStarted && !moFailure) moFailure = cError(kErrGeneral, "cMachineWatch.Step", "Run not started");
    if (IsFinished()) return Finished();
    // The opcode and stack heights are read first, because executing changes PC and stacks and
    // Track needs the earlier state. The value -1 matches no case in Track.
    std::int32_t op = -1;
    try {
        op = cByteCode::OpCodeOf(moCode->Data(moMachine.GetPC()));
    } catch (const cError&) {
        // The machine reports the same fault when it reads the cell.
    }
    const std::int32_t lVarCount = moMachine.GetStackVar().Count();
    const std::int32_t lAddrCount = moMachine.GetStackAddr().Count();
    bool bGoesOn = false;
    try {
        bGoesOn = moMachine.ExecuteNextIstro();
    } catch (const cError& oError) {
        // Returns before the count and Track, so a failed instruction is not counted and the
        // frames stay as they were before it.
        moFailure = oError;
        return eHalt::Error;
    } catch (const std::exception& oError) {
        moFailure = cError(kErrGeneral, "cVirtualMachine.Execute", oError.what());
        return eHalt::Error;
    }
    ++mlSteps;
    if (!bGoesOn) {
        mbEnded = true;
        return eHalt::End;
    }
    Track(op, lVarCount, lAddrCount);
    return eHalt::Step;
}

// lVarCount and lAddrCount are the stack heights before the instruction ran.
void cMachineWatch::Track(std::int32_t op, std::int32_t lVarCount, std::int32_t lAddrCount) {
    switch (op) {
        // The frame's base is the variable stack's height before the instruction: with 5 cells
        // there, the next one pushed is the frame's slot 0.
        case IFRAME: mtFrames.push_back({lVarCount, lAddrCount, nullptr, false}); break;
        case IFCALL:
            if (mtFrames.empty() || mtFrames.back().bActive) {
                // A call without its IFRAME: take the frame the machine now uses.
                mtFrames.push_back({moMachine.GetBP(), lAddrCount - kOpenFrameCells, nullptr, true});
            }
            mtFrames.back().bActive = true;
            // The call has already run, so PC stands at the entry of the procedure called.
            mtFrames.back().oProc = moNames.ProcedureAt(moMachine.GetPC());
            ++mlDepth;
            break;
        case IPCALL:
            // This call uses up its frame without ever making it active, so mlDepth stays the
            // same.
            if (!mtFrames.empty() && !mtFrames.back().bActive) PopFrame();
            break;
        case IRETURN:
            // Open frames above the innermost called one go with it: one called and two open above
            // it are all removed, and mlDepth falls by one.
            while (!mtFrames.empty()) {
                const bool bActive = mtFrames.back().bActive;
                PopFrame();
                if (bActive) break;
            }
            break;
        default: break;
    }
    // Code that does not follow the calling convention can take cells away under
    // a frame; a frame whose cells are gone is over.
    const std::int32_t lAddrNow = moMachine.GetStackAddr().Count();
    while (!mtFrames.empty() && mtFrames.back().lAddrBase + (mtFrames.back().bActive ? kCalledFrameCells : kOpenFrameCells) > lAddrNow)
        PopFrame();
}

// Every removal goes through here so that mlDepth stays the number of active frames. mtFrames must
// not be empty.
void cMachineWatch::PopFrame() {
    if (mtFrames.back().bActive) --mlDepth;
    mtFrames.pop_back();
}

// Open frames are passed over, as the code running still belongs to the called frame below them.
// Null means the main code; the pointer holds only until mtFrames next changes.
const cMachineWatch::tFrame* cMachineWatch::CurrentFrame() const {
    for (auto it = mtFrames.rbegin(); it != mtFrames.rend(); ++it)
        if (it->bActive) return &*it;
    return nullptr;
}

std::vector<std::string> cMachineWatch::VarNames() const {
    const std::int32_t lCount = moMachine.GetStackVar().Count();
    std::vector<std::string> tNames(static_cast<std::size_t>(lCount));
    const auto& tGlobals = moNames.Globals();
    // Globals lie at the bottom of the stack. Frames are laid over them from the oldest up, so a
    // later name wins; cells nobody names stay "".
    for (std::size_t i = 0; i < tGlobals.size() && i < tNames.size(); ++i) tNames[i] = tGlobals[i];
    for (const tFrame& oFrame : mtFrames) {
        if (!oFrame.bActive || oFrame.oProc == nullptr) continue;
        const auto it = mtFrameNames.find(oFrame.oProc);
        if (it == mtFrameNames.end()) continue;
        for (std::size_t i = 0; i < it->second.size(); ++i) {
            // Added in 64 bits so that a base near the limit can't overflow. Base 3 with two names
            // gives cells 3 and 4.
            const std::int64_t lIdx = static_cast<std::int64_t>(oFrame.lBase) + static_cast<std::int64_t>(i);
            if (lIdx >= 0 && lIdx < lCount) tNames[static_cast<std::size_t>(lIdx)] = it->second[i];
        }
    }
    return tNames;
}

std::vector<std::string> cMachineWatch::AddrNames() const {
    const std::int32_t lCount = moMachine.GetStackAddr().Count();
    std::vector<std::string> tNames(static_cast<std::size_t>(lCount));
    auto name = [&](std::int32_t lIdx, std::string sName) {
        if (lIdx >= 0 && lIdx < lCount) tNames[static_cast<std::size_t>(lIdx)] = std::move(sName);
    };
    for (const tFrame& oFrame : mtFrames) {
        name(oFrame.lAddrBase + kFrameCallerBP, "caller's BP");
        name(oFrame.lAddrBase + kFrameBase, oFrame.oProc ? oFrame.oProc->sName + " frame" : std::string("new frame"));
        // An open frame has no return address yet; the cell there, if any, is not its own.
        if (oFrame.bActive) name(oFrame.lAddrBase + kFrameReturn, "return addr");
    }
    return tNames;
}

std::int32_t cMachineWatch::VarFrameOf(std::int32_t lIndex) const {
    // Needs the frames' bases in ascending order. With bases 3 and 7, cell 5 gives frame 0, cell 7
    // gives frame 1 and cell 2 gives -1, the main code.
    const auto it = std::upper_bound(mtFrames.begin(), mtFrames.end(), lIndex,
                                     [](std::int32_t l, const tFrame& o) { return l < o.lBase; });
    return static_cast<std::int32_t>(it - mtFrames.begin()) - 1;
}

std::int32_t cMachineWatch::AddrFrameOf(std::int32_t lIndex) const {
    const auto it = std::upper_bound(mtFrames.begin(), mtFrames.end(), lIndex,
                                     [](std::int32_t l, const tFrame& o) { return l < o.lAddrBase; });
    return static_cast<std::int32_t>(it - mtFrames.begin()) - 1;
}

std::string cMachineWatch::FrameLabel(std::int32_t lFrame) const {
    // Takes the -1 of VarFrameOf and AddrFrameOf as the main code.
    if (lFrame < 0 || lFrame >= static_cast<std::int32_t>(mtFrames.size())) return kMainFrame;
    const tFrame& o = mtFrames[static_cast<std::size_t>(lFrame)];
    return o.oProc ? o.oProc->sName : std::string(kNewFrame);
}

// A procedure's names lie from its frame's base up; a frame opened above them
// (a call in progress inside it) begins above them too, so the nearest called
// frame at or below the cell is the only one that can name it.
std::string cMachineWatch::VarNameAt(std::int32_t lIndex) const {
    if (lIndex < 0 || lIndex >= moMachine.GetStackVar().Count()) return {};
    for (std::int32_t f = VarFrameOf(lIndex); f >= 0; --f) {
        const tFrame& o = mtFrames[static_cast<std::size_t>(f)];
        if (!o.bActive) continue;
        // A called frame without a known procedure ends the search, or its cells could get the
        // name of a global.
        if (o.oProc == nullptr) return {};
        const auto it = mtFrameNames.find(o.oProc);
        const std::int64_t lSlot = static_cast<std::int64_t>(lIndex) - o.lBase;
        // Cells above the procedure's last name, such as those of a call being prepared, get no
        // name.
        if (it == mtFrameNames.end() || lSlot < 0 || lSlot >= static_cast<std::int64_t>(it->second.size())) return {};
        return it->second[static_cast<std::size_t>(lSlot)];
    }
    // Reached only when no called frame begins at or below the cell.
    const auto& tGlobals = moNames.Globals();
    return static_cast<std::size_t>(lIndex) < tGlobals.size() ? tGlobals[static_cast<std::size_t>(lIndex)]
                                                              : std::string();
}

std::string cMachineWatch::AddrNameAt(std::int32_t lIndex) const {
    if (lIndex < 0 || lIndex >= moMachine.GetStackAddr().Count()) return {};
    // The nearest frame at or below the cell decides, and the distance from its start tells which
    // of its cells this is.
    const std::int32_t f = AddrFrameOf(lIndex);
    if (f < 0) return {};
    const tFrame& o = mtFrames[static_cast<std::size_t>(f)];
    switch (lIndex - o.lAddrBase) {
        case kFrameCallerBP: return "caller's BP";
        case kFrameBase: return o.oProc ? o.oProc->sName + " frame" : std::string(kNewFrame);
        case kFrameReturn: return o.bActive ? "return addr" : std::string();
        default: return {};
    }
}

}  // namespace nbx
