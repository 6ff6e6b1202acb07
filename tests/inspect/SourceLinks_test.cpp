// The ties between the program text and the listing by the source map: a line
// selects the instructions of its statements, an instruction names its
// statement's span; a While's condition is on the While line, the code of no
// statement (the final IEND, the jump over a procedure) on none.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "InspectFixture.h"
#include "inspect/Decode.h"
#include "inspect/SourceLinks.h"
#include "inspect/cCodeMap.h"
#include "vm/cByteCode.h"

using namespace nbx;
using namespace nbx::test;

namespace {

const char* const kWhileAndFunction =
    "Dim i = 0\n"              // 1
    "Function Sq(n)\n"         // 2
    "    Sq = n * n\n"         // 3
    "End Function\n"           // 4
    "While i < Sq(2)\n"        // 5
    "    i = i + 1\n"          // 6
    "Wend\n"                   // 7
    "print(i)\n";              // 8

std::multiset<std::string> Mnemonics(const cByteCode& oCode, const std::vector<std::int32_t>& tAddrs) {
    std::multiset<std::string> t;
    for (const std::int32_t a : tAddrs) t.insert(DecodeInstruction(oCode, a).sMnemonic);
    return t;
}

TEST(SourceLinks, LinesSelectTheInstructionsOfTheirStatements) {
    tBuild b = Build(kWhileAndFunction);
    ASSERT_TRUE(b.bOk);
    const cByteCode& oCode = *b.oProgram.oCode;
    const cSourceMap& oMap = *b.oProgram.oSourceMap;
    const cCodeMap oListing(oCode);
    std::map<std::int32_t, std::int32_t> tLineOf;  // address -> source line it was selected by
    for (std::int32_t lLine = 0; lLine <= 9; ++lLine) {
        SCOPED_TRACE(lLine);
        const std::vector<std::int32_t> tAddrs = InstructionsOfLine(oMap, oListing, lLine);
        for (std::size_t i = 0; i < tAddrs.size(); ++i) {
            EXPECT_GE(oListing.LineOf(tAddrs[i]), 0);  // the start of an instruction
            if (i > 0) {
                EXPECT_LT(tAddrs[i - 1], tAddrs[i]);
            }
            // Each instruction is on one line only, and its span says which.
            EXPECT_TRUE(tLineOf.emplace(tAddrs[i], lLine).second);
            EXPECT_EQ(StatementSpanAt(oMap, tAddrs[i]).lFirstLine, lLine);
        }
        const std::multiset<std::string> tOps = Mnemonics(oCode, tAddrs);
        switch (lLine) {
            case 0: case 2: case 9: EXPECT_TRUE(tAddrs.empty()); break;
            case 3: EXPECT_EQ(tOps.count("IBINOP"), 1u); EXPECT_EQ(tOps.count("ISTORE"), 1u); break;
            case 4: EXPECT_EQ(tOps.count("IRETURN"), 1u); break;
            // The condition, its call and its jump out of the loop are the While's.
            case 5: EXPECT_EQ(tOps.count("IFCALL"), 1u); EXPECT_EQ(tOps.count("IPOPJF"), 1u); break;
            case 6: EXPECT_EQ(tOps.count("ISTORE"), 1u); EXPECT_EQ(tOps.count("IPOPJF"), 0u); break;
            // The jump back, and the row mark the builders put behind the loop.
            case 7: EXPECT_EQ(tOps.count("IJUMP"), 1u); EXPECT_EQ(tOps.count("IPOPJF"), 0u); break;
            case 8: EXPECT_EQ(tOps.count("IPCALL"), 1u); break;
            default: EXPECT_FALSE(tAddrs.empty()); break;
        }
    }
    // The final IEND and the jump over the Function are on no line.
    const std::int32_t lEnd = oListing.AddressAt(oListing.Count() - 1);
    ASSERT_EQ(DecodeInstruction(oCode, lEnd).sMnemonic, "IEND");
    EXPECT_EQ(tLineOf.count(lEnd), 0u);
    EXPECT_FALSE(StatementSpanAt(oMap, lEnd).IsKnown());
    std::int32_t lUntied = 0;
    for (std::int32_t i = 0; i < oListing.Count(); ++i)
        if (tLineOf.count(oListing.AddressAt(i)) == 0) ++lUntied;
    EXPECT_GE(lUntied, 2);
}

TEST(SourceLinks, AnInstructionNamesItsStatementFromFirstToLastToken) {
    tBuild b = Build(kWhileAndFunction);
    ASSERT_TRUE(b.bOk);
    const cSourceMap& oMap = *b.oProgram.oSourceMap;
    const cCodeMap oListing(*b.oProgram.oCode);
    struct tCase {
        std::int32_t lLine;
        tSourceSpan oSpan;
    };
    for (const tCase& c : {tCase{5, {5, 1, 5, 16}}, tCase{6, {6, 5, 6, 14}}, tCase{7, {7, 1, 7, 5}},
                           tCase{3, {3, 5, 3, 15}}}) {
        SCOPED_TRACE(c.lLine);
        const std::vector<std::int32_t> tAddrs = InstructionsOfLine(oMap, oListing, c.lLine);
        ASSERT_FALSE(tAddrs.empty());
        for (const std::int32_t a : tAddrs) EXPECT_EQ(StatementSpanAt(oMap, a), c.oSpan);
    }
    EXPECT_FALSE(StatementSpanAt(oMap, -1).IsKnown());
}

}  // namespace
