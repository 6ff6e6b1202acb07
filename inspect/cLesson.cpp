/*
 * Turns a lesson's Markdown into exercises and judges an answer against one exercise's checks.
 * ReadLesson goes over the lines once, giving each check block to cCheckReader, and only
 * afterwards cuts out the section texts and hands the starters to their exercises. Mistakes in a
 * lesson are collected as messages that begin with a line number, and reading goes on where it
 * can. cLessonChecker compiles a program or builds a grammar once per answer, then turns each
 * check into named results, where an empty reason means passed. Runs are stepped under a limit, so
 * an endless loop ends as a failed check.
 */
#include "inspect/cLesson.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <new>
#include <sstream>

#include "common/Host.h"
#include "common/cError.h"
#include "compiler/cProgram.h"
#include "grammar/GrammarParser.h"
#include "grammar/ParseSteps.h"
#include "inspect/Decode.h"
#include "inspect/Diagnostics.h"
#include "inspect/FrontEndViews.h"
#include "inspect/cDebugSession.h"
#include "inspect/cMachineWatch.h"
#include "tools/GrammarBuilder.h"

namespace nbx {
namespace {

// ---------------------------------------------------------------- reading

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    // The carriage return goes with the blanks, so the lines of a CR LF text read the same as
    // those of an LF text.
    return s;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// A row of blanks or tabs counts as one gap and gives no empty word: "at  most 5 steps" is four
// words. The views point into s and last no longer than its text.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> t;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const std::size_t lStart = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > lStart) t.push_back(s.substr(lStart, i - lStart));
    }
    return t;
}

// The text must be longer than the ending, so ".vb" alone does not pass for a file name.
bool EndsWith(std::string_view s, std::string_view sEnd) {
    return s.size() > sEnd.size() && s.substr(s.size() - sEnd.size()) == sEnd;
}

// A plain file name the answer is saved as: NAME.vb or NAME.grm, no folder.
bool IsAnswerName(std::string_view s) {
    if (!EndsWith(s, ".vb") && !EndsWith(s, ".grm")) return false;
    // Slashes, colons and blanks fail here, which keeps the name to one folder. The cast is needed
    // because std::isalnum is undefined for negative values, which the bytes of a UTF-8 letter can
    // be as plain char.
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

// Takes digits only, no sign and no blanks. With at most 12 digits the largest value is
// 999999999999, so neither this sum nor the one step RunAnswer adds to a limit can overflow.
// lValue may hold a partial number when the result is false.
bool ParseDecimal(std::string_view s, std::int64_t& lValue) {
    if (s.empty() || s.size() > 12) return false;
    lValue = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        lValue = lValue * 10 + (c - '0');
    }
    return true;
}

// An error number as the logs write it, in hexadecimal.
bool ParseHex(std::string_view s, std::int32_t& iValue) {
    // Six digits at most, so the largest value, FFFFFF or 16777215, fits in 32 bits. "1C" becomes
    // 1, then 1 * 16 + 12 = 28.
    if (s.empty() || s.size() > 6) return false;
    iValue = 0;
    for (char c : s) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
        if (d < 0) return false;
        iValue = iValue * 16 + d;
    }
    return true;
}

// The text of accepts and rejects: \n is a line end, \t a tab, \\ a backslash.
bool Unescape(std::string_view s, std::string& sOut) {
    sOut.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            sOut += s[i];
            continue;
        }
        // Moves on to the character after the backslash. A backslash that ends the text fails,
        // just as an unknown letter after it does.
        if (++i == s.size()) return false;
        if (s[i] == 'n') sOut += '\n';
        else if (s[i] == 't') sOut += '\t';
        else if (s[i] == '\\') sOut += '\\';
        else return false;
    }
    return true;
}

// What follows the keyword: the rest of the line after one space, as it is.
std::string_view After(std::string_view sLine, std::size_t lKeyword) {
    // lKeyword is the keyword's length, and the one space after it is skipped. "input  5" with
    // length 5 gives " 5", so an answer can begin with a blank; a bare keyword gives an empty
    // text.
    return sLine.size() > lKeyword ? sLine.substr(lKeyword + 1) : std::string_view();
}

// The keyword must end the line or be followed by a space, so "inputs 5" is not taken for "input".
bool StartsWithWord(std::string_view sLine, std::string_view sWord) {
    return sLine.rfind(sWord, 0) == 0 && (sLine.size() == sWord.size() || sLine[sWord.size()] == ' ');
}

// Shown when a line is no known check. A new form added to Line needs its entry here too, or the
// message leaves it out.
constexpr const char* kCheckWords =
    "compiles, compile error N, at most K instructions, run (with input, seed, > LINE, prints nothing, "
    "run-time error N, at most F frames, at most S steps), builds, no conflicts, accepts TEXT, rejects TEXT";

// Reads the lines of one check block into the exercise. Its state is whether the check added last
// is a run: the lines that describe a run go to that one until another check is added. Line is
// called for the block's lines in order, then End once. Both references must outlive the reader.
class cCheckReader {
public:
    cCheckReader(tExercise& oExercise, std::vector<std::string>& tProblems)
        : moExercise(oExercise), mtProblems(tProblems) {}

