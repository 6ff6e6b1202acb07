/*
 * Compiles a source text and then does what the command asks: confirm the compile, list the symbol
 * table and byte code, or run the program. CompileAndRun is the entry and hands a good program to
 * Run, which builds a machine for that one execution. Results go to the output stream, failures to
 * the error stream, and the returned status tells the two kinds of failure apart.
 */
#include "cli/NbxRun.h"

#include <new>
#include <vector>

#include "cli/StdioHost.h"
#include "common/cError.h"
#include "compiler/cProgram.h"
#include "compiler/cSymbTable.h"
#include "vm/cByteCode.h"
#include "vm/cVirtualMachine.h"

namespace nbx {
namespace {

void PrintLines(std::ostream& oOut, const std::vector<std::string>& tLines) {
    for (const auto& s : tLines) oOut << s << '\n';
}

int Run(const tNbxOptions& o, const cProgram& oProgram, std::istream& oIn, std::ostream& oOut, std::ostream& oErr) {
    StdioOutputBox txtOut(oOut);
    StdioHost oHost(oIn, oOut, oErr);
    cVirtualMachine oMachine(&oHost);
    oMachine.SetRandomSeed(o.lSeed);
    oMachine.SetStepLimit(o.lMaxSteps);
    if (o.lMaxStack) oMachine.SetStackLimit(*o.lMaxStack);
    // Both handlers flush the output first, so what the program printed before failing precedes
    // the message on a shared terminal. They also return early, so a failed run shows no stacks.
    try {
        oMachine.Execute(*oProgram.GetByteCode(), txtOut);
    } catch (const cError& e) {
        oOut.flush();
        oErr << "Runtime Error: " << e.Description() << '\n';
        // std::bad_alloc is not a cError and needs its own handler to end in the same exit status.
        return kNbxExitRunTime;
    } catch (const std::bad_alloc&) {
        oOut.flush();
        oErr << "Runtime Error: Out of memory\n";
        return kNbxExitRunTime;
    }
    if (o.bStacks) {
        LineList lst;
        oOut << "== Stack Addresses ==\n";
        oMachine.GetStackAddr().Output(lst);
        PrintLines(oOut, lst.Lines());
        oOut << "== Stack Variables ==\n";
        oMachine.GetStackVar().Output(lst);
        PrintLines(oOut, lst.Lines());
    }
    return kNbxExitOk;
}

}  // namespace

int CompileAndRun(const tNbxOptions& o, cProgram& oProgram, const std::string& sSource, std::istream& oIn,
                  std::ostream& oOut, std::ostream& oErr) {
    LineList lstLog;
    // The log is printed only when compiling fails; nothing is run or listed then.
    if (!oProgram.Compile(sSource, lstLog)) {
        PrintLines(oErr, lstLog.Lines());
        return kNbxExitCompile;
    }
    switch (o.eCommand) {
        case eNbxCommand::Check: oOut << "Compilation was ok!\n"; return kNbxExitOk;
        case eNbxCommand::List: {
            LineList lst;
            oOut << "== Symbol Table ==\n";
            oProgram.GetSymbTable()->Output(0, lst);
            PrintLines(oOut, lst.Lines());
            oOut << "== Byte Code ==\n";
            oProgram.GetByteCode()->Output(lst);
            PrintLines(oOut, lst.Lines());
            return kNbxExitOk;
        }
        default: return Run(o, oProgram, oIn, oOut, oErr);
    }
}

}  // namespace nbx
