// The debug session with the real compiler and machine: stepping by the source
// map's statements, step over / out, run to line, breakpoints, pause and stop,
// step back by replay (with inputbox answers and rnd), a run to the end that
// matches a plain run, and the default stack limit.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "InspectFixture.h"
#include "vm/cVirtualMachine.h"

using namespace nbx;
using namespace nbx::test;

namespace {

using eHalt = cDebugSession::eHalt;

// The lines a command stops on, repeated until the program ends.
std::vector<std::int32_t> LinesOf(cDebugSession& s, eHalt (cDebugSession::*fnCommand)()) {
    std::vector<std::int32_t> t;
    for (int i = 0; i < 10000; ++i) {
        const eHalt e = (s.*fnCommand)();
        if (e != eHalt::Statement) {
            EXPECT_EQ(e, eHalt::End) << (s.Failure() ? s.Failure()->Description() : "");
            break;
        }
        t.push_back(s.Line());
    }
    return t;
}

std::vector<std::int32_t> Repeat(std::vector<std::int32_t> t, int n) {
    std::vector<std::int32_t> r;
    for (int i = 0; i < n; ++i) r.insert(r.end(), t.begin(), t.end());
    return r;
}

std::vector<std::int32_t> Join(std::initializer_list<std::vector<std::int32_t>> tParts) {
    std::vector<std::int32_t> r;
    for (const auto& t : tParts) r.insert(r.end(), t.begin(), t.end());
    return r;
}

const char* const kWhile =
    "Dim i = 0\n"      // 1
    "While i < 2\n"    // 2
    "    i = i + 1\n"  // 3
    "Wend\n"           // 4
    "print(i)\n";      // 5

const char* const kCall =
    "Function Twice(n)\n"    // 1
    "    Twice = n + n\n"    // 2
    "End Function\n"         // 3
    "Dim x\n"                // 4
    "x = Twice(3)\n"         // 5
    "print(x)\n";            // 6

const char* const kIf =
    "Dim a = 2\n"             // 1
    "If a > 5 Then\n"         // 2
    "    print(\"big\")\n"    // 3
    "ElseIf a > 1 Then\n"     // 4
    "    print(\"middle\")\n" // 5
    "Else\n"                  // 6
    "    print(\"small\")\n"  // 7
    "End If\n"                // 8
    "If a = 2 Then a = 3 Else a = 4\n"  // 9
    "print(a)\n";             // 10

struct tStepCase {
    const char* sName;
    std::string sSource;
    eHalt (cDebugSession::*fnCommand)();
    std::vector<std::int32_t> tLines;
};

class Stepping : public ::testing::TestWithParam<tStepCase> {};

TEST_P(Stepping, StopsOnTheSourceLinesInOrder) {
    const tStepCase& c = GetParam();
    tBuild b = Build(c.sSource);
    ASSERT_TRUE(b.bOk) << (b.tLog.empty() ? "" : b.tLog[0]);
    cDebugSession s(b.oProgram, nullptr);
    s.Start(1);
    EXPECT_EQ(LinesOf(s, c.fnCommand), c.tLines);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Stepping,
    ::testing::Values(
        // The condition stands on the While line, the jump back on the Wend.
        tStepCase{"WhileByLine", kWhile, &cDebugSession::StepLine, {1, 2, 3, 4, 2, 3, 4, 2, 5}},
        // The call enters on the body's first statement; End Function is reached
        // when it runs; the return lands in the calling statement.
        tStepCase{"CallByLine", kCall, &cDebugSession::StepLine, {5, 2, 3, 5, 6}},
        tStepCase{"CallStepOver", kCall, &cDebugSession::StepOver, {5, 6}},
        // Else and End If have no code; a one-line If holds three statements.
        tStepCase{"IfByLine", kIf, &cDebugSession::StepLine, {1, 2, 4, 5, 9, 9, 10}},
        tStepCase{"ProceduresStepOver", Example("procedures.vb"), &cDebugSession::StepOver,
                  {5, 40, 41, 42, 43, 44, 45, 46, 47}}),
    [](const auto& i) { return std::string(i.param.sName); });

TEST(SessionTest, ProceduresStepIntoAddUpAndShow) {
    tBuild b = Build(Example("procedures.vb"));
    ASSERT_TRUE(b.bOk);
    cDebugSession s(b.oProgram, nullptr);
    s.Start(1);
    std::vector<std::int32_t> t;
    while (t.size() < 60 && s.StepLine() == eHalt::Statement) {
        t.push_back(s.Line());
        if (s.Line() == 41) break;
    }
    // AddUp(10) runs its loop ten times, returns into line 40, then Show runs.
    EXPECT_EQ(t, Join({{5, 40, 12, 13}, Repeat({14, 15, 16, 13}, 10), {17, 18, 40, 8, 9, 40, 41}}))
        << ::testing::PrintToString(std::vector<std::int32_t>(t.begin() + 40, t.end()));
}

TEST(SessionTest, StepOutAndRunToLine) {
    tBuild b = Build(kCall);
    ASSERT_TRUE(b.bOk);
    cDebugSession s(b.oProgram, nullptr);
    s.Start(1);
    EXPECT_EQ(s.RunToLine(2), eHalt::Arrived);
    EXPECT_EQ(s.Line(), 2);
    EXPECT_EQ(s.Depth(), 1);
    EXPECT_EQ(s.StepOut(), eHalt::Arrived);
    EXPECT_EQ(s.Depth(), 0);
    EXPECT_EQ(s.Line(), 5);
    EXPECT_EQ(s.RunToLine(2), eHalt::End);  // no second call
    EXPECT_EQ(s.Output(), "6\r\n");
}

TEST(SessionTest, LineAndAddressBreakpoints) {
    tBuild b = Build(kWhile);
    ASSERT_TRUE(b.bOk);
    cDebugSession s(b.oProgram, nullptr);
    s.SetLineBreakpoints({3});
    s.Start(1);
    std::vector<std::int32_t> tI;
    while (s.Continue() == eHalt::Breakpoint) {
        EXPECT_EQ(s.Line(), 3);
        tI.push_back(std::stoi(s.VarCells().at(0).sValue));
    }
    EXPECT_EQ(s.Outcome(), cDebugSession::eOutcome::Ended);
    EXPECT_EQ(tI, (std::vector<std::int32_t>{0, 1}));

    // The loop's conditional jump, found by its mnemonic.
    std::int32_t lPopJF = -1;
    for (const tInstruction& t : DecodeProgram(*b.oProgram.oCode))
        if (t.lOpCode == IPOPJF) lPopJF = t.lAddress;
    ASSERT_GE(lPopJF, 0);
    s.SetLineBreakpoints({});
    s.SetAddressBreakpoints({lPopJF});
    s.Start(1);
    int iHits = 0;
    while (s.Continue() == eHalt::Breakpoint) {
        EXPECT_EQ(s.PC(), lPopJF);
        EXPECT_EQ(s.Line(), 2);
        ++iHits;
    }
    EXPECT_EQ(iHits, 3);  // i = 0, 1, 2
    EXPECT_EQ(s.Output(), "2\r\n");
}

TEST(SessionTest, StopIsAStopAndPauseHalts) {
    tBuild b = Build("Dim n = 0\nWhile True\n    n++\nWend\n");
    ASSERT_TRUE(b.bOk);
    ScriptedHost h;
    cDebugSession s(b.oProgram, &h);
    int iPumps = 0;
    h.fnPump = [&] {
        if (++iPumps == 3) s.RequestPause();
        if (iPumps == 6) s.RequestStop();
    };
    s.Start(1);
    EXPECT_EQ(s.Continue(), eHalt::Paused);
    EXPECT_EQ(s.Outcome(), cDebugSession::eOutcome::Running);
    EXPECT_EQ(s.Continue(), eHalt::Stopped);
    EXPECT_EQ(s.Outcome(), cDebugSession::eOutcome::Stopped);
    EXPECT_FALSE(s.Failure().has_value());
    EXPECT_EQ(s.Snapshot().sError, "Stopped");
    EXPECT_EQ(s.StepLine(), eHalt::Stopped);
    // Stop from the caller, between commands.
    s.Start(1);
    EXPECT_EQ(s.StepLine(), eHalt::Statement);
    s.Stop();
    EXPECT_EQ(s.Continue(), eHalt::Stopped);
}

// inputbox answers, rnd and output: every earlier step is reached again exactly.
TEST(SessionTest, StepBackReachesEveryEarlierStateAgain) {
    tBuild b = Build(
        "Dim a, r\n"
        "a = inputbox(\"name?\")\n"
        "r = rnd()\n"
        "msgbox(a)\n"
        "print(a & cstr(r))\n"
        "a = inputbox(\"again?\")\n"
        "print(a & cstr(rnd()))\n");
    ASSERT_TRUE(b.bOk);
    ScriptedHost h;
    h.tAnswers = {"Ada", "Bob"};
    cDebugSession s(b.oProgram, &h);
    s.Start(42);
    std::vector<cDebugSession::tSnapshot> tSeen{s.Snapshot()};
    while (s.StepInstruction() == eHalt::Step) tSeen.push_back(s.Snapshot());
    tSeen.push_back(s.Snapshot());
    ASSERT_EQ(s.Outcome(), cDebugSession::eOutcome::Ended);
    const std::int64_t lEnd = s.Steps();
    ASSERT_EQ(static_cast<std::int64_t>(tSeen.size()), lEnd + 1);
    EXPECT_EQ(h.iInputs, 2);
    EXPECT_EQ(h.iMessages, 1);
    ASSERT_EQ(s.Inputs().size(), 2u);

    for (const std::int64_t lBack : {std::int64_t{1}, lEnd / 2, lEnd - 3, lEnd}) {
        SCOPED_TRACE(lBack);
        const int iMessages = h.iMessages;
        ASSERT_TRUE(s.StepBack(lBack));
        // The replay took the recorded answers and showed no box again.
        EXPECT_EQ(h.iMessages, iMessages);
        EXPECT_EQ(s.Snapshot(), tSeen[static_cast<std::size_t>(lEnd - lBack)]);
        // Forward again, one instruction at a time, through the same states.
        for (std::int64_t k = lEnd - lBack + 1; k < lEnd; ++k) {
            ASSERT_EQ(s.StepInstruction(), eHalt::Step);
            ASSERT_EQ(s.Snapshot(), tSeen[static_cast<std::size_t>(k)]) << k;
        }
        EXPECT_EQ(s.StepInstruction(), eHalt::End);
        EXPECT_EQ(s.Snapshot(), tSeen.back());
    }
    EXPECT_FALSE(s.StepBack(0));
    EXPECT_EQ(h.iInputs, 2);
    EXPECT_TRUE(s.GoToStep(0));
    EXPECT_FALSE(s.StepBack());
}

// A session run to the end leaves what a plain run of the machine leaves.
class RunToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(RunToEnd, MatchesThePlainRun) {
    tBuild b = Build(Example(GetParam()));
    ASSERT_TRUE(b.bOk);
    cVirtualMachine m;
    m.SetRandomSeed(7);
    TextBuffer out;
    m.Execute(*b.oProgram.oCode, out);

