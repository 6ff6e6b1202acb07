#include "inspect/cMachineWatch.h"

#include "compiler/cSymbTable.h"
#include "vm/CallFrame.h"
#include "vm/cByteCode.h"

#include <exception>

namespace nbx {

cMachineWatch::cMachineWatch(std::shared_ptr<const cByteCode> oCode, std::shared_ptr<const cSymbTable> oSymbols,
                             Host* oHost)
    : moCode(std::move(oCode)), moSymbols(std::move(oSymbols)), moMachine(oHost), moNames(moSymbols) {
    if (moCode) moMap = cCodeMap(*moCode, moNames.Entries());
    for (const std::int32_t lEntry : moNames.Entries()) {
        const cSymbTableEl* oProc = moNames.ProcedureAt(lEntry);
        mtFrameNames[oProc] = cStackNames::FrameNames(*oProc);
    }
}

void cMachineWatch::Start(OutputBox& txtOut) {
    mtFrames.clear();
    mlDepth = 0;
    moFailure.reset();
    mbEnded = false;
    mlSteps = 0;
    mbHasStopped = false;
    mbStarted = moCode != nullptr;
    if (mbStarted) moMachine.StepExecute(*moCode, txtOut);
    else moFailure = cError(kErrGeneral, "cMachineWatch.Start", "No Program");
}

bool cMachineWatch::IsBreakpoint(std::int32_t lAddr) const {
    if (mtAddrBreaks.count(lAddr) != 0) return true;
    return moMap.IsRowStart(lAddr) && mtRowBreaks.count(moMap.RowOf(lAddr)) != 0;
}

cMachineWatch::eHalt cMachineWatch::StepInstruction() {
    mbHasStopped = true;
    return Advance();
}

cMachineWatch::eHalt cMachineWatch::StepLine(const std::function<bool()>& fnKeepGoing) {
    const std::int32_t lRow = moMap.RowOf(moMachine.GetPC());
    return RunUntil(fnKeepGoing, [this, lRow] { return moMap.RowOf(moMachine.GetPC()) != lRow; });
}

cMachineWatch::eHalt cMachineWatch::Continue(const std::function<bool()>& fnKeepGoing) {
    return RunUntil(fnKeepGoing, [] { return false; });
}

cMachineWatch::eHalt cMachineWatch::RunUntil(const std::function<bool()>& fnKeepGoing,
                                             const std::function<bool()>& fnArrived) {
    bool bCheck = !mbHasStopped;
    mbHasStopped = true;
    for (std::int64_t n = 1;; ++n) {
        if (IsFinished()) return Finished();
        if (bCheck && IsBreakpoint(moMachine.GetPC())) return eHalt::Breakpoint;
        bCheck = true;
        const eHalt eStep = Advance();
        if (eStep != eHalt::Step) return eStep;
        if (fnArrived()) return eHalt::Row;
        if (n % kCheckEvery == 0 && fnKeepGoing && !fnKeepGoing()) return eHalt::Paused;
    }
}

cMachineWatch::eHalt cMachineWatch::Advance() {
    if (!mbStarted && !moFailure) moFailure = cError(kErrGeneral, "cMachineWatch.Step", "Run not started");
    if (IsFinished()) return Finished();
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
        case IFRAME: mtFrames.push_back({lVarCount, lAddrCount, nullptr, false}); break;
        case IFCALL:
            if (mtFrames.empty() || mtFrames.back().bActive) {
                // A call without its IFRAME: take the frame the machine now uses.
                mtFrames.push_back({moMachine.GetBP(), lAddrCount - kOpenFrameCells, nullptr, true});
            }
            mtFrames.back().bActive = true;
            mtFrames.back().oProc = moNames.ProcedureAt(moMachine.GetPC());
            ++mlDepth;
            break;
        case IPCALL:
            if (!mtFrames.empty() && !mtFrames.back().bActive) PopFrame();
            break;
        case IRETURN:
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

void cMachineWatch::PopFrame() {
    if (mtFrames.back().bActive) --mlDepth;
    mtFrames.pop_back();
}

const cMachineWatch::tFrame* cMachineWatch::CurrentFrame() const {
    for (auto it = mtFrames.rbegin(); it != mtFrames.rend(); ++it)
        if (it->bActive) return &*it;
    return nullptr;
}

std::vector<std::string> cMachineWatch::VarNames() const {
    const std::int32_t lCount = moMachine.GetStackVar().Count();
    std::vector<std::string> tNames(static_cast<std::size_t>(lCount));
    const auto& tGlobals = moNames.Globals();
    for (std::size_t i = 0; i < tGlobals.size() && i < tNames.size(); ++i) tNames[i] = tGlobals[i];
    for (const tFrame& oFrame : mtFrames) {
        if (!oFrame.bActive || oFrame.oProc == nullptr) continue;
        const auto it = mtFrameNames.find(oFrame.oProc);
        if (it == mtFrameNames.end()) continue;
        for (std::size_t i = 0; i < it->second.size(); ++i) {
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
        if (oFrame.bActive) name(oFrame.lAddrBase + kFrameReturn, "return addr");
    }
    return tNames;
}

}  // namespace nbx
