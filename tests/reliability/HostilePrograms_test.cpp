// Programs built to hurt: nesting far deeper than any real program, very long
// programs and strings, and programs that never end. Each runs in a child nbx,
// where a stack overflow or a hang ends one case with a signal or a time-out
// instead of ending the test runner. The nesting must work in sanitizer builds
// too, whose stack frames are several times larger.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"

namespace nbx::test {
namespace {

std::string Repeat(const std::string& s, int n) {
    std::string r;
    r.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

struct tCase {
    const char* sWhat;
    std::vector<std::string> tArgs;  // before the program, which comes on standard input
    std::string sProgram;
    int iExit;
    std::string sOut;
    std::string sErr;
};

// The child ended on its own, with the status and texts the case expects.
void ExpectOutcome(const tCase& c, const tChildResult& r) {
    ASSERT_FALSE(r.bTimedOut) << c.sWhat << ": still running at the time limit";
    ASSERT_EQ(r.iSignal, 0) << c.sWhat << ": killed by signal " << r.iSignal << "\n" << r.sErr.substr(0, 2000);
    EXPECT_EQ(r.iExit, c.iExit) << c.sWhat << "\n" << r.sErr.substr(0, 2000);
    EXPECT_EQ(r.sOut, c.sOut) << c.sWhat;
    EXPECT_EQ(r.sErr, c.sErr) << c.sWhat;
}

void RunCases(const std::vector<tCase>& tCases) {
    for (const tCase& c : tCases) {
        std::vector<std::string> tArgs{"run"};
        tArgs.insert(tArgs.end(), c.tArgs.begin(), c.tArgs.end());
        tArgs.push_back("-");
        tChildOptions o;
        o.sStdin = c.sProgram;
        ExpectOutcome(c, RunNbx(tArgs, o));
    }
}

TEST(HostilePrograms, DeepNestingCompilesAndRuns) {
    const int kDeep = 100000, kBlocks = 10000;
    RunCases({
        {"100,000 nested parentheses", {}, "print(" + Repeat("(", kDeep) + "7" + Repeat(")", kDeep) + ")\n", 0,
         "7\n", ""},
        {"100,000-term expression chain", {}, "Dim a = 1\nprint(a" + Repeat(" + a", kDeep) + ")\n", 0, "100001\n",
         ""},
        {"100,000 unary minus signs", {}, "print(" + Repeat("-", kDeep) + "7)\n", 0, "7\n", ""},
        {"10,000 nested Ifs", {},
         "Dim a = 1\n" + Repeat("If a = 1 Then\n", kBlocks) + "a = 2\n" + Repeat("End If\n", kBlocks) + "print(a)\n",
         0, "2\n", ""},
        {"10,000 nested Whiles", {},
         "Dim a = 1\n" + Repeat("While a < 2\n", kBlocks) + "a++\n" + Repeat("Wend\n", kBlocks) + "print(a)\n", 0,
         "2\n", ""},
        {"10,000 nested calls", {}, "print(" + Repeat("clng(", kBlocks) + "7" + Repeat(")", kBlocks) + ")\n", 0,
         "7\n", ""},
    });
}

// A syntax error on top of a parse stack 100,000 deep: reported, and the stack and
// its half-built trees let go of without recursion.
TEST(HostilePrograms, UnclosedDeepNestingIsASyntaxError) {
    tChildOptions o;
    o.sStdin = "print(" + Repeat("(", 100000) + "7" + Repeat(")", 99999) + "\n";
    const tChildResult r = RunNbx({"run", "-"}, o);
    ASSERT_FALSE(r.bTimedOut);
    ASSERT_EQ(r.iSignal, 0) << r.sErr.substr(0, 2000);
    EXPECT_EQ(r.iExit, 1);
    EXPECT_EQ(r.sOut, "");
    EXPECT_EQ(r.sErr.rfind("SYNTAX ERROR. Line:1, Column:200007.\n", 0), 0u) << r.sErr.substr(0, 2000);
}

// A million lines: statements every tenth line, comments and blank lines between.
// What the parser and code generator keep must stay in proportion to the program
// (the run after the compilation proves that every statement made it). Sanitizer
// builds, some thirty times slower at this, take a fifth of the lines: the paths
// are the same, and the memory bound is only measured without them.
TEST(HostilePrograms, MillionLineProgramCompilesInBoundedMemory) {
    const int kLines = UnderSanitizer() ? 200000 : 1000000;
    std::string s = "Dim a = 0\n";
    int iStatements = 0;
    for (int i = 1; i < kLines - 1; ++i) {
        if (i % 10 == 0) {
            s += "a = a + 1\n";
            ++iStatements;
        } else {
            s += i % 2 ? "' a comment line\n" : "\n";
        }
    }
    s += "print(a)\n";
    tChildOptions o;
    o.sStdin = s;
    o.iTimeoutSeconds = 300;
    // Without the sanitizers a cap on the address space turns a blow-up into a
    // clear failure; their shadow memory rules the cap out.
    if (!UnderSanitizer()) o.lAddressSpaceBytes = std::uint64_t(2) << 30;
    const tChildResult r = RunNbx({"run", "-"}, o);
    ExpectOutcome({"a long program", {}, "", 0, std::to_string(iStatements) + "\n", ""}, r);
    if (!UnderSanitizer()) {
        EXPECT_LT(r.lMaxRssKb, 1024 * 1024) << "peak memory in KB";
    }
}

// s & s doubles the text: 27 times make 128 MiB; the machine's limit on a text
// (256 MiB) ends an endless doubling with a run-time error.
TEST(HostilePrograms, HugeStringsWorkOrEndWithAClearError) {
    RunCases({
        {"a string of 128 MiB", {},
         "Dim s = \"x\"\nDim n = 0\nWhile n < 27\ns = s & s\nn++\nWend\nprint(n)\n", 0, "27\n", ""},
        {"a string doubled without end", {}, "Dim s = \"x\"\nWhile True\ns = s & s\nWend\n", 2, "",
         "Runtime Error: (E) Out of string space Line: 3\n"},
    });
}

TEST(HostilePrograms, RunawayProgramsStopWithAClearError) {
    const std::string sRecursion = "Sub f()\nf()\nEnd Sub\nf()\n";
    const std::string sRecursionWithLocals = "Sub g(n)\nDim a, b\na = n\nb = \"x\"\ng(n + 1)\nEnd Sub\ng(1)\n";
    RunCases({
        {"endless loop", {"--max-steps", "100000"}, "Dim a = 0\nWhile True\na++\nWend\n", 2, "",
         "Runtime Error: (1D) Step limit reached Line: 3\n"},
        {"endless loop in a procedure", {"--max-steps", "100000"},
         "Dim a = 0\nSub f()\nWhile 1 = 1\na++\nWend\nEnd Sub\nf()\n", 2, "",
         "Runtime Error: (1D) Step limit reached Line: 4\n"},
        {"endless recursion", {"--max-stack", "100000"}, sRecursion, 2, "",
         "Runtime Error: (1C) Out of stack space Line: 2\n"},
        {"endless recursion with arguments and locals", {"--max-stack", "100000"}, sRecursionWithLocals, 2, "",
         "Runtime Error: (1C) Out of stack space Line: 3\n"},
        {"endless recursion under a step limit", {"--max-steps", "100000"}, sRecursion, 2, "",
         "Runtime Error: (1D) Step limit reached Line: 2\n"},
    });
}

TEST(HostilePrograms, MaxStackTakesACountOfCells) {
    for (const char* sValue : {"0", "67108865", "-1", "many"}) {
        const tChildResult r = RunNbx({"run", "--max-stack", sValue, "-"});
        EXPECT_EQ(r.iExit, 64) << sValue;
        EXPECT_EQ(r.sErr.rfind("nbx: --max-stack needs", 0), 0u) << sValue << ": " << r.sErr;
    }
    const tChildResult rCheck = RunNbx({"check", "--max-stack", "10", "-"});
    EXPECT_EQ(rCheck.iExit, 64);
    EXPECT_EQ(rCheck.sErr.rfind("nbx: --max-stack applies to run only\n", 0), 0u) << rCheck.sErr;
    // A limit the program stays within changes nothing.
    tChildOptions o;
    o.sStdin = "Dim d = 0\nSub g(n)\nIf n > 0 Then\nd = d + n\ng(n - 1)\nEnd If\nEnd Sub\ng(100)\nprint(d)\n";
    const tChildResult rFine = RunNbx({"run", "--max-stack", "1000", "-"}, o);
    EXPECT_EQ(rFine.iExit, 0) << rFine.sErr;
    EXPECT_EQ(rFine.sOut, "5050\n");
}

}  // namespace
}  // namespace nbx::test
