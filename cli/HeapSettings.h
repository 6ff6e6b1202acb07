#pragma once
// How nbx has the C library's malloc manage its heap, set before any work is done.
//
// Start-up: loading the grammar table and compiling the resource library make and
// free many blocks of up to a few hundred kilobytes. With glibc's defaults the larger
// ones are mapped and unmapped each time and the top of the heap is given back and
// taken again, so the same memory is faulted in anew; a run of a one-line program took
// 380 page faults, 290 with the heap kept (about a quarter of its time).
//
// A big program's compile and run fill hundreds of megabytes in small blocks, and the
// kernel takes a page fault for every 4 KB the first time it is touched: a quarter
// of the wall time of a 1,000,000-line check, and the translation look-aside misses
// come on top. With the heap in transparent huge pages one fault maps 2 MB, and a
// check or run of such a program takes about two thirds of the time.
//
// glibc puts malloc's heap in huge pages only when the tunable glibc.malloc.hugetlb
// is set in the environment as the process starts, so nbx starts itself again with
// it before it reads a big program file. A tunable set already, to any value, is
// left as the user set it; on other systems nothing changes.

#include <cstdint>
#include <optional>
#include <string>

namespace nbx {

// Keeps freed memory in the heap for the next blocks: nothing under 4 MiB is mapped
// on its own, at most 8 MiB free at the top is kept, and the heap grows 1 MiB at a time.
void KeepTheHeap();

// Program files from this size on are worth the second start (about a millisecond).
constexpr std::uintmax_t kHugePagesFrom = std::uintmax_t{1} << 20;

// The value GLIBC_TUNABLES takes for a command that compiles a program file of
// lFileBytes, given its value sTunables now (nullptr when unset); nullopt when the
// process should go on as it is.
std::optional<std::string> HugePageTunables(bool bCompiles, std::uintmax_t lFileBytes, const char* sTunables);

// Starts nbx again with argv, with the heap in huge pages, when the program file
// sFile is big enough; returns only when it did not (or could not) start again.
void RestartWithHugePages(char** argv, bool bCompiles, const std::string& sFile);

}  // namespace nbx
