#include "cli/NbxLsp.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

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
    std::filesystem::path oDir = sDataDir;
    for (std::size_t i = 0; i < tArgs.size(); ++i) {
        const std::string& a = tArgs[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kLspUsage, stdout);
            return 0;
        }
        if (a == "--data-dir" && i + 1 < tArgs.size() && !tArgs[i + 1].empty()) {
            oDir = tArgs[++i];
        } else if (a.rfind("--data-dir=", 0) == 0 && a.size() > 11) {
            oDir = a.substr(11);
        } else {
            std::fprintf(stderr, "nbx lsp: unknown argument '%s'\nTry 'nbx lsp --help' for more information.\n",
                         a.c_str());
            return 64;
        }
    }
    std::ios::sync_with_stdio(false);
    // An editor that goes away closes the pipe: the next write fails and the server
    // ends with status 1 instead of being killed by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    lsp::tServerSetup oSetup;
    oSetup.sTablePath = (oDir / "nbx.cgt").string();
    oSetup.sLibraryPath = (oDir / "nbxres.vb").string();
    oSetup.sVersion = NBX_VERSION_TEXT;
    return lsp::ServeLanguage(std::cin, std::cout, std::cerr, oSetup);
}

}  // namespace nbx
