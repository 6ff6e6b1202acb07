/*
 * Runs nbx as a child process with temporary files as its three standard streams. The input is
 * written before the start and the outputs are read after the exit, so neither process can block
 * on a full pipe. The files are deleted when RunNbx returns or throws.
 */
#include "RunNbx.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace nbx::test {
namespace {

struct TempFile {
    std::string sPath;
    explicit TempFile(const std::string& sContent) {
        // mkstemp replaces the X's in this array, so the path is copied out only afterwards.
        char s[] = "/tmp/nbx-cli-test-XXXXXX";
        const int fd = ::mkstemp(s);
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        if (!sContent.empty() && ::write(fd, sContent.data(), sContent.size()) != static_cast<ssize_t>(sContent.size()))
            throw std::runtime_error("write failed");
        ::close(fd);
        sPath = s;
    }
    ~TempFile() { ::unlink(sPath.c_str()); }
};

}  // namespace

std::string ReadFileBytes(const std::string& sPath) {
    std::ifstream f(sPath, std::ios::binary);
    // Stream buffer iterators keep white space and line ends as they are; a file that cannot be
    // opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(f), {});
}

tNbxResult RunNbx(const std::vector<std::string>& tArgs, const std::string& sStdin, const std::string& sWorkDir) {
    TempFile in(sStdin), out(""), err("");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.sPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.sPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err.sPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addchdir_np(&fa, sWorkDir.c_str());

    const std::string sExe = NBX_TEST_BIN_DIR "/nbx";
    std::vector<char*> tArgv{const_cast<char*>(sExe.c_str())};
    // The pointers refer to strings owned by sExe and tArgs, which outlive the spawn call.
    for (const auto& a : tArgs) tArgv.push_back(const_cast<char*>(a.c_str()));
    tArgv.push_back(nullptr);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, sExe.c_str(), &fa, nullptr, tArgv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("cannot start " + sExe);
    int iStatus = 0;
    while (::waitpid(pid, &iStatus, 0) < 0) {
    }
    tNbxResult r;
    // A child killed by signal 9 is reported as 137, as a shell would.
    r.iExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
    r.sOut = ReadFileBytes(out.sPath);
    r.sErr = ReadFileBytes(err.sPath);
    return r;
}

}  // namespace nbx::test