    void Line(std::int32_t lLine, std::string_view sRaw) {
        mlLine = lLine;
        const std::string_view sLine = TrimLeft(TrimRight(sRaw));
        // Blank lines and lines that begin with # are skipped, so a check block can hold remarks.
        if (sLine.empty() || sLine[0] == '#') return;
        if (sLine[0] == '>') {
            tLessonRun* p = CurrentRun("an output line");
            if (!p) return;
            std::string_view sText = sLine.substr(1);
            // Only one space after the > is dropped, so ">   x" expects "  x" with its indent. A
            // bare ">" expects an empty line.
            if (!sText.empty() && sText[0] == ' ') sText.remove_prefix(1);
            // sOutput has no value until the first output line. That tells a run whose output is
            // not compared from one that must print nothing.
            if (!p->sOutput) p->sOutput.emplace();
            *p->sOutput += std::string(sText) + "\n";
            return;
        }
        // Forms made of words are compared word by word, so extra blanks within them do no harm.
        // The forms that carry free text are matched on sLine instead, where the blanks count.
        const std::vector<std::string_view> w = Words(sLine);
        if (sLine == "compiles") {
            Add(tLessonCheck::eKind::Compiles, false);
            return;
        }
        if (w.size() == 3 && w[0] == "compile" && w[1] == "error") {
            // The check is added before its number is read and stays in the list when the number
            // is bad. The number is hexadecimal, so C means 12, and 0 is refused.
            tLessonCheck& o = Add(tLessonCheck::eKind::CompileError, false);
            if (w[2] == "syntax") o.iCode = kDiagSyntax;
            else if (w[2] == "lexical") o.iCode = kDiagLexical;
            else if (!ParseHex(w[2], o.iCode) || o.iCode == 0)
                Problem("'" + std::string(w[2]) + "' is no compile error: give its number as the log writes it "
                        "(6, C), or syntax, or lexical");
            return;
        }
        if (w.size() == 4 && w[0] == "at" && w[1] == "most") {
            std::int64_t lValue = 0;
            if (!ParseDecimal(w[2], lValue)) {
                Problem("'" + std::string(w[2]) + "' is not a number");
                return;
            }
            if (w[3] == "instructions" || w[3] == "instruction") {
                // Instructions are counted in the listing, without a run, so this is a check of
                // its own. Like every Add it closes the current run: a limit on steps or frames
                // written below it has no run to belong to.
                Add(tLessonCheck::eKind::MaxInstructions, false).lLimit = lValue;
            } else if (w[3] == "steps" || w[3] == "step") {
                if (tLessonRun* p = CurrentRun("at most S steps")) p->lMaxSteps = lValue;
            } else if (w[3] == "frames" || w[3] == "frame") {
                // Cut to 1073741824 before the cast, since a number of up to 12 digits need not
                // fit in 32 bits.
                if (tLessonRun* p = CurrentRun("at most F frames")) p->lMaxFrames = static_cast<std::int32_t>(std::min<std::int64_t>(lValue, 1 << 30));
            } else {
                Problem("at most counts instructions, steps or frames, not '" + std::string(w[3]) + "'");
            }
            return;
        }
        if (sLine == "run") {
            Add(tLessonCheck::eKind::Run, false);
            // Must follow Add, which clears the flag. In the other order the lines below "run"
            // would be refused.
            mbInRun = true;
            return;
        }
        if (StartsWithWord(sLine, "input")) {
            // Each input line adds one answer, used in the order written. A bare "input" is an
            // empty answer, which differs from the Cancel given once the answers run out.
            if (tLessonRun* p = CurrentRun("input")) p->tInputs.emplace_back(After(sLine, 5));
            return;
        }
        if (w.size() == 2 && w[0] == "seed") {
            std::int64_t lSeed = 0;
            if (!ParseDecimal(w[1], lSeed)) {
                Problem("the seed '" + std::string(w[1]) + "' is not a number");
                return;
            }
            if (tLessonRun* p = CurrentRun("seed")) {
                // The flag is kept beside the value because 0 is a seed too; RunName goes by the
                // flag to decide whether to name it.
                p->lSeed = static_cast<std::uint64_t>(lSeed);
                p->bSeedGiven = true;
            }
            return;
        }
        if (sLine == "prints nothing") {
            // An empty string, not a missing value: the output is compared and has to be empty.
            if (tLessonRun* p = CurrentRun("prints nothing")) p->sOutput = std::string();
            return;
        }
        if (w.size() == 3 && w[0] == "run-time" && w[1] == "error") {
            std::int32_t iCode = 0;
            // 0 is refused because RunTimeErrorNumber returns it for a failure without a number,
            // which would then count as the expected error.
            if (!ParseHex(w[2], iCode) || iCode == 0) {
                Problem("'" + std::string(w[2]) + "' is no run-time error number (1, 1C, ...)");
                return;
            }
            if (tLessonRun* p = CurrentRun("run-time error")) p->iRunTimeError = iCode;
            return;
        }
        if (sLine == "builds" || sLine == "no conflicts") {
            Add(sLine == "builds" ? tLessonCheck::eKind::Builds : tLessonCheck::eKind::NoConflicts, true);
            return;
        }
        // The text after either word goes to the parser unescaped. The word alone tests the empty
        // text.
        for (const auto& [sWord, eKind] : {std::pair{std::string_view("accepts"), tLessonCheck::eKind::Accepts},
                                           std::pair{std::string_view("rejects"), tLessonCheck::eKind::Rejects}}) {
            if (!StartsWithWord(sLine, sWord)) continue;
            std::string sText;
            if (!Unescape(After(sLine, sWord.size()), sText)) {
                Problem("in the text of " + std::string(sWord) + ", a backslash is \\n, \\t or \\\\");
                return;
            }
            Add(eKind, true).sText = std::move(sText);
            return;
        }
        Problem("'" + std::string(sLine) + "' is no check; the checks are: " + kCheckWords);
    }

