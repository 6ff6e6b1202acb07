/*
 * Compiles the source and, if that succeeds, checks, lists or runs the program according to the
 * command. Each stage ends in an exit status, and a failed compile returns before any bytecode is
 * touched. Results go to oOut and errors to oErr, in the system or the GNU form as the options
 * say.
 */
#include "cli/NbxRun.h"

#include <new>
#include <vector>

#include "cli/StdioHost.h"
#include "common/cError.h"
#include "compiler/cProgram.h"
#include "compiler/cSymbTable.h"
#include "inspect/Diagnostics.h"
#include "vm/cByteCode.h"
#include "vm/cVirtualMachine.h"

namespace nbx {
namespace {

void PrintLines(std::ostream& oOut, const std::vector<std::string>& tLines) {
    for (const auto& s : tLines) oOut << s << '\n';
}

void ReportRunTimeError(const tNbxOptions& o, const std::string& sDescription, std::int32_t lRow, std::ostream& oErr) {
    // Both forms come from the same diagnostic; only the system form has its line end added here.
    const tDiagnostic oError = RunTimeDiagnostic(sDescription, lRow);
    if (o.eErrors == eNbxErrorFormat::Gnu) oErr << GnuDiagnostics(o.FileLabel(), {oError});
    else oErr << oError.sText << '\n';
}

int Run(const tNbxOptions& o, const cProgram& oProgram, std::istream& oIn, std::ostream& oOut, std::ostream& oErr) {
    StdioOutputBox txtOut(oOut);
    StdioHost oHost(oIn, oOut, oErr);
    // Declared outside the try block so that the handlers can still ask it for the row where
    // execution stopped.
    cVirtualMachine oMachine(&oHost);
    oMachine.SetRandomSeed(o.lSeed);
    oMachine.SetStepLimit(o.lMaxSteps);
    // Without the option no call is made, and the machine keeps its own limit.
    if (o.lMaxStack) oMachine.SetStackLimit(*o.lMaxStack);
    try {
        oMachine.Execute(*oProgram.GetByteCode(), txtOut);
    } catch (const cError& e) {
        // What the program printed before failing is pushed out first, so it appears ahead of the
        // error when both streams share a terminal.
        oOut.flush();
        ReportRunTimeError(o, e.Description(), oMachine.GetRow(), oErr);
        // Returning here also skips the stack listing below.
        return kNbxExitRunTime;
    } catch (const std::bad_alloc&) {
        oOut.flush();
        ReportRunTimeError(o, "Out of memory", oMachine.GetRow(), oErr);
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
    if (!oProgram.Compile(sSource, lstLog)) {
        // The GNU form needs the source and symbol table besides the log; the system form prints
        // the log lines as they are.
        if (o.eErrors == eNbxErrorFormat::Gnu)
            oErr << GnuDiagnostics(o.FileLabel(), DiagnosticsOf(lstLog.Lines(), sSource, oProgram.GetSymbTable().get()));
        else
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
        // nbx answers help, version and the front-end views before calling this function, so from
        // there only run arrives here.
        default: return Run(o, oProgram, oIn, oOut, oErr);
    }
}

}  // namespace nbx
