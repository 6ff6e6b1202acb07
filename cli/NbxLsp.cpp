/*
 * Turns the arguments of nbx lsp into a server setup and hands the process's standard streams to
 * the language server, whose result becomes the exit status.
 */
#include "cli/NbxLsp.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/ProtocolCommand.h"
#include "lsp/LspServer.h"

namespace nbx {
namespace {

constexpr const char* kLspUsage =
    "Usage: nbx lsp [--data-dir DIR]\n"
    "Serves the Language Server Protocol on standard input and output: diagnostics as\n"
    "you type, semantic tokens, hover, definition, references, document symbols,\n"
    "completion and a code lens showing a procedure's bytecode.\n"
    "  --data-dir DIR   folder holding nbx.cgt and nbxres.vb\n";

}  // namespace

int LspCommand(const std::vector<std::string>& tArgs, const std::string& sDataDir) {
    // The default folder goes in first; a --data-dir argument overwrites it.
    std::filesystem::path oDir = sDataDir;
    if (const std::optional<int> iDone = ReadProtocolArguments("lsp", kLspUsage, tArgs, oDir)) return *iDone;
    // Comes before the first use of std::cin or std::cout, since sync_with_stdio is only
    // dependable before any input or output.
    PrepareProtocolStreams();
    lsp::tServerSetup oSetup;
    oSetup.sTablePath = (oDir / "nbx.cgt").string();
    oSetup.sLibraryPath = (oDir / "nbxres.vb").string();
    oSetup.sVersion = NBX_VERSION_TEXT;
    return lsp::ServeLanguage(std::cin, std::cout, std::cerr, oSetup);
}

}  // namespace nbx
