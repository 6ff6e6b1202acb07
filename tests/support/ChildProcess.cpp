#include "ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace nbx::test {
namespace {

class TempFile {
public:
    explicit TempFile(const std::string& sContent) {
        // In $TMPDIR when it is set, as other programs do.
        const char* sDir = std::getenv("TMPDIR");
        std::string s = std::string(sDir != nullptr && *sDir != '\0' ? sDir : "/tmp") + "/nbx-child-XXXXXX";
        const int fd = ::mkstemp(s.data());
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        std::size_t lDone = 0;
        while (lDone < sContent.size()) {
            const ssize_t n = ::write(fd, sContent.data() + lDone, sContent.size() - lDone);
            if (n <= 0) throw std::runtime_error("write failed");
            lDone += static_cast<std::size_t>(n);
        }
        ::fchmod(fd, 0644);  // a child running as another user still reads and writes it
        ::close(fd);
        msPath = s;
    }
    ~TempFile() { ::unlink(msPath.c_str()); }
    const std::string& Path() const { return msPath; }
    std::string Read() const { return ReadFileBytes(msPath); }

private:
    std::string msPath;
};

}  // namespace

tChildResult RunChild(const std::string& sExe, const std::vector<std::string>& tArgs, const tChildOptions& o) {
    TempFile in(o.sStdin), out(""), err("");
    ::chmod(out.Path().c_str(), 0666);
    ::chmod(err.Path().c_str(), 0666);
    std::vector<char*> tArgv{const_cast<char*>(sExe.c_str())};
    for (const auto& a : tArgs) tArgv.push_back(const_cast<char*>(a.c_str()));
    tArgv.push_back(nullptr);

    const pid_t pidParent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        // A group of its own, so that a time-out ends whatever it started too; and
        // killed when the test process dies, so that nothing outlives the test (a
        // test stopped by ctest's time limit leaves no nbx spinning).
        // (The death signal is set after any change of user, which clears it.)
        ::setpgid(0, 0);
        if (o.lAddressSpaceBytes) {
            struct rlimit r {};
            r.rlim_cur = r.rlim_max = *o.lAddressSpaceBytes;
            if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(125);
        }
        if (o.lFileSizeBytes) {
            struct rlimit r {};
            r.rlim_cur = r.rlim_max = *o.lFileSizeBytes;
            if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(125);
            ::signal(SIGXFSZ, SIG_IGN);
        }
        if (o.iUser) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(*o.iUser) != 0 || ::setuid(*o.iUser) != 0) ::_exit(125);
        }
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ::_exit(125);
        if (::getppid() != pidParent) ::_exit(125);  // the parent died before the line above
        const int fdIn = ::open(in.Path().c_str(), O_RDONLY);
        const int fdOut = ::open(o.sStdoutPath ? o.sStdoutPath->c_str() : out.Path().c_str(), O_WRONLY | O_TRUNC);
        const int fdErr = ::open(err.Path().c_str(), O_WRONLY | O_TRUNC);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0) ::_exit(125);
        ::dup2(fdIn, 0);
        ::dup2(fdOut, 1);
        ::dup2(fdErr, 2);
        if (::chdir(o.sWorkDir.c_str()) != 0) ::_exit(125);
        ::execv(sExe.c_str(), tArgv.data());
        ::_exit(126);
    }

    tChildResult r;
    int iStatus = 0;
    struct rusage ru {};
    // Set here too, so that the group exists before the first kill, whichever of the
    // two runs first.
    ::setpgid(pid, pid);
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(o.iTimeoutSeconds);
    for (;;) {
        const pid_t w = ::wait4(pid, &iStatus, WNOHANG, &ru);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) throw std::runtime_error("wait4 failed");
        if (std::chrono::steady_clock::now() > tEnd && !r.bTimedOut) {
            r.bTimedOut = true;
            ::killpg(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Whatever the child left behind in its group (a process it started and did not
    // wait for) goes with it.
    ::killpg(pid, SIGKILL);
    if (WIFEXITED(iStatus)) {
        r.iExit = WEXITSTATUS(iStatus);
    } else if (WIFSIGNALED(iStatus)) {
        r.iSignal = WTERMSIG(iStatus);
    }
    r.sOut = out.Read();
    r.sErr = err.Read();
    r.lMaxRssKb = ru.ru_maxrss;
    return r;
}

tChildResult RunNbx(const std::vector<std::string>& tArgs, const tChildOptions& o) {
    return RunChild(NBX_TEST_BIN_DIR "/nbx", tArgs, o);
}

std::string ReadFileBytes(const std::string& sPath) {
    std::ifstream f(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

bool UnderSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

}  // namespace nbx::test
