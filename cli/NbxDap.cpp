/*
 * Runs the debug adapter on the process's own standard streams. It settles the data folder from
 * the arguments, prepares the streams, and hands the server its file paths and a test for waiting
 * input; the server's result becomes the exit status.
 */
#include "cli/NbxDap.h"

#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/ProtocolCommand.h"
#include "dap/DapServer.h"

namespace nbx {
namespace {

constexpr const char* kDapUsage =
    "Usage: nbx dap [--data-dir DIR]\n"
    "Serves the Debug Adapter Protocol on standard input and output: launch a program\n"
    "with its inputbox answers and seed, breakpoints on lines and instructions, step\n"
    "over, in, out and back, reverse continue, the call stack with named variables,\n"
    "evaluate a name, and the disassembly with its lines.\n"
    "  --data-dir DIR   folder holding nbx.cgt and nbxres.vb\n";

}  // namespace

int DapCommand(const std::vector<std::string>& tArgs, const std::string& sDataDir) {
    std::filesystem::path oDir = sDataDir;
    // A value here means the command is already finished, so it returns before the streams are
    // touched.
    if (const std::optional<int> iDone = ReadProtocolArguments("dap", kDapUsage, tArgs, oDir)) return *iDone;
    PrepareProtocolStreams();
    dap::tAdapterSetup oSetup;
    oSetup.sTablePath = (oDir / "nbx.cgt").string();
    oSetup.sLibraryPath = (oDir / "nbxres.vb").string();
    oSetup.sVersion = NBX_VERSION_TEXT;
    // A message has come when the stream's buffer holds some of it or the pipe has
    // bytes (or its end) to read.
    oSetup.fnInputReady = [] {
        // Bytes already drawn into the stream's buffer are invisible to poll, so the buffer is
        // asked first.
        if (std::cin.rdbuf()->in_avail() > 0) return true;
        pollfd o{STDIN_FILENO, POLLIN, 0};
        // The zero timeout makes this return at once; a poll error, -1, counts as no input.
        return ::poll(&o, 1, 0) > 0;
    };
    return dap::ServeDebugging(std::cin, std::cout, std::cerr, oSetup);
}

}  // namespace nbx
