#pragma once
// The calls in progress of a watched run as a debugger's call stack: one frame
// per call of a compiled procedure and one for the main program, each with the
// line it stands on (the current line for the innermost, the line of the call it
// made for every other) and its cells; and a reverse continue over the session's
// replay.

#include <cstdint>
#include <string>
#include <vector>

#include "inspect/cDebugSession.h"

namespace nbx {

struct tCallFrame {
    std::string sName;           // kMainFrame or the procedure's name
    std::int32_t lLine = 0;      // the program line it stands on; 0 for none (ended, library code)
    std::int32_t lAddress = 0;   // the program counter, or the address of the call it made
    std::int32_t lVarFrom = 0;   // its cells on the variable stack, [from, to)
    std::int32_t lVarTo = 0;
    bool operator==(const tCallFrame&) const = default;
};

// Innermost first; the main program's frame last (its cells are the globals).
std::vector<tCallFrame> CallStackOf(const cDebugSession& oSession);
// The frame's cells that hold a named variable (the result, parameters, locals;
// for the main frame the globals), in stack order.
std::vector<tCell> NamedCellsOf(const cDebugSession& oSession, const tCallFrame& oFrame);

// Goes back to the latest moment before this one at which a run from the start
// would have stopped on a breakpoint, or to the start when there is none: the
// run is made again from its start up to here with the breakpoints set, then the
// session is put at the last such stop by replay. The host is asked to show the
// boxes met on the way again (a caller that shows them elsewhere mutes it
// meanwhile). True when it stands on a breakpoint; the session's slice is 0 after.
bool ReverseContinue(cDebugSession& oSession);

}  // namespace nbx
