#include "cli/HeapSettings.h"

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace nbx {

void KeepTheHeap() {
#if defined(__GLIBC__)
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 8 << 20);
    ::mallopt(M_TOP_PAD, 1 << 20);
#endif
}

std::optional<std::string> HugePageTunables(bool bCompiles, std::uintmax_t lFileBytes, const char* sTunables) {
    if (!bCompiles || lFileBytes < kHugePagesFrom) return std::nullopt;
    const std::string_view sNow = sTunables ? sTunables : "";
    // Set by the user, or by the start before this one.
    if (sNow.find("glibc.malloc.hugetlb") != std::string_view::npos) return std::nullopt;
    std::string s(sNow);
    if (!s.empty()) s += ':';
    s += "glibc.malloc.hugetlb=1";
    return s;
}

void RestartWithHugePages(char** argv, bool bCompiles, const std::string& sFile) {
#if defined(__linux__) && defined(__GLIBC__)
    if (sFile == "-") return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sFile, ec)) return;
    const std::uintmax_t lBytes = std::filesystem::file_size(sFile, ec);
    if (ec) return;
    const std::optional<std::string> sTunables = HugePageTunables(bCompiles, lBytes, std::getenv("GLIBC_TUNABLES"));
    if (!sTunables) return;
    // The link, not /proc/self/exe itself: under valgrind only the link names nbx.
    const std::filesystem::path oSelf = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    if (::setenv("GLIBC_TUNABLES", sTunables->c_str(), 1) != 0) return;
    ::execv(oSelf.c_str(), argv);
    // Not started again: go on as this process, without huge pages.
#else
    (void)argv;
    (void)bCompiles;
    (void)sFile;
#endif
}

}  // namespace nbx
