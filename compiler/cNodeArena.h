#pragma once
// Memory for the nodes, children and token texts of one parse: handed out from
// large blocks in order, and taken back all at once, either to a mark (the parse
// front drops each top-level item's tree once it is compiled) or with the arena.
// Objects placed here are never destroyed one by one, so they must not own
// anything outside it.
//
// Under AddressSanitizer, memory taken back is poisoned until it is handed out
// again, so a node read after its item was dropped is reported.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define NBX_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NBX_ARENA_POISON 1
#endif
#endif
#ifdef NBX_ARENA_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace nbx {

class cNodeArena {
public:
    struct tMark {
        std::size_t lBlock = 0;
        std::size_t lUsed = 0;
    };

    cNodeArena() = default;
    cNodeArena(const cNodeArena&) = delete;
    cNodeArena& operator=(const cNodeArena&) = delete;

    void* Allocate(std::size_t lBytes) {
        lBytes = (lBytes + kAlign - 1) & ~(kAlign - 1);
        if (mtBlocks.empty() || mlUsed + lBytes > mtBlocks[mlBlock].lSize) NextBlock(lBytes);
        void* p = mtBlocks[mlBlock].pData.get() + mlUsed;
        mlUsed += lBytes;
#ifdef NBX_ARENA_POISON
        ASAN_UNPOISON_MEMORY_REGION(p, lBytes);
#endif
        return p;
    }
    template <class T, class... Args>
    T* New(Args&&... args) {
        return new (Allocate(sizeof(T))) T(std::forward<Args>(args)...);
    }
    std::string_view Copy(const char* pText, std::size_t lLength) {
        if (lLength == 0) return {};
        auto* p = static_cast<char*>(Allocate(lLength));
        std::memcpy(p, pText, lLength);
        return {p, lLength};
    }

    // The bytes of all blocks made so far: blocks are kept until the arena goes,
    // so this is the most it has held.
    std::size_t BytesHeld() const { return mlBytesHeld; }

    tMark Mark() const { return {mlBlock, mlUsed}; }
    // Takes back everything handed out since oMark; the blocks stay for reuse.
    void Release(const tMark& oMark) {
        if (mtBlocks.empty()) return;
#ifdef NBX_ARENA_POISON
        for (std::size_t b = oMark.lBlock; b <= mlBlock; ++b) {
            const std::size_t lFrom = b == oMark.lBlock ? oMark.lUsed : 0;
            const std::size_t lTo = b == mlBlock ? mlUsed : mtBlocks[b].lSize;
            if (lTo > lFrom) ASAN_POISON_MEMORY_REGION(mtBlocks[b].pData.get() + lFrom, lTo - lFrom);
        }
#endif
        mlBlock = oMark.lBlock;
        mlUsed = oMark.lUsed;
    }

private:
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr std::size_t kBlockSize = std::size_t{64} << 10;
    struct tBlock {
        std::unique_ptr<std::byte[]> pData;
        std::size_t lSize = 0;
    };

    // Moves on to the next block that holds lBytes, reusing blocks kept from before
    // a Release and making one when none is left.
    void NextBlock(std::size_t lBytes) {
        std::size_t b = mtBlocks.empty() ? 0 : mlBlock + 1;
        while (b < mtBlocks.size() && mtBlocks[b].lSize < lBytes) ++b;
        if (b >= mtBlocks.size()) {
            const std::size_t lSize = std::max(kBlockSize, lBytes);
            mtBlocks.push_back({std::unique_ptr<std::byte[]>(new std::byte[lSize]), lSize});
            mlBytesHeld += lSize;
#ifdef NBX_ARENA_POISON
            ASAN_POISON_MEMORY_REGION(mtBlocks.back().pData.get(), lSize);
#endif
            b = mtBlocks.size() - 1;
        }
        mlBlock = b;
        mlUsed = 0;
    }

    std::vector<tBlock> mtBlocks;
    std::size_t mlBlock = 0;
    std::size_t mlUsed = 0;
    std::size_t mlBytesHeld = 0;
};

}  // namespace nbx
