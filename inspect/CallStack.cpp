/*
 * Derives debugger views from a session: the call stack, the named variables of a frame, and a run
 * back to the previous breakpoint. The variable range CallStackOf gives a frame is what
 * NamedCellsOf reads. Those two leave the session as it is, while ReverseContinue moves it by
 * replaying from step 0.
 */
#include "inspect/CallStack.h"

#include "compiler/cSymbTable.h"
#include "vm/CallFrame.h"
#include "vm/IstroTable.h"
#include "vm/cByteCode.h"

namespace nbx {

std::vector<tCallFrame> CallStackOf(const cDebugSession& oSession) {
    const cMachineWatch& oWatch = oSession.Watch();
    const cVirtualMachine& oMachine = oWatch.Machine();
    const cStack& oAddr = oMachine.GetStackAddr();
    const std::int32_t lVarTop = oMachine.GetStackVar().Count();
    const auto& tFrames = oWatch.Frames();
    auto line = [&](std::int32_t lAddress) {
        const auto& oMap = oSession.Program().oSourceMap;
        return oMap ? oSession.LineOfStatement(oMap->StatementAt(lAddress)) : 0;
    };
    // Outermost first while collecting: the main program, then each called frame.
    std::vector<tCallFrame> t;
    // A frame's range runs to the top until the next frame cuts it at its own base. With bases 4
    // and 9 and 12 cells, the ranges are 0 to 4, 4 to 9 and 9 to 12.
    t.push_back({kMainFrame, 0, 0, 0, lVarTop});
    for (const cMachineWatch::tFrame& o : tFrames) {
        if (!o.bActive) continue;
        // The return address behind the call, and so the call that made the frame.
        const std::int32_t lReturnCell = o.lAddrBase + kFrameReturn;
        // Stays 0 when the return cell lies beyond the address stack.
        std::int32_t lCall = 0;
        if (lReturnCell < oAddr.Count()) lCall = oAddr.Element(lReturnCell).vValue.AsInt32() - cByteCode::IstroSize(IFCALL);
        t.back().lAddress = lCall;
        t.back().lLine = line(lCall);
        t.back().lVarTo = o.lBase;
        t.push_back({o.oProc ? o.oProc->sName : std::string(kNewFrame), 0, 0, o.lBase, lVarTop});
    }
    // The innermost frame has made no call, so it takes the session's current position.
    t.back().lAddress = oSession.PC();
    t.back().lLine = oSession.Line();
    return {t.rbegin(), t.rend()};
}

std::vector<tCell> NamedCellsOf(const cDebugSession& oSession, const tCallFrame& oFrame) {
    std::vector<tCell> t;
    if (oFrame.lVarTo <= oFrame.lVarFrom) return t;
    for (tCell& o : oSession.VarCells(oFrame.lVarFrom, oFrame.lVarTo - oFrame.lVarFrom))
        if (!o.sName.empty()) t.push_back(std::move(o));
    return t;
}

bool ReverseContinue(cDebugSession& oSession) {
    const std::int64_t lNow = oSession.Steps();
    if (lNow <= 0 || !oSession.GoToStep(0)) return false;
    std::int64_t lLast = -1;
    bool bCut = false;  // the last command was cut short by its slice
    while (oSession.Steps() < lNow) {
        // The slice is the number of steps left, so the replay halts at lNow at the latest.
        oSession.SetSlice(static_cast<std::uint64_t>(lNow - oSession.Steps()));
        const cDebugSession::eHalt e = bCut ? oSession.Resume() : oSession.Continue();
        bCut = e == cDebugSession::eHalt::Slice;
        // A breakpoint at lNow itself does not count. With hits at 40, 75 and 100 and lNow at 100,
        // the session ends at 75.
        if (e == cDebugSession::eHalt::Breakpoint && oSession.Steps() < lNow) lLast = oSession.Steps();
        if (e != cDebugSession::eHalt::Slice && e != cDebugSession::eHalt::Breakpoint) break;
    }
    oSession.SetSlice(0);
    oSession.GoToStep(lLast >= 0 ? lLast : 0);
    return lLast >= 0;
}

}  // namespace nbx