    cDebugSession s(b.oProgram, nullptr);
    s.Start(7);
    EXPECT_EQ(s.Continue(), eHalt::End);
    EXPECT_EQ(s.Output(), out.Text());
    const auto tVar = s.VarCells();
    ASSERT_EQ(static_cast<std::int32_t>(tVar.size()), m.GetStackVar().Count());
    for (const tCell& c : tVar) {
        const tStackEl e = m.GetStackVar().Element(c.lIndex);
        EXPECT_EQ(c.iType, e.iType);
        EXPECT_EQ(c.sValue, ValueLiteral(e.vValue));
    }
    EXPECT_EQ(static_cast<std::int32_t>(s.AddrCells().size()), m.GetStackAddr().Count());
    EXPECT_EQ(s.PC(), m.GetPC());
}

INSTANTIATE_TEST_SUITE_P(Examples, RunToEnd,
                         ::testing::Values("hello.vb", "procedures.vb", "fibonacci.vb", "ifs.vb", "operators.vb",
                                           "primes.vb", "strings.vb", "random.vb", "stacks.vb"),
                         [](const auto& i) {
                             std::string s = i.param;
                             return s.substr(0, s.find('.'));
                         });

TEST(SessionTest, NamedCellsAndTheTypesOfAMismatch) {
    tBuild b = Build(
        "Dim total = 5\n"
        "Function Join(ByVal a, ByVal b)\n"
        "    Dim both\n"
        "    both = a & b\n"
        "    Join = both\n"
        "End Function\n"
        "print(Join(total, \"x\"))\n");
    ASSERT_TRUE(b.bOk);
    cDebugSession s(b.oProgram, nullptr);
    s.Start(1);
    ASSERT_EQ(s.RunToLine(4), eHalt::Arrived);
    const std::vector<tCell> t = s.VarCells();
    ASSERT_GE(t.size(), 5u);
    EXPECT_EQ(t[0], (tCell{0, kTypeInteger, "total", "integer", "5", "main"}));
    // Join's frame: result, a, b, both.
    std::vector<std::string> tNames;
    for (const tCell& c : t)
        if (c.sFrame == "Join") tNames.push_back(c.sName + "=" + c.sValue + ":" + c.sTypeName);
    EXPECT_EQ(tNames, (std::vector<std::string>{"Join=0:empty", "a=5:integer", "b=\"x\":string", "both=0:empty"}));
    std::vector<std::string> tAddr;
    for (const tCell& c : s.AddrCells()) tAddr.push_back(c.sName);
    // print's call is being prepared around Join's.
    EXPECT_EQ(tAddr, (std::vector<std::string>{"caller's BP", "new frame", "caller's BP", "Join frame", "return addr"}));

    EXPECT_EQ(s.Continue(), eHalt::Error);
    ASSERT_TRUE(s.Failure().has_value());
    EXPECT_EQ(s.Failure()->Description(), "(1) Type Mismatch Line: 4");
    EXPECT_EQ(s.MismatchTypes(), (std::vector<std::string>{"integer", "string"}));
    EXPECT_EQ(s.Line(), 4);
    EXPECT_EQ(s.Outcome(), cDebugSession::eOutcome::Failed);
}

TEST(SessionTest, APlainRunStoppedByRequestIsAStop) {
    tBuild b = Build("While True\nWend\n");
    ASSERT_TRUE(b.bOk);
    ScriptedHost h;
    cVirtualMachine m(&h);
    h.fnPump = [&] { m.RequestStop(); };
    TextBuffer out;
    try {
        m.Execute(*b.oProgram.oCode, out);
        FAIL() << "the loop ended";
    } catch (const cError& e) {
        EXPECT_TRUE(IsStopRequest(e)) << e.Description();
    }
    EXPECT_FALSE(IsStopRequest(cRunTimeError::MakeError(kRteTypeMismatch, 3)));
    EXPECT_FALSE(IsStopRequest(cError(kErrGeneral, "", cRunTimeError::Describe(kRteStopped, 3))));
}

TEST(StackLimit, RunawayRecursionRunsOutOfStackSpaceByDefault) {
    tBuild b = Build("Sub R(ByVal n)\n    R(n + 1)\nEnd Sub\nR(1)\n");
    ASSERT_TRUE(b.bOk);
    cVirtualMachine m;
    TextBuffer out;
    try {
        m.Execute(*b.oProgram.oCode, out);
        FAIL() << "the recursion ended";
    } catch (const cError& e) {
        EXPECT_NE(e.Description().find("Out of stack space"), std::string::npos) << e.Description();
    }
    EXPECT_LE(m.GetStackAddr().Count(), cStack::kDefaultLimit);
    EXPECT_LE(m.GetStackVar().Count(), cStack::kDefaultLimit);
}

TEST(StackLimit, AMillionCallsDeepStillRun) {
    tBuild b = Build(
        "Dim deepest = 0\n"
        "Sub R(ByVal n)\n"
        "    deepest = n\n"
        "    If n < 1000000 Then R(n + 1)\n"
        "End Sub\n"
        "R(1)\n"
        "print(deepest)\n");
    ASSERT_TRUE(b.bOk);
    cVirtualMachine m;
    TextBuffer out;
    m.Execute(*b.oProgram.oCode, out);
    EXPECT_EQ(out.Text(), "1000000\r\n");
}

}  // namespace

