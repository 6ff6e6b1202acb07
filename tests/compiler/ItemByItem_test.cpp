// Compile() compiles each top-level item as soon as the parse front has it whole;
// CompileTrees() walks a whole tree. Both must give the same program, and the
// parse must still win over compile errors wherever they stand.

#include <gmock/gmock.h>

#include <string>

#include "CompilerFixture.h"
#include "common/TextFile.h"
#include "compiler/modNBXParser.h"

namespace nbx::test {
namespace {

using ::testing::ElementsAre;

class ItemByItem : public CompilerFixture {
protected:
    // The same text compiled from whole trees.
    tCompiled CompileWhole(const std::string& sSource) {
        const std::string sLibrary = LibraryFile(BuiltinLibrary());
        std::shared_ptr<cReduction> oLibrary = modNBXParser::ParseFile(Parser(), sLibrary, mLog);
        std::shared_ptr<cReduction> oProgram = modNBXParser::ParseText(Parser(), sSource, mLog);
        EXPECT_TRUE(oLibrary && oProgram);
        cProgram oCompiler;
        if (!oLibrary || !oProgram) return {};
        return Flatten(oCompiler, oCompiler.CompileTrees(oLibrary.get(), *oProgram, mLog));
    }
};

// A program with every kind of top-level item, repeated, with blank lines and
// comments between them.
std::string MixedProgram(int lBlocks) {
    std::string s = "\n' leading comment\nDim total = 0\n";
    for (int k = 0; k < lBlocks; ++k) {
        const std::string n = std::to_string(k);
        s += "Dim g" + n + " = " + n + ", h" + n + "\nConst K" + n + " = " + std::to_string(k % 5 + 2) + "\n\n";
        s += "Function F" + n + "(ByVal x, ByVal y)\n  Dim t = 0\n  t = x * K" + n + " + y\n";
        s += "  If t > 10 Then\n    t = t - 1\n  ElseIf t < 0 Then\n    t = -t\n  Else\n    t = t + 1\n  End If\n";
        s += "  While t > 3\n    t = t \\ 2\n  Wend\n  F" + n + " = t\nEnd Function\n";
        s += "Sub S" + n + "(ByVal m)\n  g" + n + " = g" + n + " + F" + n + "(m, 2)\n  total += g" + n + "\nEnd Sub\n";
        s += "S" + n + "(" + n + ")\nIf total > 50 Then total = total Mod 7 Else total++\n";
        s += "While g" + n + " < 3\n  g" + n + "++\nWend\nprint(\"block \" & cstr(total))\n";
    }
    return s + "End\nprint(total)";
}

// The parse front leaves the links of one nonterminal out of its tree (the engine
// hands their operand on); a tree with a node for every reduction must compile to
// the same program, the same lines, and the same errors at the same places.
class FullTree : public CompilerFixture {
protected:
    static std::shared_ptr<cReduction> ParseEveryReduction(const std::string& sText) {
        GrammarParser& p = Parser();
        p.OpenTextString(ToCrLf(sText) + "\r\n");
        p.SetTrimReductions(false);
        p.SetPassThroughRules({});
        std::shared_ptr<cReduction> oRoot;
        for (bool bDone = false; !bDone;) {
            switch (p.Parse()) {
                case GrammarParser::MessageReduction:
                    p.SetCurrentReduction(
                        modNBXParser::NewReduction(p, ParseObjectCast<Reduction>(p.CurrentReduction())));
                    break;
                case GrammarParser::MessageAccept:
                    oRoot = ParseObjectCast<cReduction>(p.CurrentReduction());
                    bDone = true;
                    break;
                case GrammarParser::MessageTokenRead:
                case GrammarParser::MessageCommentLineRead:
                case GrammarParser::MessageCommentBlockRead: break;
                default: bDone = true; break;
            }
        }
        p.Reset();
        return oRoot;
    }

