#pragma once
// nbx lsp: the language server on standard input and output (lsp/LspServer.h).
//   nbx lsp [--data-dir DIR]
// Exit status: 0 after the client's shutdown and exit, 1 when the stream ended or
// broke first (or the grammar table did not load), 64 usage error.

#include <string>
#include <vector>

namespace nbx {

// tArgs are the arguments after "lsp"; sDataDir is where nbx.cgt and nbxres.vb
// are when --data-dir does not say.
int LspCommand(const std::vector<std::string>& tArgs, const std::string& sDataDir);

}  // namespace nbx
