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

namespace nbx {

void* ParsePoolAllocate(std::size_t lBytes);
void ParsePoolFree(void* pBlock, std::size_t lBytes) noexcept;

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
