#include "vm/CellChunkAllocator.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define NBX_CELL_ARENA_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NBX_CELL_ARENA_OFF 1
#endif
#endif

namespace nbx {

#ifndef NBX_CELL_ARENA_OFF
namespace {

constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
// Only chunks of this size come from the blocks: the store's own. Anything else
// goes to the general heap.
constexpr std::size_t kChunkBytes = std::size_t{16} << 10;

class cArena {
public:
    void* Allocate() {
        std::lock_guard<std::mutex> g(moLock);
        if (!mtFree.empty()) {
            void* p = mtFree.back();
            mtFree.pop_back();
            return p;
        }
        if (mlLeft < kChunkBytes && !NewBlock()) return nullptr;
        void* p = mpNext;
        mpNext += kChunkBytes;
        mlLeft -= kChunkBytes;
        return p;
    }
    void Free(void* p) {
        std::lock_guard<std::mutex> g(moLock);
        mtFree.push_back(p);
    }

private:
    // A block aligned to its size, so that it can be one huge page.
    bool NewBlock() {
        void* p = ::mmap(nullptr, 2 * kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        const auto lStart = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t lAligned = (lStart + kBlockBytes - 1) & ~(kBlockBytes - 1);
        if (lAligned > lStart) ::munmap(p, lAligned - lStart);
        const std::uintptr_t lEnd = lStart + 2 * kBlockBytes;
        if (lEnd > lAligned + kBlockBytes)
            ::munmap(reinterpret_cast<void*>(lAligned + kBlockBytes), lEnd - lAligned - kBlockBytes);
#ifdef MADV_HUGEPAGE
        ::madvise(reinterpret_cast<void*>(lAligned), kBlockBytes, MADV_HUGEPAGE);  // a hint; failure is harmless
#endif
        mpNext = reinterpret_cast<char*>(lAligned);
        mlLeft = kBlockBytes;
        return true;
    }

    std::mutex moLock;
    std::vector<void*> mtFree;
    char* mpNext = nullptr;
    std::size_t mlLeft = 0;
};

cArena& Arena() {
    static cArena* p = new cArena;  // never destroyed: stores may outlive static destruction
    return *p;
}

}  // namespace
#endif

void* CellChunkAllocate(std::size_t lBytes) {
#ifndef NBX_CELL_ARENA_OFF
    if (lBytes == kChunkBytes) {
        if (void* p = Arena().Allocate()) return p;
    }
#else
    (void)lBytes;
#endif
    return ::operator new(lBytes);
}

void CellChunkFree(void* pChunk, std::size_t lBytes) noexcept {
    if (!pChunk) return;
#ifndef NBX_CELL_ARENA_OFF
    if (lBytes == kChunkBytes) {
        // A chunk of the general heap (taken when no block could be mapped) would
        // join the free list too; that is harmless, it is simply used again.
        try {
            Arena().Free(pChunk);
            return;
        } catch (...) {
            // No room on the free list: the chunk is lost rather than misplaced.
            return;
        }
    }
#else
    (void)lBytes;
#endif
    ::operator delete(pChunk);
}

}  // namespace nbx
