// The compile log as diagnostics, and the diagnostics written in GNU's form
// (FILE:LINE:COL: error: TEXT) from real compilations.

#include <gtest/gtest.h>

#include "InspectFixture.h"
#include "inspect/Diagnostics.h"

using namespace nbx;
using namespace nbx::test;

namespace {

std::string GnuOfSource(const std::string& sSource) {
    cProgram oCompiler(Parser(), NBX_TEST_DATA_DIR "/nbxres.vb");
    LineList lst;
    EXPECT_FALSE(oCompiler.Compile(sSource, lst)) << sSource;
    return GnuDiagnostics("p.vb", DiagnosticsOf(lst.Lines(), sSource, oCompiler.GetSymbTable().get()));
}

TEST(Diagnostics, GnuFormOfEachKindOfCompileError) {
    const struct {
        const char* sName;
        const char* sSource;
        const char* sGnu;
    } tCases[] = {
        // The expected tokens carry on the syntax error: a note at its place.
        {"syntax", "Dim a\r\nDim b = a +\r\n",
         "p.vb:2:9: error: SYNTAX ERROR. Line:2, Column:9.\n"
         "p.vb:2:9: note: Expecting word like: Integer HexInteger OctInteger Real String Empty True False.\n"},
        // A lexical error names its line only.
        {"lexical", "Dim price = 5\r\nprint(price $ 2)\r\n",
         "p.vb:2: error: LEXICAL ERROR. Line 2. Cannot recognize token: $\n"},
        // A compile error with the advice for it.
        {"compile with advice", "Dim counter = 1\r\nprint(countr)\r\n",
         "p.vb:2:13: error: Compiler Error: (6) Variable/Function Not Defined Line: 2 Col: 13\n"
         "p.vb:2:13: note: The name 'countr' is not declared here. Did you mean 'counter'?\n"},
        {"compile", "Dim a\r\nDim a\r\n",
         "p.vb:2:6: error: Compiler Error: (4) Variable/Function Already Defined Line: 2 Col: 6\n"},
    };
    for (const auto& c : tCases) EXPECT_EQ(GnuOfSource(c.sSource), c.sGnu) << c.sName;
}

TEST(Diagnostics, GnuFormOfLinesWithoutAPlace) {
    // Before any error a line without a place names the file only; after one, it
    // is a note at that error's place.
    tDiagnostic oNoPlace;
    oNoPlace.sText = "Resource library missing";
    tDiagnostic oError;
    oError.sText = "Compiler Error: (4) x Line: 3 Col: 2";
    oError.lLine = 3;
    oError.lCol = 2;
    oError.bColumn = true;
    EXPECT_EQ(GnuDiagnostics("f.vb", {oNoPlace, oError, oNoPlace}),
              "f.vb: error: Resource library missing\n"
              "f.vb:3:2: error: Compiler Error: (4) x Line: 3 Col: 2\n"
              "f.vb:3:2: note: Resource library missing\n");
    EXPECT_EQ(GnuDiagnostics("f.vb", {}), "");
}

TEST(Diagnostics, RunTimeErrorsNameTheirLineOnly) {
    EXPECT_EQ(GnuDiagnostics("f.vb", {RunTimeDiagnostic("(1) Type Mismatch Line: 4", 4)}),
              "f.vb:4: error: Runtime Error: (1) Type Mismatch Line: 4\n");
    EXPECT_EQ(GnuDiagnostics("f.vb", {RunTimeDiagnostic("Out of memory", 0)}), "f.vb: error: Runtime Error: Out of memory\n");
}

TEST(Diagnostics, AColumnIsNamedOrNot) {
    const struct {
        const char* sLine;
        std::int32_t lLine, lCol;
        bool bColumn, bPlace;
    } tCases[] = {
        {"SYNTAX ERROR. Line:3, Column:5.", 3, 5, true, true},
        {"LEXICAL ERROR. Line 7. Cannot recognize token: $", 7, 1, false, true},
        {"Compiler Error: (4) Variable/Function Already Defined Line: 2 Col: 6", 2, 6, true, true},
        {"Expecting word like: NewLine Else.", 0, 0, false, false},
    };
    for (const auto& c : tCases) {
        std::int32_t lLine = -1, lCol = -1, iCode = 99;
        bool bColumn = !c.bColumn;
        EXPECT_EQ(LogLinePlace(c.sLine, lLine, lCol, iCode, &bColumn), c.bPlace) << c.sLine;
        EXPECT_EQ(lLine, c.lLine) << c.sLine;
        EXPECT_EQ(lCol, c.lCol) << c.sLine;
        EXPECT_EQ(bColumn, c.bColumn) << c.sLine;
    }
}

}  // namespace
