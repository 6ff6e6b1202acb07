#pragma once
// Scratch files for tests that read or write grammar table files.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace nbx::test {

using Bytes = std::vector<std::uint8_t>;

// A path unique to the running test, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& sSuffix = ".cgt") {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string sName = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : sName) {
            if (c == '/') c = '_';
        }
        msPath = ::testing::TempDir() + "nbx_" + sName + "_" + std::to_string(++Counter()) + sSuffix;
    }
    ~TempFile() { std::remove(msPath.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return msPath; }

    void Write(const Bytes& tBytes) const {
        std::ofstream f(msPath, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(tBytes.data()), static_cast<std::streamsize>(tBytes.size()));
    }
    Bytes Read() const {
        std::ifstream f(msPath, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

private:
    static int& Counter() {
        static int n = 0;
        return n;
    }
    std::string msPath;
};

// The header of every table file: the text in UTF-16LE and a zero unit.
inline Bytes HeaderBytes(std::u16string_view sText = u"GOLD Parser Tables/v1.0") {
    Bytes t;
    for (char16_t c : sText) {
        t.push_back(static_cast<std::uint8_t>(c & 0xFF));
        t.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    t.push_back(0);
    t.push_back(0);
    return t;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace nbx::test