    tCompiled CompileFull(const std::string& sSource) {
        std::shared_ptr<cReduction> oLibrary = ParseEveryReduction(BuiltinLibrary());
        std::shared_ptr<cReduction> oProgram = ParseEveryReduction(sSource);
        EXPECT_TRUE(oLibrary && oProgram) << sSource;
        cProgram oCompiler;
        if (!oLibrary || !oProgram) return {};
        return Flatten(oCompiler, oCompiler.CompileTrees(oLibrary.get(), *oProgram, mLog));
    }
};

TEST_F(FullTree, CompilesAsTheParseFrontsTree) {
    const std::string tSources[] = {
        "Dim a = 5, b = True, c = &H1F, d = &O17, e = 2.5, f = \"s\", g = Empty\n"
        "a = -a + +b * (c - d) ^ 2 ^ -1 Mod 3 \\ 2 / 1 & e & f\n"
        "If Not a >= b And c <> d Or e < f Xor a Eqv b Imp c Then print(a) Else a += 1\n"
        "a -= (-3)\nb++\nc--\nprint(a & b & c & d & e & f & g)\nEnd\n",
        MixedProgram(3),
    };
    for (const std::string& sSource : tSources) {
        const tCompiled rFront = Compile(sSource);
        const tCompiled rFull = CompileFull(sSource);
        ASSERT_TRUE(rFront.bOk) << sSource << "\n" << (rFront.tLog.empty() ? "" : rFront.tLog[0]);
        EXPECT_EQ(rFront.tCode, rFull.tCode) << sSource;
        EXPECT_EQ(rFront.tSymbols, rFull.tSymbols) << sSource;
        EXPECT_EQ(rFront.tSpans, rFull.tSpans) << sSource;
    }
}

// Errors raised at a name, a literal, an assignment and a call: the node that
// stands in for the link carries the link's position.
TEST_F(FullTree, ReportsErrorsAtTheSamePlaces) {
    const char* tSources[] = {
        "Dim a = 1\na = a + nope * 2\n",
        "Dim a = 99999999999\n",
        "print(1 + 99999999999)\n",
        "Const k = 1\nk = 2\n",
        "Sub S(x)\nEnd Sub\nDim a = 1\na = S\n",
        "Sub S(x)\nEnd Sub\nS(1, 2)\n",
        "Sub S()\nEnd Sub\nprint(1 + S())\n",
    };
    for (const char* sSource : tSources) {
        const tCompiled rFront = Compile(sSource);
        mLog.Clear();
        const tCompiled rFull = CompileFull(sSource);
        EXPECT_FALSE(rFront.bOk) << sSource;
        ASSERT_FALSE(rFront.tLog.empty()) << sSource;
        EXPECT_EQ(rFront.tLog, rFull.tLog) << sSource;
    }
}

TEST_F(ItemByItem, GivesTheSameProgramAsTheWholeTree) {
    for (const std::string& sSource :
         {std::string("print(1)"), std::string("Dim a"), std::string(""), std::string("\n\n"), MixedProgram(1),
          MixedProgram(40)}) {
        const tCompiled rItems = Compile(sSource);
        const tCompiled rWhole = CompileWhole(sSource);
        ASSERT_TRUE(rItems.bOk) << sSource << "\n" << (rItems.tLog.empty() ? "" : rItems.tLog[0]);
        ASSERT_TRUE(rWhole.bOk) << sSource;
        EXPECT_EQ(rItems.tCode, rWhole.tCode) << sSource;
        EXPECT_EQ(rItems.tSymbols, rWhole.tSymbols) << sSource;
        EXPECT_EQ(rItems.tSpans, rWhole.tSpans) << sSource;
    }
}

// A text that does not parse is parsed a second time, message by message, to
// report the error: the items before it still reach the caller once each, in order.
TEST_F(ItemByItem, ItemsBeforeAParseErrorAreGivenOnce) {
    const struct {
        const char* sWhat;
        std::string sSource;
        std::string sFirstLog;
    } tCases[] = {
        {"a syntax error", "a = 1\nb = 2\n' note\nc = 3\nDim x = 1 2\nd = 4\n", "SYNTAX ERROR. Line:5, Column:11."},
        {"a lexical error", "a = 1\nb = 2\n' note\nc = 3\nd = $\n", "LEXICAL ERROR. Line 5. Cannot recognize token: $"},
        {"the text ending inside a statement", "a = 1\nb = 2\n' note\nc = 3\nd = 4 +", "SYNTAX ERROR. Line:5, Column:"},
    };
    for (const auto& c : tCases) {
        std::vector<std::int32_t> tRows;
        mLog.Clear();
        const std::shared_ptr<cReduction> oRoot = modNBXParser::ParseText(
            Parser(), c.sSource, mLog, [&tRows](const cReduction& oItem) { tRows.push_back(oItem.Span().lFirstLine); });
        EXPECT_EQ(oRoot, nullptr) << c.sWhat;
        EXPECT_THAT(tRows, ElementsAre(1, 2, 4)) << c.sWhat;
        ASSERT_FALSE(mLog.Lines().empty()) << c.sWhat;
        EXPECT_THAT(mLog.Lines()[0], ::testing::StartsWith(c.sFirstLog)) << c.sWhat;
    }
}

TEST_F(ItemByItem, TheParseWinsOverCompileErrorsAnywhereBeforeIt) {
    const struct {
        const char* sWhat;
        std::string sSource;
        std::vector<std::string> tLog;
    } tCases[] = {
        {"a syntax error many items after a compile error",
         "Dim a\nundeclared = 1\n" + MixedProgram(3) + "\nDim b = 1 2\n",
         {"SYNTAX ERROR. Line:92, Column:11.",
          "Expecting word like: NewLine = , ) + - Imp Eqv Xor Or And >= <= > < <> & Mod \\ * / ^ Then Else."}},
        {"a lexical error after a compile error inside a procedure",
         "Sub P()\n  x = 1\nEnd Sub\nDim c = 1 $\n", {"LEXICAL ERROR. Line 4. Cannot recognize token: $"}},
        {"the first of several compile errors, once the parse is through",
         "Dim a\na = 1\nConst k = 1\nk = 2\nnope = 3\n" + MixedProgram(2),
         {"Compiler Error: (1) Assignment To Constant Not Permitted Line: 4 Col: 6"}},
    };
    for (const auto& c : tCases) {
        const tCompiled r = Compile(c.sSource);
        EXPECT_FALSE(r.bOk) << c.sWhat;
        EXPECT_EQ(r.tLog, c.tLog) << c.sWhat;
    }
}

TEST_F(ItemByItem, ACompileErrorInTheLibraryStopsBeforeTheProgramIsRead) {
    // The program would not even parse; the library's error comes first.
    const tCompiled r = Compile("Dim x = 1 2", BuiltinLibrary() + "Reserved Dim q\nq = undeclared\n");
    EXPECT_FALSE(r.bOk);
    ASSERT_EQ(r.tLog.size(), 1u);
    EXPECT_THAT(r.tLog[0], ::testing::StartsWith("Compiler Error: "));
}

}  // namespace
}  // namespace nbx::test