    void End() {
        // Gives the block's own line, since mlLine stands at the last line read, or still at 0
        // when the block has no lines.
        if (moExercise.tChecks.empty()) Problem(moExercise.sFile + " has no checks", moExercise.lLine);
    }

private:
    void Problem(const std::string& s, std::int32_t lLine = 0) {
        // Lines count from 1, so 0 is free to mean the line being read.
        mtProblems.push_back(std::to_string(lLine ? lLine : mlLine) + ": " + s);
    }

    tLessonCheck& Add(tLessonCheck::eKind eKind, bool bGrammar) {
        // A check of the wrong kind is reported but still added. The default branches of
        // CheckProgram and CheckGrammar then fail it, so the number of checks stays as written.
        if (bGrammar != moExercise.bGrammar)
            Problem(bGrammar ? "a grammar check in the checks of a program (" + moExercise.sFile + ")"
                             : "a program check in the checks of a grammar (" + moExercise.sFile + ")");
        mbInRun = false;
        tLessonCheck o;
        o.eWhat = eKind;
        o.lLine = mlLine;
        moExercise.tChecks.push_back(std::move(o));
        // The reference holds only until the next Add, since push_back may move the checks.
        // Callers fill it in at once.
        return moExercise.tChecks.back();
    }

    tLessonRun* CurrentRun(const char* sWhat) {
        // When the flag is set, the last check is a run: Add clears the flag and only the line
        // "run" sets it again. So back() below exists and is the right one.
        if (!mbInRun) {
            Problem(std::string(sWhat) + " belongs to a run: write a line 'run' above it");
            return nullptr;
        }
        return &moExercise.tChecks.back().oRun;
    }

    tExercise& moExercise;
    std::vector<std::string>& mtProblems;
    std::int32_t mlLine = 0;
    bool mbInRun = false;
};

// Recognises a line that opens or closes a block: up to three spaces, then three or more of the
// same mark. "```check loop.vb" gives length 3 and the info "check loop.vb". The outputs are
// written only when the result is true, and sInfo points into sLine.
bool IsFence(std::string_view sLine, char& cFence, std::size_t& lLength, std::string_view& sInfo) {
    std::size_t i = 0;
    while (i < 3 && i < sLine.size() && sLine[i] == ' ') ++i;
    if (i == sLine.size() || (sLine[i] != '`' && sLine[i] != '~')) return false;
    const char c = sLine[i];
    std::size_t n = 0;
    while (i + n < sLine.size() && sLine[i + n] == c) ++n;
    if (n < 3) return false;
    cFence = c;
    lLength = n;
    sInfo = TrimLeft(TrimRight(sLine.substr(i + n)));
    return true;
}

}  // namespace

// Returns the first of several exercises with the same name, and null when there is none. The
// pointer holds only while tExercises is not changed.
const tExercise* tLesson::Exercise(std::string_view sFile) const {
    for (const tExercise& o : tExercises)
        if (o.sFile == sFile) return &o;
    return nullptr;
}

