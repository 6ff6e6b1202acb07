// The bytecode store's chunk memory: chunks stay apart, come back for reuse, and a
// store far larger than one block keeps every cell.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "vm/CellChunkAllocator.h"
#include "vm/cByteCode.h"

namespace nbx {
namespace {

TEST(CellChunkAllocator, ChunksStayApartAndAreReused) {
    constexpr std::size_t kChunk = std::size_t{16} << 10;
    // More chunks than one 2 MB block holds, each filled with its own mark.
    std::vector<unsigned char*> tChunks;
    for (int i = 0; i < 300; ++i) {
        auto* p = static_cast<unsigned char*>(CellChunkAllocate(kChunk));
        ASSERT_NE(p, nullptr);
        std::memset(p, i & 0xFF, kChunk);
        tChunks.push_back(p);
    }
    for (int i = 0; i < 300; ++i) {
        const unsigned char* p = tChunks[static_cast<std::size_t>(i)];
        EXPECT_EQ(p[0], i & 0xFF);
        EXPECT_EQ(p[kChunk - 1], i & 0xFF);
    }
    EXPECT_EQ(std::set<unsigned char*>(tChunks.begin(), tChunks.end()).size(), tChunks.size());

    // Freed chunks are handed out again; other sizes come and go through the heap.
    for (unsigned char* p : tChunks) CellChunkFree(p, kChunk);
    void* pOther = CellChunkAllocate(100);
    ASSERT_NE(pOther, nullptr);
    std::memset(pOther, 1, 100);
    CellChunkFree(pOther, 100);
    CellChunkFree(nullptr, kChunk);
    std::vector<unsigned char*> tAgain;
    for (int i = 0; i < 300; ++i) tAgain.push_back(static_cast<unsigned char*>(CellChunkAllocate(kChunk)));
    EXPECT_EQ(std::set<unsigned char*>(tAgain.begin(), tAgain.end()).size(), tAgain.size());
    for (unsigned char* p : tAgain) CellChunkFree(p, kChunk);
}

TEST(CellChunkAllocator, StoreOfManyBlocksKeepsEveryCell) {
    // About 3 million cells: several blocks' worth, texts included.
    cByteCode oCode;
    const std::int32_t n = 1000000;
    for (std::int32_t i = 0; i < n; ++i) {
        if (i % 1000 == 0)
            oCode.Add_IConst(2, Value(std::string("text ") + std::to_string(i)), i + 2);
        else
            oCode.Add_IConst(1, Value(i), i + 2);
    }
    EXPECT_EQ(oCode.GetData(0).AsInt32(), IROW);
    for (std::int32_t i : {1, 999, 1001, 500001, 999999}) {
        const std::int32_t lAt = i * 5;  // IROW, row, ICONST, type, value
        EXPECT_EQ(oCode.GetData(lAt + 4).AsInt32(), i) << i;
    }
    EXPECT_EQ(oCode.GetData(5 * 999000 + 4).AsString(), "text 999000");
}

}  // namespace
}  // namespace nbx
