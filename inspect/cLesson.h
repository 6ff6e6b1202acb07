#pragma once
// Lessons and the exercises the tool checks (the format is docs/lessons/README.md).
//
// A lesson is a Markdown file. Two kinds of fenced block in it are marked for the
// tool; everything else is prose for the learner:
//   ```vb starter NAME.vb      the program an exercise starts from
//   ```check NAME.vb           the checks of the exercise whose answer is NAME.vb
// (NAME.grm for an exercise whose answer is a grammar). Each line of a check block
// is one check, or a clause of the run above it:
//   compiles | compile error N | compile error syntax | compile error lexical
//   at most K instructions
//   run  -  then: input TEXT | seed N | > LINE | prints nothing | run-time error N
//           | at most F frames | at most S steps
//   builds | no conflicts | accepts TEXT | rejects TEXT      (grammars)
//
// ReadLesson reads a lesson; a malformed one is refused with its problems, each
// naming its line. cLessonChecker runs an exercise's checks on an answer's text
// and says, per check, whether it passed and, when not, why, in words. Runs are
// bounded by a step limit and a small stack, and nothing an answer holds (a text
// that does not parse, a run without end, a grammar full of conflicts) ends in
// anything but a failed check.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nbx {

class GrammarParser;

// Every run of a check stops after this many instructions (more when the check
// allows more steps), and its variable stack holds at most kLessonStackCells.
inline constexpr std::int64_t kLessonStepLimit = 2'000'000;
inline constexpr std::int32_t kLessonStackCells = 65'536;
// The seed of rnd in a run that names none, so that every check is repeatable.
inline constexpr std::uint64_t kLessonDefaultSeed = 1;

// One run of the answer, with what it must do.
struct tLessonRun {
    std::vector<std::string> tInputs;     // the inputbox answers, in order; then Cancel
    std::uint64_t lSeed = kLessonDefaultSeed;
    bool bSeedGiven = false;
    std::optional<std::string> sOutput;   // all it prints, each line ended by "\n"; nullopt: not checked
    std::optional<std::int32_t> iRunTimeError;  // it must stop with this error; nullopt: it must end
    std::optional<std::int64_t> lMaxSteps;
    std::optional<std::int32_t> lMaxFrames;
};

struct tLessonCheck {
    enum class eKind { Compiles, CompileError, MaxInstructions, Run, Builds, NoConflicts, Accepts, Rejects };
    eKind eWhat = eKind::Compiles;
    std::int32_t lLine = 0;     // its line in the lesson file, from 1
    std::int32_t iCode = 0;     // CompileError: the error's number, or kDiagSyntax / kDiagLexical
    std::int64_t lLimit = 0;    // MaxInstructions
    std::string sText;          // Accepts, Rejects: the text (line ends as "\n")
    tLessonRun oRun;            // Run
};

struct tExercise {
    std::string sFile;      // the answer's file name, "greeting.vb"; the exercise's name
    bool bGrammar = false;  // the answer is a grammar (.grm), not a program
    std::string sTitle;     // the heading above it, without the #s
    // Its section of the lesson, for a pane that shows the exercise: the Markdown from
    // that heading to the next heading of the same or a higher level (from the check
    // block, when no heading stands above it), its marked blocks included.
    std::string sText;
    std::int32_t lLine = 0;  // the line of its check block
    std::optional<std::string> sStarter;  // the starter text, when the lesson gives one
    std::vector<tLessonCheck> tChecks;
};

struct tLesson {
    std::string sTitle;  // the first heading
    std::vector<tExercise> tExercises;
    // What is wrong with the file, "LINE: what" each; a lesson with problems is not checked.
    std::vector<std::string> tProblems;
    // The exercise of that answer file name, nullptr for none.
    const tExercise* Exercise(std::string_view sFile) const;
};

tLesson ReadLesson(std::string_view sMarkdown);

// One check's outcome.
struct tCheckResult {
    std::string sCheck;   // the check in words: "compiles", "run 1 (input \"Ada\") prints the expected output"
    std::int32_t lLine = 0;  // the check's line in the lesson
    bool bPassed = false;
    std::string sReason;  // why it failed, in words; "" when it passed
};

class cLessonChecker {
public:
    // oParser holds the dialect's table and sLibraryPath is the resource library,
    // as for a compilation; both must outlive the checker.
    cLessonChecker(GrammarParser& oParser, std::string sLibraryPath);
    // One result per check of oExercise (a run gives one for what it prints or how
    // it ends, and one for each of its limits), in the lesson's order.
    std::vector<tCheckResult> Check(const tExercise& oExercise, std::string_view sAnswer);

private:
    std::vector<tCheckResult> CheckProgram(const tExercise& oExercise, std::string_view sAnswer);
    std::vector<tCheckResult> CheckGrammar(const tExercise& oExercise, std::string_view sAnswer);
    GrammarParser& moParser;
    std::string msLibraryPath;
};

}  // namespace nbx