// Works in two stages: one pass collects headings, exercises and starters, then the sections and
// starters are matched up. The second stage has to wait, because a section's end and a starter's
// check block may come later in the text.
tLesson ReadLesson(std::string_view sMarkdown) {
    tLesson oLesson;
    std::vector<std::string_view> tLines;
    for (std::size_t lStart = 0; lStart <= sMarkdown.size();) {
        const std::size_t lEnd = sMarkdown.find('\n', lStart);
        if (lEnd == std::string_view::npos) {
            // A text that ends in a line end reaches this point with nothing left and gets no
            // extra empty line.
            if (lStart < sMarkdown.size()) tLines.push_back(TrimRight(sMarkdown.substr(lStart)));
            break;
        }
        tLines.push_back(TrimRight(sMarkdown.substr(lStart, lEnd - lStart)));
        lStart = lEnd + 1;
    }

    struct tStarter {
        std::string sFile;
        std::string sText;
        std::int32_t lLine;
    };
    std::vector<tStarter> tStarters;
    std::string sHeading;
    std::size_t lHeadingLine = 0, lHeadingLevel = 0;  // the heading's line index and its #s; level 0: none
    // Each exercise's section: from its heading to the next heading of its level or a higher one.
    struct tSection {
        // The exercise is kept by index because tExercises still grows while sections are
        // collected, which would leave a pointer dangling.
        std::size_t lExercise, lFrom, lLevel;
    };
    std::vector<tSection> tSections;
    std::vector<std::pair<std::size_t, std::size_t>> tHeadings;  // line index, level
    auto problem = [&](std::int32_t lLine, const std::string& s) {
        oLesson.tProblems.push_back(std::to_string(lLine) + ": " + s);
    };

    for (std::size_t i = 0; i < tLines.size(); ++i) {
        const std::int32_t lLine = static_cast<std::int32_t>(i + 1);
        char cFence = 0;
        std::size_t lFence = 0;
        std::string_view sInfo;
        if (!IsFence(tLines[i], cFence, lFence, sInfo)) {
            const std::string_view s = tLines[i];
            if (!s.empty() && s[0] == '#') {
                const std::size_t lHashes = s.find_first_not_of('#');
                // A heading needs a space after its marks: "## Loops" has level 2 and the text
                // "Loops", while "#x" and a bare "#" are plain text.
                if (lHashes != std::string_view::npos && s[lHashes] == ' ') {
                    sHeading = std::string(TrimLeft(s.substr(lHashes)));
                    lHeadingLine = i;
                    lHeadingLevel = lHashes;
                    tHeadings.emplace_back(i, lHashes);
                    // The first heading with any text becomes the lesson's title, whatever its
                    // level.
                    if (oLesson.sTitle.empty()) oLesson.sTitle = sHeading;
                }
            }
            continue;
        }
        // The block's lines, to its closing fence.
        std::size_t j = i + 1;
        for (; j < tLines.size(); ++j) {
            char c = 0;
            std::size_t n = 0;
            std::string_view sRest;
            // The closing fence uses the same mark, is at least as long and has nothing after it.
            // A block opened with four marks can therefore show a fence of three inside.
            if (IsFence(tLines[j], c, n, sRest) && c == cFence && n >= lFence && sRest.empty()) break;
        }
        if (j == tLines.size()) {
            problem(lLine, "this block is never closed");
            // Without a closing fence the rest of the text belongs to this block, so reading
            // stops; what was read before it is kept.
            break;
        }
        const std::vector<std::string_view> w = Words(sInfo);
        // "check loop.vb" is a check block and "vb starter loop.vb" a starter. Other blocks are
        // passed over without a message.
        const bool bCheck = !w.empty() && w[0] == "check";
        const bool bStarter = w.size() >= 2 && w[1] == "starter";
        if (bCheck || bStarter) {
            // The place of the file name among the words. It must also be the last word, so
            // anything after it is reported.
            const std::size_t lName = bCheck ? 1 : 2;
            if (w.size() != lName + 1 || !IsAnswerName(w[lName])) {
                problem(lLine, std::string(bCheck ? "a check block" : "a starter block") +
                                   " names the answer's file, NAME.vb or NAME.grm: ```" +
                                   (bCheck ? "check" : std::string(w[0]) + " starter") + " NAME.vb");
            } else if (bCheck) {
                tExercise oExercise;
                oExercise.sFile = std::string(w[1]);
                oExercise.bGrammar = EndsWith(oExercise.sFile, ".grm");
                oExercise.sTitle = sHeading;
                // The size before the push below is the index this exercise will get. Without a
                // heading so far, the section begins at the block itself with level 0.
                tSections.push_back({oLesson.tExercises.size(), lHeadingLevel ? lHeadingLine : i, lHeadingLevel});
                oExercise.lLine = lLine;
                // A second block with the same name is reported but still added. Exercise and the
                // search for starters find the first one.
                if (oLesson.Exercise(oExercise.sFile))
                    problem(lLine, "a second check block for " + oExercise.sFile);
                cCheckReader oReader(oExercise, oLesson.tProblems);
                // k is an index from 0, while messages and checks carry line numbers from 1.
                for (std::size_t k = i + 1; k < j; ++k) oReader.Line(static_cast<std::int32_t>(k + 1), tLines[k]);
                oReader.End();
                oLesson.tExercises.push_back(std::move(oExercise));
            } else {
                std::string sText;
                for (std::size_t k = i + 1; k < j; ++k) sText += std::string(tLines[k]) + "\n";
                tStarters.push_back({std::string(w[2]), std::move(sText), lLine});
            }
        }
        // Goes on after the closing fence, so a # line inside a block is never taken for a
        // heading.
        i = j;
    }
    for (const tSection& o : tSections) {
        std::size_t lTo = tLines.size();
        // The headings are in line order, so the first match is the nearest. A section that begins
        // at a level 2 heading runs past a level 3 heading and stops before the next of level 2 or
        // 1. At level 0 the next heading of any level ends it.
        for (const auto& [lLine, lLevel] : tHeadings)
            if (lLine > o.lFrom && (o.lLevel == 0 || lLevel <= o.lLevel)) {
                lTo = lLine;
                break;
            }
        std::string& sText = oLesson.tExercises[o.lExercise].sText;
        // The section is copied whole, with the check and starter blocks inside it.
        for (std::size_t k = o.lFrom; k < lTo; ++k) sText += std::string(tLines[k]) + "\n";
    }
    // Since this runs after the pass, a starter may stand above its check block. Of two starters
    // for one file the first is kept.
    for (tStarter& o : tStarters) {
        auto it = std::find_if(oLesson.tExercises.begin(), oLesson.tExercises.end(),
                               [&](const tExercise& e) { return e.sFile == o.sFile; });
        if (it == oLesson.tExercises.end()) problem(o.lLine, "a starter for " + o.sFile + ", which has no check block");
        else if (it->sStarter) problem(o.lLine, "a second starter for " + o.sFile);
        else it->sStarter = std::move(o.sText);
    }
    return oLesson;
}

// ---------------------------------------------------------------- checking

