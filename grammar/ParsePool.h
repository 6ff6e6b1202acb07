#pragma once
// Memory for the small objects a parse makes by the hundred thousand: tokens,
// reductions, and the nodes a caller builds from them. Blocks of one size are cut
// from large slabs and recycled through free lists, which costs a fraction of the
// general heap and carries no per-block header.
//
// Each thread keeps its own free lists, so no locking is needed; a block freed on
// another thread than the one that made it simply joins that thread's lists. The
// lists of a thread that ends are handed to the threads that go on. Slabs are kept
// for the next parse, never given back. Builds with AddressSanitizer use the
// general heap instead, so that the sanitizer sees every block.

#include <cstddef>
#include <memory>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define NBX_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NBX_POOL_OFF 1
#endif
#endif

namespace nbx {

namespace parse_pool {
// Sizes are rounded up to a multiple of kGrain; larger blocks come from the heap.
constexpr std::size_t kGrain = 8;
constexpr std::size_t kLargest = 256;
constexpr std::size_t kClasses = kLargest / kGrain + 1;
struct tFreeBlock {
    tFreeBlock* pNext;
};
// The calling thread's free lists by size class; nullptr until the thread's pool is
// made and again once the thread has begun to end. Read inline, so that taking and
// returning a block of a list costs a few instructions.
extern thread_local constinit tFreeBlock** tpFreeLists;
}  // namespace parse_pool

// Everything but a block taken from or returned to a free list of a live pool.
void* ParsePoolAllocateSlow(std::size_t lBytes);
void ParsePoolFreeSlow(void* pBlock, std::size_t lBytes) noexcept;

inline void* ParsePoolAllocate(std::size_t lBytes) {
#ifndef NBX_POOL_OFF
    using namespace parse_pool;
    if (lBytes - 1 < kLargest) {  // 1 to kLargest bytes
        if (tFreeBlock** aLists = tpFreeLists) {
            tFreeBlock*& pHead = aLists[(lBytes + kGrain - 1) / kGrain];
            if (tFreeBlock* p = pHead) {
                pHead = p->pNext;
                return p;
            }
        }
    }
#endif
    return ParsePoolAllocateSlow(lBytes);
}

inline void ParsePoolFree(void* pBlock, std::size_t lBytes) noexcept {
#ifndef NBX_POOL_OFF
    using namespace parse_pool;
    if (pBlock && lBytes - 1 < kLargest) {
        if (tFreeBlock** aLists = tpFreeLists) {
            tFreeBlock*& pHead = aLists[(lBytes + kGrain - 1) / kGrain];
            auto* p = static_cast<tFreeBlock*>(pBlock);
            p->pNext = pHead;
            pHead = p;
            return;
        }
    }
#endif
    ParsePoolFreeSlow(pBlock, lBytes);
}

template <class T>
struct ParsePoolAllocator {
    using value_type = T;
    ParsePoolAllocator() noexcept = default;
    template <class U>
    ParsePoolAllocator(const ParsePoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(ParsePoolAllocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { ParsePoolFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const ParsePoolAllocator<U>&) const noexcept {
        return true;
    }
};

// std::make_shared with the object and its control block in one pool block.
template <class T, class... Args>
std::shared_ptr<T> MakePooled(Args&&... args) {
    return std::allocate_shared<T>(ParsePoolAllocator<T>(), std::forward<Args>(args)...);
}

}  // namespace nbx
