#pragma once
// Runs the nbxgram binary with a shell command line and collects exit code, stdout and stderr.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "TempFiles.h"

namespace nbx::test {

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// args is pasted into the command line as it is: quote file names with Quote.
inline CliRun Nbxgram(const std::string& args) {
    const std::string out = ScratchPath("stdout.txt"), err = ScratchPath("stderr.txt");
    const std::string command = Quote(NBXGRAM_PATH) + " " + args + " >" + Quote(out) + " 2>" + Quote(err);
    const int status = std::system(command.c_str());
    CliRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadBytes(out);
    r.err = ReadBytes(err);
    return r;
}

}  // namespace nbx::test
