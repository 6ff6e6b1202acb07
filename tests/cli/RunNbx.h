#pragma once
// Runs the built nbx as a child process with the given arguments, standard input
// and working folder, and collects its exit status, standard output and error.

#include <string>
#include <vector>

namespace nbx::test {

struct tNbxResult {
    int iExit = -1;  // exit status, or 128 + signal number when killed
    std::string sOut;
    std::string sErr;
};

tNbxResult RunNbx(const std::vector<std::string>& tArgs, const std::string& sStdin = "",
                  const std::string& sWorkDir = ".");

std::string ReadFileBytes(const std::string& sPath);

}  // namespace nbx::test
