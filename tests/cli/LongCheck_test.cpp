// A long program is checked in memory that grows with its code, not with its parse
// trees: nbx check compiles each top-level item as soon as it is parsed and takes
// its nodes back. Run with a capped address space, a 300,000-line check fits with
// room to spare (it needs about 128 MB); nodes kept for every line would need
// several hundred MB more and end in "Out of memory".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ChildProcess.h"

namespace nbx::test {
namespace {

namespace fs = std::filesystem;

TEST(LongCheck, NodeMemoryIsTakenBackItemByItem) {
    if (UnderSanitizer()) GTEST_SKIP() << "the sanitizer's shadow memory rules out an address-space cap";
    const fs::path sFolder = fs::temp_directory_path() / ("nbx-long-check-" + std::to_string(::getpid()));
    fs::create_directories(sFolder);
    {
        std::ofstream o(sFolder / "long.vb", std::ios::binary);
        o << "Dim total = 0, a = 1, b = 2\n";
        for (int k = 0; k < 100000; ++k) {
            o << "a = (a * " << k % 7 + 2 << " - b) \\ 3 + " << k << "\n";
            o << "If a > b Then total = total + a Else total = total - b\n";
            o << "b = b + 1\n";
        }
    }
    tChildOptions oOptions = Input("", sFolder.string());
    oOptions.lAddressSpaceBytes = std::uint64_t{256} << 20;
    const tChildResult r = RunNbx({"check", "long.vb"}, oOptions);
    fs::remove_all(sFolder);
    EXPECT_EQ(r.iExit, 0) << r.sErr;
    EXPECT_EQ(r.sErr, "");
    EXPECT_EQ(r.sOut, "Compilation was ok!\n");
}

}  // namespace
}  // namespace nbx::test
