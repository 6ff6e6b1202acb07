#pragma once
// Per-test scratch files: names carry the test's name and the process's id, so that
// tests can run in parallel, also the same test of two builds at once.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace nbx::test {

// The folders this process made, removed when it ends (a deep parse's output is
// some hundred megabytes).
struct ScratchFolders {
    std::vector<std::filesystem::path> made;
    ~ScratchFolders() {
        std::error_code ec;
        for (const auto& dir : made) std::filesystem::remove_all(dir, ec);
    }
};

inline std::string ScratchPath(const std::string& leaf) {
    static ScratchFolders folders;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      (std::string("nbxgram_") + info->test_suite_name() + "_" + info->name() + "_" +
                                       std::to_string(::getpid()));
    if (std::filesystem::create_directories(dir)) folders.made.push_back(dir);
    return (dir / leaf).string();
}

// A file that cannot be opened reads as an empty string, without an error.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace nbx::test
