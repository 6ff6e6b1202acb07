#pragma once
// nbx dap: a debug adapter for the dialect on two streams, speaking the Debug
// Adapter Protocol (JSON bodies with Content-Length framing, protocol/Framing.h).
// It carries a debug session of the core (inspect/cDebugSession.h, with the call
// stack of inspect/CallStack.h) and the compiled program's listing
// (inspect/cPresentation.h) to the client and back; it steps nothing itself.
//
// Requests: initialize (the capabilities announced are exactly
// supportsConfigurationDoneRequest, supportsStepBack, supportsDisassembleRequest,
// supportsInstructionBreakpoints, supportsEvaluateForHovers,
// supportsTerminateRequest, supportsSteppingGranularity: next, stepIn and
// stepBack by one instruction when the granularity is "instruction"), launch (program, input: the inputbox answers, a list
// of strings or one text of lines, after which inputbox gets Cancel; seed;
// stopOnEntry; noDebug, under which breakpoints stop nothing), setBreakpoints (lines of the
// program), setInstructionBreakpoints (addresses), setExceptionBreakpoints (none
// offered), configurationDone (the run starts), continue, pause, next (step
// over), stepIn (step line), stepOut, stepBack (undoes the last step or continue,
// one instruction when none is left), reverseContinue, threads (one), stackTrace
// (a frame per call with its line), scopes and variables (the globals and each
// frame's named cells with type and value), evaluate (a variable's name),
// disassemble (the listing with its lines), terminate (ends the run), disconnect
// (ends the adapter). Events: initialized (after launch), stopped, output (print in
// category stdout; msgbox and inputbox in the console), exited and terminated.
//
// A run goes in slices of tAdapterSetup::lSlice instructions; between two the
// adapter reads the messages that have come (fnInputReady), so that a pause
// reaches a program that never ends. A message it cannot serve gets a response
// with success false: no JSON, no command, an unknown command, a request before
// initialize, arguments of the wrong shape, a command the run's state does not
// allow. A stream it cannot frame (no Content-Length, a length beyond the limit,
// a header without end) ends the adapter with status 1, as the stream's end does;
// the status is 0 after disconnect.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace nbx {
class GrammarParser;
}

namespace nbx::dap {

struct tAdapterSetup {
    std::string sTablePath;    // nbx.cgt
    std::string sLibraryPath;  // nbxres.vb
    std::string sVersion;
    std::size_t lMaxContent = std::size_t{64} << 20;  // the largest message body read
    std::uint64_t lSlice = 20000;                     // instructions run between two looks at the input
    // True when a message (or the stream's end) can be read without waiting; by
    // default what the input stream's buffer holds.
    std::function<bool()> fnInputReady;
};

// Serves one client until disconnect or the end of oIn; returns the exit status.
// When the grammar table does not load it says so on oLog and returns 1 at once.
int ServeDebugging(std::istream& oIn, std::ostream& oOut, std::ostream& oLog, const tAdapterSetup& oSetup);
// The same with the dialect's table loaded already (oSetup.sTablePath unused).
int ServeDebugging(std::istream& oIn, std::ostream& oOut, std::ostream& oLog, const tAdapterSetup& oSetup,
                   GrammarParser& oParser);

}  // namespace nbx::dap
