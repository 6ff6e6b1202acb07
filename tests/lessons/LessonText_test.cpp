// What the lessons quote is what the files hold and the tools print now: each
// program or grammar shown is (a run of lines of) its file in examples/lessons/, and
// each quoted output is found in the output of its command, run from the top of
// the source tree as the lesson writes it ("..." in a quote skips lines).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"

namespace nbx::test {
namespace {

// The fenced blocks of a Markdown text, each its lines joined with "\n" after each.
std::vector<std::string> Blocks(const std::string& sText) {
    std::vector<std::string> t;
    std::string sBlock;
    bool bIn = false;
    std::size_t lStart = 0;
    while (lStart < sText.size()) {
        std::size_t lEnd = sText.find('\n', lStart);
        if (lEnd == std::string::npos) lEnd = sText.size();
        const std::string sLine = sText.substr(lStart, lEnd - lStart);
        lStart = lEnd + 1;
        if (sLine.rfind("```", 0) == 0 && sLine.rfind("````", 0) != 0) {
            if (bIn) t.push_back(sBlock);
            bIn = !bIn;
            sBlock.clear();
        } else if (bIn) {
            sBlock += sLine + "\n";
        }
    }
    return t;
}

std::string Lesson(const std::string& sName) { return ReadFileBytes(NBX_TEST_LESSONS_DIR "/" + sName); }

// The block that begins with sFirst; "" for none.
std::string BlockStarting(const std::string& sLesson, const std::string& sFirst) {
    for (const std::string& s : Blocks(Lesson(sLesson)))
        if (s.rfind(sFirst + "\n", 0) == 0) return s;
    return {};
}

// sText holds sPart as whole lines, from lFrom on; the place after it, or npos.
std::size_t FindLines(const std::string& sText, const std::string& sPart, std::size_t lFrom = 0) {
    const std::string sHay = "\n" + sText;
    const std::size_t l = sHay.find("\n" + sPart, lFrom);
    return l == std::string::npos ? l : l + sPart.size();
}

struct tShown {
    const char* sLesson;
    const char* sFile;  // under examples/lessons/
};

class ShownFile : public ::testing::TestWithParam<tShown> {};

TEST_P(ShownFile, IsInTheLesson) {
    const std::string sFile = ReadFileBytes(std::string(NBX_TEST_EXAMPLES_DIR) + "/lessons/" + GetParam().sFile);
    ASSERT_FALSE(sFile.empty());
    bool bFound = false;
    for (const std::string& s : Blocks(Lesson(GetParam().sLesson)))
        bFound = bFound || (s.size() > 20 && FindLines(sFile, s) != std::string::npos);
    EXPECT_TRUE(bFound) << GetParam().sFile << " is shown nowhere in " << GetParam().sLesson;
}

INSTANTIATE_TEST_SUITE_P(
    Lessons, ShownFile,
    ::testing::Values(tShown{"01-first-program.md", "first.vb"}, tShown{"02-tokens.md", "tokens.vb"},
                      tShown{"02-tokens.md", "words.grm"}, tShown{"03-parse.md", "assign.grm"},
                      tShown{"04-conflicts.md", "ambiguous.grm"}, tShown{"04-conflicts.md", "layered.grm"},
                      tShown{"05-cells.md", "increment.vb"}, tShown{"06-frames.md", "call.vb"},
                      tShown{"07-recursion.md", "recursion.vb"}, tShown{"08-runtime-error.md", "mismatch.vb"},
                      tShown{"08-runtime-error.md", "runaway.vb"}),
    [](const ::testing::TestParamInfo<tShown>& i) {
        std::string s = i.param.sFile;
        for (char& c : s)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return s;
    });

struct tQuote {
    const char* sLesson;
    const char* sFirst;  // the quote's first line
    const char* sTool;   // nbx or nbxgram
    std::vector<std::string> tArgs;
    std::string sStdin;
    bool bStderr = false;  // the quote is of standard error
};

class QuotedOutput : public ::testing::TestWithParam<tQuote> {};

TEST_P(QuotedOutput, IsWhatTheToolPrints) {
    const tQuote& q = GetParam();
    const std::string sQuote = BlockStarting(q.sLesson, q.sFirst);
    ASSERT_FALSE(sQuote.empty()) << "no quote beginning with " << q.sFirst;
    tChildOptions o = Input(q.sStdin, NBX_TEST_SOURCE_DIR);
    const tChildResult r = RunChild(std::string(NBX_TEST_BIN_DIR) + "/" + q.sTool, q.tArgs, o);
    const std::string& sOut = q.bStderr ? r.sErr : r.sOut;
    // The quote in parts between "..." lines, each found after the one before; the
    // command line a quote may show ("$ ...") is not output.
    std::size_t lAt = 0;
    std::string sPart;
    auto find = [&] {
        if (sPart.empty()) return;
        lAt = FindLines(sOut, sPart, lAt);
        EXPECT_NE(lAt, std::string::npos) << "not printed:\n" << sPart << "\nprinted:\n" << sOut;
        if (lAt == std::string::npos) lAt = 0;
        sPart.clear();
    };
    std::size_t lStart = 0;
    while (lStart < sQuote.size()) {
        const std::size_t lEnd = sQuote.find('\n', lStart);
        const std::string sLine = sQuote.substr(lStart, lEnd - lStart);
        lStart = lEnd + 1;
        if (sLine.rfind("$ ", 0) == 0) continue;
        if (sLine == "..." || sLine == "  ...") find();
        else sPart += sLine + "\n";
    }
    find();
}

const std::string kLessons = "examples/lessons/";

INSTANTIATE_TEST_SUITE_P(
    Lessons, QuotedOutput,
    ::testing::Values(
        tQuote{"01-first-program.md", "$ nbx run examples/lessons/first.vb", "nbx", {"run", kLessons + "first.vb"}, "", false},
        tQuote{"02-tokens.md", "1:1-1:4  Dim  \"Dim\"", "nbx", {"tokens", kLessons + "tokens.vb"}, "", false},
        tQuote{"02-tokens.md", "  1 [shape=doublecircle, label=\"1\\n(Blank)\"];", "nbxgram",
               {"--dot", "dfa", kLessons + "words.grm"}, "", false},
        tQuote{"03-parse.md", "1  stack 0 | lookahead Id \"x\" | shift to state 1", "nbxgram",
               {"--parse", kLessons + "assign.grm", "--trace"}, "x = 1 + 2", false},
        tQuote{"03-parse.md", "State 3", "nbxgram", {"--explain", "3", kLessons + "assign.grm"}, "", false},
        tQuote{"03-parse.md", "State 4", "nbxgram", {"--explain", "4", kLessons + "assign.grm"}, "", false},
        tQuote{"03-parse.md", "State 5", "nbxgram", {"--explain", "5", kLessons + "assign.grm"}, "", false},
        tQuote{"04-conflicts.md", "examples/lessons/ambiguous.grm:5: error: LALR state 5: shift-reduce conflict on "
                                  "lookahead '+': shift (in rule 0 <E> ::= <E> '+' <E> (line 5)) or reduce by rule 0 "
                                  "<E> ::= <E> '+' <E> (line 5); shortest example: <E> '+' <E> • '+'",
               "nbxgram", {kLessons + "ambiguous.grm", "-o", "/nonexistent/ambiguous.cgt"}, "", true},
        tQuote{"04-conflicts.md", "State 5", "nbxgram", {"--explain", "5", kLessons + "ambiguous.grm"}, "", false},
        tQuote{"04-conflicts.md", "<E> ::= <E> '*' <E>  1:1-1:10", "nbxgram", {"--parse", kLessons + "ambiguous.grm"},
               "2 * 3 + 4", false},
        tQuote{"05-cells.md", "== Byte Code ==", "nbx", {"list", kLessons + "increment.vb"}, "", false},
        tQuote{"06-frames.md", "00000: INDATA 1", "nbx", {"list", kLessons + "call.vb"}, "", false}),
    [](const ::testing::TestParamInfo<tQuote>& i) {
        return std::string(i.param.sLesson).substr(0, 2) + "_" + std::to_string(i.index);
    });

}  // namespace
}  // namespace nbx::test
