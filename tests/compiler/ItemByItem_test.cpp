// Compile() compiles each top-level item as soon as the parse front has it whole;
// CompileTrees() walks a whole tree. Both must give the same program, and the
// parse must still win over compile errors wherever they stand.

#include <gmock/gmock.h>

#include <string>

#include "CompilerFixture.h"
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
