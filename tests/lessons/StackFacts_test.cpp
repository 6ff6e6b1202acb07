// The stacks the lessons on cells, frames, recursion and run-time errors show, as
// a watched run of their programs in examples/lessons/ has them after so many
// instructions (or where the run stopped): if the compiler or the machine change
// what these runs do, this fails and the lesson named beside the case needs its
// table mended.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TextFile.h"
#include "compiler/cProgram.h"
#include "grammar/GrammarParser.h"
#include "inspect/cDebugSession.h"

namespace nbx {
namespace {

struct tMoment {
    const char* sLesson;
    const char* sProgram;  // under examples/lessons/
    std::int64_t lSteps;   // -1: to where the run stops
    std::string sAt;       // "steps S pc P depth D"
    std::string sVar;      // the variable stack, "frame name value" per cell, "; " between
    std::string sAddr;     // the address stack likewise
};

std::string Cells(const std::vector<tCell>& t) {
    std::string s;
    for (const tCell& c : t) s += (s.empty() ? "" : "; ") + c.sFrame + " " + c.sName + " " + c.sValue;
    return s;
}

class StackFact : public ::testing::TestWithParam<tMoment> {};

TEST_P(StackFact, IsWhatTheRunShows) {
    static GrammarParser oParser;
    static const bool bLoaded = oParser.LoadCompiledGrammar(NBX_TEST_DATA_DIR "/nbx.cgt");
    ASSERT_TRUE(bLoaded);
    cProgram oCompiler(oParser, NBX_TEST_DATA_DIR "/nbxres.vb");
    LineList lstLog;
    ASSERT_TRUE(oCompiler.Compile(
        ReadTextFile(std::string(NBX_TEST_EXAMPLES_DIR) + "/lessons/" + GetParam().sProgram), lstLog));
    Host oHost;
    cDebugSession oSession({oCompiler.GetByteCode(), oCompiler.GetSymbTable(), oCompiler.GetSourceMap()}, &oHost);
    oSession.Start(1);
    for (std::int64_t i = 0; GetParam().lSteps < 0 || i < GetParam().lSteps; ++i) {
        oSession.StepInstruction();
        if (oSession.Outcome() != cDebugSession::eOutcome::Running) break;
    }
    EXPECT_EQ("steps " + std::to_string(oSession.Steps()) + " pc " + std::to_string(oSession.PC()) + " depth " +
                  std::to_string(oSession.Depth()),
              GetParam().sAt);
    // A stack a million cells deep is compared by its size and its top four cells.
    std::vector<tCell> tVar = oSession.VarCells(), tAddr = oSession.AddrCells();
    if (tVar.size() > 100) {
        const std::string sSize = std::to_string(tVar.size()) + " cells, top: ";
        tVar.erase(tVar.begin(), tVar.end() - 4);
        EXPECT_EQ(sSize + Cells(tVar), GetParam().sVar);
    } else {
        EXPECT_EQ(Cells(tVar), GetParam().sVar);
    }
    if (tAddr.size() > 100) {
        const std::string sSize = std::to_string(tAddr.size()) + " cells, top: ";
        tAddr.erase(tAddr.begin(), tAddr.end() - 3);
        EXPECT_EQ(sSize + Cells(tAddr), GetParam().sAddr);
    } else {
        EXPECT_EQ(Cells(tAddr), GetParam().sAddr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lessons, StackFact,
    ::testing::Values(
        tMoment{"05-cells.md", "increment.vb", 5, "steps 5 pc 12 depth 0", "main i 5", ""},
        tMoment{"05-cells.md", "increment.vb", 6, "steps 6 pc 15 depth 0", "main i 5; main  5", ""},
        tMoment{"05-cells.md", "increment.vb", 7, "steps 7 pc 18 depth 0", "main i 5; main  5; main  1", ""},
        tMoment{"05-cells.md", "increment.vb", 8, "steps 8 pc 20 depth 0", "main i 5; main  6", ""},
        tMoment{"05-cells.md", "increment.vb", 9, "steps 9 pc 23 depth 0", "main i 6", ""},
        tMoment{"06-frames.md", "call.vb", 11, "steps 11 pc 6 depth 1", "main a 21; Twice Twice 0; Twice n 21",
                "Twice caller's BP 0; Twice Twice frame 1; Twice return addr 43"},
        tMoment{"06-frames.md", "call.vb", 15, "steps 15 pc 16 depth 1",
                "main a 21; Twice Twice 0; Twice n 21; Twice  21; Twice  2",
                "Twice caller's BP 0; Twice Twice frame 1; Twice return addr 43"},
        tMoment{"06-frames.md", "call.vb", 19, "steps 19 pc 43 depth 0", "main a 21; main  42", ""},
        tMoment{"07-recursion.md", "recursion.vb", 45, "steps 45 pc 27 depth 3",
                "main result 0; Fact Fact 0; Fact n 3; Fact Fact 0; Fact n 2; Fact Fact 0; Fact n 1; Fact  1",
                "Fact caller's BP 0; Fact Fact frame 1; Fact return addr 78; Fact caller's BP 1; Fact Fact frame 3; "
                "Fact return addr 50; Fact caller's BP 3; Fact Fact frame 5; Fact return addr 50"},
        tMoment{"08-runtime-error.md", "mismatch.vb", -1, "steps 34 pc 16 depth 1",
                "main a \"ten\"; new frame  0; Half Half 0; Half n \"ten\"",
                "new frame caller's BP 0; new frame new frame 1; Half caller's BP 0; Half Half frame 2; "
                "Half return addr 63"},
        tMoment{"08-runtime-error.md", "runaway.vb", -1, "steps 11184810 pc 10 depth 1398101",
                "2796202 cells, top: Down Down 0; Down n 1398100; Down Down 0; Down n 1398101",
                "4194303 cells, top: Down caller's BP 2796198; Down Down frame 2796200; Down return addr 24"}),
    [](const ::testing::TestParamInfo<tMoment>& i) {
        std::string s = std::string(i.param.sProgram) + "_" + (i.param.lSteps < 0 ? std::string("end") : std::to_string(i.param.lSteps));
        for (char& c : s)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return s;
    });

}  // namespace
}  // namespace nbx
