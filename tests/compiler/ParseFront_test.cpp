// The parse front's fast way and its memory. A text that parses is built straight
// from the engine's reductions (BuildTree); only a text that does not parse is
// parsed a second time, message by message, to be reported. And the nodes of a
// compile item by item take the same memory however many items the program has.
// Both are invisible in the compiled program: a fallback parse or an arena that
// never reuses its blocks gives the same code, only slower and bigger, so these
// tests read the parse front's own tally.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CompilerFixture.h"
#include "common/TextFile.h"
#include "compiler/modNBXParser.h"

namespace nbx::test {
namespace {

namespace fs = std::filesystem;

// The shipped library, so that its parse is checked as well.
std::string ShippedLibrary() { return ReadTextFile(NBX_TEST_DATA_DIR "/nbxres.vb"); }

bool IsParseError(const std::vector<std::string>& tLog) {
    if (tLog.empty()) return false;
    for (const char* s : {"SYNTAX ERROR.", "LEXICAL ERROR.", "COMMENT ERROR!"})
        if (tLog[0].rfind(s, 0) == 0) return true;
    return false;
}

// A program with every kind of line the grammar has, in every form the tokenizer
// passes over: line and Rem comments, a joined line, tabs, blank lines, text with
// characters beyond ASCII, CR LF and LF line ends mixed, and no line end at the end.
std::string EveryKindOfLine(int lBlocks) {
    std::string s = "\r\n' a program generated for the parse front\r\nRem with every kind of line\n\n";
    s += "Dim total = 0, label = \"Grüße, €, 😀\", flag = True, none = Empty\n";
    s += "Public Dim pub = &H1F\nPrivate Var priv = &O17\nVar r = 2.5e-3, r2 = 1.25\n";
    for (int k = 0; k < lBlocks; ++k) {
        const std::string n = std::to_string(k);
        s += "Const K" + n + " = " + std::to_string(k % 5 + 2) + "\r\n";
        s += "Dim g" + n + " = " + n + ", h" + n + "\r\n\r\n";
        s += "Public Function F" + n + "(ByVal x, ByRef y, z)\n";
        s += "\tDim t = 0 ' the result so far\n";
        s += "\tt = x * K" + n + " + y - z / 2 \\ 1 Mod 3 ^ 2 ^ -1 & \"\" \n";
        s += "\tIf t > 10 And Not flag Or t < -10 Xor t = 3 Then\n\t\tt -= 1\n";
        s += "\tElseIf t <= 0 Eqv t >= 5 Imp t <> 2 Then\n\t\tt = -t\n\tElse\n\t\tt += 1\n\tEnd If\n";
        s += "\tWhile t > 3\n\t\tt = t \\ _\n\t\t\t2\n\tWend\n";
        s += "\tIf t = 1 Then t++ Else t--\n";
        s += "\tF" + n + " = t\nEnd Function\n";
        s += "Private Sub S" + n + "(m)\n  g" + n + " = g" + n + " + F" + n + "(m, 2, 1)\n";
        s += "  total += g" + n + " Rem counted\nEnd Sub\n";
        s += "Sub Q" + n + "()\nEnd Sub\n";
        s += "S" + n + "(" + n + ")\nQ" + n + "()\n";
        s += "If total > 50 Then total = total Mod 7 Else total++\n";
        s += "While g" + n + " < 3\n  g" + n + "++\nWend\n";
        s += "print(\"block \" & cstr(total) & label)\n";
    }
    return s + "End\nprint(total)";
}

class ParseFront : public CompilerFixture {
protected:
    // Compiles with the shipped library and says how many texts were built the
    // fast way and how many parsed again.
    struct tWays {
        tCompiled r;
        std::int64_t lBuilt = 0;
        std::int64_t lReparsed = 0;
    };
    tWays CompileCounting(const std::string& sSource) {
        const modNBXParser::tParseTally oBefore = modNBXParser::ParseTally();
        tWays w;
        w.r = Compile(sSource, ShippedLibrary());
        w.lBuilt = modNBXParser::ParseTally().lBuilt - oBefore.lBuilt;
        w.lReparsed = modNBXParser::ParseTally().lReparsed - oBefore.lReparsed;
        mLog.Clear();
        return w;
    }
};

// Every example, and a generated program with every kind of line: the library and
// the program are built the fast way, and only a text that does not parse is
// parsed again (once, to report it).
TEST_F(ParseFront, EveryTextThatParsesIsBuiltTheFastWay) {
    std::vector<fs::path> tExamples;
    for (const auto& e : fs::recursive_directory_iterator(NBX_TEST_EXAMPLES_DIR))
        if (e.is_regular_file() && e.path().extension() == ".vb") tExamples.push_back(e.path());
    std::sort(tExamples.begin(), tExamples.end());
    ASSERT_GE(tExamples.size(), 20u);

    int lParsed = 0;
    for (const fs::path& p : tExamples) {
        const tWays w = CompileCounting(ReadTextFile(p.string()));
        const std::string sWhat = p.string() + (w.r.tLog.empty() ? "" : ": " + w.r.tLog[0]);
        if (IsParseError(w.r.tLog)) {
            EXPECT_EQ(w.lBuilt, 1) << sWhat;  // the library
            EXPECT_EQ(w.lReparsed, 1) << sWhat;
        } else {
            ++lParsed;
            EXPECT_EQ(w.lBuilt, 2) << sWhat;
            EXPECT_EQ(w.lReparsed, 0) << sWhat;
        }
    }
    // Most examples parse; the few that do not are there to show a parse error.
    EXPECT_GE(lParsed, static_cast<int>(tExamples.size()) * 3 / 4);

    const tWays w = CompileCounting(EveryKindOfLine(3));
    ASSERT_TRUE(w.r.bOk) << (w.r.tLog.empty() ? "" : w.r.tLog[0]);
    EXPECT_EQ(w.lBuilt, 2);
    EXPECT_EQ(w.lReparsed, 0);
}

// Parse errors of each kind, after good lines and inside a procedure: the fast way
// gives up and the second parse reports the error.
TEST_F(ParseFront, ATextThatDoesNotParseIsParsedAgainToReportIt) {
    const struct {
        const char* sWhat;
        std::string sSource;
        const char* sFirstLog;
    } tCases[] = {
        {"a syntax error", EveryKindOfLine(1) + "\nDim x = 1 2\n", "SYNTAX ERROR. Line:"},
        {"a lexical error", "print(1)\nSub P()\n  x = $\nEnd Sub\n", "LEXICAL ERROR. Line 3."},
        {"the text ending inside a procedure", "Sub P()\n  print(1)\n", "SYNTAX ERROR. Line:"},
    };
    for (const auto& c : tCases) {
        const tWays w = CompileCounting(c.sSource);
        EXPECT_FALSE(w.r.bOk) << c.sWhat;
        ASSERT_FALSE(w.r.tLog.empty()) << c.sWhat;
        EXPECT_EQ(w.r.tLog[0].rfind(c.sFirstLog, 0), 0u) << c.sWhat << ": " << w.r.tLog[0];
        EXPECT_EQ(w.lBuilt, 1) << c.sWhat;
        EXPECT_EQ(w.lReparsed, 1) << c.sWhat;
    }
}

// Compiled item by item, a program of many items holds no more node memory than
// one of a few: each item's nodes are taken back once it is compiled, and its
// blocks hold the next item's. A whole tree (no item handler) keeps every node,
// which is what the long program would take without the reuse.
TEST_F(ParseFront, NodeMemoryOfACompileIsBoundedPerItem) {
    const std::string sFew = EveryKindOfLine(4);
    const std::string sMany = EveryKindOfLine(2000);
    ASSERT_GT(sMany.size(), std::size_t{1} << 20);

    ASSERT_TRUE(CompileCounting(sFew).r.bOk);
    const std::size_t lFew = modNBXParser::ParseTally().lArenaBytes;
    const tWays w = CompileCounting(sMany);
    ASSERT_TRUE(w.r.bOk) << (w.r.tLog.empty() ? "" : w.r.tLog[0]);
    ASSERT_EQ(w.lReparsed, 0);
    const std::size_t lMany = modNBXParser::ParseTally().lArenaBytes;
    EXPECT_GT(lFew, 0u);
    // One block more at most, where an item happens to cross a block's end.
    EXPECT_LE(lMany, 2 * lFew) << "a few items: " << lFew << " bytes, 500 times as many: " << lMany;

    LineList lstLog;
    ASSERT_NE(modNBXParser::ParseText(Parser(), sMany, lstLog), nullptr);
    const std::size_t lWhole = modNBXParser::ParseTally().lArenaBytes;
    EXPECT_GT(lWhole, 50 * lMany) << "the whole tree: " << lWhole << " bytes, item by item: " << lMany;
}

}  // namespace
}  // namespace nbx::test
