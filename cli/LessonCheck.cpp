/*
 * Checks students' answer files against the exercises of one lesson and turns the results into
 * report lines and an exit status. The arguments are parsed first, then the lesson is read and
 * must be well formed, then the grammar table is loaded; a failure in one of these steps ends the
 * command before an answer is read. After that each argument is expanded to files, each file is
 * matched to an exercise, and one checker serves them all. Results go to standard output and
 * messages about the run to standard error, so the JSON output can be piped on.
 */
#include "cli/LessonCheck.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "cli/NbxRun.h"
#include "common/TextFile.h"
#include "common/cError.h"
#include "grammar/GrammarParser.h"
#include "inspect/cLesson.h"

namespace nbx {
namespace {

namespace fs = std::filesystem;

struct tLessonOptions {
    bool bJson = false;
    std::optional<std::string> sDataDir;
    // Unset lets the lesson or the file name choose the exercise; an empty value, as in
    // --exercise=, still counts as a name to look up.
    std::optional<std::string> sExercise;
    std::string sLesson;
    std::vector<std::string> tFiles;
};

// Thrown by ParseArgs and caught in LessonCommand, which prints sWhy and returns the usage status.
// It has no base class, so a handler for std::exception would not catch it.
struct tUsage {
    std::string sWhy;
};

tLessonOptions ParseArgs(const std::vector<std::string>& tArgs) {
    if (tArgs.empty()) throw tUsage{"lesson needs a command: check"};
    if (tArgs[0] != "check") throw tUsage{"unknown lesson command '" + tArgs[0] + "'"};
    tLessonOptions o;
    bool bOptionsDone = false;
    std::vector<std::string> tRest;
    for (std::size_t i = 1; i < tArgs.size(); ++i) {
        const std::string& a = tArgs[i];
        // A lone "-" and an empty argument are shorter than two characters and count as paths.
        // After "--" so does everything else, which lets a file name start with a dash.
        if (bOptionsDone || a.size() < 2 || a[0] != '-') {
            tRest.push_back(a);
            continue;
        }
        if (a == "--") {
            bOptionsDone = true;
            continue;
        }
        // Without '=' lEq is npos, and substr then yields the whole argument as the name.
        const std::size_t lEq = a.find('=');
        const std::string sName = a.substr(0, lEq);
        // Takes the text after the first '=', so --data-dir=a=b gives "a=b". Otherwise it takes
        // the next argument, whatever it looks like, and moves i on so that the loop does not read
        // it again.
        auto value = [&]() -> std::string {
            if (lEq != std::string::npos) return a.substr(lEq + 1);
            if (i + 1 == tArgs.size()) throw tUsage{sName + " needs a value"};
            return tArgs[++i];
        };
        // A value on --json is refused: --json=1 falls through to the unknown option error.
        if (sName == "--json" && lEq == std::string::npos) o.bJson = true;
        else if (sName == "--data-dir") o.sDataDir = value();
        else if (sName == "--exercise") o.sExercise = value();
        else throw tUsage{"unknown option '" + a + "'"};
    }
    // Options may stand anywhere after "check"; of what is left, the first is the lesson and the
    // rest are answers.
    if (tRest.size() < 2) throw tUsage{"lesson check needs a lesson and at least one file or folder"};
    o.sLesson = tRest[0];
    o.tFiles.assign(tRest.begin() + 1, tRest.end());
    return o;
}

std::string JsonString(const std::string& s) {
    std::string r = "\"";
    for (const char c : s) {
        switch (c) {
            case '"': r += "\\\""; break;
            case '\\': r += "\\\\"; break;
            case '\n': r += "\\n"; break;
            case '\r': r += "\\r"; break;
            case '\t': r += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char sHex[8];
                    std::snprintf(sHex, sizeof sHex, "\\u%04x", static_cast<unsigned>(c));
                    r += sHex;
                } else {
                    r += c;
                }
        }
    }
    return r + "\"";
}

// Writes by length, so a zero byte or a percent sign in the text goes out as it is.
void Print(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

void Report(const tLessonOptions& o, const std::string& sFile, const std::string& sExercise,
            const tCheckResult& r) {
    if (o.bJson) {
        Print("{\"file\":" + JsonString(sFile) + ",\"exercise\":" + JsonString(sExercise) + ",\"check\":" +
              JsonString(r.sCheck) + ",\"line\":" + std::to_string(r.lLine) +
              ",\"passed\":" + (r.bPassed ? "true" : "false") + ",\"reason\":" + JsonString(r.sReason) + "}\n");
    } else {
        Print(sFile + ": " + r.sCheck + (r.bPassed ? ": passed\n" : ": failed: " + r.sReason + "\n"));
    }
}

// The answers a file or folder argument stands for, sorted within a folder.
std::vector<std::string> Answers(const std::string& sArg) {
    std::error_code ec;
    // A path that does not exist is returned too, so that reading it later reports the failure
    // under its own name.
    if (!fs::is_directory(sArg, ec)) return {sArg};
    std::vector<std::string> t;
    for (fs::recursive_directory_iterator it(sArg, ec), end; !ec && it != end; it.increment(ec)) {
        // The comparison is case-sensitive: a folder skips A.VB, though it can be named directly.
        const fs::path& p = it->path();
        if ((p.extension() == ".vb" || p.extension() == ".grm") && it->is_regular_file(ec)) t.push_back(p.string());
    }
    // Directory order is unspecified; sorting keeps the report the same from run to run.
    std::sort(t.begin(), t.end());
    return t;
}

std::string ExerciseNames(const tLesson& oLesson) {
    std::string s;
    for (const tExercise& e : oLesson.tExercises) s += (s.empty() ? "" : ", ") + e.sFile;
    return s;
}

}  // namespace

std::string LessonUsage() {
    return "Usage: nbx lesson check [--json] [--data-dir DIR] [--exercise NAME] LESSON (FILE | FOLDER)...\n"
           "\n"
           "Checks answers to the exercises of LESSON (a Markdown file, see docs/lessons/README.md).\n"
           "A folder stands for the .vb and .grm files in it and below it. A file answers the\n"
           "exercise of its name (greeting.vb: the exercise whose check block is ```check greeting.vb);\n"
           "with --exercise NAME, or when the lesson has one exercise, every file answers that one.\n"
           "\n"
           "  --json           one JSON object per line and check (JSON Lines): file, exercise,\n"
           "                   check, line, passed, reason\n"
           "  --data-dir DIR   where nbx.cgt and nbxres.vb are (default: beside nbx)\n"
           "  --exercise NAME  the exercise every file answers\n"
           "\n"
           "Exit status: 0 every check passed, 1 some check failed or a file answers no exercise,\n"
           "64 usage error, 65 the lesson is malformed, 66 the lesson or a file could not be read.\n";
}

int LessonCommand(const std::vector<std::string>& tArgs, const std::string& sDataDir) {
    // Help is given only when it is the sole argument; "check --help" is an unknown option.
    if (tArgs.size() == 1 && (tArgs[0] == "--help" || tArgs[0] == "-h")) {
        Print(LessonUsage());
        return kNbxExitOk;
    }
    tLessonOptions o;
    try {
        o = ParseArgs(tArgs);
    } catch (const tUsage& e) {
        std::fprintf(stderr, "nbx: %s\nTry 'nbx lesson --help' for more information.\n", e.sWhy.c_str());
        return kNbxExitUsage;
    }

    tLesson oLesson;
    try {
        oLesson = ReadLesson(ReadTextFile(o.sLesson, kMaxGrammarBytes));
    } catch (const cError& e) {
        std::fprintf(stderr, "nbx: cannot read the lesson: %s\n", e.Description().c_str());
        return kNbxExitNoInput;
    }
    if (!oLesson.tProblems.empty()) {
        for (const std::string& s : oLesson.tProblems) std::fprintf(stderr, "nbx: %s:%s\n", o.sLesson.c_str(), s.c_str());
        return kLessonExitMalformed;
    }
    if (oLesson.tExercises.empty()) {
        std::fprintf(stderr, "nbx: %s: the lesson has no exercises (no ```check block)\n", o.sLesson.c_str());
        return kLessonExitMalformed;
    }
    // Null means that each file's name picks its exercise. Otherwise it points into oLesson, which
    // must stay unchanged while the files are checked.
    const tExercise* pFixed = nullptr;
    if (o.sExercise) {
        pFixed = oLesson.Exercise(*o.sExercise);
        if (!pFixed) {
            std::fprintf(stderr, "nbx: the lesson has no exercise %s (it has %s)\n", o.sExercise->c_str(),
                         ExerciseNames(oLesson).c_str());
            return kNbxExitUsage;
        }
    } else if (oLesson.tExercises.size() == 1) {
        pFixed = &oLesson.tExercises.front();
    }

    const fs::path oData = o.sDataDir ? fs::path(*o.sDataDir) : fs::path(sDataDir);
    const std::string sTable = (oData / "nbx.cgt").string();
    GrammarParser oParser;
    if (!oParser.LoadCompiledGrammar(sTable)) {
        std::fprintf(stderr, "nbx: cannot load the grammar table %s: %s\n", sTable.c_str(), oParser.LoadError().c_str());
        return kNbxExitNoInput;
    }
    cLessonChecker oChecker(oParser, (oData / "nbxres.vb").string());

    bool bFailed = false, bUnreadable = false;
    for (const std::string& sArg : o.tFiles) {
        const std::vector<std::string> tAnswers = Answers(sArg);
        // An empty folder only gets this message and leaves the exit status alone.
        if (tAnswers.empty()) std::fprintf(stderr, "nbx: %s: no .vb or .grm file in this folder\n", sArg.c_str());
        for (const std::string& sFile : tAnswers) {
            // Only the last part of the path counts, so ann/greeting.vb and bob/greeting.vb both
            // answer greeting.vb.
            const tExercise* pExercise = pFixed ? pFixed : oLesson.Exercise(fs::path(sFile).filename().string());
            if (!pExercise) {
                // Reported like a failed check, with an empty exercise name; the fields not set
                // here keep the defaults of tCheckResult.
                tCheckResult r;
                r.sCheck = "answers an exercise";
                r.sReason = "no exercise of the lesson is answered by a file of this name (they are " +
                            ExerciseNames(oLesson) + ")";
                Report(o, sFile, "", r);
                bFailed = true;
                continue;
            }
            std::string sText;
            try {
                // The size limit follows the kind of exercise, not the file's extension.
                sText = ReadTextFile(sFile, pExercise->bGrammar ? kMaxGrammarBytes : kMaxProgramBytes);
            } catch (const cError& e) {
                std::fprintf(stderr, "nbx: cannot read the answer: %s\n", e.Description().c_str());
                bUnreadable = true;
                continue;
            }
            for (const tCheckResult& r : oChecker.Check(*pExercise, sText)) {
                Report(o, sFile, pExercise->sFile, r);
                bFailed = bFailed || !r.bPassed;
            }
        }
    }
    std::fflush(stdout);
    // An unreadable file outranks a failed check: with one of each the status is 66, not 1.
    return bUnreadable ? kNbxExitNoInput : bFailed ? kNbxExitCompile : kNbxExitOk;
}

}  // namespace nbx
