#pragma once
// Runs the nbxgram binary with a shell command line and collects exit code, stdout and stderr.

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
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

// std::system, but the shell is killed when the test process dies (a test stopped by
// ctest's time limit), and with it a program it runs by exec. The wait status, as
// std::system gives it; -1 when the shell could not be started.
inline int SystemDyingWithTheTest(const std::string& command) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// args is pasted into the command line as it is: quote file names with Quote.
inline CliRun Nbxgram(const std::string& args) {
    const std::string out = ScratchPath("stdout.txt"), err = ScratchPath("stderr.txt");
    // exec: nbxgram takes the shell's place, and its death signal.
    const std::string command = "exec " + Quote(NBXGRAM_PATH) + " " + args + " >" + Quote(out) + " 2>" + Quote(err);
    const int status = SystemDyingWithTheTest(command);
    CliRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadBytes(out);
    r.err = ReadBytes(err);
    return r;
}

}  // namespace nbx::test
