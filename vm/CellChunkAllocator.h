#pragma once
// Memory for the bytecode store's chunks of cells. The store of a long program runs
// to tens of megabytes, each page written once; most of the cost of filling it is
// the page faults. Chunks are therefore cut from 2 MB blocks that the system is
// asked to back with huge pages, a few faults instead of hundreds. Freed chunks are
// kept for the next store and blocks are never given back. Builds with
// AddressSanitizer use the general heap, so that the sanitizer sees every chunk.

#include <cstddef>

namespace nbx {

void* CellChunkAllocate(std::size_t lBytes);
void CellChunkFree(void* pChunk, std::size_t lBytes) noexcept;

template <class T>
struct CellChunkAllocator {
    using value_type = T;
    CellChunkAllocator() noexcept = default;
    template <class U>
    CellChunkAllocator(const CellChunkAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(CellChunkAllocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { CellChunkFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const CellChunkAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace nbx
