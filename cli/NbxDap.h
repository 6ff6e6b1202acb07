#pragma once
// nbx dap: the debug adapter on standard input and output (dap/DapServer.h).
//   nbx dap [--data-dir DIR]
// Exit status: 0 after the client's disconnect, 1 when the stream ended or broke
// first (or the grammar table did not load), 64 usage error.

#include <string>
#include <vector>

namespace nbx {

// tArgs are the arguments after "dap"; sDataDir is where nbx.cgt and nbxres.vb
// are when --data-dir does not say.
int DapCommand(const std::vector<std::string>& tArgs, const std::string& sDataDir);

}  // namespace nbx