namespace {

// A text in quotes, cut short when long.
std::string Quote(std::string_view s) {
    // Counted in bytes. If a two-byte character takes bytes 59 and 60, the cut at 60 would split
    // it, so it moves back to 59. Reading s[n] is in range because the text is longer than kMax
    // here.
    constexpr std::size_t kMax = 60;
    if (s.size() <= kMax) return QuotedText(s);
    std::size_t n = kMax;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // not inside a UTF-8 character
    return QuotedText(s.substr(0, n)) + "...";
}

// The text with its control characters as \xHH, fit for one line of a report.
std::string Printable(std::string_view s) {
    std::string r;
    for (const char c : s) {
        // The cast keeps the bytes of UTF-8 letters, which may be negative as plain char, from
        // counting as below 0x20. They pass unchanged, while a line end becomes \x0A.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
            r += c;
            continue;
        }
        static constexpr char kDigits[] = "0123456789ABCDEF";
        r += "\\x";
        r += kDigits[(static_cast<unsigned char>(c) >> 4) & 0xF];
        r += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return r;
}

std::string Hex(std::int32_t i) {
    std::ostringstream o;
    o << std::uppercase << std::hex << i;
    return o.str();
}

std::string Plural(std::int64_t n, const char* sOne, const char* sMany) {
    return std::to_string(n) + " " + (n == 1 ? sOne : sMany);
}

std::string CompileErrorName(std::int32_t iCode) {
    if (iCode == kDiagSyntax) return "a syntax error";
    if (iCode == kDiagLexical) return "a lexical error";
    return "compile error " + Hex(iCode);
}

// Names a run for the report by its number, counted from 1, and by what sets it apart, such as:
// run 2 (input "5", seed 7). A run without inputs or a given seed is just "run 2".
std::string RunName(std::int32_t n, const tLessonRun& o) {
    std::string s = "run " + std::to_string(n);
    std::vector<std::string> t;
    if (!o.tInputs.empty()) {
        std::string sIn = "input ";
        for (std::size_t i = 0; i < o.tInputs.size(); ++i) sIn += (i ? ", " : "") + Quote(o.tInputs[i]);
        t.push_back(sIn);
    }
    if (o.bSeedGiven) t.push_back("seed " + std::to_string(o.lSeed));
    if (t.empty()) return s;
    s += " (";
    for (std::size_t i = 0; i < t.size(); ++i) s += (i ? ", " : "") + t[i];
    return s + ")";
}

// A line end closes a line and does not open another, so "a\n" and "a" both give one line.
// OutputDifference has its last message for that case.
std::vector<std::string> SplitLines(std::string_view s) {
    std::vector<std::string> t;
    std::size_t lStart = 0;
    while (lStart < s.size()) {
        const std::size_t lEnd = s.find('\n', lStart);
        if (lEnd == std::string_view::npos) {
            t.emplace_back(s.substr(lStart));
            break;
        }
        t.emplace_back(s.substr(lStart, lEnd - lStart));
        lStart = lEnd + 1;
    }
    return t;
}

// Why sGot is not sWant, naming the first line that differs.
std::string OutputDifference(const std::string& sGot, const std::string& sWant) {
    const std::vector<std::string> tGot = SplitLines(sGot), tWant = SplitLines(sWant);
    for (std::size_t i = 0; i < std::max(tGot.size(), tWant.size()); ++i) {
        const std::string sLine = "line " + std::to_string(i + 1);
        if (i >= tGot.size()) {
            if (i == 0) return "it prints nothing; the first line should be " + Quote(tWant[0]);
            return "the output ends after " + Plural(static_cast<std::int64_t>(i), "line", "lines") + "; " + sLine +
                   " should be " + Quote(tWant[i]);
        }
        if (i >= tWant.size()) {
            if (tWant.empty()) return "it should print nothing, but prints " + Quote(tGot[0]);
            return "the output goes on after the " + Plural(static_cast<std::int64_t>(i), "line", "lines") +
                   " expected: " + sLine + " is " + Quote(tGot[i]);
        }
        if (tGot[i] != tWant[i])
            return sLine + " of the output is " + Quote(tGot[i]) + ", where " + Quote(tWant[i]) + " is expected";
    }
    // Reached when all lines are equal though the texts are not, as with "a" against "a\n". The
    // caller compares the texts first, so equal ones do not come here.
    return "the output differs from the expected one in its line ends";
}

// The inputbox answers of a run, then Cancel; a msgbox shows nothing.
class cAnswerHost : public Host {
public:
    // Keeps a reference to the answers, not a copy, so the list must outlive the host.
    explicit cAnswerHost(const std::vector<std::string>& tAnswers) : mtAnswers(tAnswers) {}
    std::optional<std::string> InputBox(std::string_view, std::string_view) override {
        if (mlNext < mtAnswers.size()) return mtAnswers[mlNext++];
        // Counted so that RunVerdict can say a wrong output or an error may come from an inputbox
        // left without an answer.
        ++mlUnanswered;
        return std::nullopt;
    }
    std::size_t Unanswered() const { return mlUnanswered; }

private:
    const std::vector<std::string>& mtAnswers;
    std::size_t mlNext = 0;
    std::size_t mlUnanswered = 0;
};

struct tRunOutcome {
    std::string sOutput;
    bool bEnded = false;
    bool bCutOff = false;  // stopped by the step limit before it ended
    std::optional<cError> oFailure;
    std::int64_t lSteps = 0;
    std::int32_t lMaxDepth = 0;
    std::size_t lUnanswered = 0;
};

// Runs the program once on a machine of its own, so no run sees what an earlier one left behind.
// The host and the output buffer are declared before or beside the watch that uses them and stay
// alive through the whole run.
tRunOutcome RunAnswer(const tProgramCode& oProgram, const tLessonRun& oRun) {
    tRunOutcome r;
    cAnswerHost oHost(oRun.tInputs);
    TextBuffer txtOut;
    cMachineWatch oWatch(oProgram.oCode, oProgram.oSymbols, &oHost);
    oWatch.Machine().SetRandomSeed(oRun.lSeed);
    oWatch.Machine().SetStackLimit(kLessonStackCells);
    // A run may allow more steps than the general limit, which is then raised to one step beyond
    // what it allows. With S steps allowed, a program that ends at step S is not cut off, and one
    // that goes on is.
    const std::int64_t lLimit = std::max(kLessonStepLimit, oRun.lMaxSteps ? *oRun.lMaxSteps + 1 : 0);
    oWatch.Start(txtOut);
    // The end is tested before the limit, so a program that finishes with exactly the last
    // permitted step counts as ended.
    while (!oWatch.IsFinished()) {
        if (oWatch.Steps() >= lLimit) {
            r.bCutOff = true;
            break;
        }
        oWatch.StepInstruction();
        // Taken after each instruction, since the depth falls again on return and the final value
        // would not show the deepest point.
        r.lMaxDepth = std::max(r.lMaxDepth, oWatch.Depth());
    }
    // print ends its lines with CR LF, as the workbench shows them; the checks (and
    // nbx's output) end them with LF.
    const std::string sText = txtOut.Text();
    // Drops a carriage return only when a line feed follows it: "a\r\nb\rc" becomes "a\nb\rc".
    for (std::size_t i = 0; i < sText.size(); ++i)
        if (!(sText[i] == '\r' && i + 1 < sText.size() && sText[i + 1] == '\n')) r.sOutput += sText[i];
    r.bEnded = oWatch.HasEnded();
    r.oFailure = oWatch.Failure();
    r.lSteps = oWatch.Steps();
    r.lUnanswered = oHost.Unanswered();
    return r;
}

// The number of a run-time error, from its description "(1C) Out of stack space Line: 3";
// 0 for one without (a failed clng).
std::int32_t RunTimeErrorNumber(const cError& oError) {
    const std::string& s = oError.Description();
    std::int32_t i = 0;
    const std::size_t lClose = s.find(')');
    // The tests stand in this order so that s[0] is read only from a text that is not empty. In
    // "(1C) Out of stack space" the closing bracket is at 3, so the two characters from 1 are
    // read, giving 28.
    if (oError.Number() != kErrRunTime || s.empty() || s[0] != '(' || lClose == std::string::npos ||
        !ParseHex(std::string_view(s).substr(1, lClose - 1), i))
        return 0;
    return i;
}

std::string FailureText(const cError& oError) {
    return oError.Number() == kErrRunTime ? RunTimeDiagnostic(oError.Description(), 0).sText
                                          : oError.Description();
}

// What the run did wrong as a whole, "" when nothing.
std::string RunVerdict(const tLessonRun& oRun, const tRunOutcome& r) {
    // The order decides what is told: a run cut off has no final result to judge, and an
    // unexpected error explains a wrong output better than the first differing line would.
    if (r.bCutOff)
        return "it was still running after " + std::to_string(r.lSteps) + " steps (a loop without end?)";
    if (r.oFailure) {
        const std::string sError = FailureText(*r.oFailure);
        if (!oRun.iRunTimeError) {
            std::string s = "it stopped with " + sError;
            if (r.lUnanswered) s += ", after an inputbox that had no answer left";
            return s;
        }
        // An expected error does not end the verdict. When the number matches, control goes on to
        // the output, so what was printed before the error is compared too.
        if (RunTimeErrorNumber(*r.oFailure) != *oRun.iRunTimeError)
            return "it stopped with " + sError + ", not with run-time error " + Hex(*oRun.iRunTimeError);
    } else if (oRun.iRunTimeError) {
        return "it ended without run-time error " + Hex(*oRun.iRunTimeError);
    }
    // Without an expected output nothing is compared, and whatever was printed passes.
    if (oRun.sOutput && r.sOutput != *oRun.sOutput) {
        std::string s = OutputDifference(r.sOutput, *oRun.sOutput);
        if (r.lUnanswered) s += " (it asked inputbox for more answers than the run gives)";
        return s;
    }
    return {};
}

// Words the check the way RunVerdict judges it: the error if one is expected, the output if one is
// given, else only that the run ends without error.
std::string RunCheckName(const tLessonRun& oRun) {
    if (oRun.iRunTimeError)
        return oRun.sOutput ? "prints the expected output and stops with run-time error " + Hex(*oRun.iRunTimeError)
                            : "stops with run-time error " + Hex(*oRun.iRunTimeError);
    if (!oRun.sOutput) return "ends without error";
    return oRun.sOutput->empty() ? "prints nothing" : "prints the expected output";
}

// The reason alone decides: an empty one means passed. A failure must therefore come with a text.
tCheckResult Result(std::string sCheck, std::int32_t lLine, std::string sReason) {
    tCheckResult o;
    o.sCheck = std::move(sCheck);
    o.lLine = lLine;
    o.bPassed = sReason.empty();
    o.sReason = std::move(sReason);
    return o;
}

// The checks an exercise could not run at all, each failed with the same reason.
std::vector<tCheckResult> AllFailed(const tExercise& oExercise, const std::string& sReason) {
    // Gives one result per check, also for a run that would otherwise give up to three.
    std::vector<tCheckResult> t;
    for (const tLessonCheck& o : oExercise.tChecks) t.push_back(Result("check", o.lLine, sReason));
    return t;
}

}  // namespace