// Twenty thousand calls deep, every cell is still named after its own frame and
// the depth counts every call. Naming each cell by walking the frames from the
// bottom, or counting the depth by walking them after every instruction, made a
// watched run and every look at the stacks grow with the square of the depth.
TEST(SessionTest, CellsOfADeepRecursionNameTheirFrames) {
    constexpr int kDepth = 20000;
    tBuild b = Build(
        "Dim calls = 0\n"              // 1
        "Sub Down(ByVal n)\n"          // 2
        "    calls = calls + 1\n"      // 3
        "    If n > 0 Then\n"          // 4
        "        Down(n - 1)\n"        // 5
        "    Else\n"                   // 6
        "        print(\"bottom\")\n"  // 7
        "    End If\n"                 // 8
        "End Sub\n"                    // 9
        "Down(" + std::to_string(kDepth) + ")\n");
    ASSERT_TRUE(b.bOk);
    cDebugSession s(b.oProgram, nullptr);
    s.Start(1);
    ASSERT_EQ(s.RunToLine(7), eHalt::Arrived);
    EXPECT_EQ(s.Depth(), kDepth + 1);

    const std::vector<tCell> tVar = s.VarCells();
    ASSERT_FALSE(tVar.empty());
    EXPECT_EQ(tVar[0], (tCell{0, kTypeInteger, "calls", "integer", std::to_string(kDepth + 1), "main"}));
    int nArgs = 0;
    for (std::size_t i = 1; i < tVar.size(); ++i) {
        ASSERT_EQ(tVar[i].sFrame, "Down") << "cell " << i;
        if (tVar[i].sName == "n") {
            // The deepest frame is the last: its n counts down to 0.
            EXPECT_EQ(tVar[i].sValue, std::to_string(kDepth - nArgs)) << "cell " << i;
            ++nArgs;
        }
    }
    EXPECT_EQ(nArgs, kDepth + 1);

    int nFrames = 0;
    for (const tCell& c : s.AddrCells()) {
        EXPECT_EQ(c.sFrame, "Down");
        if (c.sName == "Down frame") ++nFrames;
    }
    EXPECT_EQ(nFrames, kDepth + 1);
    EXPECT_EQ(s.Continue(), eHalt::End);
    EXPECT_EQ(s.Output(), "bottom\r\n");
}
