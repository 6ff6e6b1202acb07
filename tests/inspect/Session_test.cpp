// The debug session with the real compiler and machine: stepping by the source
// map's statements, step over / out, run to line, breakpoints, pause and stop,
// step back by replay (with inputbox answers and rnd), a run to the end that
// matches a plain run, and the default stack limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "InspectFixture.h"
#include "inspect/cRecordingHost.h"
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

// A command cut short goes on with its own goal: step over a long call that is
// paused inside it still stops behind the call, step out still returns, and a box
// the host could not answer at once (it left with an exception) is asked again.
struct tNoAnswerYet {};

class LateHost : public ScriptedHost {
public:
    bool bReady = false;
    std::optional<std::string> InputBox(std::string_view sPrompt, std::string_view sCaption) override {
        if (!bReady) throw tNoAnswerYet{};
        return ScriptedHost::InputBox(sPrompt, sCaption);
    }
};

TEST(SessionTest, ResumeGoesOnWithTheCommandThatWasCutShort) {
    const char* const kBusy =
        "Dim a\n"                         // 1
        "Sub Busy()\n"                    // 2
        "    Dim k = 0\n"                 // 3
        "    While k < 3000\n"            // 4
        "        k = k + 1\n"             // 5
        "    Wend\n"                      // 6
        "    a = inputbox(\"name?\")\n"    // 7
        "End Sub\n"                       // 8
        "Busy()\n"                        // 9
        "print(a)\n";                     // 10
    tBuild b = Build(kBusy);
    ASSERT_TRUE(b.bOk) << ::testing::PrintToString(b.tLog);
    LateHost h;
    h.tAnswers = {"Ada", "Bea"};
    cDebugSession s(b.oProgram, &h);
    int iPumps = 0;
    h.fnPump = [&] {
        if (++iPumps % 4 == 0) s.RequestPause();
    };
    // Each command: paused again and again inside Busy, and once left by the box.
    auto finish = [&](eHalt e) {
        int iPauses = 0;
        int iThrows = 0;
        for (;;) {
            if (e == eHalt::Paused) {
                EXPECT_EQ(s.Depth(), 1);
                ++iPauses;
            } else if (e != eHalt::Step) {
                break;
            }
            try {
                e = s.Resume();
            } catch (const tNoAnswerYet&) {
                ++iThrows;
                EXPECT_EQ(s.Line(), 7);
                h.bReady = true;
                e = eHalt::Step;
            }
        }
        EXPECT_GT(iPauses, 1);
        EXPECT_EQ(iThrows, 1);
        h.bReady = false;
        return e;
    };
    s.Start(1);
    EXPECT_EQ(s.RunToLine(9), eHalt::Arrived);
    EXPECT_EQ(finish(s.StepOver()), eHalt::Statement);
    EXPECT_EQ(s.Line(), 10);
    EXPECT_EQ(s.Depth(), 0);
    EXPECT_EQ(s.StepLine(), eHalt::End);
    EXPECT_EQ(s.Output(), "Ada\r\n");

    s.Start(1);
    EXPECT_EQ(s.RunToLine(4), eHalt::Arrived);
    EXPECT_EQ(finish(s.StepOut()), eHalt::Arrived);
    EXPECT_EQ(s.Depth(), 0);
    EXPECT_EQ(s.Line(), 9);
    EXPECT_EQ(s.Continue(), eHalt::End);
    EXPECT_EQ(s.Output(), "Bea\r\n");
    EXPECT_EQ(s.Inputs(), (std::vector<std::optional<std::string>>{"Bea"}));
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

// Stop pressed while a step back replays: the replay ends there, stopped, whether
// the stop comes on the way or just as the replay arrives; a stop must never wait
// for the next command and cut it short before it takes a step.
TEST(SessionTest, AStopDuringAStepBackEndsIt) {
    tBuild b = Build("Dim n = 0\nWhile True\n    n++\nWend\n");
    ASSERT_TRUE(b.bOk);
    constexpr std::int64_t kEvery = cDebugSession::kCheckEvery;
    for (const int iStopAtPump : {1, 2}) {
        SCOPED_TRACE(iStopAtPump);
        ScriptedHost h;
        cDebugSession s(b.oProgram, &h);
        s.Start(1);
        for (int i = 0; i < 2 * kEvery + 40; ++i) ASSERT_EQ(s.StepInstruction(), eHalt::Step);
        // Back to step 2 * kEvery: the replay pumps events at kEvery and on arrival.
        int iPumps = 0;
        h.fnPump = [&] {
            if (++iPumps == iStopAtPump) s.RequestStop();
        };
        ASSERT_TRUE(s.StepBack(40));
        EXPECT_EQ(s.Outcome(), cDebugSession::eOutcome::Stopped);
        EXPECT_EQ(s.Steps(), iStopAtPump * kEvery);
        h.fnPump = nullptr;
        // Started again, the session steps as usual.
        s.Start(1);
        EXPECT_EQ(s.StepInstruction(), eHalt::Step);
        EXPECT_EQ(s.Steps(), 1);
    }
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
    // The parts of the output a view reads as it grows, past the end too.
    const std::string sOut = out.Text();
    EXPECT_EQ(s.OutputSize(), sOut.size());
    for (const std::size_t lFrom : {std::size_t{0}, std::size_t{1}, sOut.size() / 2, sOut.size(), sOut.size() + 5})
        for (const std::size_t lCount : {std::size_t{0}, std::size_t{3}, std::string::npos})
            EXPECT_EQ(s.OutputPart(lFrom, lCount), lFrom < sOut.size() ? sOut.substr(lFrom, lCount) : std::string())
                << "from " << lFrom << ", " << lCount << " bytes";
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

// A plain run stopped by request is taken up by a session exactly where it
// stood: same registers, stacks and output, from the seed, the recorded inputbox
// answers and the machine's count of instructions; stepping goes on from there.
TEST(SessionTest, TakeUpPlainRunStandsWhereAStoppedPlainRunStood) {
    tBuild b = Build(
        "Dim a, n = 0, r\n"                  // 1
        "a = inputbox(\"name?\")\n"          // 2
        "Function Add(ByVal x, ByVal y)\n"    // 3
        "    Add = x + y\n"                   // 4
        "End Function\n"                      // 5
        "Sub Down(ByVal k)\n"                 // 6
        "    If k > 0 Then\n"                 // 7
        "        Down(k - 1)\n"               // 8
        "    Else\n"                          // 9
        "        n = Add(n, 1)\n"             // 10
        "    End If\n"                        // 11
        "End Sub\n"                           // 12
        "While True\n"                        // 13
        "    Down(5)\n"                       // 14
        "    r = rnd()\n"                     // 15
        "    print(a & cstr(n) & cstr(r))\n"  // 16
        "Wend\n");                            // 17
    ASSERT_TRUE(b.bOk);
    for (const int iPumps : {1, 2, 5}) {
        SCOPED_TRACE(iPumps);
        ScriptedHost h;
        h.tAnswers = {"Ada"};
        cRecordingHost oRecord(h);
        cVirtualMachine m(&oRecord);
        m.SetRandomSeed(99);
        int iSeen = 0;
        h.fnPump = [&] {
            if (++iSeen == iPumps) m.RequestStop();
        };
        TextBuffer out;
        try {
            m.Execute(*b.oProgram.oCode, out);
            FAIL() << "the loop ended";
        } catch (const cError& e) {
            ASSERT_TRUE(IsStopRequest(e)) << e.Description();
        }
        ASSERT_GT(m.StepsAtLastCheck(), 0u);
        ASSERT_EQ(oRecord.Inputs(), (std::vector<std::optional<std::string>>{"Ada"}));

        cDebugSession s(b.oProgram, &h);
        ASSERT_TRUE(s.TakeUpPlainRun(99, oRecord.Inputs(), static_cast<std::int64_t>(m.StepsAtLastCheck())));
        EXPECT_EQ(h.iInputs, 1);  // the replay took the recorded answer
        EXPECT_EQ(s.Steps(), static_cast<std::int64_t>(m.StepsAtLastCheck()));
        EXPECT_EQ(s.PC(), m.GetPC());
        EXPECT_EQ(s.Watch().Machine().GetBP(), m.GetBP());
        EXPECT_EQ(s.Output(), out.Text());
        const auto tVar = s.VarCells();
        ASSERT_EQ(static_cast<std::int32_t>(tVar.size()), m.GetStackVar().Count());
        for (const tCell& c : tVar) {
            const tStackEl e = m.GetStackVar().Element(c.lIndex);
            EXPECT_EQ(c.iType, e.iType) << c.lIndex;
            EXPECT_EQ(c.sValue, ValueLiteral(e.vValue)) << c.lIndex;
        }
        const auto tAddr = s.AddrCells();
        ASSERT_EQ(static_cast<std::int32_t>(tAddr.size()), m.GetStackAddr().Count());
        for (const tCell& c : tAddr) EXPECT_EQ(c.sValue, ValueLiteral(m.GetStackAddr().Element(c.lIndex).vValue));
        // The same as single steps from the start, the calls named alike.
        if (iPumps == 1) {
            ScriptedHost h2;
            h2.tAnswers = {"Ada"};
            cDebugSession s2(b.oProgram, &h2);
            s2.Start(99);
            while (s2.Steps() < s.Steps() && s2.StepInstruction() == eHalt::Step) {
            }
            EXPECT_EQ(s2.Snapshot(), s.Snapshot());
        }
        // Watched from here on: a step by line reaches a statement of the
        // program, and a step back goes to the instruction before the stop.
        ASSERT_EQ(s.StepLine(), eHalt::Statement);
        EXPECT_GE(s.Line(), 4);
        EXPECT_LE(s.Line(), 17);
        ASSERT_TRUE(s.GoToStep(static_cast<std::int64_t>(m.StepsAtLastCheck()) - 1));
        EXPECT_EQ(s.Steps(), static_cast<std::int64_t>(m.StepsAtLastCheck()) - 1);
        EXPECT_EQ(h.iInputs, 1);
    }
}

// A host that cannot wait for the user (a page's worker) leaves the fast loop by
// an exception when a box is due and answers when the run goes on. The machine's
// count stays exact across it, so the run, paused later, is taken up where it
// stands. The boxes come after loops of several lengths, so that they fall at
// different places in the loop's windows between two looks at the stop request.
TEST(SessionTest, TakeUpPlainRunAfterABoxTheHostLeftForLater) {
    struct tBoxDue {};
    struct tLaterHost : Host {
        std::optional<std::string> oAnswer;
        bool bAcknowledged = false;
        int iAsked = 0;
        void MessageBox(std::string_view, std::string_view) override {
            if (!std::exchange(bAcknowledged, false)) Ask();
        }
        std::optional<std::string> InputBox(std::string_view, std::string_view) override {
            if (!oAnswer) Ask();
            return std::exchange(oAnswer, std::nullopt);
        }
        void Ask() {
            ++iAsked;
            throw tBoxDue{};
        }
    };
    for (const int iLoop : {0, 1, 37, 1000, 5003}) {
        SCOPED_TRACE(iLoop);
        tBuild b = Build("Dim a, i = 0, n = 0\n"
                         "While i < " + std::to_string(iLoop) + "\n"
                         "    i = i + 1\n"
                         "    n = n + i\n"
                         "Wend\n"
                         "a = inputbox(\"name?\")\n"
                         "msgbox(a)\n"
                         "While True\n"
                         "    n = n + 1\n"
                         "Wend\n");
        ASSERT_TRUE(b.bOk) << (b.tLog.empty() ? "" : b.tLog.front());
        tLaterHost h;
        cRecordingHost oRecord(h);
        cVirtualMachine m(&oRecord);
        m.SetRandomSeed(7);
        TextBuffer out;
        std::int64_t lSteps = 0;
        // Slices as a worker runs them, the boxes answered between two; the
        // last ones end by the step limit in the endless loop.
        for (int iSlice = 0; iSlice < 6; ++iSlice) {
            m.SetStepLimit(iSlice < 2 ? 0 : 777);
            try {
                if (iSlice > 0) m.ExecuteOn();
                else m.Execute(*b.oProgram.oCode, out);
                FAIL() << "the loop ended";
            } catch (const tBoxDue&) {
                if (h.iAsked == 1) h.oAnswer = "Ada";
                else h.bAcknowledged = true;
            } catch (const cError& e) {
                ASSERT_TRUE(IsRunTimeError(e, kRteStepLimit)) << e.Description();
            }
            lSteps += static_cast<std::int64_t>(m.StepsAtLastCheck());
        }
        ASSERT_EQ(h.iAsked, 2);
        ASSERT_EQ(oRecord.Inputs(), (std::vector<std::optional<std::string>>{"Ada"}));

        ScriptedHost h2;
        cDebugSession s(b.oProgram, &h2);
        ASSERT_TRUE(s.TakeUpPlainRun(7, oRecord.Inputs(), lSteps));
        EXPECT_EQ(h2.iInputs + h2.iMessages, 0);  // nothing shown again
        EXPECT_EQ(s.PC(), m.GetPC());
        const auto tVar = s.VarCells();
        ASSERT_EQ(static_cast<std::int32_t>(tVar.size()), m.GetStackVar().Count());
        for (const tCell& c : tVar) {
            EXPECT_EQ(c.sValue, ValueLiteral(m.GetStackVar().Element(c.lIndex).vValue)) << c.sName;
            if (c.sName == "a") {
                EXPECT_EQ(c.sValue, "\"Ada\"");
            }
        }
    }
}

// At every step of a run with nested, recursive and built-in calls, a fast
// forward from the start stands where single steps stand, with the same calls
// read off the stack (bases, procedures, open or called) and so the same names.
TEST(FastForward, ReadsTheSameCallsOffTheStackAsStepping) {
    tBuild b = Build(
        "Dim n = 0\n"
        "Function Add(ByVal x, ByVal y)\n"
        "    Add = x + y\n"
        "End Function\n"
        "Sub Down(ByVal k)\n"
        "    Dim here\n"
        "    here = k\n"
        "    If k > 0 Then\n"
        "        Down(k - 1)\n"
        "    Else\n"
        "        n = Add(n, Add(1, Add(0, 1)))\n"
        "    End If\n"
        "End Sub\n"
        "Down(4)\n"
        "print(cstr(Add(n, 1)) & cstr(rnd()))\n"
        "Down(2)\n");
    ASSERT_TRUE(b.bOk);
    const auto Same = [](const cMachineWatch& a, const cMachineWatch& c) {
        if (a.Frames().size() != c.Frames().size()) return false;
        for (std::size_t i = 0; i < a.Frames().size(); ++i) {
            const auto& x = a.Frames()[i];
            const auto& y = c.Frames()[i];
            if (x.lBase != y.lBase || x.lAddrBase != y.lAddrBase || x.oProc != y.oProc || x.bActive != y.bActive)
                return false;
        }
        return a.Machine().GetPC() == c.Machine().GetPC() && a.Machine().GetBP() == c.Machine().GetBP() &&
               a.VarNames() == c.VarNames() && a.AddrNames() == c.AddrNames() && a.Steps() == c.Steps() &&
               a.Depth() == c.Depth();
    };
    TextBuffer oStepped;
    cMachineWatch oStep(b.oProgram.oCode, b.oProgram.oSymbols, nullptr);
    oStep.Machine().SetRandomSeed(3);
    oStep.Start(oStepped);
    std::int64_t lDeepest = 0;
    for (;;) {
        if (oStep.StepInstruction() != cMachineWatch::eHalt::Step) break;
        TextBuffer oFast;
        cMachineWatch oJump(b.oProgram.oCode, b.oProgram.oSymbols, nullptr);
        oJump.Machine().SetRandomSeed(3);
        oJump.Start(oFast);
        ASSERT_TRUE(oJump.FastForward(oStep.Steps())) << oStep.Steps();
        ASSERT_TRUE(Same(oStep, oJump)) << oStep.Steps();
        EXPECT_EQ(oFast.Text(), oStepped.Text());
        lDeepest = std::max<std::int64_t>(lDeepest, static_cast<std::int64_t>(oStep.Frames().size()));
    }
    ASSERT_TRUE(oStep.HasEnded());
    EXPECT_GE(lDeepest, 7);  // the recursion and the nested calls were in it
    // Beyond the end there is nothing to stand on: the watch is at the start again.
    TextBuffer oOut;
    cMachineWatch oPast(b.oProgram.oCode, b.oProgram.oSymbols, nullptr);
    oPast.Start(oOut);
    EXPECT_FALSE(oPast.FastForward(oStep.Steps() + 10));
    EXPECT_EQ(oPast.Steps(), 0);
    EXPECT_EQ(oPast.Machine().GetPC(), 0);
    EXPECT_EQ(oPast.StepInstruction(), cMachineWatch::eHalt::Step);
}

TEST(SessionTest, TakeUpPlainRunPastTheEndOfTheRunFails) {
    tBuild b = Build("print(1)\n");
    ASSERT_TRUE(b.bOk);
    cDebugSession s(b.oProgram, nullptr);
    EXPECT_FALSE(s.TakeUpPlainRun(1, {}, 1000));
    EXPECT_EQ(s.Outcome(), cDebugSession::eOutcome::Ended);
    EXPECT_TRUE(s.TakeUpPlainRun(1, {}, 2));
    EXPECT_EQ(s.Steps(), 2);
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

// A free run is a plain run under the session. Paused after millions of
// instructions, the session stands where the machine stood without running
// anything again, equal to a replay to the same step; stepping and a step back go
// on from there. A stop ends it as stopped, and a run that ends prints as a plain
// run prints.
TEST(SessionTest, APausedFreeRunIsTakenUpWithoutReplay) {
    tBuild b = Build(
        "Dim a, n = 0, r\n"                  // 1
        "a = inputbox(\"name?\")\n"          // 2
        "Sub Down(ByVal k)\n"                 // 3
        "    If k > 0 Then\n"                 // 4
        "        Down(k - 1)\n"               // 5
        "    Else\n"                          // 6
        "        n = n + 1\n"                 // 7
        "    End If\n"                        // 8
        "End Sub\n"                           // 9
        "While True\n"                        // 10
        "    Down(40)\n"                      // 11
        "    r = rnd()\n"                     // 12
        "    print(a & cstr(n) & cstr(r))\n"  // 13
        "Wend\n");                            // 14
    ASSERT_TRUE(b.bOk);
    ScriptedHost h;
    h.tAnswers = {"Ada"};
    cDebugSession s(b.oProgram, &h);
    int iPumps = 0;
    h.fnPump = [&] {
        if (++iPumps == 12) s.RequestPause();
    };
    s.Start(99);
    TextBuffer oLive;
    ASSERT_EQ(s.RunFree(oLive), eHalt::Paused);
    EXPECT_EQ(s.Outcome(), cDebugSession::eOutcome::Running);
    EXPECT_GE(s.Steps(), 2'000'000);
    EXPECT_EQ(s.ReplayedSteps(), 0);
    EXPECT_EQ(h.iInputs, 1);
    EXPECT_EQ(s.Output(), oLive.Text());
    EXPECT_GE(s.Depth(), 0);
    const cDebugSession::tSnapshot oPaused = s.Snapshot();

    ScriptedHost h2;
    h2.tAnswers = {"Ada"};
    cDebugSession s2(b.oProgram, &h2);
    s2.Start(99);
    ASSERT_TRUE(s2.GoToStep(s.Steps()));
    EXPECT_GT(s2.ReplayedSteps(), 0);
    EXPECT_EQ(s2.Snapshot(), oPaused);
    EXPECT_EQ(s2.Watch().Frames().size(), s.Watch().Frames().size());

    h.fnPump = nullptr;
    ASSERT_TRUE(s.StepBack());
    EXPECT_EQ(s.Steps(), oPaused.lSteps - 1);
    EXPECT_GT(s.ReplayedSteps(), 0);
    EXPECT_EQ(h.iInputs, 1);  // the recorded answer
    ASSERT_EQ(s.StepInstruction(), eHalt::Step);
    EXPECT_EQ(s.Snapshot(), oPaused);
    ASSERT_EQ(s.StepLine(), eHalt::Statement);
    EXPECT_GE(s.Line(), 4);
    EXPECT_LE(s.Line(), 14);

    // A stop during a free run.
    cDebugSession s3(b.oProgram, &h2);
    h2.tAnswers = {"Bo"};
    h2.fnPump = [&] { s3.RequestStop(); };
    TextBuffer oLive3;
    EXPECT_EQ(s3.RunFree(oLive3), eHalt::Stopped);
    EXPECT_EQ(s3.Outcome(), cDebugSession::eOutcome::Stopped);
    EXPECT_FALSE(s3.Failure().has_value());

    // To the end and to an error, as a plain run.
    for (const char* sProgram : {"print(\"x\" & cstr(1 + 2))\n", "Dim q = 1\nprint(q)\nq = q & 1 + \"a\"\n"}) {
        SCOPED_TRACE(sProgram);
        tBuild c = Build(sProgram);
        ASSERT_TRUE(c.bOk);
        TextBuffer oPlainOut;
        cVirtualMachine m(nullptr);
        std::optional<std::string> sPlainError;
        try {
            m.Execute(*c.oProgram.oCode, oPlainOut);
        } catch (const cError& e) {
            sPlainError = e.Description();
        }
        cDebugSession s4(c.oProgram, nullptr);
        TextBuffer oLive4;
        EXPECT_EQ(s4.RunFree(oLive4), sPlainError ? eHalt::Error : eHalt::End);
        EXPECT_EQ(oLive4.Text(), oPlainOut.Text());
        EXPECT_EQ(s4.Output(), oPlainOut.Text());
        EXPECT_EQ(s4.Failure() ? std::optional<std::string>(s4.Failure()->Description()) : std::nullopt, sPlainError);
        EXPECT_EQ(s4.StepInstruction(), sPlainError ? eHalt::Error : eHalt::End);  // it stays ended
    }
}
