// nbx lesson check end to end: a folder of right and wrong answers to one lesson,
// the JSON Lines form, and the exit statuses of usage errors, a malformed lesson
// and files that cannot be read.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "ChildProcess.h"

namespace nbx::test {
namespace {

namespace fs = std::filesystem;

// Runs the nbx program as a child process on small folders of answers and compares its output,
// error text and exit status with fixed texts. The LessonCheck fixture writes the answers into a
// temporary folder, which is the child's working folder, so arguments and messages use short
// relative names such as "ada/sumto.vb". LessonCheckStatus adds a table of command lines to the
// same fixture. Most expectations rest on the exercises and line numbers of the lesson named here,
// so an edit to that lesson can change them.
const std::string kLesson = NBX_TEST_LESSONS_DIR "/07-recursion.md";

// Right for sumto.vb and too deep for sumloop.vb, which allows no frames. SumTo(n) calls itself
// down to 0 and so uses n + 1 frames: 5 for input 4, 11 for 10 and 101 for 100.
const std::string kRecursion =
    "Dim total\nSub SumTo(ByVal n)\n    If n <= 0 Then\n        total = 0\n    Else\n        SumTo(n - 1)\n"
    "        total = total + n\n    End If\nEnd Sub\nSumTo(clng(inputbox(\"Up to?\")))\nprint(total)\n";

// A folder of submissions, one folder per student, removed at the end.
class LessonCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart; the folder is
        // cleared first in case an earlier process with the same id left one behind.
        msDir = (fs::temp_directory_path() / ("nbx_lesson_check_" + std::to_string(::getpid()))).string();
        fs::remove_all(msDir);
        Write("ada/sumto.vb", kRecursion);
        Write("ada/sumloop.vb", "Dim t = 0, i = 1, k\nk = clng(inputbox(\"?\"))\nWhile i <= k\n    t = t + i\n"
                                "    i = i + 1\nWend\nprint(t)\n");
        // The sums are right here, so only the frame limits fail.
        Write("bob/sumloop.vb", kRecursion);
        // The parenthesis is never closed. The line has eight characters, so the error is reported
        // at column 9, where it ends.
        Write("bob/sumto.vb", "print(10\n");
        // Not reported at all when the folder "bob" is checked, as the expected output below
        // shows.
        Write("bob/notes.txt", "not an answer");
        // Its name matches no exercise of the lesson, so it can be checked only with --exercise.
        Write("cy/sum.vb", "print(1)\n");
    }
    void TearDown() override { fs::remove_all(msDir); }
    // Creates the folders on the way to the file. Binary mode writes "\n" unchanged, and the
    // temporary stream closes at the end of the statement, so the file is complete before a child
    // process reads it.
    void Write(const std::string& sName, const std::string& sText) {
        fs::create_directories(fs::path(msDir) / fs::path(sName).parent_path());
        std::ofstream(fs::path(msDir) / sName, std::ios::binary) << sText;
    }
    // Takes the arguments by value because it puts the subcommand in front: {kLesson, "ada"} runs
    // as "lesson check", then the lesson, then "ada".
    tChildResult Check(std::vector<std::string> tArgs) {
        tArgs.insert(tArgs.begin(), {"lesson", "check"});
        return RunNbx(tArgs, Input("", msDir));
    }
    std::string msDir;
};

