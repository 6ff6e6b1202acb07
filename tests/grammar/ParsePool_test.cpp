// The pool behind tokens, reductions and tree nodes, and the cast by exact type.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "grammar/ParseObject.h"
#include "grammar/ParsePool.h"
#include "grammar/Reduction.h"

// As in ParsePool.cpp: with AddressSanitizer the pool passes every block to the heap.
#if defined(__SANITIZE_ADDRESS__)
#define NBX_TEST_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NBX_TEST_POOL_OFF 1
#endif
#endif

namespace nbx {
namespace {

// A block filled with a pattern that names it, so an overlap shows as a change.
struct tBlock {
    std::size_t lBytes;
    unsigned char* p;
    unsigned char cMark;
};

bool Intact(const tBlock& b) {
    for (std::size_t i = 0; i < b.lBytes; ++i)
        if (b.p[i] != b.cMark) return false;
    return true;
}

tBlock Take(std::size_t lBytes, unsigned char cMark) {
    tBlock b{lBytes, static_cast<unsigned char*>(ParsePoolAllocate(lBytes)), cMark};
    std::memset(b.p, cMark, lBytes);
    return b;
}

TEST(ParsePool, BlocksOfEverySizeStayApartThroughReuse) {
    std::vector<tBlock> tLive;
    unsigned char cMark = 1;
    // Sizes from one byte to past the largest pooled size, in rounds that free
    // every other block and allocate again into the freed places.
    for (int iRound = 0; iRound < 4; ++iRound) {
        for (std::size_t n = 1; n <= 300; n += 7) tLive.push_back(Take(n, cMark++));
        for (std::size_t i = 0; i < tLive.size(); i += 2) ParsePoolFree(tLive[i].p, tLive[i].lBytes);
        std::vector<tBlock> tKept;
        for (std::size_t i = 1; i < tLive.size(); i += 2) tKept.push_back(tLive[i]);
        tLive = tKept;
        for (const tBlock& b : tLive) ASSERT_TRUE(Intact(b)) << b.lBytes << " bytes";
    }
    for (const tBlock& b : tLive) ParsePoolFree(b.p, b.lBytes);
}

TEST(ParsePool, AFreedBlockIsGivenOutAgain) {
#ifdef NBX_TEST_POOL_OFF
    GTEST_SKIP() << "with AddressSanitizer the pool hands every block to the general heap";
#endif
    void* p = ParsePoolAllocate(40);
    ParsePoolFree(p, 40);
    void* q = ParsePoolAllocate(40);
    EXPECT_EQ(p, q);  // the free list hands back the block just freed
    ParsePoolFree(q, 40);
}

TEST(ParsePool, BlocksCrossThreadsAndOutliveTheirThread) {
    // Made on one thread, freed on another that then ends; the main thread goes on
    // allocating, and the blocks it gets must not overlap any it still holds.
    std::vector<tBlock> tMade;
    std::thread tMaker([&] {
        for (int i = 0; i < 2000; ++i) tMade.push_back(Take(48, static_cast<unsigned char>(i % 200 + 1)));
    });
    tMaker.join();
    std::thread tFreer([&] {
        for (std::size_t i = 0; i < tMade.size(); i += 2) ParsePoolFree(tMade[i].p, tMade[i].lBytes);
    });
    tFreer.join();
    std::vector<tBlock> tMine;
    for (int i = 0; i < 3000; ++i) tMine.push_back(Take(48, static_cast<unsigned char>(201 + i % 50)));
    for (std::size_t i = 1; i < tMade.size(); i += 2) EXPECT_TRUE(Intact(tMade[i]));
    for (const tBlock& b : tMine) EXPECT_TRUE(Intact(b));
    std::set<void*> tAddresses;
    for (const tBlock& b : tMine) tAddresses.insert(b.p);
    for (std::size_t i = 1; i < tMade.size(); i += 2) tAddresses.insert(tMade[i].p);
    EXPECT_EQ(tAddresses.size(), tMine.size() + tMade.size() / 2);
    for (const tBlock& b : tMine) ParsePoolFree(b.p, b.lBytes);
    for (std::size_t i = 1; i < tMade.size(); i += 2) ParsePoolFree(tMade[i].p, tMade[i].lBytes);
}

TEST(ParsePool, PooledObjectsAreBuiltAndDestroyed) {
    struct tCounted {
        explicit tCounted(int& lAlive) : plAlive(&lAlive) { ++*plAlive; }
        ~tCounted() { --*plAlive; }
        int* plAlive;
        char aPad[40] = {};
    };
    int lAlive = 0;
    {
        std::vector<std::shared_ptr<tCounted>> t;
        for (int i = 0; i < 100; ++i) t.push_back(MakePooled<tCounted>(lAlive));
        EXPECT_EQ(lAlive, 100);
        std::shared_ptr<tCounted> pShared = t[5];
        t.clear();
        EXPECT_EQ(lAlive, 1);
    }
    EXPECT_EQ(lAlive, 0);
}

class cNode : public ParseObject {};
class cDerivedNode : public cNode {};
class cOther : public ParseObject {};

TEST(ParseObjectCast, AnswersAsDynamicCastDoes) {
    cNode oNode;
    cDerivedNode oDerived;
    cOther oOther;
    EXPECT_EQ(ParseObjectCast<cNode>(static_cast<ParseObject*>(&oNode)), &oNode);
    EXPECT_EQ(ParseObjectCast<cNode>(static_cast<ParseObject*>(&oDerived)), &oDerived);
    EXPECT_EQ(ParseObjectCast<cDerivedNode>(static_cast<ParseObject*>(&oNode)), nullptr);
    EXPECT_EQ(ParseObjectCast<cNode>(static_cast<ParseObject*>(&oOther)), nullptr);
    EXPECT_EQ(ParseObjectCast<cNode>(static_cast<ParseObject*>(nullptr)), nullptr);
    const ParseObject* pConst = &oNode;
    EXPECT_EQ(ParseObjectCast<cNode>(pConst), &oNode);

    std::shared_ptr<ParseObject> pShared = std::make_shared<cDerivedNode>();
    std::shared_ptr<cNode> pAsNode = ParseObjectCast<cNode>(pShared);
    ASSERT_EQ(pAsNode.get(), pShared.get());
    EXPECT_EQ(pShared.use_count(), 2);  // shares the ownership
    EXPECT_EQ(ParseObjectCast<cOther>(pShared), nullptr);
    EXPECT_EQ(ParseObjectCast<cNode>(std::shared_ptr<ParseObject>()), nullptr);
}

}  // namespace
}  // namespace nbx
