/*
 * Reads the arguments common to both protocol commands and sets up process-wide stream and signal
 * behaviour before a server starts.
 */
#include "cli/ProtocolCommand.h"

#include <csignal>
#include <cstdio>
#include <iostream>

namespace nbx {

std::optional<int> ReadProtocolArguments(const char* sCommand, const char* sUsage,
                                         const std::vector<std::string>& tArgs, std::filesystem::path& oDir) {
    for (std::size_t i = 0; i < tArgs.size(); ++i) {
        const std::string& a = tArgs[i];
        if (a == "--help" || a == "-h") {
            std::fputs(sUsage, stdout);
            return 0;
        }
        // A --data-dir that is last or followed by an empty string fails this test and is reported
        // as an unknown argument.
        if (a == "--data-dir" && i + 1 < tArgs.size() && !tArgs[i + 1].empty()) {
            oDir = tArgs[++i];
        } else if (a.rfind("--data-dir=", 0) == 0 && a.size() > 11) {
            // The prefix is 11 characters long, so a longer argument has a non-empty folder.
            oDir = a.substr(11);
        } else {
            std::fprintf(stderr, "nbx %s: unknown argument '%s'\nTry 'nbx %s --help' for more information.\n", sCommand,
                         a.c_str(), sCommand);
            return 64;
        }
    }
    return std::nullopt;
}

void PrepareProtocolStreams() {
    std::ios::sync_with_stdio(false);
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace nbx
