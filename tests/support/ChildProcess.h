#pragma once
// Runs a program as a child process for the end-to-end tests: with standard input
// given as text, output and error collected, a working folder, a time limit after
// which it is killed (so a hang fails the test instead of stalling the suite), and
// for the hostile-input tests an optional cap on its address space and file sizes,
// and optionally another user. Reports how it ended and its peak resident memory.
// The child runs in a process group of its own: on a time-out the whole group is
// killed, whatever is left of it once the child ends too, and the child is killed
// when the test process dies (so a test stopped by ctest's time limit leaves no
// child running).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nbx::test {

struct tChildOptions {
    std::string sStdin;
    std::string sWorkDir = ".";
    int iTimeoutSeconds = 120;
    std::optional<std::uint64_t> lAddressSpaceBytes;
    // Caps the size of any file it writes; a write past it fails (EFBIG) instead of
    // raising SIGXFSZ, the way a full disk makes it fail.
    std::optional<std::uint64_t> lFileSizeBytes;
    std::optional<unsigned> iUser;  // setuid/setgid to this id first (needs root)
    std::optional<std::string> sStdoutPath;  // standard output goes there instead of sOut
};

// The options of a plain run: standard input and the working folder.
inline tChildOptions Input(std::string sStdin, std::string sWorkDir = ".") {
    tChildOptions o;
    o.sStdin = std::move(sStdin);
    o.sWorkDir = std::move(sWorkDir);
    return o;
}

struct tChildResult {
    int iExit = -1;    // exit status, or -1 when killed by a signal
    int iSignal = 0;   // the signal that ended it, 0 when it exited
    bool bTimedOut = false;
    std::string sOut;
    std::string sErr;
    long lMaxRssKb = 0;
};

tChildResult RunChild(const std::string& sExe, const std::vector<std::string>& tArgs,
                      const tChildOptions& oOptions = {});

// The nbx of this build, with arguments.
tChildResult RunNbx(const std::vector<std::string>& tArgs, const tChildOptions& oOptions = {});

// Whether this build runs under AddressSanitizer (whose shadow memory rules out an
// address-space cap, and whose frames and speed differ).
bool UnderSanitizer();

// The whole file as it is, byte for byte; "" when it cannot be read.
std::string ReadFileBytes(const std::string& sPath);

}  // namespace nbx::test
