// nbx starts itself again with malloc's heap in huge pages for a big program file;
// when it does is decided in one place, and the run it starts must be the same run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "cli/HeapSettings.h"

namespace nbx::test {
namespace {

TEST(HugePages, WhenNbxStartsAgain) {
    const struct {
        const char* sWhat;
        bool bCompiles;
        std::uintmax_t lBytes;
        const char* sTunables;
        std::optional<std::string> sExpected;
    } tCases[] = {
        {"a big program, no tunables", true, kHugePagesFrom, nullptr, "glibc.malloc.hugetlb=1"},
        {"a big program, tunables empty", true, kHugePagesFrom * 8, "", "glibc.malloc.hugetlb=1"},
        {"other tunables are kept", true, kHugePagesFrom, "glibc.malloc.check=0", "glibc.malloc.check=0:glibc.malloc.hugetlb=1"},
        {"a small program", true, kHugePagesFrom - 1, nullptr, std::nullopt},
        {"not compiling (tokens, tree, trace)", false, kHugePagesFrom * 8, nullptr, std::nullopt},
        {"started again already", true, kHugePagesFrom, "glibc.malloc.hugetlb=1", std::nullopt},
        {"turned off by the user", true, kHugePagesFrom, "glibc.malloc.check=0:glibc.malloc.hugetlb=0", std::nullopt},
    };
    for (const auto& c : tCases) EXPECT_EQ(HugePageTunables(c.bCompiles, c.lBytes, c.sTunables), c.sExpected) << c.sWhat;
}

// Restores an environment variable as it was.
class SavedVariable {
public:
    explicit SavedVariable(const char* sName) : msName(sName) {
        if (const char* s = std::getenv(sName)) msValue = s;
    }
    ~SavedVariable() {
        if (msValue) ::setenv(msName.c_str(), msValue->c_str(), 1);
        else ::unsetenv(msName.c_str());
    }

private:
    std::string msName;
    std::optional<std::string> msValue;
};

// The same big program, started again or not: the same output, and its input still
// there for the program (nothing reads it before the second start).
TEST(HugePages, TheRunStartedAgainIsTheSameRun) {
    const std::filesystem::path oFile =
        std::filesystem::temp_directory_path() / ("nbx-huge-" + std::to_string(::getpid()) + ".vb");
    {
        std::ofstream f(oFile, std::ios::binary);
        f << "Dim v0 = 0, a\na = inputbox(\"n?\")\n";
        for (int i = 0; i < 90000; ++i) f << "v0 = v0 + 1\n";
        f << "print(a & cstr(v0))\n";
    }
    ASSERT_GE(std::filesystem::file_size(oFile), kHugePagesFrom);
    const SavedVariable oSaved("GLIBC_TUNABLES");
    ::unsetenv("GLIBC_TUNABLES");
    const tChildResult rAgain = RunNbx({"run", oFile.string()}, Input("7\n"));
    ::setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=0", 1);
    const tChildResult rOnce = RunNbx({"run", oFile.string()}, Input("7\n"));
    std::filesystem::remove(oFile);
    EXPECT_EQ(rAgain.iExit, 0) << rAgain.sErr;
    EXPECT_NE(rAgain.sOut.find("790000"), std::string::npos) << rAgain.sOut;
    EXPECT_EQ(rAgain.sOut, rOnce.sOut);
    EXPECT_EQ(rAgain.sErr, rOnce.sErr);
    EXPECT_EQ(rAgain.iExit, rOnce.iExit);
}

}  // namespace
}  // namespace nbx::test
