// The nbxgram command line: exit codes, messages on stderr with file and line, and output.

#include <gtest/gtest.h>

#include <filesystem>

#include "NbxgramRun.h"
#include "tools/GrammarBuilder.h"

namespace nbx::test {
namespace {

TEST(Cli, BuildsTheSameFileAsTheLibrary) {
    const std::string source = "%name 'Cli';\ntoken Id = {letter}+;\n<S> ::= 'go' Id;\n";
    const std::string grm = ScratchPath("ok.grm"), cgt = ScratchPath("ok.cgt"), reference = ScratchPath("ref.cgt");
    WriteBytes(grm, source);
    // A table left by an earlier run could otherwise satisfy the byte comparison below even if
    // this run wrote nothing.
    std::filesystem::remove(cgt);
    const CliRun r = Nbxgram(Quote(grm) + " -o " + Quote(cgt));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string errors;
    // Stops the test here on failure, since without a fresh reference the comparison would mean
    // nothing.
    ASSERT_TRUE(BuildGrammarFile(source, reference, errors)) << errors;
    EXPECT_EQ(ReadBytes(cgt), ReadBytes(reference));

    const CliRun dump = Nbxgram("--dump " + Quote(cgt));
    EXPECT_EQ(dump.code, 0) << dump.err;
    EXPECT_NE(dump.out.find("  Name            \"Cli\"\n"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("  0  <S> ::= go Id\n"), std::string::npos) << dump.out;
}

TEST(Cli, GrammarErrorsNameFileAndLineAndWriteNothing) {
    const std::string grm = ScratchPath("bad.grm"), cgt = ScratchPath("bad.cgt");
    WriteBytes(grm, "token A = 'a';\n\n<S> ::= A B;\n");
    // The last check is that no table exists, which a leftover file would spoil.
    std::filesystem::remove(cgt);
    const CliRun r = Nbxgram(Quote(grm) + " -o " + Quote(cgt));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(grm + ":3: error: unknown terminal 'B'"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(cgt));
}

TEST(Cli, WarningsDoNotFailTheBuild) {
    const std::string grm = ScratchPath("warn.grm"), cgt = ScratchPath("warn.cgt");
    WriteBytes(grm, "token Unused = 'u';\n<S> ::= 'a';\n");
    const CliRun r = Nbxgram(Quote(grm) + " -o " + Quote(cgt));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find(grm + ":1: warning: terminal 'Unused'"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(cgt));
}

// Exit code 2 stands for a wrong command line and 3 for a file that cannot be read, written or
// understood, both apart from the 1 of a faulty grammar.
TEST(Cli, UsageAndFileProblemsHaveTheirOwnExitCodes) {
    const std::string grm = ScratchPath("g.grm");
    WriteBytes(grm, "<S> ::= 'a';\n");
    const std::string garbage = ScratchPath("garbage.cgt");
    // This file exists and can be read, so dumping it fails on its content and not on a missing
    // file.
    WriteBytes(garbage, "not a table");
    struct Case { std::string args; int code; const char* err; };
    // Each case breaks one thing and keeps the rest valid: the last one names a good grammar, so
    // only the missing output folder can fail it. The err text needs to appear somewhere in the
    // message, not to be all of it.
    const Case cases[] = {
        {"", 2, "no grammar file given"},
        {Quote(grm), 2, "no output file given"},
        {Quote(grm) + " -o", 2, "-o needs a file name"},
        {"--frobnicate", 2, "unknown option --frobnicate"},
        {Quote(grm) + " " + Quote(grm) + " -o x.cgt", 2, "more than one grammar file"},
        {"--dump " + Quote(garbage) + " " + Quote(grm), 2, "--dump takes no other arguments"},
        {Quote(ScratchPath("missing.grm")) + " -o " + Quote(ScratchPath("m.cgt")), 3, "cannot read"},
        {"--dump " + Quote(ScratchPath("missing.cgt")), 3, "No such file"},
        {"--dump " + Quote(garbage), 3, "Invalid file"},
        {Quote(grm) + " -o " + Quote(ScratchPath("no/dir/x.cgt")), 3, "cannot write"},
    };
    for (const Case& c : cases) {
        const CliRun r = Nbxgram(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
    const CliRun help = Nbxgram("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: nbxgram GRAMMAR.grm -o OUT.cgt"), std::string::npos) << help.out;
}

// The exit status of a shell command line that names nbxgram itself.
int Shell(const std::string& command) {
    const int status = SystemDyingWithTheTest(command);
    // An end other than a normal exit becomes -1, which matches neither the 3 nor the 0 expected
    // below.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Cli, FollowsTheConventionsOfTheToolsAroundIt) {
    const std::string grm = ScratchPath("conv.grm"), cgt = ScratchPath("conv.cgt"), text = ScratchPath("conv.txt");
    // The whitespace terminal lets "go there" and its line end parse, which the --parse runs below
    // need in order to succeed when their output has somewhere to go.
    WriteBytes(grm, "token Id = {letter}+;\nwhitespace Blank = {whitespace}+;\n<S> ::= 'go' Id;\n");
    WriteBytes(text, "go there\n");
    ASSERT_EQ(Nbxgram(Quote(grm) + " -o " + Quote(cgt)).code, 0);

    // A usage error says what is wrong and where the help is, not the whole help.
    const CliRun usage = Nbxgram("--frobnicate");
    EXPECT_EQ(usage.code, 2);
    // Compared whole rather than searched, so that printing the full help after the message would
    // fail here.
    EXPECT_EQ(usage.err, "nbxgram: unknown option --frobnicate\nTry 'nbxgram --help' for more information.\n");
    EXPECT_EQ(usage.out, "");

    const CliRun version = Nbxgram("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "nbxgram " NBX_VERSION_TEXT "\n");
    EXPECT_EQ(version.err, "");

    // After -- a name that starts with - is a file.
    const std::string odd = ScratchPath("-odd.grm"), oddCgt = ScratchPath("odd.cgt");
    // The same grammar bytes under another name, so the two tables must come out identical.
    WriteBytes(odd, ReadBytes(grm));
    std::filesystem::remove(oddCgt);
    const CliRun dashed = Nbxgram("-o " + Quote(oddCgt) + " -- " + Quote(odd));
    EXPECT_EQ(dashed.code, 0) << dashed.err;
    EXPECT_EQ(ReadBytes(oddCgt), ReadBytes(cgt));

    // Output that cannot be written (a full disk, a closed stdout) fails the run.
    const std::string exe = Quote(NBXGRAM_PATH), err = " 2>" + Quote(ScratchPath("conv.err"));
    // Opening /dev/full works and writing to it fails, while >&- starts the program with no
    // standard output at all. Both must end in exit code 3, whichever option produces the output.
    const struct { std::string args, redirect; } failed[] = {
        {"--help", " >/dev/full"},
        {"--version", " >/dev/full"},
        {"--explain 0 " + Quote(grm), " >/dev/full"},
        {"--dump " + Quote(cgt), " >/dev/full"},
        {"--parse " + Quote(cgt) + " " + Quote(text), " >&-"},
        {"--parse " + Quote(cgt) + " --trace " + Quote(text), " >&-"},
    };
    for (const auto& c : failed) {
        EXPECT_EQ(Shell(exe + " " + c.args + c.redirect + err), 3) << c.args << c.redirect;
        // The shell empties conv.err at the start of each run, so the message found is from this
        // case and not from the one before.
        EXPECT_NE(ReadBytes(ScratchPath("conv.err")).find("nbxgram: standard output"), std::string::npos)
            << c.args << c.redirect << ": " << ReadBytes(ScratchPath("conv.err"));
    }
    // The same runs succeed where the output can go.
    for (const auto& c : failed) EXPECT_EQ(Shell(exe + " " + c.args + " >/dev/null" + err), 0) << c.args;
}

}  // namespace
}  // namespace nbx::test
