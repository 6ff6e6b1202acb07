// Reading a lesson (its exercises, starters and checks; a malformed one refused
// with the line of each problem) and checking answers, each result flattened to a
// line "CHECK: passed" or "CHECK: failed: REASON".

#include <gtest/gtest.h>

#include <string>

#include "grammar/GrammarParser.h"
#include "inspect/cLesson.h"

namespace nbx {
namespace {

// Reads small lessons with ReadLesson and compares the exercises or the problems it finds, then
// runs answers through cLessonChecker and compares the results as text. Most cases are rows of
// tables: a row's check lines are wrapped by OneExercise, read back and checked in CheckAnswer,
// and flattened by Flat, so a row needs one expected string. The cases for malformed lessons go
// through ReadLesson alone and do not need the grammar table. The parser is loaded at the first
// call of Parser and shared by the answer cases that run in the same process.
GrammarParser& Parser() {
    static GrammarParser oParser;
    static const bool bLoaded = oParser.LoadCompiledGrammar(NBX_TEST_DATA_DIR "/nbx.cgt");
    // The load runs once, but this line runs at each call, so with an unreadable table each test
    // that asks for the parser fails, not just the first.
    EXPECT_TRUE(bLoaded);
    return oParser;
}

// The last result ends in a newline too, so the expected strings in the tables must end in one. A
// reason is written for failures alone; one left on a passed check would not show here.
std::string Flat(const std::vector<tCheckResult>& t) {
    std::string s;
    for (const tCheckResult& r : t) s += r.sCheck + (r.bPassed ? ": passed\n" : ": failed: " + r.sReason + "\n");
    return s;
}

// A lesson of one exercise with these check lines; ANSWER is the answer's name.
std::string OneExercise(const std::string& sChecks, const std::string& sAnswer = "a.vb") {
    return "# L\n\n## Ex\n\n```check " + sAnswer + "\n" + sChecks + "```\n";
}

// Here sAnswer is the text of the answer and sFile its name, which goes to OneExercise as the name
// on the check block.
std::string CheckAnswer(const std::string& sChecks, const std::string& sAnswer, const std::string& sFile = "a.vb") {
    const tLesson oLesson = ReadLesson(OneExercise(sChecks, sFile));
    EXPECT_EQ(oLesson.tProblems, std::vector<std::string>{});
    // The expectation above does not stop the function, so this guard keeps the index below in
    // range when the lesson was refused; the returned text then fails the caller's comparison.
    if (oLesson.tExercises.size() != 1) return "no exercise";
    cLessonChecker oChecker(Parser(), NBX_TEST_DATA_DIR "/nbxres.vb");
    return Flat(oChecker.Check(oLesson.tExercises[0], sAnswer));
}

TEST(ReadLesson, FindsExercisesStartersAndChecks) {
    // The plain vb block near the top is an example, neither a starter nor a check, and must leave
    // no trace in the exercises. The second block is fenced with tildes to show that both fences
    // are read.
    const tLesson o = ReadLesson(
        "# First steps\n"
        "Some prose.\n"
        "```vb\nprint(1)\n```\n"
        "## Exercise: greet\n"
        "```vb starter greet.vb\n' start here\nprint(\"?\")\n```\n"
        "```check greet.vb\n"
        "# a comment\n"
        "compiles\n"
        "\n"
        "run\n"
        "input Ada\n"
        "input\n"
        "seed 7\n"
        "> Hello, Ada!\n"
        ">\n"
        "at most 2 frames\n"
        "at most 300 steps\n"
        "run\n"
        "prints nothing\n"
        "run-time error 1c\n"
        "at most 40 instructions\n"
        "compile error C\n"
        "```\n"
        "### A grammar\n"
        "~~~check sum.grm\n"
        "no conflicts\n"
        "accepts 1+2\\n\n"
        "rejects \\\\\n"
        "~~~\n");
    // These two checks are ASSERTs because the code below indexes the exercises; going on after a
    // failure could read past the end of the vector.
    ASSERT_EQ(o.tProblems, std::vector<std::string>{});
    EXPECT_EQ(o.sTitle, "First steps");
    ASSERT_EQ(o.tExercises.size(), 2u);
    const tExercise& a = o.tExercises[0];
    EXPECT_EQ(a.sFile, "greet.vb");
    EXPECT_FALSE(a.bGrammar);
    // The title is that of the nearest heading above the check block, not the lesson's own title.
    EXPECT_EQ(a.sTitle, "Exercise: greet");
    EXPECT_EQ(a.lLine, 11);
    EXPECT_EQ(a.sStarter, std::optional<std::string>("' start here\nprint(\"?\")\n"));
    // Five checks come from many more lines: compiles, two runs, at most 40 instructions and
    // compile error C. The input, seed, output, frames and steps lines are clauses that join the
    // run above them, while a limit on instructions stands as a check of its own, even below a
    // run.
    ASSERT_EQ(a.tChecks.size(), 5u);
    EXPECT_EQ(a.tChecks[0].eWhat, tLessonCheck::eKind::Compiles);
    EXPECT_EQ(a.tChecks[0].lLine, 13);
    const tLessonRun& r = a.tChecks[1].oRun;
    EXPECT_EQ(a.tChecks[1].eWhat, tLessonCheck::eKind::Run);
    // A bare input line is an answer too, the empty one; it must not be dropped, or the answers
    // after it would move up.
    EXPECT_EQ(r.tInputs, (std::vector<std::string>{"Ada", ""}));
    EXPECT_EQ(r.lSeed, 7u);
    EXPECT_TRUE(r.bSeedGiven);
    // A bare > stands for an empty line of output. Each expected line gets its newline, so the two
    // lines give "Hello, Ada!" and a second newline.
    EXPECT_EQ(r.sOutput, std::optional<std::string>("Hello, Ada!\n\n"));
    EXPECT_EQ(r.lMaxFrames, std::optional<std::int32_t>(2));
    EXPECT_EQ(r.lMaxSteps, std::optional<std::int64_t>(300));
    EXPECT_FALSE(r.iRunTimeError);
    const tLessonRun& r2 = a.tChecks[2].oRun;
    // An empty expected output differs from none: "prints nothing" sets the optional to an empty
    // string, while a run without output lines leaves it unset and is not held to what it prints.
    EXPECT_EQ(r2.sOutput, std::optional<std::string>(""));
    // Error numbers are read as hexadecimal in either letter case, so 1c is 28. The compile error
    // C below is likewise 12.
    EXPECT_EQ(r2.iRunTimeError, std::optional<std::int32_t>(0x1C));
    // The seed 7 belongs to the first run alone; a run that names none starts from the default.
    EXPECT_EQ(r2.lSeed, kLessonDefaultSeed);
    EXPECT_EQ(a.tChecks[3].eWhat, tLessonCheck::eKind::MaxInstructions);
    EXPECT_EQ(a.tChecks[3].lLimit, 40);
    EXPECT_EQ(a.tChecks[4].eWhat, tLessonCheck::eKind::CompileError);
    EXPECT_EQ(a.tChecks[4].iCode, 0xC);
    const tExercise& g = o.tExercises[1];
    EXPECT_TRUE(g.bGrammar);
    EXPECT_EQ(g.sTitle, "A grammar");
    EXPECT_FALSE(g.sStarter);
    ASSERT_EQ(g.tChecks.size(), 3u);
    // The C++ literal holds a backslash and an n, which the reader turns into one newline
    // character; the two backslashes of the rejects line become one in the same way.
    EXPECT_EQ(g.tChecks[1].sText, "1+2\n");
    EXPECT_EQ(g.tChecks[2].sText, "\\");
    // The section's text is the source as written, with its fences and with the escapes not
    // resolved, unlike sText of the checks.
    EXPECT_EQ(g.sText, "### A grammar\n~~~check sum.grm\nno conflicts\naccepts 1+2\\n\nrejects \\\\\n~~~\n");
    // A section goes on over the headings below its own level, up to one of its level.
    EXPECT_EQ(a.sText.substr(0, 42), "## Exercise: greet\n```vb starter greet.vb\n");
    // The grammar's heading is one level below the greet heading, so its section is part of the
    // greet section as well. Equal lengths from that heading on show that both end at the same
    // place, the end of the lesson.
    EXPECT_EQ(a.sText.size() - a.sText.rfind("### A grammar"), g.sText.size());
    // Two more borders: a block above the first heading has a section that runs up to that
    // heading, and the section of "## Sub" starts at its own heading, not at "# Next", and ends at
    // "# Last", a heading of a higher level.
    const tLesson o2 = ReadLesson("```check a.vb\ncompiles\n```\nafter\n# Next\n## Sub\n```check b.vb\ncompiles\n```\n# Last\n");
    ASSERT_EQ(o2.tExercises.size(), 2u);
    EXPECT_EQ(o2.tExercises[0].sText, "```check a.vb\ncompiles\n```\nafter\n");
    EXPECT_EQ(o2.tExercises[1].sText, "## Sub\n```check b.vb\ncompiles\n```\n");
    // The lookup gives the address of the element inside o, not a copy, so the pointer is good for
    // as long as o and its vector stay as they are. An unknown name gives null.
    EXPECT_EQ(o.Exercise("sum.grm"), &g);
    EXPECT_EQ(o.Exercise("nothing.vb"), nullptr);
}

// One refused lesson and the whole list of its problems in the order they are reported. sName
// becomes part of the test's name, so it must be unique in its table and made of letters, digits
// or underscores.
struct tMalformed {
    const char* sName;
    std::string sLesson;
    std::vector<std::string> tProblems;
};

class Malformed : public ::testing::TestWithParam<tMalformed> {};

// The lists are compared whole, so a surplus problem that merely follows from the first fails a
// case just as a missing one does.
TEST_P(Malformed, IsRefusedWithItsLine) { EXPECT_EQ(ReadLesson(GetParam().sLesson).tProblems, GetParam().tProblems); }

// The tail of the message for an unknown check, repeated here word for word; a check added to or
// renamed in that message must be changed here too.
const std::string kCheckWordList =
    "the checks are: compiles, compile error N, at most K instructions, run (with input, seed, > LINE, prints "
    "nothing, run-time error N, at most F frames, at most S steps), builds, no conflicts, accepts TEXT, rejects TEXT";

INSTANTIATE_TEST_SUITE_P(
    Lessons, Malformed,
    ::testing::Values(
        tMalformed{"UnknownCheck", OneExercise("prints 3\n"), {"6: 'prints 3' is no check; " + kCheckWordList, "5: a.vb has no checks"}},
        tMalformed{"ClauseWithoutRun", OneExercise("input Ada\n> Hi\nat most 3 frames\n"),
                   {"6: input belongs to a run: write a line 'run' above it",
                    "7: an output line belongs to a run: write a line 'run' above it",
                    "8: at most F frames belongs to a run: write a line 'run' above it", "5: a.vb has no checks"}},
        tMalformed{"RunEndsAtAnotherCheck", OneExercise("run\ncompiles\nseed 3\n"),
                   {"8: seed belongs to a run: write a line 'run' above it"}},
        tMalformed{"BadNumbers", OneExercise("at most many steps\ncompile error 0\ncompile error G\nrun\nseed -1\nrun-time error x\n"),
                   {"6: 'many' is not a number",
                    "7: '0' is no compile error: give its number as the log writes it (6, C), or syntax, or lexical",
                    "8: 'G' is no compile error: give its number as the log writes it (6, C), or syntax, or lexical",
                    "10: the seed '-1' is not a number", "11: 'x' is no run-time error number (1, 1C, ...)"}},
        tMalformed{"AtMostWhat", OneExercise("at most 3 lines\ncompiles\n"),
                   {"6: at most counts instructions, steps or frames, not 'lines'"}},
        tMalformed{"KindsMixed", OneExercise("accepts x\n") + OneExercise("compiles\n", "g.grm"),
                   {"6: a grammar check in the checks of a program (a.vb)",
                    "13: a program check in the checks of a grammar (g.grm)"}},
        tMalformed{"BadEscape", OneExercise("accepts a\\qb\n", "g.grm"),
                   {"6: in the text of accepts, a backslash is \\n, \\t or \\\\", "5: g.grm has no checks"}},
        tMalformed{"NoName", "```check\ncompiles\n```\n```check answer.txt\ncompiles\n```\n```vb starter\n```\n",
                   {"1: a check block names the answer's file, NAME.vb or NAME.grm: ```check NAME.vb",
                    "4: a check block names the answer's file, NAME.vb or NAME.grm: ```check NAME.vb",
                    "7: a starter block names the answer's file, NAME.vb or NAME.grm: ```vb starter NAME.vb"}},
        tMalformed{"NotClosed", "# L\n```check a.vb\ncompiles\n", {"2: this block is never closed"}},
        tMalformed{"EmptyChecks", "```check a.vb\n\n```\n", {"1: a.vb has no checks"}},
        tMalformed{"Twice", OneExercise("compiles\n") + OneExercise("compiles\n"),
                   {"12: a second check block for a.vb"}},
        tMalformed{"Starters", "```vb starter b.vb\n```\n" + OneExercise("compiles\n") +
                                   "```vb starter a.vb\n```\n```vb starter a.vb\n```\n",
                   {"1: a starter for b.vb, which has no check block", "12: a second starter for a.vb"}}),
    [](const ::testing::TestParamInfo<tMalformed>& i) { return std::string(i.param.sName); });

TEST(ReadLesson, NonsenseIsReadWithoutExercises) {
    // The literal starts with a zero byte, so the length is passed on explicitly; a string made
    // from the bare pointer would be empty. The minus one drops the terminating zero. The fence
    // comes after three stray bytes and so opens no block, otherwise a block that is never closed
    // would be reported.
    static constexpr char kNonsense[] = "\0\xff\xfe```\n\r\r\n####\n#x\n";
    const tLesson o = ReadLesson(std::string(kNonsense, sizeof kNonsense - 1));
    EXPECT_TRUE(o.tExercises.empty());
    EXPECT_EQ(o.tProblems, std::vector<std::string>{});
    EXPECT_EQ(ReadLesson("text\n ~~~~ vb\n```\n").tProblems, std::vector<std::string>{"2: this block is never closed"});
}

// One answer, the check lines it is held to and the flattened results. sFile comes last so that
// rows for programs can leave it out; rows for grammars give a name ending in .grm, which decides
// the kind of exercise.
struct tAnswer {
    const char* sName;
    std::string sChecks;
    std::string sAnswer;
    std::string sResults;
    std::string sFile = "a.vb";
};

// Both tables below, Programs and Grammars, feed this one fixture and its single test body.
class Answer : public ::testing::TestWithParam<tAnswer> {};

TEST_P(Answer, GetsTheseResults) {
    EXPECT_EQ(CheckAnswer(GetParam().sChecks, GetParam().sAnswer, GetParam().sFile), GetParam().sResults);
}

// The first line is 6 characters with its newline, so substr(6) in NoAnswerLeft repeats the
// program without declaring n twice. That program asks for two names while the run gives one, and
// the second answer is then empty.
const std::string kGreet = "Dim n\nn = inputbox(\"Name?\")\nprint(\"Hello, \" & n & \"!\")\n";
// Down runs with 3, 2, 1 and 0, which makes 4 frames: the limit of 4 passes and that of 3 fails.
const std::string kRecurse = "Sub Down(ByVal n)\n    If n > 0 Then\n        Down(n - 1)\n    End If\nEnd Sub\nDown(3)\n";

// Limits are inclusive and tested from both sides: print(1) has 7 instructions and takes 7 steps,
// so 7 passes and 6 fails. A run gives one result for its output and ending, then one for each
// limit on frames or steps; if the program does not compile, each of them fails with the
// compiler's message. A step limit does not stop the run: EndlessLoop goes on to 2000000 steps
// although 5 are allowed. An expected run-time error must come with the expected output, as in
// RunTimeErrorWanted, where 1 is printed before the error.
INSTANTIATE_TEST_SUITE_P(
    Programs, Answer,
    ::testing::Values(
        // Compiling.
        tAnswer{"Compiles", "compiles\n", "print(1)\n", "compiles: passed\n"},
        tAnswer{"DoesNotCompile", "compiles\n", "print(1\n",
                "compiles: failed: it does not compile: SYNTAX ERROR. Line:1, Column:8.\n"},
        tAnswer{"CompileErrorAsWanted", "compile error 6\n", "print(x)\n",
                "fails to compile with compile error 6: passed\n"},
        tAnswer{"CompileErrorOther", "compile error 6\n", "Const c = 1\nc = 2\n",
                "fails to compile with compile error 6: failed: it fails with Compiler Error: (1) Assignment To "
                "Constant Not Permitted Line: 2 Col: 6, not with compile error 6\n"},
        tAnswer{"CompileErrorButCompiles", "compile error syntax\n", "print(1)\n",
                "fails to compile with a syntax error: failed: it compiles, but a syntax error was expected\n"},
        tAnswer{"LexicalError", "compile error lexical\n", "print($)\n", "fails to compile with a lexical error: passed\n"},
        // The listing's size.
        tAnswer{"FewInstructions", "at most 7 instructions\n", "print(1)\n", "has at most 7 instructions: passed\n"},
        tAnswer{"TooManyInstructions", "at most 6 instructions\n", "print(1)\n",
                "has at most 6 instructions: failed: its listing has 7 instructions, more than 6\n"},
        tAnswer{"InstructionsButNoCompile", "at most 1 instruction\n", "x = 1\n",
                "has at most 1 instruction: failed: it does not compile: Compiler Error: (6) Variable/Function Not "
                "Defined Line: 1 Col: 3\n"},
        // Runs: the output, with the inputs and the seed.
        tAnswer{"Prints", "run\ninput Ada\n> Hello, Ada!\n", kGreet,
                "run 1 (input \"Ada\") prints the expected output: passed\n"},
        tAnswer{"PrintsWrongLine", "run\ninput Ada\n> Hello, Ada!\n", "print(\"Hello Ada\")\n",
                "run 1 (input \"Ada\") prints the expected output: failed: line 1 of the output is \"Hello Ada\", "
                "where \"Hello, Ada!\" is expected\n"},
        tAnswer{"PrintsTooLittle", "run\n> 1\n> 2\n", "print(1)\n",
                "run 1 prints the expected output: failed: the output ends after 1 line; line 2 should be \"2\"\n"},
        tAnswer{"PrintsTooMuch", "run\n> 1\n", "print(1)\nprint(2)\n",
                "run 1 prints the expected output: failed: the output goes on after the 1 line expected: line 2 "
                "is \"2\"\n"},
        tAnswer{"PrintsNothingWanted", "run\nprints nothing\n", "print(\"\")\n",
                "run 1 prints nothing: failed: it should print nothing, but prints \"\"\n"},
        tAnswer{"PrintsNothingGot", "run\n> x\n", "Dim a\n",
                "run 1 prints the expected output: failed: it prints nothing; the first line should be \"x\"\n"},
        tAnswer{"NoAnswerLeft", "run\ninput Ada\n> Hello, Ada!\n> Hello, Bo!\n", kGreet + kGreet.substr(6),
                "run 1 (input \"Ada\") prints the expected output: failed: line 2 of the output is \"Hello, !\", where "
                "\"Hello, Bo!\" is expected (it asked inputbox for more answers than the run gives)\n"},
        tAnswer{"NoAnswerLeftInAnError", "run\n", "print(clng(inputbox(\"n\")) + 1)\n",
                "run 1 ends without error: failed: it stopped with Runtime Error: clng: cannot convert \"\" to a "
                "32-bit integer Line: 1, after an inputbox that had no answer left\n"},
        tAnswer{"SeedMakesTheRun", "run\nseed 42\n> 7\n", "print(clng(rnd() * 10))\n",
                "run 1 (seed 42) prints the expected output: passed\n"},
        // Runs that end in an error, or do not end.
        tAnswer{"RunTimeError", "run\n> 1\n", "print(1)\nprint(1 / 0)\n",
                "run 1 prints the expected output: failed: it stopped with Runtime Error: (1) Type Mismatch "
                "Line: 2\n"},
        tAnswer{"RunTimeErrorWanted", "run\nrun-time error 1\n> 1\n", "print(1)\nprint(1 / 0)\n",
                "run 1 prints the expected output and stops with run-time error 1: passed\n"},
        tAnswer{"RunTimeErrorOther", "run\nrun-time error 1C\n", "print(1 / 0)\n",
                "run 1 stops with run-time error 1C: failed: it stopped with Runtime Error: (1) Type Mismatch "
                "Line: 1, not with run-time error 1C\n"},
        tAnswer{"RunTimeErrorMissing", "run\nrun-time error 1\n", "print(1)\n",
                "run 1 stops with run-time error 1: failed: it ended without run-time error 1\n"},
        tAnswer{"OutOfStack", "run\nrun-time error 1C\n", "Sub R()\n    R()\nEnd Sub\nR()\n",
                "run 1 stops with run-time error 1C: passed\n"},
        tAnswer{"EndlessLoop", "run\nat most 5 steps\n", "While True\nWend\n",
                "run 1 ends without error: failed: it was still running after 2000000 steps (a loop without "
                "end?)\n"
                "run 1 takes at most 5 steps: failed: it was still running after 2000000 steps\n"},
        // Frames and steps.
        tAnswer{"Frames", "run\nat most 4 frames\n", kRecurse, "run 1 ends without error: passed\n"
                                                              "run 1 goes at most 4 frames deep: passed\n"},
        tAnswer{"TooManyFrames", "run\nat most 3 frames\n", kRecurse,
                "run 1 ends without error: passed\n"
                "run 1 goes at most 3 frames deep: failed: it went 4 frames deep\n"},
        tAnswer{"Steps", "run\nat most 7 steps\n", "print(1)\n",
                "run 1 ends without error: passed\nrun 1 takes at most 7 steps: passed\n"},
        tAnswer{"TooManySteps", "run\nat most 6 steps\n", "print(1)\n",
                "run 1 ends without error: passed\nrun 1 takes at most 6 steps: failed: it took 7 steps\n"},
        tAnswer{"RunsCounted", "run\nrun\ninput Bo\n", kGreet,
                "run 1 ends without error: passed\n"
                "run 2 (input \"Bo\") ends without error: passed\n"},
        tAnswer{"RunsOfWhatDoesNotCompile", "run\nat most 1 steps\n", "If\n",
                "run 1 ends without error: failed: it does not compile: SYNTAX ERROR. Line:1, Column:3.\n"
                "run 1 takes at most 1 step: failed: it does not compile: SYNTAX ERROR. Line:1, Column:3.\n"}),
    [](const ::testing::TestParamInfo<tAnswer>& i) { return std::string(i.param.sName); });

// The right operand is a single N, so 1+2+3 can be grouped in one way only and no conflict arises.
const std::string kSumGrammar = "%start <E>;\ntoken N = {digit}+;\n<E> ::= <E> '+' N | N;\n";
const std::string kAmbiguous = "%start <E>;\ntoken N = {digit}+;\n<E> ::= <E> '+' <E> | N;\n";

// A conflict fails "no conflicts" alone: the ambiguous grammar still builds and accepts 1+2+3. A
// grammar that does not build fails each of its checks with the same reason. In AcceptsNot the
// text 1+ is two characters long, so the error is at column 3, just behind it. Nonsense passes the
// length 5 because its text starts with a zero byte.
INSTANTIATE_TEST_SUITE_P(
    Grammars, Answer,
    ::testing::Values(
        tAnswer{"Builds", "builds\nno conflicts\naccepts 1+2+3\nrejects 1+\n", kSumGrammar,
                "builds: passed\nhas no conflicts: passed\naccepts \"1+2+3\": passed\nrejects \"1+\": passed\n",
                "g.grm"},
        tAnswer{"Conflict", "builds\nno conflicts\naccepts 1+2+3\n", kAmbiguous,
                "builds: passed\nhas no conflicts: failed: it has 1 conflict: LALR state 4: shift-reduce conflict "
                "on lookahead '+': shift (in rule 0 <E> ::= <E> '+' <E> (line 3)) or reduce by rule 0 <E> ::= <E> "
                "'+' <E> (line 3); shortest example: <E> '+' <E> • '+'\naccepts \"1+2+3\": passed\n",
                "g.grm"},
        tAnswer{"AcceptsNot", "accepts 1+\nrejects 1+2\n", kSumGrammar,
                "accepts \"1+\": failed: it rejects the text at 1:3: syntax error, expected: N\n"
                "rejects \"1+2\": failed: it accepts the text, which it should reject\n",
                "g.grm"},
        tAnswer{"DoesNotBuild", "builds\naccepts 1\n", "<E> ::= N;\n",
                "builds: failed: the grammar does not build: line 1: unknown terminal 'N'\n"
                "accepts \"1\": failed: the grammar does not build: line 1: unknown terminal 'N'\n",
                "g.grm"},
        tAnswer{"Nonsense", "builds\n", std::string("\0\xff{{{", 5),
                "builds: failed: the grammar does not build: line 1: unexpected character '\\x00'\n", "g.grm"}),
    [](const ::testing::TestParamInfo<tAnswer>& i) { return std::string(i.param.sName); });

}  // namespace
}  // namespace nbx
