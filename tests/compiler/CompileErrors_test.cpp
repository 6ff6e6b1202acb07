// What the compile log shows when a compilation fails: the twelve compile errors
// with their positions, the parse front's lines, and the driver's own cases.

#include <gmock/gmock.h>

#include "CompilerFixture.h"

namespace nbx::test {
namespace {

using ::testing::ElementsAre;

// One row of a table: a program text that must fail and the single log line it must leave. Parse
// errors can log up to three lines, so they don't fit here and ParseFrontLines has a row type of
// its own.
struct tErrorCase {
    // Appears only in the message of a failed expectation, to tell which row went wrong; it takes
    // no part in the comparison.
    const char* sWhat;
    const char* sSource;
    const char* sLog;
};

// Adds a table runner to the fixture. The fixture's Compile() builds a new cProgram and writes the
// built-in library again for each text, so no row depends on the ones before it.
class CompileErrors : public CompilerFixture {
protected:
    // Compiles each row and compares the whole log with the row's line. The checks are EXPECT, not
    // ASSERT, so one wrong row doesn't hide the rows after it.
    void ExpectLogs(const std::vector<tErrorCase>& tCases) {
        for (const auto& c : tCases) {
            const tCompiled r = Compile(c.sSource);
            EXPECT_FALSE(r.bOk) << c.sWhat;
            // ElementsAre with one argument also demands that the log has exactly one line: a
            // second error logged after the expected one fails the row.
            EXPECT_THAT(r.tLog, ElementsAre(c.sLog)) << c.sWhat;
        }
    }
};

// The code in parentheses runs from 1 to 9 and then A to C. In "c = 2" the statement fills columns
// 1 to 5, so the error stands at column 6, the line end behind it. In "print(undefined)" the name
// ends at column 15 and the error stands on the ")" at 16. A clash over a procedure's name shows
// only behind its End line: "End Function" is 12 characters long, hence column 13. Rows that
// differ only in case, such as total and Total, show that names are compared without regard to
// case.
TEST_F(CompileErrors, TheTwelveErrorsWithTheirPositions) {
    // A position is where the engine stood when the node was reduced: the start
    // of the token behind the construct.
    ExpectLogs({
        {"assign to a constant", "Const c = 1\nc = 2",
         "Compiler Error: (1) Assignment To Constant Not Permitted Line: 2 Col: 6"},
        {"assign to a local constant", "Sub s()\n  Const k = 1\n  k += 1\nEnd Sub",
         "Compiler Error: (1) Assignment To Constant Not Permitted Line: 3 Col: 9"},
        {"assign to a Sub", "Sub s()\nEnd Sub\ns = 1",
         "Compiler Error: (2) Assignment To Function/Sub Not Permitted Line: 3 Col: 6"},
        {"assign to a Function from outside it", "Function f()\nEnd Function\nf++",
         "Compiler Error: (2) Assignment To Function/Sub Not Permitted Line: 3 Col: 4"},
        {"constant without value, last", "Const c", "Compiler Error: (3) Constant Must Have a Value Line: 1 Col: 8"},
        {"constant without value, first", "Const c, d = 1",
         "Compiler Error: (3) Constant Must Have a Value Line: 1 Col: 15"},
        {"variable twice, other case", "Dim total\nDim Total",
         "Compiler Error: (4) Variable/Function Already Defined Line: 2 Col: 10"},
        {"variable named like a procedure", "Sub s()\nEnd Sub\nDim S",
         "Compiler Error: (4) Variable/Function Already Defined Line: 3 Col: 6"},
        {"local named like its procedure", "Sub s()\n  Dim s\nEnd Sub",
         "Compiler Error: (4) Variable/Function Already Defined Line: 2 Col: 8"},
        {"local named like a parameter", "Sub s(ByVal a)\n  Dim A\nEnd Sub",
         "Compiler Error: (4) Variable/Function Already Defined Line: 2 Col: 8"},
        {"procedure twice", "Sub s()\nEnd Sub\nFunction S()\nEnd Function",
         "Compiler Error: (5) Ambiguous Name Detected Line: 4 Col: 13"},
        {"procedure named like a variable", "Dim v\nSub v()\nEnd Sub",
         "Compiler Error: (5) Ambiguous Name Detected Line: 3 Col: 8"},
        {"undefined name", "print(undefined)", "Compiler Error: (6) Variable/Function Not Defined Line: 1 Col: 16"},
        {"call before the declaration", "f()\nSub f()\nEnd Sub",
         "Compiler Error: (6) Variable/Function Not Defined Line: 1 Col: 2"},
        {"Function used as a value", "Function f()\nEnd Function\nprint(f)",
         "Compiler Error: (6) Variable/Function Not Defined Line: 3 Col: 8"},
        {"local of another procedure", "Sub a()\n  Dim x\nEnd Sub\nprint(x)",
         "Compiler Error: (6) Variable/Function Not Defined Line: 4 Col: 8"},
        {"call statement on a variable", "Dim v\nv(1)", "Compiler Error: (7) Not Implemented Yet Line: 2 Col: 5"},
        {"call of a variable in an expression", "Dim v\nprint(v(1))",
         "Compiler Error: (7) Not Implemented Yet Line: 2 Col: 11"},
        {"own name with arguments inside a Function", "Function f(a)\n  f = f(1)\nEnd Function",
         "Compiler Error: (7) Not Implemented Yet Line: 2 Col: 11"},
        {"Sub in an expression", "Sub s()\nEnd Sub\nprint(s())",
         "Compiler Error: (8) Sub Cannot Return a Value Line: 3 Col: 10"},
        {"reserved built-in Sub in an expression", "Dim x\nx = msgbox(1)",
         "Compiler Error: (8) Sub Cannot Return a Value Line: 2 Col: 14"},
        {"reserved keyword at the top", "Reserved Dim x", "Compiler Error: (9) Cannot Use 'Reserved' Word Line: 1 Col: 10"},
        {"reserved keyword on a procedure", "Reserved Sub s()\nEnd Sub",
         "Compiler Error: (9) Cannot Use 'Reserved' Word Line: 1 Col: 10"},
        {"reserved keyword inside a procedure", "Sub s()\n  Reserved Dim x\nEnd Sub",
         "Compiler Error: (9) Cannot Use 'Reserved' Word Line: 2 Col: 12"},
        {"public inside a procedure", "Sub s()\n  Public Dim x\nEnd Sub",
         "Compiler Error: (A) Access Modifiers Not Allower Here Line: 2 Col: 10"},
        {"private inside a procedure", "Sub s()\n  Private Dim x\nEnd Sub",
         "Compiler Error: (A) Access Modifiers Not Allower Here Line: 2 Col: 11"},
        {"variable named like a built-in", "Dim print", "Compiler Error: (B) Cannot Redefine Reserved Words Line: 1 Col: 10"},
        {"constant named like a built-in", "Const MsgBox = 1",
         "Compiler Error: (B) Cannot Redefine Reserved Words Line: 1 Col: 17"},
        {"procedure named like a built-in", "Function RND()\nEnd Function",
         "Compiler Error: (B) Cannot Redefine Reserved Words Line: 2 Col: 13"},
        {"one argument too many", "print(1, 2)", "Compiler Error: (C) Wrong Number of Parameters Line: 1 Col: 11"},
        {"one argument too few", "print()", "Compiler Error: (C) Wrong Number of Parameters Line: 1 Col: 7"},
        {"too few for a compiled Function", "Function f(a, b)\nEnd Function\nprint(f(1))",
         "Compiler Error: (C) Wrong Number of Parameters Line: 3 Col: 10"},
        {"too many for a compiled Sub", "Sub s()\nEnd Sub\ns(1, 2, 3)",
         "Compiler Error: (C) Wrong Number of Parameters Line: 3 Col: 10"},
        {"argument to rnd", "print(rnd(1))", "Compiler Error: (C) Wrong Number of Parameters Line: 1 Col: 12"},
    });
}

TEST_F(CompileErrors, OnlyTheFirstErrorIsReported) {
    ExpectLogs({{"two errors", "Dim a\nDim a\nprint(nothing)",
                 "Compiler Error: (4) Variable/Function Already Defined Line: 2 Col: 6"},
                {"an error inside an argument comes before the count", "print(nothing, 2)",
                 "Compiler Error: (6) Variable/Function Not Defined Line: 1 Col: 14"}});
}

// Several texts are close neighbours of rows in the error table. For example, "f = f" inside f
// compiles, while "f = f(1)" there raises error 7, and a local may be called print although a
// global may not.
TEST_F(CompileErrors, AcceptedNamesAndCounts) {
    // The other side of the rules above: what must not raise.
    const char* tSources[] = {
        "Dim x\nSub s()\n  Dim x\n  x = 1\nEnd Sub",                       // a local may hide a global
        "Sub s()\n  Dim print\n  print(1)\nEnd Sub",                        // a local may take a built-in's name
        "Function f(a, b)\n  f = a\nEnd Function\nprint(f(1, 2))",          // the exact count
        "Function f()\n  f = f\nEnd Function\nf()",                          // own name without arguments
        "Sub s(ByVal a, ByRef b, c)\nEnd Sub\ns(1, 2, 3)",                  // all three parameter modes
        "Sub s(a, a)\nEnd Sub\ns(1, 2)",                                    // a repeated parameter counts twice
        "Sub s\nEnd Sub\ns()",                                              // header without parentheses
    };
    for (const char* s : tSources) {
        const tCompiled r = Compile(s);
        // A successful compilation leaves the log empty, so the first line is read only when there
        // is one.
        EXPECT_TRUE(r.bOk) << s << "\n" << (r.tLog.empty() ? "" : r.tLog[0]);
        EXPECT_TRUE(r.tLog.empty()) << s;
    }
}

TEST_F(CompileErrors, ParseFrontLines) {
    const struct {
        const char* sWhat;
        const char* sSource;
        // A list, since the rows expect from one to three lines; it is compared as a whole, so
        // order and number count too.
        std::vector<std::string> tLog;
    } tCases[] = {
        {"lexical error names the line only", "Dim a = 1\nDim b = 2 $",
         {"LEXICAL ERROR. Line 2. Cannot recognize token: $"}},
        {"unterminated string", "Dim a = \"open", {"LEXICAL ERROR. Line 1. Cannot recognize token: \""}},
        {"syntax error after a shift has no expression line", "print(1 +)",
         {"SYNTAX ERROR. Line:1, Column:10.",
          "Expecting word like: Identifier Integer HexInteger OctInteger Real String Empty True False ( + -."}},
        {"syntax error after a reduction names its rule", "Dim a = 1\na = 1 Then",
         {"SYNTAX ERROR. Line:2, Column:7.", "Expecting expression like: <Expr> ::= <Imp Expr>",
          "Expecting word like: NewLine Else."}},
        {"a parse error comes before any compile error", "x = 1\ny = 2 3",
         {"SYNTAX ERROR. Line:2, Column:7.",
          "Expecting word like: NewLine = , ) + - Imp Eqv Xor Or And >= <= > < <> & Mod \\ * / ^ Then Else."}},
        {"a text with CR LF endings throughout, as read from a file", "Dim a = 1\r\n\r\na = 1 Then\r\n",
         {"SYNTAX ERROR. Line:3, Column:7.", "Expecting expression like: <Expr> ::= <Imp Expr>",
          "Expecting word like: NewLine Else."}},
        {"a lone line feed after CR LF endings", "Dim a = 1\r\n\na = 1 Then",
         {"SYNTAX ERROR. Line:3, Column:7.", "Expecting expression like: <Expr> ::= <Imp Expr>",
          "Expecting word like: NewLine Else."}},
        {"lines counted across line-feed, CR and CR LF endings", "Dim a\rDim b\r\nDim c\nDim d e",
         {"SYNTAX ERROR. Line:4, Column:7.", "Expecting word like: NewLine = ,."}},
    };
    for (const auto& c : tCases) {
        const tCompiled r = Compile(c.sSource);
        EXPECT_FALSE(r.bOk) << c.sWhat;
        EXPECT_EQ(r.tLog, c.tLog) << c.sWhat;
    }
}

TEST_F(CompileErrors, TablesNeverLoadedLogOneLine) {
    // A parser of its own, because the fixture's Parser() is one object shared by the tests and
    // has its table loaded.
    GrammarParser oEmpty;
    cProgram oProgram(oEmpty, LibraryFile(BuiltinLibrary()));
    EXPECT_FALSE(oProgram.Compile("print(1)", mLog));
    EXPECT_THAT(mLog.Lines(), ElementsAre("NOT LOADED ERROR! Compiled Grammar Table not loaded"));
}

// A load that failed is named after the first line: the file and why.
TEST_F(CompileErrors, ATableThatDidNotLoadIsNamedInTheLog) {
    GrammarParser oFailed;
    // A folder takes the place of the table file: the path exists but can't be read as a file, so
    // the load fails for a known reason. The end of the expected line, "Is a directory", is the
    // system's own wording for that.
    const std::string sFolder = std::filesystem::temp_directory_path().string();
    EXPECT_FALSE(oFailed.LoadCompiledGrammar(sFolder));
    cProgram oProgram(oFailed, LibraryFile(BuiltinLibrary()));
    EXPECT_FALSE(oProgram.Compile("print(1)", mLog));
    EXPECT_THAT(mLog.Lines(), ElementsAre("NOT LOADED ERROR! Compiled Grammar Table not loaded",
                                          "Cannot load the grammar table " + sFolder + ": Is a directory"));
}

TEST_F(CompileErrors, LibraryProblemsStopBeforeTheProgram) {
    // A syntax error in the library is reported with the library's lines, and the
    // program (which has an error of its own) is never looked at.
    const tCompiled r = Compile("Dim = broken", BuiltinLibrary() + "\nDim ok\nDim a b\n");
    EXPECT_FALSE(r.bOk);
    // The line number counts through the library text: six built-ins at two lines each make 12,
    // the blank line is 13, "Dim ok" 14 and "Dim a b" 15, with b at column 7. One more entry in
    // kBuiltinNames moves this to 17. Nothing in the logged lines says that they belong to the
    // library.
    EXPECT_THAT(r.tLog, ElementsAre("SYNTAX ERROR. Line:15, Column:7.", "Expecting word like: NewLine = ,."));

    // The reserved level is the library's: there it is accepted.
    EXPECT_TRUE(Compile("print(1)").bOk);

    // Given to cProgram directly, without LibraryFile(), which would create a file. The
    // constructor accepts the path; the failure comes from Compile(), which logs the system's
    // reason followed by the path.
    const std::string sMissing = "/nonexistent-folder/nbxres.vb";
    cProgram oProgram(Parser(), sMissing);
    EXPECT_FALSE(oProgram.Compile("print(1)", mLog));
    EXPECT_THAT(mLog.Lines(), ElementsAre("Compiler Error: No such file or directory " + sMissing));

    // A reserved procedure whose name is none of the built-ins fails where it is called.
    const tCompiled r2 = Compile("beep()", BuiltinLibrary() + "Reserved Sub beep()\nEnd Sub\n");
    EXPECT_FALSE(r2.bOk);
    // Unlike the twelve numbered errors, this one has neither a code nor a position.
    EXPECT_THAT(r2.tLog, ElementsAre("Compiler Error: Unknown Reserved Symbol"));
}

TEST_F(CompileErrors, LogIsClearedAndEmptyOnSuccess) {
    // The fixture's Compile() passes mLog on without clearing it, so an empty log afterwards shows
    // that cProgram::Compile() clears it.
    mLog.AddItem("left over from before");
    const tCompiled r = Compile("print(1)");
    EXPECT_TRUE(r.bOk);
    EXPECT_TRUE(r.tLog.empty());
}

// Uses one cProgram for several compilations, which the fixture's Compile() can't show because it
// makes a new one each time.
TEST_F(CompileErrors, CompilingTwiceGivesIndependentPrograms) {
    cProgram oProgram(Parser(), LibraryFile(BuiltinLibrary()));
    ASSERT_TRUE(oProgram.Compile("Dim first = 1\nDim second = 2", mLog));
    // Code and table are kept from before the second compilation and read again after it, so that
    // compilation must neither change nor release them.
    const auto oFirstCode = oProgram.GetByteCode();
    const auto oFirstTable = oProgram.GetSymbTable();
    ASSERT_TRUE(oProgram.Compile("Dim first = 5", mLog));
    // Compares the two pointers, not the code behind them: the second compilation must make a new
    // object.
    EXPECT_NE(oProgram.GetByteCode(), oFirstCode);
    // Six built-ins from the library and first make 7; the first program had second as well, hence
    // 8 below. Both counts grow with kBuiltinNames.
    EXPECT_EQ(oProgram.GetSymbTable()->Count(), 7);
    EXPECT_EQ(oProgram.GetSymbTable()->Search("second", false), nullptr);
    EXPECT_EQ(oFirstTable->Count(), 8);  // the first results stay as they were
    // The entry at index 1 is 1 for the text with one variable and 2 for the text with two. It
    // does not follow the initial value, which is 5 here.
    EXPECT_EQ(oProgram.GetByteCode()->GetData(1), Value(std::int16_t{1}));
    EXPECT_EQ(oFirstCode->GetData(1), Value(std::int16_t{2}));

    // After a failure the next compilation starts clean, outside the library.
    EXPECT_FALSE(oProgram.Compile("Dim x = nothing(", mLog));
    // Reserved is accepted only while the library is compiled. Error 9 here shows that the failed
    // compilation before it did not leave the program at the library's level, and the single line
    // below shows that its log is gone too.
    EXPECT_FALSE(oProgram.Compile("Reserved Dim x", mLog));
    EXPECT_THAT(mLog.Lines(), ElementsAre("Compiler Error: (9) Cannot Use 'Reserved' Word Line: 1 Col: 10"));
}

}  // namespace
}  // namespace nbx::test