TEST_F(LessonCheck, AFolderOfRightAndWrongAnswers) {
    const tChildResult r = Check({kLesson, "ada", "bob", "cy/sum.vb"});
    // Arguments are reported in the order given, and the files of a folder by name, so sumloop.vb
    // comes before sumto.vb although the lesson has them the other way round. An answer that does
    // not compile still gets a line for each check of its exercise, all with the same reason.
    EXPECT_EQ(r.sOut,
              "ada/sumloop.vb: run 1 (input \"10\") prints the expected output: passed\n"
              "ada/sumloop.vb: run 1 (input \"10\") goes at most 0 frames deep: passed\n"
              "ada/sumloop.vb: run 2 (input \"100\") prints the expected output: passed\n"
              "ada/sumloop.vb: run 2 (input \"100\") goes at most 0 frames deep: passed\n"
              "ada/sumto.vb: compiles: passed\n"
              "ada/sumto.vb: run 1 (input \"4\") prints the expected output: passed\n"
              "ada/sumto.vb: run 1 (input \"4\") goes at most 5 frames deep: passed\n"
              "ada/sumto.vb: run 2 (input \"10\") prints the expected output: passed\n"
              "ada/sumto.vb: run 2 (input \"10\") goes at most 11 frames deep: passed\n"
              "bob/sumloop.vb: run 1 (input \"10\") prints the expected output: passed\n"
              "bob/sumloop.vb: run 1 (input \"10\") goes at most 0 frames deep: failed: it went 11 frames deep\n"
              "bob/sumloop.vb: run 2 (input \"100\") prints the expected output: passed\n"
              "bob/sumloop.vb: run 2 (input \"100\") goes at most 0 frames deep: failed: it went 101 frames deep\n"
              "bob/sumto.vb: compiles: failed: it does not compile: SYNTAX ERROR. Line:1, Column:9.\n"
              "bob/sumto.vb: run 1 (input \"4\") prints the expected output: failed: it does not compile: SYNTAX "
              "ERROR. Line:1, Column:9.\n"
              "bob/sumto.vb: run 1 (input \"4\") goes at most 5 frames deep: failed: it does not compile: SYNTAX "
              "ERROR. Line:1, Column:9.\n"
              "bob/sumto.vb: run 2 (input \"10\") prints the expected output: failed: it does not compile: SYNTAX "
              "ERROR. Line:1, Column:9.\n"
              "bob/sumto.vb: run 2 (input \"10\") goes at most 11 frames deep: failed: it does not compile: SYNTAX "
              "ERROR. Line:1, Column:9.\n"
              "cy/sum.vb: answers an exercise: failed: no exercise of the lesson is answered by a file of this name "
              "(they are sumto.vb, sumloop.vb)\n");
    EXPECT_EQ(r.sErr, "");
    // One failed check is enough for status 1.
    EXPECT_EQ(r.iExit, 1);
}

TEST_F(LessonCheck, AllPassed) {
    const tChildResult r = Check({kLesson, "ada"});
    EXPECT_EQ(r.iExit, 0);
    EXPECT_EQ(r.sErr, "");
    // Without this line, empty output would satisfy the search for "failed" below.
    EXPECT_NE(r.sOut.find("ada/sumto.vb: compiles: passed\n"), std::string::npos);
    EXPECT_EQ(r.sOut.find("failed"), std::string::npos);
}

TEST_F(LessonCheck, OneExerciseForEveryFile) {
    // The option sets the exercise for a file whose own name fits none. print(1) calls nothing, so
    // the frame checks pass while the sums, 55 and 5050, are missed.
    const tChildResult r = Check({"--exercise", "sumloop.vb", kLesson, "cy/sum.vb"});
    EXPECT_EQ(r.sOut,
              "cy/sum.vb: run 1 (input \"10\") prints the expected output: failed: line 1 of the output is \"1\", "
              "where \"55\" is expected\n"
              "cy/sum.vb: run 1 (input \"10\") goes at most 0 frames deep: passed\n"
              "cy/sum.vb: run 2 (input \"100\") prints the expected output: failed: line 1 of the output is \"1\", "
              "where \"5050\" is expected\n"
              "cy/sum.vb: run 2 (input \"100\") goes at most 0 frames deep: passed\n");
    EXPECT_EQ(r.iExit, 1);
}

TEST_F(LessonCheck, JsonLines) {
    const tChildResult r = Check({"--json", kLesson, "bob/sumto.vb", "cy/sum.vb"});
    EXPECT_EQ(r.iExit, 1);
    // The first line with its "\n", compared whole so that the order of the fields is fixed too.
    const std::string sFirst = r.sOut.substr(0, r.sOut.find('\n') + 1);
    // "line" belongs to the check and not to the answer: bob/sumto.vb has a single line, and the
    // next check has 85.
    EXPECT_EQ(sFirst,
              "{\"file\":\"bob/sumto.vb\",\"exercise\":\"sumto.vb\",\"check\":\"compiles\",\"line\":84,"
              "\"passed\":false,\"reason\":\"it does not compile: SYNTAX ERROR. Line:1, Column:9.\"}\n");
    EXPECT_NE(r.sOut.find("{\"file\":\"bob/sumto.vb\",\"exercise\":\"sumto.vb\",\"check\":\"run 1 (input \\\"4\\\") "
                          "prints the expected output\",\"line\":85,\"passed\":false,"),
              std::string::npos)
        << r.sOut;
    EXPECT_NE(r.sOut.find("{\"file\":\"cy/sum.vb\",\"exercise\":\"\",\"check\":\"answers an exercise\",\"line\":0,"
                          "\"passed\":false,"),
              std::string::npos)
        << r.sOut;
    // Five checks of sumto.vb and one line for cy/sum.vb.
    EXPECT_EQ(std::count(r.sOut.begin(), r.sOut.end(), '\n'), 6);
}

