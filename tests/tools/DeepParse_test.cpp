// nbxgram --parse on deeply nested texts: the tree is written as it is walked, so the
// memory a parse takes grows with the depth, not with the square of it (which the
// indented text does), and a tree past the documented depth stops the parse with a
// message. Memory is the peak resident size of the child process, as the kernel counts it.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "NbxgramRun.h"

extern char** environ;

namespace nbx::test {
namespace {

struct Measured {
    int code = -1;
    long peakKb = 0;
};

// Runs nbxgram with stdout and stderr sent to files, and takes its peak memory.
Measured RunMeasured(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all{NBXGRAM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    Measured m;
    if (posix_spawn(&pid, NBXGRAM_PATH, &files, nullptr, argv.data(), environ) != 0) return m;
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return m;
    m.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.peakKb = usage.ru_maxrss;
    return m;
}

std::string Nested(int depth) { return std::string(static_cast<std::size_t>(depth), '(') + "x" + std::string(static_cast<std::size_t>(depth), ')'); }

TEST(DeepParse, MemoryGrowsWithTheDepthAndTheTreeIsWhole) {
    const std::string grm = ScratchPath("nest.grm"), cgt = ScratchPath("nest.cgt");
    WriteBytes(grm, "<E> ::= '(' <E> ')' | 'x';\n");
    ASSERT_EQ(Nbxgram(Quote(grm) + " -o " + Quote(cgt)).code, 0);
    long peak[2] = {0, 0};
    const int depths[2] = {1000, 8000};
    for (int i = 0; i < 2; ++i) {
        const int depth = depths[i];
        const std::string in = ScratchPath("in.txt"), out = ScratchPath("out.txt"), err = ScratchPath("err.txt");
        WriteBytes(in, Nested(depth));
        const Measured m = RunMeasured({"--parse", cgt, in}, out, err);
        ASSERT_EQ(m.code, 0) << ReadBytes(err);
        peak[i] = m.peakKb;
        // Each level is a rule node over '(' <E> ')'; the innermost <E> ::= x over its token.
        const std::string tree = ReadBytes(out);
        std::size_t lines = 0;
        for (char c : tree) lines += c == '\n';
        EXPECT_EQ(lines, static_cast<std::size_t>(3 * depth + 2)) << depth;
        const std::string innermost = std::string(2 * static_cast<std::size_t>(depth) + 2, ' ') + "x \"x\"  1:" +
                                      std::to_string(depth + 1) + "-1:" + std::to_string(depth + 2) + "\n";
        EXPECT_NE(tree.find("\n" + innermost), std::string::npos) << depth;
        const std::string last = "\n  ')' \")\"  1:" + std::to_string(2 * depth + 1) + "-1:" + std::to_string(2 * depth + 2) + "\n";
        EXPECT_EQ(tree.substr(tree.size() - last.size()), last) << depth;
    }
    // The tree's text at 8000 levels is about 200 MB; held in memory, it would show here.
    // Eight times the depth may take some megabytes more, never tens of them.
    EXPECT_LT(peak[1] - peak[0], 24 * 1024) << peak[0] << " KB at " << depths[0] << ", " << peak[1] << " KB at " << depths[1];
}

TEST(DeepParse, ATreeDeeperThanTheLimitStopsWithAMessage) {
    const std::string grm = ScratchPath("nest.grm"), cgt = ScratchPath("nest.cgt"), in = ScratchPath("in.txt");
    WriteBytes(grm, "<E> ::= '(' <E> ')' | 'x';\n");
    ASSERT_EQ(Nbxgram(Quote(grm) + " -o " + Quote(cgt)).code, 0);
    // 9,998 wraps give a tree of 10,000 levels, the most --parse writes.
    WriteBytes(in, Nested(9998));
    const CliRun deepest = Nbxgram("--parse " + Quote(cgt) + " " + Quote(in) + " >/dev/null");
    EXPECT_EQ(deepest.code, 0) << deepest.err;
    WriteBytes(in, Nested(9999));
    const CliRun past = Nbxgram("--parse " + Quote(cgt) + " " + Quote(in));
    EXPECT_EQ(past.code, 1);
    EXPECT_TRUE(past.out.empty());
    // The level past the limit is the outermost wrap, reduced when end of file is next.
    EXPECT_EQ(past.err, "nbxgram: " + in + ":1:20000: the parse tree is deeper than 10000 levels; --parse stops here\n");
}

}  // namespace
}  // namespace nbx::test
