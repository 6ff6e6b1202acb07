#pragma once
// What nbx does with a program once its options are read: compile it, then check,
// list or run it, reporting on the streams given. nbx gives it the terminal's
// streams and the browser's runner text in memory, so the two print the same
// bytes by construction.

#include <istream>
#include <ostream>
#include <string>

#include "cli/NbxOptions.h"

namespace nbx {

class cProgram;

// nbx's exit statuses.
constexpr int kNbxExitOk = 0;
constexpr int kNbxExitCompile = 1;
constexpr int kNbxExitRunTime = 2;
constexpr int kNbxExitUsage = 64;
constexpr int kNbxExitNoInput = 66;

// Compiles sSource into oProgram (a compile log goes to oErr) and acts on it as
// o.eCommand says: check, list, or run with o's seed and limits, inputbox reading
// oIn. Returns the exit status.
int CompileAndRun(const tNbxOptions& o, cProgram& oProgram, const std::string& sSource, std::istream& oIn,
                  std::ostream& oOut, std::ostream& oErr);

}  // namespace nbx
