#pragma once
// What nbx lsp and nbx dap share before they serve their protocol on standard
// input and output: their arguments (--help, --data-dir DIR) and the streams.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nbx {

// Reads tArgs, the arguments after the command's name sCommand ("lsp"); oDir
// becomes the folder --data-dir names. Returns the exit status when the command
// is done already: 0 after --help printed sUsage, 64 after a usage error.
std::optional<int> ReadProtocolArguments(const char* sCommand, const char* sUsage,
                                         const std::vector<std::string>& tArgs, std::filesystem::path& oDir);

// Unsynchronised C++ streams, and a closed pipe (a client that went away) as a
// failed write that ends the server with status 1 instead of SIGPIPE killing it.
void PrepareProtocolStreams();

}  // namespace nbx