// tArgs is the whole command line, including "lesson", since some cases leave out "check". sName
// is used as the test name unchanged and so may hold only letters, digits and underscores.
struct tStatusCase {
    const char* sName;
    std::vector<std::string> tArgs;
    int iExit;
    std::string sErr;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in ::testing::Test a
// second time beside the one from LessonCheck.
class LessonCheckStatus : public LessonCheck, public ::testing::WithParamInterface<tStatusCase> {};

TEST_P(LessonCheckStatus, ExitsWith) {
    Write("bad.md", "# Bad\n```check a.vb\nprints 3\n```\n");
    Write("none.md", "# No exercise\n");
    const tChildResult r = RunNbx(GetParam().tArgs, Input("", msDir));
    EXPECT_EQ(r.iExit, GetParam().iExit);
    EXPECT_EQ(r.sErr, GetParam().sErr);
}

// Ends the messages about a wrongly formed command line. An unknown exercise also exits with 64
// but goes without it, since that shows only once the lesson has been read.
const std::string kTry = "Try 'nbx lesson --help' for more information.\n";

// The cases fall into three groups: 64 for a command line that cannot be carried out, 65 for a
// lesson that reads but is malformed or has no exercises, 66 for a lesson or answer that cannot be
// read. Standard error is compared whole, so a changed wording must be changed here too.
INSTANTIATE_TEST_SUITE_P(
    Statuses, LessonCheckStatus,
    ::testing::Values(
        tStatusCase{"NoCommand", {"lesson"}, 64, "nbx: lesson needs a command: check\n" + kTry},
        tStatusCase{"UnknownCommand", {"lesson", "grade"}, 64, "nbx: unknown lesson command 'grade'\n" + kTry},
        tStatusCase{"NoFiles", {"lesson", "check", kLesson}, 64,
                    "nbx: lesson check needs a lesson and at least one file or folder\n" + kTry},
        tStatusCase{"UnknownOption", {"lesson", "check", "--fast", kLesson, "ada"}, 64,
                    "nbx: unknown option '--fast'\n" + kTry},
        tStatusCase{"UnknownExercise", {"lesson", "check", "--exercise", "x.vb", kLesson, "ada"}, 64,
                    "nbx: the lesson has no exercise x.vb (it has sumto.vb, sumloop.vb)\n"},
        tStatusCase{"Malformed", {"lesson", "check", "bad.md", "ada"}, 65,
                    "nbx: bad.md:3: 'prints 3' is no check; the checks are: compiles, compile error N, at most K "
                    "instructions, run (with input, seed, > LINE, prints nothing, run-time error N, at most F frames, "
                    "at most S steps), builds, no conflicts, accepts TEXT, rejects TEXT\n"
                    "nbx: bad.md:2: a.vb has no checks\n"},
        tStatusCase{"NoExercises", {"lesson", "check", "none.md", "ada"}, 65,
                    "nbx: none.md: the lesson has no exercises (no ```check block)\n"},
        tStatusCase{"NoLesson", {"lesson", "check", "missing.md", "ada"}, 66,
                    "nbx: cannot read the lesson: No such file or directory missing.md\n"},
        tStatusCase{"NoAnswer", {"lesson", "check", kLesson, "ada/sumto.vb", "ada/missing/sumto.vb"}, 66,
                    "nbx: cannot read the answer: No such file or directory ada/missing/sumto.vb\n"}),
    [](const ::testing::TestParamInfo<tStatusCase>& i) { return std::string(i.param.sName); });

// The unreadable file comes first, so the output proves that checking went on after it, and the
// status stays 66 although the other file passes.
TEST_F(LessonCheck, TheOtherFilesAreCheckedAfterOneUnreadable) {
    const tChildResult r = Check({kLesson, "ada/missing/sumto.vb", "ada/sumto.vb"});
    EXPECT_EQ(r.iExit, 66);
    EXPECT_NE(r.sOut.find("ada/sumto.vb: compiles: passed\n"), std::string::npos) << r.sOut;
}

// Needs no folder, so it is a plain TEST; GoogleTest does not allow TEST and TEST_F in one suite,
// hence the separate suite name. rfind with position 0 asks whether the output starts with the
// text.
TEST(LessonHelp, PrintsTheUsage) {
    const tChildResult r = RunNbx({"lesson", "--help"});
    EXPECT_EQ(r.iExit, 0);
    EXPECT_EQ(r.sOut.rfind("Usage: nbx lesson check [--json]", 0), 0u) << r.sOut;
}

}  // namespace
}  // namespace nbx::test
