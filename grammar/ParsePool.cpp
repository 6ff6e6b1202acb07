#include "grammar/ParsePool.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

namespace nbx {

namespace parse_pool {
thread_local constinit tFreeBlock** tpFreeLists = nullptr;
}  // namespace parse_pool

// Under AddressSanitizer every block comes from the heap, so that the sanitizer
// sees each one's lifetime.
#ifndef NBX_POOL_OFF
namespace {

using namespace parse_pool;
constexpr std::size_t kSlabBytes = 64 * 1024;

// Lists left behind by threads that ended, for the others to take over.
struct tOrphans {
    std::mutex oLock;
    tFreeBlock* aHead[kClasses] = {};
    std::atomic<bool> bAny[kClasses] = {};
};

tOrphans& Orphans() {
    static tOrphans* p = new tOrphans;  // never destroyed: threads may end after main
    return *p;
}

class cThreadPool {
public:
    ~cThreadPool() {
        tOrphans& o = Orphans();
        std::lock_guard<std::mutex> g(o.oLock);
        for (std::size_t c = 0; c < kClasses; ++c) {
            tFreeBlock* p = maFree[c];
            if (!p) continue;
            tFreeBlock* pLast = p;
            while (pLast->pNext) pLast = pLast->pNext;
            pLast->pNext = o.aHead[c];
            o.aHead[c] = p;
            o.bAny[c].store(true, std::memory_order_relaxed);
        }
    }

    void* Allocate(std::size_t c) {
        if (tFreeBlock* p = maFree[c]) {
            maFree[c] = p->pNext;
            return p;
        }
        return Refill(c);
    }

    void Free(void* pBlock, std::size_t c) noexcept {
        auto* p = static_cast<tFreeBlock*>(pBlock);
        p->pNext = maFree[c];
        maFree[c] = p;
    }

    tFreeBlock** FreeLists() noexcept { return maFree; }

private:
    void* Refill(std::size_t c) {
        tOrphans& o = Orphans();
        if (o.bAny[c].load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> g(o.oLock);
            if (tFreeBlock* p = o.aHead[c]) {
                o.aHead[c] = nullptr;
                o.bAny[c].store(false, std::memory_order_relaxed);
                maFree[c] = p->pNext;
                return p;
            }
        }
        const std::size_t lBytes = c * kGrain;
        if (mlSlabLeft < lBytes) {
            mpSlab = static_cast<char*>(::operator new(kSlabBytes));
            mlSlabLeft = kSlabBytes;
        }
        void* p = mpSlab;
        mpSlab += lBytes;
        mlSlabLeft -= lBytes;
        return p;
    }

    tFreeBlock* maFree[kClasses] = {};
    char* mpSlab = nullptr;
    std::size_t mlSlabLeft = 0;
};

// The calling thread's pool; nullptr once the thread has begun to end (blocks
// freed after that are left alone, blocks wanted come from the heap).
thread_local cThreadPool* tpPool = nullptr;
thread_local bool tbPoolGone = false;

struct cPoolOwner {
    ~cPoolOwner() {
        tpFreeLists = nullptr;
        delete tpPool;
        tpPool = nullptr;
        tbPoolGone = true;
    }
};
thread_local cPoolOwner tOwner;

cThreadPool* Pool() {
    if (tpPool || tbPoolGone) return tpPool;
    tpPool = new cThreadPool;
    tpFreeLists = tpPool->FreeLists();
    (void)&tOwner;  // makes sure the owner is constructed, so that it ends the pool
    return tpPool;
}

std::size_t ClassOf(std::size_t lBytes) { return (lBytes + kGrain - 1) / kGrain; }

}  // namespace
#endif

void* ParsePoolAllocateSlow(std::size_t lBytes) {
#ifndef NBX_POOL_OFF
    if (lBytes > 0 && lBytes <= kLargest) {
        if (cThreadPool* p = Pool()) return p->Allocate(ClassOf(lBytes));
        return ::operator new(lBytes);  // the thread is ending; see ParsePoolFree
    }
#endif
    return ::operator new(lBytes);
}

void ParsePoolFreeSlow(void* pBlock, std::size_t lBytes) noexcept {
    if (!pBlock) return;
#ifdef NBX_POOL_OFF
    (void)lBytes;
#else
    if (lBytes > 0 && lBytes <= kLargest) {
        // A block of a slab cannot go back to the heap: once the thread's pool has
        // ended, the block is left alone.
        if (cThreadPool* p = Pool()) p->Free(pBlock, ClassOf(lBytes));
        return;
    }
#endif
    ::operator delete(pBlock);
}

}  // namespace nbx
