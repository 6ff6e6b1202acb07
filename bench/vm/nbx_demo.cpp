// nbx-demo: builds a small bytecode program by hand (a routine that doubles its
// argument, called from a counting loop that prints), lists it, runs it in the
// machine and lists the output and both stacks.

#include <cstdio>
#include <string>

#include "common/Host.h"
#include "common/cError.h"
#include "vm/cByteCode.h"
#include "vm/cVirtualMachine.h"

namespace {

using namespace nbx;

// Globals: 0 = i, 1 = the routine's result.
// Row 1: i = 1
// Row 2: While i <= 3
// Row 3:   print("twice " & i & " is " & Twice(i))
// Row 4:   i = i + 1
// Row 5: Wend
// Row 7: Function Twice(ByVal n): Twice = n + n
void BuildDemo(cByteCode& oCode) {
    oCode.Add_INData(2, 1);
    oCode.Add_IConst(kTypeInteger, Value(1), 1);
    oCode.Add_IStore(0, false, 1);

    const std::int32_t lLoop = oCode.Count();
    oCode.Add_IFetch(0, false, 2);
    oCode.Add_IConst(kTypeInteger, Value(3), 2);
    oCode.Add_IBinOp(kOpLe, 2);
    const std::int32_t lExitJump = oCode.Count();
    oCode.Add_IPopJF(0, 2);

    // print("twice " & i & " is " & Twice(i)): every operand of & carries type code 1.
    oCode.Add_IFrame(3);
    oCode.Add_INData(1, 3);
    oCode.Add_IConst(kTypeInteger, Value("twice "), 3);
    oCode.Add_IFetch(0, false, 3);
    oCode.Add_IBinOp(kOpConcat, 3);
    oCode.Add_IConst(kTypeInteger, Value(" is "), 3);
    oCode.Add_IBinOp(kOpConcat, 3);
    oCode.Add_IFrame(3);
    oCode.Add_INData(1, 3);
    oCode.Add_IFetch(0, false, 3);
    const std::int32_t lCall = oCode.Count();
    oCode.Add_IFCall(0, 1, 3);
    oCode.Add_IBinOp(kOpConcat, 3);
    oCode.Add_IPCall(kFnPrint, 3);
    oCode.Add_IChop(3);

    oCode.Add_IFetch(0, false, 4);
    oCode.Add_IConst(kTypeInteger, Value(1), 4);
    oCode.Add_IBinOp(kOpAdd, 4);
    oCode.Add_IStore(0, false, 4);
    oCode.Add_IJump(lLoop, 5);

    oCode.SetIstroParam(Value(oCode.Count()), lExitJump, 1);
    oCode.Add_IEnd(6);

    const std::int32_t lTwice = oCode.Count();
    oCode.Add_INData(0, 7);
    oCode.Add_IFetch(1, true, 7);
    oCode.Add_IFetch(1, true, 7);
    oCode.Add_IBinOp(kOpAdd, 7);
    oCode.Add_IStore(0, true, 7);
    oCode.Add_IReturn(7);
    oCode.SetIstroParam(Value(lTwice), lCall, 1);
}

void PrintList(const char* sTitle, const LineList& oList) {
    std::printf("%s\n", sTitle);
    for (const std::string& s : oList.Lines()) std::printf("  %s\n", s.c_str());
}

}  // namespace

int main() {
    cByteCode oCode;
    BuildDemo(oCode);

    LineList lstCode;
    oCode.Output(lstCode);
    PrintList("Byte Code", lstCode);

    TextBuffer txtOut;
    cVirtualMachine oVM;
    int iExit = 0;
    try {
        oVM.Execute(oCode, txtOut);
    } catch (const cError& e) {
        std::printf("Runtime Error: %s\n", e.Description().c_str());
        iExit = 1;
    }
    std::printf("Output\n");
    std::string sOut = txtOut.Text();
    std::size_t lPos = 0;
    while (lPos < sOut.size()) {
        std::size_t lEnd = sOut.find("\r\n", lPos);
        if (lEnd == std::string::npos) lEnd = sOut.size();
        std::printf("  %s\n", sOut.substr(lPos, lEnd - lPos).c_str());
        lPos = lEnd + 2;
    }

    LineList lstAddr, lstVar;
    oVM.GetStackAddr().Output(lstAddr);
    oVM.GetStackVar().Output(lstVar);
    PrintList("Address Stack", lstAddr);
    PrintList("Variable Stack", lstVar);
    return iExit;
}
