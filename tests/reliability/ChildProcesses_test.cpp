// The children the end-to-end tests start do not outlive them: a child is killed
// when the test process that started it dies (as when ctest's time limit ends a
// test), and on a time-out its whole process group goes, also what it started in
// the background. The test process makes itself the reaper of orphans, so that a
// process left behind comes back to it and can be waited for, instead of to init.

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ChildProcess.h"

namespace nbx::test {
namespace {

namespace fs = std::filesystem;

class ChildProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        char s[] = "/tmp/nbx-children-XXXXXX";
        ASSERT_NE(::mkdtemp(s), nullptr);
        msDir = s;
    }
    void TearDown() override {
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        std::error_code ec;
        fs::remove_all(msDir, ec);
    }

    // The process id a shell wrote to sFile, once it is there (or 0 after a minute).
    static pid_t PidIn(const std::string& sFile) {
        for (int i = 0; i < 6000; ++i) {
            std::ifstream f(sFile);
            long l = 0;
            if (f >> l && l > 0) return static_cast<pid_t>(l);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

    // Waits for pid, which must be this process's child by now (its own or an
    // orphan handed back to it), for up to a minute; true when it was killed by
    // SIGKILL. A process still running then is killed here, so that none is left.
    static bool EndsKilled(pid_t pid) {
        int iStatus = 0;
        for (int i = 0; i < 6000; ++i) {
            const pid_t w = ::waitpid(pid, &iStatus, WNOHANG);
            if (w == pid) return WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == SIGKILL;
            if (w < 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &iStatus, 0);
        return false;
    }

    std::string msDir;
};

TEST_F(ChildProcesses, AChildDiesWithTheTestProcess) {
    const std::string sPidFile = msDir + "/child.pid";
    const pid_t pidTest = ::fork();
    ASSERT_GE(pidTest, 0);
    if (pidTest == 0) {
        // Stands for a test process: it starts a child that would run for an hour. Its
        // files go in the test's folder, since it is killed before it can remove them.
        ::setenv("TMPDIR", msDir.c_str(), 1);
        RunChild("/bin/sh", {"-c", "echo $$ > " + sPidFile + "; exec sleep 3600"});
        std::_Exit(0);
    }
    const pid_t pidChild = PidIn(sPidFile);
    ASSERT_GT(pidChild, 0) << "the child never started";
    ::kill(pidTest, SIGKILL);  // as ctest does at its time limit
    int iStatus = 0;
    ASSERT_EQ(::waitpid(pidTest, &iStatus, 0), pidTest);
    EXPECT_TRUE(EndsKilled(pidChild)) << "the child outlived the test process";
}

TEST_F(ChildProcesses, ATimeOutKillsWhatTheChildStarted) {
    const std::string sPidFile = msDir + "/background.pid";
    tChildOptions o;
    o.iTimeoutSeconds = 1;
    const tChildResult r = RunChild("/bin/sh", {"-c", "sleep 3600 & echo $! > " + sPidFile + "; wait"}, o);
    EXPECT_TRUE(r.bTimedOut);
    EXPECT_EQ(r.iSignal, SIGKILL);
    const pid_t pidBackground = PidIn(sPidFile);
    ASSERT_GT(pidBackground, 0);
    EXPECT_TRUE(EndsKilled(pidBackground)) << "a process the child started outlived its time-out";
}

// A child that ends by itself leaves nothing of its group running either.
TEST_F(ChildProcesses, WhatAChildLeftBehindGoesWithIt) {
    const std::string sPidFile = msDir + "/left.pid";
    const tChildResult r = RunChild("/bin/sh", {"-c", "sleep 3600 & echo $! > " + sPidFile});
    EXPECT_FALSE(r.bTimedOut);
    EXPECT_EQ(r.iExit, 0);
    const pid_t pidLeft = PidIn(sPidFile);
    ASSERT_GT(pidLeft, 0);
    EXPECT_TRUE(EndsKilled(pidLeft)) << "a process the child left behind is still running";
}

}  // namespace
}  // namespace nbx::test
