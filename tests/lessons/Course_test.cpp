// The course in docs/lessons/: every lesson reads without problems, each of its
// exercises has a model answer in examples/lessons/answers/ that passes every check,
// a starter that does not already pass, and a wrong answer in the table below that
// fails with the reason the table gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "common/TextFile.h"
#include "grammar/GrammarParser.h"
#include "inspect/cLesson.h"

namespace nbx {
namespace {

namespace fs = std::filesystem;

// Runs the course's exercises through cLessonChecker, once with answers that must pass and once
// with answers that must fail. Lessons() lists the lesson files, Lesson() reads one, and the
// checker's results are turned into text by Lines(), both for failure messages and for matching an
// expected reason. The table in WrongAnswers() feeds one parameterized suite, and a last test
// holds it against the exercises the lessons really have. All tests share the one parser made
// here: the grammar is loaded on the first call, but the result is expected on each call, so a
// failed load shows in every test that asks for the parser.
GrammarParser& Parser() {
    static GrammarParser oParser;
    static const bool bLoaded = oParser.LoadCompiledGrammar(NBX_TEST_DATA_DIR "/nbx.cgt");
    EXPECT_TRUE(bLoaded);
    return oParser;
}

// The order of a directory_iterator is unspecified, so the names are sorted to keep the order of
// the tests stable. ValuesIn calls this while the tests are being registered, before any of them
// runs.
std::vector<std::string> Lessons() {
    std::vector<std::string> t;
    for (const auto& e : fs::directory_iterator(NBX_TEST_LESSONS_DIR))
        if (e.path().extension() == ".md" && e.path().filename() != "README.md") t.push_back(e.path().filename().string());
    std::sort(t.begin(), t.end());
    return t;
}

tLesson Lesson(const std::string& sName) {
    return ReadLesson(ReadTextFile(std::string(NBX_TEST_LESSONS_DIR) + "/" + sName));
}

// The form the sFailure texts are written in; a change here has to be made in the table as well.
std::string Line(const tCheckResult& r) {
    return r.sCheck + (r.bPassed ? ": passed" : ": failed: " + r.sReason);
}

// Each result ends in "\n", the last one too, which WrongAnswer needs to match a reason up to the
// end of its line.
std::string Lines(const std::vector<tCheckResult>& t) {
    std::string s;
    for (const tCheckResult& r : t) s += Line(r) + "\n";
    return s;
}

// True for an empty list as well, as std::all_of has it.
bool AllPassed(const std::vector<tCheckResult>& t) {
    return std::all_of(t.begin(), t.end(), [](const tCheckResult& r) { return r.bPassed; });
}

class CourseLesson : public ::testing::TestWithParam<std::string> {};

TEST_P(CourseLesson, ReadsAndItsAnswersPass) {
    const tLesson oLesson = Lesson(GetParam());
    // Fatal, since the exercises of a lesson that did not read properly would only give misleading
    // failures further down.
    ASSERT_EQ(oLesson.tProblems, std::vector<std::string>{});
    EXPECT_FALSE(oLesson.sTitle.empty());
    EXPECT_GE(oLesson.tExercises.size(), 2u);
    cLessonChecker oChecker(Parser(), NBX_TEST_DATA_DIR "/nbxres.vb");
    for (const tExercise& e : oLesson.tExercises) {
        SCOPED_TRACE(e.sFile);
        const std::string sAnswer = std::string(NBX_TEST_EXAMPLES_DIR) + "/lessons/answers/" + e.sFile;
        // Checked before the file is read, so that a missing answer is reported under the
        // exercise's name from SCOPED_TRACE.
        ASSERT_TRUE(fs::exists(sAnswer));
        const std::vector<tCheckResult> t = oChecker.Check(e, ReadTextFile(sAnswer));
        EXPECT_TRUE(AllPassed(t)) << Lines(t);
        // A starter is optional. One failed check is enough for it; it may pass the others.
        if (e.sStarter) {
            EXPECT_FALSE(AllPassed(oChecker.Check(e, *e.sStarter))) << "the starter passes already";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Course, CourseLesson, ::testing::ValuesIn(Lessons()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             // Cuts the three characters of ".md", which Lessons() guarantees, and
                             // replaces what GoogleTest does not take in a name:
                             // "01-first-program.md" gives 01_first_program.
                             std::string s = i.param.substr(0, i.param.size() - 3);
                             for (char& c : s)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return s;
                         });

// The suite above takes whatever the folder holds, so a lost lesson would just mean fewer tests;
// the fixed count makes it fail. Adding a lesson means raising the number.
TEST(Course, HasItsLessons) { EXPECT_EQ(Lessons().size(), 8u); }

// One wrong answer: sLesson is a file name as Lessons() gives it, sExercise the file name the
// exercise asks for, and sAnswer the text of the answer itself, not a path.
struct tWrong {
    std::string sLesson;
    std::string sExercise;
    std::string sAnswer;
    std::string sFailure;  // one line of the results, "CHECK: failed: REASON"
};

// Built on the first call and shared by the suite's registration and the coverage test.
const std::vector<tWrong>& WrongAnswers() {
    // Many answers go wrong in one respect only, so that the reason is tied to one check. In
    // sumto.vb the test n < 0 instead of n <= 0 still gives the right sum, but for input 4 the
    // calls run through 4, 3, 2, 1, 0 and -1: six frames where five are allowed. The recursive
    // sumloop.vb goes from 10 down to 0, eleven frames where none is allowed. In square.vb, n * 2
    // makes 14 of 7 instead of 49. The numbers of steps, instructions and states come from the
    // compiler and the grammar builder, so a change there can alter them.
    static const std::vector<tWrong> t{
        {"01-first-program.md", "greeting.vb", "print(\"Hello, Ada!\")\n",
         "run 2 (input \"Grace Hopper\") prints the expected output: failed: line 1 of the output is \"Hello, Ada!\", "
         "where \"Hello, Grace Hopper!\" is expected"},
        {"01-first-program.md", "count.vb", "print(1)\nprint(2)\nprint(3)\nprint(4)\nprint(5)\n",
         "has at most 24 instructions: failed: its listing has 32 instructions, more than 24"},
        {"02-tokens.md", "lexical.vb", "Dim cost$ = 3\nprint(cost$)\n",
         "compiles: failed: it does not compile: LEXICAL ERROR. Line 1. Cannot recognize token: $"},
        {"02-tokens.md", "hexnumber.grm",
         "%start <S>;\ntoken Num = {digit}+;\ntoken Hex = '&H' {hexdigit}*;\nwhitespace Blank = {whitespace}+;\n"
         "<S> ::= <S> <Item> | <Item>;\n<Item> ::= Num | Hex;\n",
         "rejects \"&H\": failed: it accepts the text, which it should reject"},
        {"03-parse.md", "minus.grm",
         "%start <S>;\ntoken Num = {digit}+;\ntoken Id = {letter}+;\nwhitespace Blank = {whitespace}+;\n"
         "<S> ::= Id '=' <E>;\n<E> ::= <E> '+' Num | <E> '-' Num | '-' Num | Num;\n",
         "rejects \"x = -1\": failed: it accepts the text, which it should reject"},
        {"03-parse.md", "statements.grm",
         "%start <P>;\ntoken Num = {digit}+;\ntoken Id = {letter}+;\nwhitespace Blank = {whitespace}+;\n"
         "<P> ::= <P> <S> | ;\n<S> ::= Id '=' <E> ';';\n<E> ::= <E> '+' Num | Num;\n",
         "rejects \"\": failed: it accepts the text, which it should reject"},
        {"04-conflicts.md", "power.grm",
         "%start <E>;\ntoken Num = {digit}+;\nwhitespace Blank = {whitespace}+;\n<E> ::= <E> '+' <T> | <T>;\n"
         "<T> ::= <T> '*' <F> | <F>;\n<F> ::= <F> '^' <F> | Num;\n",
         "has no conflicts: failed: it has 1 conflict: LALR state 10: shift-reduce conflict on lookahead ^: shift (in "
         "rule 4 <F> ::= <F> ^ <F> (line 6)) or reduce by rule 4 <F> ::= <F> ^ <F> (line 6); shortest example: "
         "<F> ^ <F> • ^"},
        {"04-conflicts.md", "ifelse.grm",
         "%start <S>;\ntoken C = 'c';\nwhitespace Blank = {whitespace}+;\n"
         "<S> ::= 'if' C 'then' <S> | 'if' C 'then' <S> 'else' <S> | 'x';\n",
         "has no conflicts: failed: it has 1 conflict: LALR state 6: shift-reduce conflict on lookahead else: shift (in "
         "rule 1 <S> ::= if C then <S> else <S> (line 4)) or reduce by rule 0 <S> ::= if C then <S> (line 4); shortest "
         "example: if C then <S> • else"},
        {"05-cells.md", "countdown.vb",
         "Dim i\ni = clng(inputbox(\"From?\"))\nWhile i > 0\n    print(i)\n    i = i - 1\nWend\n",
         "run 1 (input \"3\") prints the expected output: failed: the output ends after 3 lines; line 4 should be "
         "\"Go!\""},
        {"05-cells.md", "gauss.vb",
         "Dim i = 1, sum = 0\nWhile i <= 100\n    sum = sum + i\n    i = i + 1\nWend\nprint(sum)\n",
         "run 1 takes at most 20 steps: failed: it took 1819 steps"},
        {"06-frames.md", "square.vb",
         "Function Square(ByVal n)\n    Square = n * 2\nEnd Function\nDim x\nx = clng(inputbox(\"Number?\"))\n"
         "print(Square(x))\n",
         "run 1 (input \"7\") prints the expected output: failed: line 1 of the output is \"14\", where \"49\" is "
         "expected"},
        {"06-frames.md", "arguments.vb", "Function Area(ByVal w, ByVal h)\n    Area = w * h\nEnd Function\nprint(Area(3))\n",
         "compiles: failed: it does not compile: Compiler Error: (C) Wrong Number of Parameters Line: 4 Col: 13"},
        {"07-recursion.md", "sumto.vb",
         "Dim total\nSub SumTo(ByVal n)\n    If n < 0 Then\n        total = 0\n    Else\n        SumTo(n - 1)\n"
         "        total = total + n\n    End If\nEnd Sub\nSumTo(clng(inputbox(\"Up to?\")))\nprint(total)\n",
         "run 1 (input \"4\") goes at most 5 frames deep: failed: it went 6 frames deep"},
        {"07-recursion.md", "sumloop.vb",
         "Dim total\nSub SumTo(ByVal n)\n    If n <= 0 Then\n        total = 0\n    Else\n        SumTo(n - 1)\n"
         "        total = total + n\n    End If\nEnd Sub\nSumTo(clng(inputbox(\"Up to?\")))\nprint(total)\n",
         "run 1 (input \"10\") goes at most 0 frames deep: failed: it went 11 frames deep"},
        {"08-runtime-error.md", "halves.vb",
         "Function Half(ByVal n)\n    Half = n / 2\nEnd Function\nDim a = \"ten\"\nprint(Half(4))\nprint(Half(a))\n",
         "run 1 prints the expected output: failed: it stopped with Runtime Error: (1) Type Mismatch Line: 2"},
        {"08-runtime-error.md", "basecase.vb", "Sub Down(ByVal n)\n    print(n)\n    Down(n + 1)\nEnd Sub\nDown(3)\n",
         "run 1 goes at most 3 frames deep: failed: it went 21845 frames deep"},
        {"08-runtime-error.md", "overflow.vb", "print(\"start\")\n",
         "run 1 prints the expected output and stops with run-time error 1C: failed: it ended without run-time "
         "error 1C"},
    };
    return t;
}

class WrongAnswer : public ::testing::TestWithParam<tWrong> {};

TEST_P(WrongAnswer, FailsWithItsReason) {
    const tLesson oLesson = Lesson(GetParam().sLesson);
    const tExercise* pExercise = oLesson.Exercise(GetParam().sExercise);
    // Catches a row whose exercise was renamed or removed in the lesson.
    ASSERT_NE(pExercise, nullptr);
    cLessonChecker oChecker(Parser(), NBX_TEST_DATA_DIR "/nbxres.vb");
    const std::string s = Lines(oChecker.Check(*pExercise, GetParam().sAnswer));
    // The "\n" ties the reason to the end of its line, so "more than 24" is not found in "more
    // than 240". Other checks may pass or fail; only this line is required.
    EXPECT_NE(s.find(GetParam().sFailure + "\n"), std::string::npos) << s;
}

INSTANTIATE_TEST_SUITE_P(Course, WrongAnswer, ::testing::ValuesIn(WrongAnswers()),
                         [](const ::testing::TestParamInfo<tWrong>& i) {
                             // The name comes from the exercise alone: "greeting.vb" gives
                             // greeting_vb. GoogleTest refuses duplicate names, so a second row
                             // for the same exercise needs more in its name, such as i.index.
                             std::string s = i.param.sExercise;
                             for (char& c : s)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return s;
                         });

// The reverse of the lookup in WrongAnswer: here each exercise needs a row, there each row needs
// an exercise. Keys join both names, as in "07-recursion.md sumto.vb", so equal file names in two
// lessons stay apart.
TEST(Course, EveryExerciseHasAWrongAnswer) {
    std::set<std::string> tCovered;
    for (const tWrong& w : WrongAnswers()) tCovered.insert(w.sLesson + " " + w.sExercise);
    // The inner loop may range over a member of the temporary lesson, because binding to a data
    // member keeps the whole object alive. A function returning a reference to it would not do so
    // before C++23.
    for (const std::string& sLesson : Lessons())
        for (const tExercise& e : Lesson(sLesson).tExercises)
            EXPECT_TRUE(tCovered.count(sLesson + " " + e.sFile)) << sLesson << " " << e.sFile;
}

}  // namespace
}  // namespace nbx
