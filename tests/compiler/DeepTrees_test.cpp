// Trees as deep as real programs make them: code generation and destruction must
// not recurse along them. Hand-built trees also check how a tree that does not
// meet the rule catalogue is reported, and that shared subtrees outlive the root.

#include <gmock/gmock.h>

#include "CompilerFixture.h"
#include "compiler/cReduction.h"

namespace nbx::test {
namespace {

using ::testing::ElementsAre;

// Hand-built parse trees.
std::shared_ptr<Symbol> Nonterminal() { return std::make_shared<Symbol>("<N>", 0, 0); }
std::shared_ptr<Symbol> Terminal() { return std::make_shared<Symbol>("T", 1, 1); }

// Wraps a node as the token that its parent holds. A token's data is either a node, as here, or
// text, as Word() makes it; the catalogue test uses this to put a node where the compiler needs
// text.
std::shared_ptr<Token> Kid(std::shared_ptr<cReduction> oNode) {
    return std::make_shared<Token>(Nonterminal(), Token::DataValue(std::shared_ptr<ParseObject>(std::move(oNode))));
}
std::shared_ptr<Token> Word(const std::string& s) {
    // Widens the text one char at a time, which gives the right UTF-16 only for ASCII.
    return std::make_shared<Token>(Terminal(), Token::DataValue(std::u16string(s.begin(), s.end())));
}
// Builds a node from its rule number and children, which take positions from 0 in the order given.
// A node made without a row and column stands at 1:1, so the tests give a place of their own only
// to the node whose place they look for in the result.
std::shared_ptr<cReduction> Node(std::int16_t iRule, std::vector<std::shared_ptr<Token>> tKids, std::int32_t lRow = 1,
                                 std::int32_t lCol = 1) {
    auto oRed = std::make_shared<Reduction>(std::make_shared<Rule>(iRule, Nonterminal()),
                                            static_cast<std::int16_t>(tKids.size()));
    for (std::size_t i = 0; i < tKids.size(); ++i) oRed->SetToken(static_cast<std::int32_t>(i), tKids[i]);
    return std::make_shared<cReduction>(lRow, lCol, std::move(oRed));
}

class DeepTrees : public CompilerFixture {
protected:
    static std::string Repeat(const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    }
    // Counts the lines that contain the text, each line once. Any part of a line can match, so a
    // search for "opcode:1" would count the lines with opcode:18 too.
    static int CountOf(const std::vector<std::string>& tCode, const std::string& sWhat) {
        int n = 0;
        for (const auto& s : tCode)
            if (s.find(sWhat) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(DeepTrees, TwentyThousandNestedBrackets) {
    const int n = 20000;
    // The brackets themselves leave no instruction. The minus is an operator on the constant 7,
    // not part of the literal, so one ICONST and one IUNOP are all that comes out of the 20,000
    // levels.
    const tCompiled r = Compile("print(" + Repeat("(", n) + "-7" + Repeat(")", n) + ")\n");
    // The streamed text is evaluated only when the assertion fails, so the empty log of a good
    // compile is not indexed.
    ASSERT_TRUE(r.bOk) << r.tLog[0];
    EXPECT_THAT(r.tCode, ElementsAre("00000: INDATA 0", "00002: IFRAME", "00003: INDATA 1",
                                     "00005: ICONST type:1 value:7", "00008: IUNOP opcode:1", "00010: IPCALL id:0",
                                     "00012: ICHOP", "00013: IEND"));
}

TEST_F(DeepTrees, StatementSpansReachTheirEdgesThroughDeepNesting) {
    // The last token of the first assignment lies hundreds of levels down, under
    // the nested brackets; the second holds a chain of operators hundreds deep.
    const int n = 500;
    const std::string sLine = "x = " + Repeat("(", n) + "1" + Repeat(")", n);
    const std::string sChain = "x = (x" + Repeat(" + x", n) + ")";
    cProgram oProgram(Parser(), LibraryFile(BuiltinLibrary()));
    ASSERT_TRUE(oProgram.Compile("Dim x = 0\n" + sLine + "\n" + sChain + "\n", mLog)) << mLog.Lines()[0];
    const cSourceMap& oMap = *oProgram.GetSourceMap();
    std::vector<tSourceSpan> tProgramSpans;
    // The map also holds the statements of the library, marked as such; their lines count from the
    // library's own text and would mix with those of the program.
    for (std::int32_t i = 0; i < oMap.Count(); ++i)
        if (!oMap.Statement(i).bLibrary) tProgramSpans.push_back(oMap.Statement(i).oSpan);
    // End columns are one past the last character: "Dim x = 0" has 9 characters and ends at 10.
    // For n = 500 the bracket line has 4 + 500 + 1 + 500 = 1005 characters and ends at 1006; the
    // chain has 6 + 4 * 500 + 1 = 2007 and ends at 2008.
    const auto lLineEnd = static_cast<std::int32_t>(sLine.size()) + 1;
    const auto lChainEnd = static_cast<std::int32_t>(sChain.size()) + 1;
    EXPECT_THAT(tProgramSpans, ElementsAre(tSourceSpan{1, 1, 1, 10}, tSourceSpan{2, 1, 2, lLineEnd},
                                           tSourceSpan{3, 1, 3, lChainEnd}));
}

TEST_F(DeepTrees, LongOperatorChainsAndArgumentLists) {
    const int n = 20000;
    const tCompiled r = Compile("Dim a = 1\nprint(a" + Repeat(" + a", n) + ")\nprint(clng(" +
                                Repeat("a & ", n) + "a))\n");
    ASSERT_TRUE(r.bOk) << r.tLog[0];
    EXPECT_EQ(CountOf(r.tCode, "IBINOP opcode:0"), n);
    EXPECT_EQ(CountOf(r.tCode, "IBINOP opcode:18"), n);
    // Each chain has n operators between n + 1 operands, and every operand is a fetch of a, so the
    // two chains together give 2 * (n + 1).
    EXPECT_EQ(CountOf(r.tCode, "IFETCH"), 2 * n + 2);

    // A call with more arguments than any procedure takes is counted to the end.
    const tCompiled r2 = Compile("print(1" + Repeat(", 1", n) + ")\n");
    // The error is placed at the closing bracket: "print(1" fills 7 columns and each ", 1" adds 3,
    // so the bracket stands at 3 * n + 8, here 60008.
    EXPECT_THAT(r2.tLog, ElementsAre("Compiler Error: (C) Wrong Number of Parameters Line: 1 Col: " +
                                     std::to_string(3 * n + 8)));
}

TEST_F(DeepTrees, TenThousandNestedIfsWhilesAndElseIfs) {
    const int n = 10000;
    const tCompiled rIf = Compile("Dim a = 1\n" + Repeat("If a Then\n", n) + "a++\n" + Repeat("End If\n", n));
    ASSERT_TRUE(rIf.bOk) << rIf.tLog[0];
    EXPECT_EQ(CountOf(rIf.tCode, "IPOPJF"), n);
    EXPECT_EQ(CountOf(rIf.tCode, "IJUMP"), n);

    const tCompiled rWhile = Compile("Dim a = 1\n" + Repeat("While a < 2\n", n) + "a++\n" + Repeat("Wend\n", n));
    ASSERT_TRUE(rWhile.bOk) << rWhile.tLog[0];
    EXPECT_EQ(CountOf(rWhile.tCode, "IPOPJF"), n);

    std::string sChain = "Dim a = 1\nIf a = 0 Then\n";
    for (int i = 1; i <= n; ++i) sChain += "ElseIf a = " + std::to_string(i) + " Then\nprint(" + std::to_string(i) + ")\n";
    sChain += "Else\nprint(0)\nEnd If\n";
    const tCompiled rChain = Compile(sChain);
    ASSERT_TRUE(rChain.bOk) << rChain.tLog[0];
    // The leading If and the n ElseIfs each test a condition, which makes n + 1 conditional jumps.
    // The calls also come to n + 1, but from the n ElseIf bodies and the Else, since the body of
    // the If is empty.
    EXPECT_EQ(CountOf(rChain.tCode, "IPOPJF"), n + 1);
    EXPECT_EQ(CountOf(rChain.tCode, "IPCALL"), n + 1);
}

TEST_F(DeepTrees, ChainOfNodesCompilesAndIsDestroyed) {
    // A structural chain (rule 0) 300,000 nodes deep, ending in a line with End.
    std::shared_ptr<cReduction> oRoot = Node(45, {Kid(Node(56, {Word("End")}, 7, 3))});
    // Each turn makes the old root the first child of a new one, so the End line sinks to the
    // bottom. Moving the pointer leaves the new parent as the only owner, and the reset of the
    // root at the end therefore takes down the whole chain.
    for (int i = 0; i < 300000; ++i) oRoot = Node(0, {Kid(std::move(oRoot)), Word("\r\n")});
    cProgram oProgram;
    ASSERT_TRUE(oProgram.CompileTrees(nullptr, *oRoot, mLog));
    LineList lst;
    oProgram.GetByteCode()->Output(lst);
    // Row 7 comes from the End node at the bottom; the nodes above it have the default row 1.
    EXPECT_THAT(lst.Lines(), ElementsAre("00000: INDATA 0", "00002: IROW row:7", "00004: IEND", "00005: IROW row:1",
                                         "00007: IEND"));
    oRoot.reset();  // would overflow the stack if destruction recursed
}

TEST_F(DeepTrees, SharedSubtreesOutliveTheRoot) {
    auto oLeaf = Node(63, {Word("x")});
    auto oMiddle = Node(64, {Kid(oLeaf)});
    auto oRoot = Node(0, {Kid(oMiddle)});
    oLeaf.reset();
    // The root goes, but oMiddle still has an owner here, so the teardown must stop at it. The
    // leaf is by now held by oMiddle alone and would be lost if the teardown emptied shared nodes
    // as well.
    oRoot.reset();
    ASSERT_NE(oMiddle->ChildNode(0), nullptr);
    EXPECT_EQ(oMiddle->ChildNode(0)->ChildText(0), "x");
}

TEST_F(DeepTrees, TreeThatMissesTheCatalogueIsACompileError) {
    // The message names the rule of the node that lacks the child, the position looked up and that
    // node's own place. In the second case the first line declares x, so that the assignment gets
    // as far as its missing expression: rule 57 has one child, and position 2 is past it.
    const struct {
        const char* sWhat;
        std::shared_ptr<cReduction> oRoot;
        const char* sLog;
    } tCases[] = {
        {"a line without its statement", Node(45, {}, 3, 4),
         "Compiler Error: Grammar Does Not Match the Compiler: rule 45 has no node at position 0 Line: 3 Col: 4"},
        {"an assignment without its expression",
         Node(0, {Kid(Node(11, {Kid(Node(14, {})), Word("Dim"), Kid(Node(21, {Word("x")}))})),
                  Kid(Node(45, {Kid(Node(54, {Kid(Node(57, {Kid(Node(63, {Word("x")}))}, 2, 9))}))}))}),
         "Compiler Error: Grammar Does Not Match the Compiler: rule 57 has no node at position 2 Line: 2 Col: 9"},
        {"a name whose identifier is a node",
         Node(45, {Kid(Node(55, {Kid(Node(62, {Kid(Node(63, {Kid(Node(0, {}))}, 5, 6))}))}))}),
         "Compiler Error: Grammar Does Not Match the Compiler: rule 63 has no text at position 0 Line: 5 Col: 6"},
    };
    for (const auto& c : tCases) {
        // A new program for each case keeps the x declared in the second one out of the third.
        cProgram oProgram;
        EXPECT_FALSE(oProgram.CompileTrees(nullptr, *c.oRoot, mLog)) << c.sWhat;
        EXPECT_THAT(mLog.Lines(), ElementsAre(c.sLog)) << c.sWhat;
    }
}

}  // namespace
}  // namespace nbx::test
