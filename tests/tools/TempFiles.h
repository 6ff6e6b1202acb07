/*
 * Gives the running test a directory of its own and moves whole files as raw bytes; nothing is
 * deleted here, so files of earlier runs can still be present.
 */
#pragma once
// Per-test scratch files: names carry the test's name so tests can run in parallel.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace nbx::test {

// Call it only while a test runs: otherwise there is no current test info to read.
inline std::string ScratchPath(const std::string& leaf) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      (std::string("nbxgram_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::create_directories(dir);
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