cLessonChecker::cLessonChecker(GrammarParser& oParser, std::string sLibraryPath)
    : moParser(oParser), msLibraryPath(std::move(sLibraryPath)) {}

std::vector<tCheckResult> cLessonChecker::Check(const tExercise& oExercise, std::string_view sAnswer) {
    // An exception becomes failed results instead of reaching the caller. The results gathered
    // before it are lost, so every check of the exercise fails with the same reason.
    // std::bad_alloc derives from std::exception and must be caught before it to get its own
    // message.
    try {
        return oExercise.bGrammar ? CheckGrammar(oExercise, sAnswer) : CheckProgram(oExercise, sAnswer);
    } catch (const std::bad_alloc&) {
        return AllFailed(oExercise, "the check ran out of memory");
    } catch (const cError& e) {
        return AllFailed(oExercise, "the check could not run: " + e.Description());
    } catch (const std::exception& e) {
        return AllFailed(oExercise, std::string("the check could not run: ") + e.what());
    }
}

// Compiles the answer once and judges all checks by that. A failed compilation does not end the
// work, since a check may expect just that; the others then fail with the first error as their
// reason.
std::vector<tCheckResult> cLessonChecker::CheckProgram(const tExercise& oExercise, std::string_view sAnswer) {
    cProgram oCompiler(moParser, msLibraryPath);
    LineList lstLog;
    const bool bCompiled = oCompiler.Compile(sAnswer, lstLog);
    const std::vector<tDiagnostic> tDiagnostics =
        DiagnosticsOf(lstLog.Lines(), sAnswer, oCompiler.GetSymbTable().get());
    std::string sFirstError;
    // The first diagnostic speaks for the whole compilation. When none could be made, the log's
    // first line gives the text and the code stays kDiagOther.
    std::int32_t iFirstCode = kDiagOther;
    if (!tDiagnostics.empty()) {
        sFirstError = tDiagnostics.front().sText;
        iFirstCode = tDiagnostics.front().iCode;
    } else if (!lstLog.Lines().empty()) {
        sFirstError = lstLog.Lines().front();
    }
    const std::string sNoCompile = "it does not compile: " + sFirstError;
    tProgramCode oProgram;
    // Filled only after a successful compilation. The instruction count and the runs test
    // bCompiled before they use it.
    if (bCompiled) oProgram = {oCompiler.GetByteCode(), oCompiler.GetSymbTable(), oCompiler.GetSourceMap()};

    std::vector<tCheckResult> t;
    std::int32_t lRuns = 0;
    for (const tLessonCheck& o : oExercise.tChecks) {
        switch (o.eWhat) {
            case tLessonCheck::eKind::Compiles:
                t.push_back(Result("compiles", o.lLine, bCompiled ? "" : sNoCompile));
                break;
            case tLessonCheck::eKind::CompileError: {
                std::string sWhy;
                if (bCompiled) sWhy = "it compiles, but " + CompileErrorName(o.iCode) + " was expected";
                else if (iFirstCode != o.iCode)
                    sWhy = "it fails with " + sFirstError + ", not with " + CompileErrorName(o.iCode);
                t.push_back(Result("fails to compile with " + CompileErrorName(o.iCode), o.lLine, sWhy));
                break;
            }
            case tLessonCheck::eKind::MaxInstructions: {
                const std::string sName = "has at most " + Plural(o.lLimit, "instruction", "instructions");
                if (!bCompiled) {
                    t.push_back(Result(sName, o.lLine, sNoCompile));
                    break;
                }
                // Counts the instructions of the decoded listing, not those carried out, so a loop
                // counts once however often it runs.
                const auto lCount = static_cast<std::int64_t>(DecodeProgram(*oProgram.oCode).size());
                t.push_back(Result(sName, o.lLine,
                                   lCount <= o.lLimit ? "" : "its listing has " + std::to_string(lCount) +
                                                                 " instructions, more than " +
                                                                 std::to_string(o.lLimit)));
                break;
            }
            case tLessonCheck::eKind::Run: {
                const tLessonRun& oRun = o.oRun;
                // Counted up before the test for compilation, so a run keeps its number in the
                // report whether or not the program compiles.
                const std::string sRun = RunName(++lRuns, oRun);
                // One run gives up to three results: the verdict, then the frames, then the steps.
                // The names are made in advance so that the same results appear when the program
                // did not compile, and the k++ below relies on this order.
                std::vector<std::string> tNames{sRun + " " + RunCheckName(oRun)};
                if (oRun.lMaxFrames)
                    tNames.push_back(sRun + " goes at most " + Plural(*oRun.lMaxFrames, "frame", "frames") + " deep");
                if (oRun.lMaxSteps)
                    tNames.push_back(sRun + " takes at most " + Plural(*oRun.lMaxSteps, "step", "steps"));
                if (!bCompiled) {
                    for (const std::string& s : tNames) t.push_back(Result(s, o.lLine, sNoCompile));
                    break;
                }
                const tRunOutcome r = RunAnswer(oProgram, oRun);
                std::size_t k = 0;
                t.push_back(Result(tNames[k++], o.lLine, RunVerdict(oRun, r)));
                if (oRun.lMaxFrames) {
                    // Too great a depth is told even when the run was cut off. A run cut off
                    // within the limit fails as well, since it might still have gone deeper.
                    std::string sWhy;
                    if (r.lMaxDepth > *oRun.lMaxFrames)
                        sWhy = "it went " + Plural(r.lMaxDepth, "frame", "frames") + " deep";
                    else if (r.bCutOff)
                        sWhy = "it did not end within " + std::to_string(r.lSteps) + " steps";
                    t.push_back(Result(tNames[k++], o.lLine, sWhy));
                }
                if (oRun.lMaxSteps) {
                    // A run cut off is told first, because its step count is only where it was
                    // stopped. A run that ended is judged by its real count, say 5000 steps where
                    // 100 are allowed.
                    std::string sWhy;
                    if (r.bCutOff) sWhy = "it was still running after " + std::to_string(r.lSteps) + " steps";
                    else if (r.lSteps > *oRun.lMaxSteps) sWhy = "it took " + std::to_string(r.lSteps) + " steps";
                    t.push_back(Result(tNames[k++], o.lLine, sWhy));
                }
                break;
            }
            default: t.push_back(Result("check", o.lLine, "a grammar check for a program")); break;
        }
    }
    return t;
}

