#pragma once
// The command-line runner in memory: what "nbx ARGS FILE" does, with standard
// input, output and error kept in memory.

#include <string>

namespace nbx {

// sArgs: nbx's arguments, one per line, without the program file (the source comes
// as text). Returns {status, out, err}, which nbx gives for the same program.
std::string RunBatch(const std::string& sArgs, const std::string& sSource, const std::string& sInput);

}  // namespace nbx
