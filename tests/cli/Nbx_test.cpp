// The runner's command line: subcommands, options, standard input, exit statuses
// and the data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ChildProcess.h"

namespace nbx::test {
namespace {

namespace fs = std::filesystem;

// Returns the text up to the first line feed, without it. With no line feed, find gives npos and
// substr returns the whole string, so a caller can't tell an unended line from an ended one.
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

// A fresh folder for one test, removed with all it holds when the object goes out of scope, also
// when an ASSERT leaves the test early. Tests that run at the same time can't meet in it, since
// mkdtemp picks an unused name.
class TempFolder {
public:
    TempFolder() {
        std::string s = (fs::temp_directory_path() / "nbx-cli-XXXXXX").string();
        // mkdtemp writes the chosen letters over the six X's in place, so it needs the string's
        // own buffer, and only afterwards does s hold the real path.
        if (!::mkdtemp(s.data())) throw std::runtime_error("mkdtemp failed");
        mPath = s;
    }
    ~TempFolder() {
        std::error_code ec;
        // The overload with an error code doesn't report a failed removal by throwing; an
        // exception leaving a destructor would end the whole test program.
        fs::remove_all(mPath, ec);
    }
    std::string Write(const std::string& sName, const std::string& sText) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a child process can open the file. An existing file of that name is replaced.
        std::ofstream(mPath / sName, std::ios::binary) << sText;
        return (mPath / sName).string();
    }
    std::string Path() const { return mPath.string(); }

private:
    fs::path mPath;
};

// Help and version are successes: status 0 and text on standard output, so they can be piped.
// Asking for help after a subcommand gives the same text and doesn't complain about the missing
// program file.
TEST(Nbx, HelpAndVersion) {
    const tChildResult h = RunNbx({"--help"});
    EXPECT_EQ(h.iExit, 0);
    EXPECT_EQ(FirstLine(h.sOut), "Usage: nbx run [options] FILE     compile FILE and run it");
    EXPECT_EQ(h.sErr, "");
    EXPECT_EQ(RunNbx({"run", "--help"}).sOut, h.sOut);

    const tChildResult v = RunNbx({"--version"});
    EXPECT_EQ(v.iExit, 0);
    // rfind with start 0 can match at position 0 only, which makes it a test for a prefix; the
    // rest of the version line is left open.
    EXPECT_EQ(v.sOut.rfind("nbx ", 0), 0u);
    EXPECT_EQ(v.sOut.back(), '\n');
}

// Each wrong command line ends with 64, the conventional status for a usage error, before a
// program is read: a.vb and b.vb need not exist. A new option needs a case here for a missing
// value, a bad value and a subcommand it doesn't apply to.
TEST(Nbx, UsageErrorsExitWith64) {
    const struct {
        std::vector<std::string> tArgs;
        // Without its line end, which the comparison below adds. The number in two of the messages
        // is 2^64 - 1, the largest unsigned 64-bit value; -1 must be refused and not wrapped round
        // to it.
        const char* sFirstLine;
    } tCases[] = {
        {{}, "nbx: no command given"},
        {{"run"}, "nbx: no program file given"},
        {{"execute", "a.vb"}, "nbx: unknown command 'execute'"},
        {{"run", "--fast", "a.vb"}, "nbx: unknown option '--fast'"},
        {{"run", "a.vb", "b.vb"}, "nbx: more than one program file given"},
        {{"run", "--seed", "abc", "a.vb"}, "nbx: --seed needs a whole number from 0 to 18446744073709551615, not 'abc'"},
        {{"run", "--max-steps=-1", "a.vb"},
         "nbx: --max-steps needs a whole number from 0 to 18446744073709551615, not '-1'"},
        {{"run", "a.vb", "--data-dir"}, "nbx: --data-dir needs a value"},
        {{"check", "--stacks", "a.vb"}, "nbx: --stacks, --seed and --max-steps apply to run only"},
        {{"list", "--seed", "1", "a.vb"}, "nbx: --stacks, --seed and --max-steps apply to run only"},
        {{"tree", "--error-format=gnu", "a.vb"}, "nbx: --error-format applies to run, check and list only"},
        {{"run", "--error-format", "vs", "a.vb"}, "nbx: --error-format is gnu or system, not 'vs'"},
        {{"check", "a.vb", "--error-format"}, "nbx: --error-format needs a value"},
    };
    for (const auto& c : tCases) {
        const tChildResult r = RunNbx(c.tArgs);
        EXPECT_EQ(r.iExit, 64) << c.sFirstLine;
        // The problem and where the help is, not the whole help.
        EXPECT_EQ(r.sErr, std::string(c.sFirstLine) + "\nTry 'nbx --help' for more information.\n");
        EXPECT_EQ(r.sOut, "");
    }
}

// --error-format=gnu: every error as FILE:LINE[:COL]: error: TEXT, the system's
// own text; without it (or with =system) exactly the system's lines.
TEST(Nbx, ErrorFormats) {
    // The macro must expand to a string literal, because it is joined to "/errors/" by the
    // compiler.
    const std::string sErrors = NBX_TEST_EXAMPLES_DIR "/errors/";
    const struct {
        std::vector<std::string> tArgs;  // the program file comes last
        const char* sProgram;
        int iExit;
        // A column follows the line only in the cases whose system text names one: "Line: 3 Col:
        // 10" becomes FILE:3:10, while a runtime error with just "Line: 4" becomes FILE:4.
        const char* sGnu;  // FILE stands for the file's name as given
    } tCases[] = {
        {{"run"}, "runtime_type_mismatch.vb", 2, "FILE:4: error: Runtime Error: (1) Type Mismatch Line: 4\n"},
        {{"run", "--max-steps", "1000"}, "runtime_endless_loop.vb", 2,
         "FILE:4: error: Runtime Error: (1D) Step limit reached Line: 4\n"},
        {{"check"}, "lexical_error.vb", 1, "FILE:3: error: LEXICAL ERROR. Line 3. Cannot recognize token: $\n"},
        {{"list"}, "e04_already_defined.vb", 1,
         "FILE:3:10: error: Compiler Error: (4) Variable/Function Already Defined Line: 3 Col: 10\n"},
        {{"run"}, "e04_already_defined.vb", 1,
         "FILE:3:10: error: Compiler Error: (4) Variable/Function Already Defined Line: 3 Col: 10\n"},
    };
    for (const auto& c : tCases) {
        const std::string sFile = sErrors + c.sProgram;
        // The system's text lies beside the program, with .err in place of the last three
        // characters: lexical_error.vb has 16, so the replacement starts at 13 and gives
        // lexical_error.err. A program added to the table needs such a file and a name ending in
        // .vb.
        const std::string sSystem = ReadFileBytes(sErrors + std::string(c.sProgram).replace(std::string(c.sProgram).size() - 3, 3, ".err"));
        // An empty expected text would point to a missing or unfilled .err file and not to nbx, so
        // the test stops here.
        ASSERT_FALSE(sSystem.empty()) << c.sProgram;
        std::string sGnu = c.sGnu;
        // Only the first four characters, the word FILE, are replaced, so sGnu must start with it
        // and can't use it a second time.
        sGnu.replace(0, 4, sFile);
        // The empty string stands for a run without the option. It is skipped below, since passing
        // it on would hand nbx an empty argument.
        for (const char* sFormat : {"", "--error-format=system", "--error-format=gnu"}) {
            std::vector<std::string> tArgs = c.tArgs;
            if (*sFormat) tArgs.push_back(sFormat);
            tArgs.push_back(sFile);
            const tChildResult r = RunNbx(tArgs);
            EXPECT_EQ(r.iExit, c.iExit) << c.sProgram << ' ' << sFormat;
            EXPECT_EQ(r.sErr, std::string(sFormat) == "--error-format=gnu" ? sGnu : sSystem) << c.sProgram << ' ' << sFormat;
        }
    }
    // From standard input the file is called stdin; a syntax error's expected words
    // are a note at its place.
    const tChildResult r = RunNbx({"check", "--error-format", "gnu", "-"}, Input("Dim a\nDim b = a +\n"));
    EXPECT_EQ(r.iExit, 1);
    // The note repeats the place of the error, so that a tool reading line by line can place each
    // line by itself. The last argument "-" is what makes the name stdin.
    EXPECT_EQ(r.sErr,
              "stdin:2:9: error: SYNTAX ERROR. Line:2, Column:9.\n"
              "stdin:2:9: note: Expecting word like: Integer HexInteger OctInteger Real String Empty True False.\n");
}

// Standard input that is closed is no program: it is an error, not an empty one.
TEST(Nbx, ClosedStandardInputIsNoProgram) {
    for (const char* sCommand : {"run", "check", "list", "tokens"}) {
        // The shell takes the argument after the -c text as $0, here the path of nbx, and "<&-"
        // closes descriptor 0. With exec, nbx takes the shell's place, so the status collected is
        // its own.
        const tChildResult r =
            RunChild("/bin/sh", {"-c", std::string("exec \"$0\" ") + sCommand + " - <&-", NBX_TEST_BIN_DIR "/nbx"});
        EXPECT_EQ(r.iExit, 66) << sCommand;
        EXPECT_EQ(r.sErr, "nbx: cannot read the program: Bad file descriptor (standard input)\n") << sCommand;
        EXPECT_EQ(r.sOut, "") << sCommand;
    }
    // An empty one is a program, and runs.
    EXPECT_EQ(RunNbx({"run", "-"}, Input("")).iExit, 0);
}

// Status 66 covers a program that can't be read, whatever the reason; the system's wording and the
// path as it was given tell the cases apart.
TEST(Nbx, UnreadableProgramExitsWith66NamingThePath) {
    TempFolder dir;
    // The child runs in the new, empty folder, so the relative name is certain to be missing
    // there. The message must show it as typed, not made absolute.
    const tChildResult r = RunNbx({"run", "no-such-program.vb"}, Input("", dir.Path()));
    EXPECT_EQ(r.iExit, 66);
    EXPECT_EQ(r.sErr, "nbx: cannot read the program: No such file or directory no-such-program.vb\n");
    // This path exists, so the refusal must come from its being a directory.
    const tChildResult d = RunNbx({"check", dir.Path()});
    EXPECT_EQ(d.iExit, 66);
    EXPECT_EQ(d.sErr, "nbx: cannot read the program: Is a directory " + dir.Path() + "\n");
}

TEST(Nbx, ProgramFromStandardInput) {
    const tChildResult r = RunNbx({"run", "-"}, Input("Dim a = 6\nprint(a * 7)\n"));
    EXPECT_EQ(r.iExit, 0);
    EXPECT_EQ(r.sOut, "42\n");
    EXPECT_EQ(r.sErr, "");

    // Options end at "--"; standard input with a syntax error on its second line.
    const tChildResult e = RunNbx({"check", "--", "-"}, Input("print(1)\r\nprint(1 +)\r\n"));
    EXPECT_EQ(e.iExit, 1);
    EXPECT_EQ(FirstLine(e.sErr), "SYNTAX ERROR. Line:2, Column:10.");
}

// The program would print if it ran, so its text on a line of its own in the output would betray a
// run. check reports success in one line; list prints its tables.
TEST(Nbx, CheckAndListCompileOnly) {
    const std::string sProgram = "print(\"must not run\")\n";
    const tChildResult c = RunNbx({"check", "-"}, Input(sProgram));
    EXPECT_EQ(c.iExit, 0);
    EXPECT_EQ(c.sOut, "Compilation was ok!\n");
    EXPECT_EQ(c.sErr, "");

    const tChildResult l = RunNbx({"list", "-"}, Input(sProgram));
    EXPECT_EQ(l.iExit, 0);
    EXPECT_EQ(FirstLine(l.sOut), "== Symbol Table ==");
    // The leading line feed ties the heading to the start of a line, and the first instruction
    // must follow it directly at address 0.
    EXPECT_NE(l.sOut.find("\n== Byte Code ==\n00000: INDATA 0\n"), std::string::npos);
    EXPECT_EQ(l.sOut.find("\nmust not run\n"), std::string::npos);  // listed, never printed

    const tChildResult bad = RunNbx({"list", "-"}, Input("print(nothing)\n"));
    // Column 14 is the closing parenthesis: "print(" takes columns 1 to 6 and "nothing" 7 to 13.
    // Standard output stays empty, so a failed compilation leaves no partial listing.
    EXPECT_EQ(bad.iExit, 1);
    EXPECT_EQ(bad.sOut, "");
    EXPECT_EQ(bad.sErr, "Compiler Error: (6) Variable/Function Not Defined Line: 1 Col: 14\n");
}

// The dump follows the program's own output on the same stream. After a runtime error it is left
// out, while what was printed before the error is kept.
TEST(Nbx, StacksOnlyAfterANormalEnd) {
    const tChildResult ok = RunNbx({"run", "--stacks", "-"}, Input("Dim a = 1\nprint(a)\n"));
    EXPECT_EQ(ok.sOut, "1\n== Stack Addresses ==\n== Stack Variables ==\n00000 Type:1, Val:1\n");
    const tChildResult failed = RunNbx({"run", "--stacks", "-"}, Input("Dim a = 1\nprint(a)\nprint(a & \"x\")\n"));
    EXPECT_EQ(failed.iExit, 2);
    EXPECT_EQ(failed.sOut, "1\n");
    EXPECT_EQ(failed.sErr, "Runtime Error: (1) Type Mismatch Line: 3\n");
}

// At the end of input, inputbox gives an empty text and the program goes on. Prompts go to
// standard error, each on its own line, so standard output holds only what the program prints.
TEST(Nbx, InputAtEndOfInputIsCancel) {
    const tChildResult r = RunNbx({"run", "-"}, Input("print(\"[\" & inputbox(\"Name?\") & \"]\")\n"));
    // The program itself came from standard input, so nothing is left to read.
    EXPECT_EQ(r.sOut, "[]\n");
    EXPECT_EQ(r.sErr, "Name?\n");

    TempFolder dir;
    // The program comes from a file this time, which leaves standard input free for the answers.
    const std::string sFile =
        dir.Write("ask.vb", "Dim a, b\na = inputbox(\"first\")\nb = inputbox(\"second\")\nprint(a & \"/\" & b)\n");
    const tChildResult two = RunNbx({"run", sFile}, Input("one\r\n"));
    // The one line given answers the first prompt, without its CR LF; the second prompt meets the
    // end of input and yields nothing after the slash.
    EXPECT_EQ(two.sOut, "one/\n");
    EXPECT_EQ(two.sErr, "first\nsecond\n");
}

// Compares runs with each other and not with fixed numbers, so the test holds for other generators
// too. Runs a and b also show that "--seed 7" and "--seed=7" mean the same; c must differ in at
// least one of its four numbers.
TEST(Nbx, SeedFixesTheRandomSequence) {
    const std::string sProgram = "Dim i = 0\nWhile i < 4\nprint(rnd())\ni++\nWend\n";
    const tChildResult a = RunNbx({"run", "--seed", "7", "-"}, Input(sProgram));
    const tChildResult b = RunNbx({"run", "--seed=7", "-"}, Input(sProgram));
    const tChildResult c = RunNbx({"run", "--seed", "8", "-"}, Input(sProgram));
    EXPECT_EQ(a.iExit, 0);
    EXPECT_EQ(a.sOut, b.sOut);
    EXPECT_NE(a.sOut, c.sOut);
}

// The limit turns an endless loop into an ordinary runtime error with status 2, reported at the
// line being run when the steps ran out.
TEST(Nbx, MaxStepsStopsARunawayProgram) {
    const std::string sProgram = "Dim a = 0\nWhile True\na++\nWend\n";
    const tChildResult r = RunNbx({"run", "--max-steps", "5000", "-"}, Input(sProgram));
    EXPECT_EQ(r.iExit, 2);
    EXPECT_EQ(r.sErr, "Runtime Error: (1D) Step limit reached Line: 4\n");
    // 0, the default, is no limit.
    const std::string sLong = "Dim a = 0\nWhile a < 200000\na++\nWend\nprint(a)\n";
    // The loop goes round 200000 times, far beyond the 1000 steps that stop it below, so this run
    // shows that 0 doesn't mean "no steps at all".
    const tChildResult unlimited = RunNbx({"run", "--max-steps", "0", "-"}, Input(sLong));
    EXPECT_EQ(unlimited.iExit, 0) << unlimited.sErr;
    EXPECT_EQ(unlimited.sOut, "200000\n");
    EXPECT_EQ(RunNbx({"run", "--max-steps", "1000", "-"}, Input(sLong)).iExit, 2);
    // A limit the program stays within changes nothing.
    const tChildResult fine =
        RunNbx({"run", "--max-steps", "100000", "-"}, Input("Dim a = 0\nWhile a < 10\na++\nWend\nprint(a)\n"));
    EXPECT_EQ(fine.iExit, 0);
    EXPECT_EQ(fine.sOut, "10\n");
}

// Both the grammar table and the resource library must come from the folder given. Each is taken
// away in turn, and the message must name the missing one with its full path.
TEST(Nbx, DataDirChoosesTableAndLibrary) {
    TempFolder dir;
    fs::copy_file(NBX_TEST_BIN_DIR "/nbx.cgt", dir.Path() + "/nbx.cgt");
    // The added lines begin with a line feed, so they stay apart from the library's last line even
    // if that has no line end. The constant and the print are marks that only this copy has.
    dir.Write("nbxres.vb", ReadFileBytes(NBX_TEST_DATA_SOURCE_DIR "/nbxres.vb") +
                               "\nPublic Const Version = \"lib 2\"\nprint(\"library starts\")\n");
    const tChildResult r = RunNbx({"run", "--data-dir", dir.Path(), "-"}, Input("print(Version)\n"));
    EXPECT_EQ(r.iExit, 0);
    // The library's top-level code runs before the program's first statement, and its public
    // constant is visible to the program.
    EXPECT_EQ(r.sOut, "library starts\nlib 2\n");

    // With the table still in place, only the library can be missing. It is reported as a compiler
    // error, unlike the table below.
    fs::remove(dir.Path() + "/nbxres.vb");
    const tChildResult noLib = RunNbx({"run", "--data-dir", dir.Path(), "-"}, Input("print(1)\n"));
    EXPECT_EQ(noLib.iExit, 1);
    EXPECT_EQ(noLib.sErr, "Compiler Error: No such file or directory " + dir.Path() + "/nbxres.vb\n");

    // The opposite case: a library is there, though empty, and the table is not.
    TempFolder empty;
    empty.Write("nbxres.vb", "");
    const tChildResult noTable = RunNbx({"check", "--data-dir", empty.Path(), "-"}, Input("print(1)\n"));
    EXPECT_EQ(noTable.iExit, 1);
    // Nothing is compiled without a table: the reason is the only line.
    EXPECT_EQ(noTable.sErr, "nbx: cannot load the grammar table " + empty.Path() +
                                "/nbx.cgt: No such file or directory\n");
}

// tokens, tree and trace: what each prints, where a text stops them, and the
// resource library on request.
TEST(Nbx, FrontEndViews) {
    // The source text is read with each line end turned into CR LF, which is why a "\n" in the
    // input shows up as "\r\n" in the NewLine tokens. Positions are LINE:COLUMN, and the end is
    // the column after the last character: "a" is 1:1-1:2.
    const struct {
        std::vector<std::string> tArgs;
        const char* sInput;
        int iExit;
        const char* sOut;  // the whole output, or with a trailing "..." its start
        // Held to the same "..." rule as sOut. The usage errors use it to leave out the second
        // line, which points to the help.
        const char* sErr;
    } tCases[] = {
        {{"tokens", "-"}, "a = 1 'x\n", 0,
         "1:1-1:2  Identifier  \"a\"\n"
         "1:2-1:3  (Whitespace)  \" \"  white space\n"
         "1:3-1:4  =  \"=\"\n"
         "1:4-1:5  (Whitespace)  \" \"  white space\n"
         "1:5-1:6  Integer  \"1\"\n"
         "1:6-1:7  (Whitespace)  \" \"  white space\n"
         "1:7-1:9  (Quote)  \"'x\"  comment\n"
         "1:9-2:1  NewLine  \"\\r\\n\"\n"
         "2:1-2:1  (EOF)\n",
         ""},
        {{"tokens", "-"}, "a = 1 ? 2", 1, "...", "nbx: stdin:1:7: lexical error: no terminal reads this text\n"},
        {{"tree", "-"}, "print(1)\n", 0,
         "<Program> ::= <Top Lines>  1:1-2:1  @2-10\n"
         "  <Top Lines> ::= <Top Lines> <Top Line>  1:1-2:1  @2-10\n"
         "    <Top Lines> ::=   1:1-1:1\n"
         "    <Top Line> ::= <Line>  1:1-2:1  @2-10\n...",
         ""},
        // Parsed, but not compiled: the tree without addresses, the compiler's error.
        {{"tree", "-"}, "print(nothing)\n", 1, "<Program> ::= <Top Lines>  1:1-2:1\n...",
         "Compiler Error: (6) Variable/Function Not Defined Line: 1 Col: 14\n"},
        // After a binary '+' a <Mod Expr> must start: no Not there.
        {{"tree", "-"}, "print(1 +)\n", 1, "",
         "nbx: stdin:1:10: syntax error, expected: Identifier Integer HexInteger OctInteger Real String Empty True "
         "False '(' '+' '-'\n"},
        {{"trace", "-"}, "End\n", 0,
         "1  stack 0 | lookahead End \"End\" | reduce by rule 5 <Top Lines> ::= , goto state 4\n"
         "2  stack 0 <Top Lines> 4 | lookahead End \"End\" | shift to state ...",
         ""},
        {{"trace", "-"}, "Wend\n", 1,
         "1  stack 0 | lookahead Wend \"Wend\" | syntax error, expected: (EOF) Identifier NewLine ...",
         "nbx: stdin:1:1: syntax error, expected: ..."},
        {{"tree", "--library"}, "", 0, "<Program> ::= <NL> <Top Lines>  ...", ""},
        {{"trace", "--library"}, "", 0, "1  stack 0 | lookahead NewLine \"\\r\\n\" | shift to state ...", ""},
        {{"tokens", "--library"}, "", 0, "1:1-1:87  (Quote)  \"' The built-in procedures. ...", ""},
        {{"tokens", "no-such-program.vb"}, "", 66, "", "nbx: cannot read the program: No such file or directory no-such-program.vb\n"},
        {{"tree", "--library", "a.vb"}, "", 64, "", "nbx: --library takes no program file\n..."},
        {{"run", "--library"}, "", 64, "", "nbx: --library applies to tokens, tree and trace only\n..."},
        {{"trace"}, "", 64, "", "nbx: no program file given\n..."},
    };
    // A trailing "..." asks for a prefix, anything else for the exact text. "..." alone leaves an
    // empty prefix and matches any output, while "" matches only no output at all.
    auto matches = [](const std::string& sText, const std::string& sExpected) {
        const std::size_t n = sExpected.size();
        // The length test must come first: for a text under three characters n - 3 would wrap
        // round to a huge position, and compare would throw.
        if (n >= 3 && sExpected.compare(n - 3, 3, "...") == 0) return sText.rfind(sExpected.substr(0, n - 3), 0) == 0;
        return sText == sExpected;
    };
    for (const auto& c : tCases) {
        // Subcommand, last argument and input name the failing case in the message, as the table
        // has no titles.
        const std::string sCase = c.tArgs[0] + " " + c.tArgs.back() + " " + c.sInput;
        const tChildResult r = RunNbx(c.tArgs, Input(c.sInput));
        EXPECT_EQ(r.iExit, c.iExit) << sCase;
        EXPECT_TRUE(matches(r.sOut, c.sOut)) << sCase << "\n" << r.sOut;
        EXPECT_TRUE(matches(r.sErr, c.sErr)) << sCase << "\n" << r.sErr;
    }
    // Each view and its option must also be found in the help, so adding a subcommand there can't
    // be forgotten for these.
    const std::string sHelp = RunNbx({"--help"}).sOut;
    for (const char* sCommand : {"nbx tokens", "nbx tree", "nbx trace", "--library"})
        EXPECT_NE(sHelp.find(sCommand), std::string::npos) << sCommand;
}

}  // namespace
}  // namespace nbx::test