// Builds the grammar once and gives exactly one result per check. sNoBuild is both reason and
// flag: while it is empty the grammar can be used, else the checks of a grammar fail with it.
std::vector<tCheckResult> cLessonChecker::CheckGrammar(const tExercise& oExercise, std::string_view sAnswer) {
    GrammarTables oTables;
    std::vector<GrammarDiagnostic> tDiagnostics;
    LalrAutomaton oAutomaton;
    // Conflicts are resolved rather than refused, so a grammar that has some still gets tables and
    // can be tried on texts. The conflicts themselves are read from oAutomaton.
    const bool bBuilt = GrammarBuilder::BuildTables(sAnswer, oTables, tDiagnostics, &oAutomaton,
                                                    GrammarBuilder::Conflicts::Resolve);
    std::string sNoBuild;
    if (!bBuilt) {
        sNoBuild = "the grammar does not build";
        for (const GrammarDiagnostic& d : tDiagnostics) {
            // Warnings are passed over, as they are not why the build failed. Only the first error
            // is told, with its line when it has one.
            if (d.warning) continue;
            sNoBuild += ": " + (d.line ? "line " + std::to_string(d.line) + ": " : std::string()) + Printable(d.text);
            break;
        }
    }
    // Stays null when the build failed. sNoBuild has a text in that case, and the text checks look
    // at it before they use the parser.
    std::unique_ptr<GrammarParser> oParser;
    if (bBuilt) {
        oParser = std::make_unique<GrammarParser>();
        if (!oParser->LoadGrammarTables(oTables)) sNoBuild = "the grammar's tables do not load";
    }

    std::vector<tCheckResult> t;
    for (const tLessonCheck& o : oExercise.tChecks) {
        switch (o.eWhat) {
            case tLessonCheck::eKind::Builds: t.push_back(Result("builds", o.lLine, sNoBuild)); break;
            case tLessonCheck::eKind::NoConflicts: {
                std::string sWhy = sNoBuild;
                // A grammar that does not build fails with that reason, not with a count of
                // conflicts.
                if (sWhy.empty() && !oAutomaton.conflicts.empty()) {
                    sWhy = "it has " + Plural(static_cast<std::int64_t>(oAutomaton.conflicts.size()), "conflict", "conflicts");
                    for (const GrammarDiagnostic& d : tDiagnostics) {
                        if (!d.warning) continue;
                        // The first line of the conflict's message; its counterexample follows.
                        std::string sText = d.text.substr(0, d.text.find('\n'));
                        // Cuts off how the conflict was resolved and leaves the conflict itself.
                        // When the phrase is absent, rfind gives npos and the text stays whole, as
                        // it does above for a message of one line.
                        sText = sText.substr(0, sText.rfind("; resolved as "));
                        sWhy += ": " + sText;
                        break;
                    }
                }
                t.push_back(Result("has no conflicts", o.lLine, sWhy));
                break;
            }
            case tLessonCheck::eKind::Accepts:
            case tLessonCheck::eKind::Rejects: {
                const bool bAccept = o.eWhat == tLessonCheck::eKind::Accepts;
                const std::string sName = (bAccept ? "accepts " : "rejects ") + Quote(o.sText);
                if (!sNoBuild.empty()) {
                    t.push_back(Result(sName, o.lLine, sNoBuild));
                    break;
                }
                // A fresh list for each text, so the last step belongs to this parse.
                std::vector<ParseStep> tSteps;
                const bool bAccepted = ParseForView(*oParser, o.sText, tSteps);
                std::string sWhy;
                if (bAccept && !bAccepted) {
                    sWhy = "it rejects the text";
                    if (!tSteps.empty()) {
                        // The last step is where the parser gave up, and its look-ahead is the
                        // token that did not fit, so its place is given as line:column.
                        const ParseStep& oLast = tSteps.back();
                        const std::string sStep = StepText(oLast);
                        // Takes what follows the last " | " of the step's text, three characters
                        // on from where it starts. Without such a mark the whole text is used.
                        sWhy += " at " + std::to_string(oLast.LookaheadSpan.StartLine) + ":" +
                                std::to_string(oLast.LookaheadSpan.StartColumn) + ": " +
                                sStep.substr(sStep.rfind(" | ") == std::string::npos ? 0 : sStep.rfind(" | ") + 3);
                    }
                } else if (!bAccept && bAccepted) {
                    // A rejects check is content with a failure at any place in the text, so only
                    // acceptance needs a reason.
                    sWhy = "it accepts the text, which it should reject";
                }
                t.push_back(Result(sName, o.lLine, sWhy));
                break;
            }
            default: t.push_back(Result("check", o.lLine, "a program check for a grammar")); break;
        }
    }
    return t;
}

}  // namespace nbx
