// The presentation model: command scripts (open, edit, breakpoints, run, step,
// step back, pause, stop, error) and the view each leaves, which every front end
// draws as it is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InspectFixture.h"
#include "inspect/cPresentation.h"

namespace nbx::test {
namespace {

constexpr const char* kLibrary = NBX_TEST_DATA_DIR "/nbxres.vb";

// A Sub on lines 2-4 that line 6 calls.
const char* const kCalls =
    "Dim g = 1\n"          // 1
    "Sub Twice(ByVal n)\n"  // 2
    "    g = n * 2\n"      // 3
    "End Sub\n"            // 4
    "g = g + 1\n"          // 5
    "Twice(g)\n"           // 6
    "print(g)\n";          // 7

const char* const kMismatch =
    "Dim a = 1\n"
    "Sub F(ByVal s)\n"
    "    a = s & 1\n"
    "    a = a + s\n"
    "End Sub\n"
    "F(\"x\")\n";

const char* const kRunaway =
    "Sub R(ByVal n)\n"
    "    R(n + 1)\n"
    "End Sub\n"
    "R(1)\n";

struct Model {
    ScriptedHost oHost;
    cPresentation o{Parser(), kLibrary, oHost};
    explicit Model(const std::string& sText, const std::string& sName = "test.vb") { o.Open(sName, sText); }
};

// One command of a script.
enum class eDo { Compile, Run, Instruction, Line, Over, Out, Continue, Back, Pause, Stop, Break, Unbreak };
struct tCommand {
    eDo e;
    std::int32_t lArg = 0;
};
struct tExpect {
    eRunState eState;
    std::int32_t lLine;
    std::string sText;
};
struct tScript {
    const char* sName;
    const char* sProgram;
    std::vector<std::pair<tCommand, tExpect>> tSteps;
};

void Do(cPresentation& o, const tCommand& c) {
    switch (c.e) {
        case eDo::Compile: o.Compile(); break;
        case eDo::Run: o.Run(); break;
        case eDo::Instruction: o.Step(cPresentation::eStep::Instruction); break;
        case eDo::Line: o.Step(cPresentation::eStep::Line); break;
        case eDo::Over: o.Step(cPresentation::eStep::Over); break;
        case eDo::Out: o.Step(cPresentation::eStep::Out); break;
        case eDo::Continue: o.Step(cPresentation::eStep::Continue); break;
        case eDo::Back: o.StepBack(); break;
        case eDo::Pause: o.Pause(); break;
        case eDo::Stop: o.Stop(); break;
        case eDo::Break: o.ToggleLineBreakpoint(c.lArg); break;
        case eDo::Unbreak: o.ClearBreakpoints(); break;
    }
}

class Scripts : public ::testing::TestWithParam<tScript> {};

TEST_P(Scripts, EachCommandLeavesTheViewItSays) {
    const tScript& t = GetParam();
    Model m(t.sProgram);
    int i = 0;
    for (const auto& [c, x] : t.tSteps) {
        Do(m.o, c);
        const tStatus s = m.o.Status();
        EXPECT_EQ(s.eState, x.eState) << "after command " << i;
        EXPECT_EQ(s.lLine, x.lLine) << "after command " << i;
        EXPECT_EQ(s.sText, x.sText) << "after command " << i;
        ++i;
    }
}

using R = eRunState;
INSTANTIATE_TEST_SUITE_P(
    Model, Scripts,
    ::testing::Values(
        tScript{"PlainRun",
                kCalls,
                {{{eDo::Compile}, {R::Ready, 0, "Compiled, not run: Run or a step command runs it"}},
                 {{eDo::Run}, {R::Ended, 0, "Run ended"}}}},
        tScript{"BreakpointThenSteps",
                kCalls,
                {{{eDo::Break, 3}, {R::NoProgram, 0, "No program compiled: Run compiles the text"}},
                 {{eDo::Compile}, {R::Ready, 0, "Compiled, not run: Run or a step command runs it"}},
                 {{eDo::Run}, {R::Breakpoint, 3, "Stopped at a breakpoint on line 3"}},
                 {{eDo::Line}, {R::Stepped, 4, "At line 4"}},
                 {{eDo::Line}, {R::Stepped, 6, "At line 6"}},
                 {{eDo::Line}, {R::Stepped, 7, "At line 7"}},
                 {{eDo::Back}, {R::Stepped, 6, "At line 6"}},
                 {{eDo::Back}, {R::Stepped, 4, "At line 4"}},
                 {{eDo::Back}, {R::Stepped, 3, "At line 3"}},
                 {{eDo::Continue}, {R::Ended, 0, "Run ended"}}}},
        tScript{"StepIntoAndOut",
                kCalls,
                {{{eDo::Compile}, {R::Ready, 0, "Compiled, not run: Run or a step command runs it"}},
                 {{eDo::Line}, {R::Stepped, 0, "Watching the run: it stands before its first instruction"}},
                 {{eDo::Line}, {R::Stepped, 1, "At line 1"}},
                 {{eDo::Line}, {R::Stepped, 5, "At line 5"}},
                 {{eDo::Line}, {R::Stepped, 6, "At line 6"}},
                 {{eDo::Line}, {R::Stepped, 3, "At line 3"}},
                 {{eDo::Out}, {R::Stepped, 6, "At line 6"}},
                 {{eDo::Over}, {R::Stepped, 7, "At line 7"}},
                 {{eDo::Stop}, {R::Stopped, 7, "Stopped at line 7"}}}},
        tScript{"RunTimeErrorOfAPlainRun",
                kMismatch,
                {{{eDo::Compile}, {R::Ready, 0, "Compiled, not run: Run or a step command runs it"}},
                 {{eDo::Run}, {R::Error, 3, "Runtime Error: (1) Type Mismatch Line: 3"}}}},
        tScript{"DidNotCompile",
                "x = = 1\n",
                {{{eDo::Compile},
                  {R::NotCompiled, 0, "The program did not compile: the log says why. Run compiles it again"}},
                 {{eDo::Run},
                  {R::NotCompiled, 0, "The program did not compile: the log says why. Run compiles it again"}}}}),
    [](const auto& info) { return std::string(info.param.sName); });

// Finding: a breakpoint of the previous file stopped the next one's run unseen.
TEST(PresentationTest, BreakpointsBelongToTheirTextAndGoWithIt) {
    Model m(kCalls);
    m.o.ToggleLineBreakpoint(3);
    m.o.ToggleLineBreakpoint(5);
    // Three lines inserted at the top move both down; a line edited in place keeps its own.
    m.o.Edit(std::string("' a\n' b\n' c\n") + kCalls);
    EXPECT_EQ(m.o.LineBreakpoints(), (std::set<std::int32_t>{6, 8}));
    std::string sEdited = std::string("' a\n' b\n' c\n") + kCalls;
    sEdited.replace(sEdited.find("g = n * 2"), 9, "g = n * 3");
    m.o.Edit(sEdited);
    EXPECT_EQ(m.o.LineBreakpoints(), (std::set<std::int32_t>{6, 8}));
    // Deleting a breakpoint's line takes it away.
    sEdited.erase(sEdited.find("    g = n * 3\n"), 14);
    m.o.Edit(sEdited);
    EXPECT_EQ(m.o.LineBreakpoints(), (std::set<std::int32_t>{7}));
    ASSERT_TRUE(m.o.Compile());
    m.o.Run();
    EXPECT_EQ(m.o.Status().eState, eRunState::Breakpoint);
    EXPECT_EQ(m.o.Status().lLine, 7);

    // Another file: no breakpoint comes along, and its run is a plain one.
    m.o.Open("other.vb", "print(1)\nprint(2)\n");
    EXPECT_TRUE(m.o.LineBreakpoints().empty());
    EXPECT_FALSE(m.o.HasBreakpoints());
    EXPECT_EQ(m.o.Session(), nullptr);
    ASSERT_TRUE(m.o.Compile());
    m.o.Run();
    EXPECT_EQ(m.o.Status().eState, eRunState::Ended);
    EXPECT_EQ(m.o.TakeOutput().sText, "1\r\n2\r\n");
}

// Finding (fuzz_presentation): after an edit the run of the program compiled
// before stopped on the breakpoints' old line numbers while the model held the
// moved ones, so the stop did not stand on a breakpoint; a breakpoint set after
// the edit, or a run started after it, missed the statements of its line.
TEST(PresentationTest, BreakpointsOfAnEditedTextStopTheRunWhereTheyStandInTheCompiledText) {
    Model m(kCalls);
    ASSERT_TRUE(m.o.Compile());
    m.o.ToggleLineBreakpoint(5);
    m.o.Step(cPresentation::eStep::Line);
    m.o.Edit(std::string("' a\n' b\n' c\n") + kCalls);
    ASSERT_EQ(m.o.LineBreakpoints(), (std::set<std::int32_t>{8}));
    ASSERT_TRUE(m.o.IsStale());
    m.o.Step(cPresentation::eStep::Continue);
    EXPECT_EQ(m.o.Status().eState, eRunState::Breakpoint);
    EXPECT_EQ(m.o.Status().lLine, 5);
    EXPECT_TRUE(m.o.StandsOnBreakpoint());
    // Line 10 of the edited text is line 7 of the compiled one; line 1 is new.
    m.o.ToggleLineBreakpoint(10);
    m.o.ToggleLineBreakpoint(1);
    m.o.Step(cPresentation::eStep::Continue);
    EXPECT_EQ(m.o.Status().eState, eRunState::Breakpoint);
    EXPECT_EQ(m.o.Status().lLine, 7);
    EXPECT_TRUE(m.o.StandsOnBreakpoint());
    // A run started now stops on both, in the compiled text's lines.
    m.o.Run();
    EXPECT_EQ(m.o.Status().lLine, 5);
    m.o.Step(cPresentation::eStep::Continue);
    EXPECT_EQ(m.o.Status().lLine, 7);
    m.o.Step(cPresentation::eStep::Continue);
    EXPECT_EQ(m.o.Status().eState, eRunState::Ended);
    // Compiled again, the run has the edited text's lines.
    ASSERT_TRUE(m.o.Compile());
    m.o.Run();
    EXPECT_EQ(m.o.Status().eState, eRunState::Breakpoint);
    EXPECT_EQ(m.o.Status().lLine, 8);
}

// Finding (fuzz_presentation): a stop asked for between two commands (from
// another thread, or the event pump after a command ended) was forgotten by a
// step back, which made the run anew, and left for later by a command that met
// an address breakpoint on the first instruction; it ends the run where it
// stands, as it ends any other next command.
TEST(PresentationTest, AStopAskedForBetweenCommandsEndsTheRunAtTheNext) {
    {
        Model m(kCalls);
        ASSERT_TRUE(m.o.Compile());
        ASSERT_TRUE(m.o.ToggleAddressBreakpoint(0));
        m.o.Step(cPresentation::eStep::Line);
        ASSERT_EQ(m.o.Machine().lSteps, 0);
        m.o.RequestStop();
        m.o.Step(cPresentation::eStep::Over);
        EXPECT_EQ(m.o.Session()->Outcome(), cDebugSession::eOutcome::Stopped);
        EXPECT_EQ(m.o.Status().eState, eRunState::Stopped);
        EXPECT_EQ(m.o.Machine().lSteps, 0);
    }
    Model m(kCalls);
    ASSERT_TRUE(m.o.Compile());
    m.o.Step(cPresentation::eStep::Line);
    m.o.Step(cPresentation::eStep::Line);
    m.o.Step(cPresentation::eStep::Line);
    ASSERT_EQ(m.o.Status().lLine, 5);
    const std::int64_t lSteps = m.o.Machine().lSteps;
    m.o.RequestStop();
    m.o.StepBack();
    EXPECT_EQ(m.o.Session()->Outcome(), cDebugSession::eOutcome::Stopped);
    EXPECT_EQ(m.o.Status().sText, "Stopped at line 5");
    EXPECT_EQ(m.o.Machine().lSteps, lSteps);
    // A stopped run still goes to any step by replay.
    cDebugSession oSession(m.o.Program(), &m.oHost);
    oSession.Start(7);
    oSession.StepLine();
    oSession.StepLine();
    oSession.RequestStop();
    EXPECT_TRUE(oSession.GoToStep(1));
    EXPECT_EQ(oSession.Outcome(), cDebugSession::eOutcome::Stopped);
    EXPECT_TRUE(oSession.GoToStep(1));
    EXPECT_EQ(oSession.Outcome(), cDebugSession::eOutcome::Running);
    EXPECT_EQ(oSession.Steps(), 1);
}

// Finding (fuzz_presentation): Continue from a breakpoint on a line that calls
// a procedure stopped on the same line again when the call returned into it, a
// stop that stood on no breakpoint (the listing showed none at the pc).
TEST(PresentationTest, ABreakpointOnACallStopsWhereItsLineBeginsNotOnTheReturn) {
    const std::string sProgram =
        "Function F(ByVal n)\n"  // 1
        "    F = n * 2\n"        // 2
        "End Function\n"         // 3
        "print(F(1) + F(2))\n"  // 4
        "print(3)\n";            // 5
    struct tCase {
        std::set<std::int32_t> tBreaks;
        std::vector<std::int32_t> tStops;  // the lines of the breakpoint stops, in order
    };
    for (const tCase& c : {tCase{{4}, {4}}, tCase{{2, 4}, {4, 2, 2}}, tCase{{4, 5}, {4, 5}}}) {
        Model m(sProgram);
        ASSERT_TRUE(m.o.Compile());
        m.o.SetLineBreakpoints(c.tBreaks);
        std::vector<std::int32_t> tStops;
        m.o.Run();
        for (int i = 0; i < 10 && m.o.Status().eState == eRunState::Breakpoint; ++i) {
            EXPECT_TRUE(m.o.StandsOnBreakpoint()) << "line " << m.o.Status().lLine;
            tStops.push_back(m.o.Status().lLine);
            m.o.Step(cPresentation::eStep::Continue);
        }
        EXPECT_EQ(tStops, c.tStops);
        EXPECT_EQ(m.o.Status().eState, eRunState::Ended);
        EXPECT_EQ(m.o.TakeOutput().sText, "6\r\n3\r\n");
    }
}

// Finding (fuzz_presentation): a stop pressed while the error of a plain run
// was taken up under watch (the run made again to the failing instruction) left
// the status at "Runtime Error: " with no error in the run, which stood stopped
// short of it; it shows the stop where the run stands.
TEST(PresentationTest, AStopWhileTheErrorOfAPlainRunIsTakenUpShowsTheStop) {
    Model m("Dim i = 0\nWhile i < 100\n    i = i + 1\nWend\nprint(1 / \"x\")\n");
    ASSERT_TRUE(m.o.Compile());
    int iPumps = 0;
    m.oHost.fnPump = [&] {
        if (++iPumps == 1) m.o.RequestStop();
    };
    m.o.Run();
    ASSERT_GE(iPumps, 1);
    const cDebugSession* p = m.o.Session();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Outcome(), cDebugSession::eOutcome::Stopped);
    EXPECT_FALSE(p->Failure().has_value());
    const tStatus s = m.o.Status();
    EXPECT_EQ(s.eState, eRunState::Stopped);
    EXPECT_EQ(s.lLine, p->Line());
    EXPECT_EQ(s.sText, "Stopped at line " + std::to_string(p->Line()));
    EXPECT_TRUE(m.o.RunHint().empty());
    // Without the stop the same run shows its error, named as stepping names it.
    m.oHost.fnPump = nullptr;
    m.o.Run();
    EXPECT_EQ(m.o.Status().eState, eRunState::Error);
    EXPECT_EQ(m.o.Status().lLine, 5);
    EXPECT_TRUE(m.o.Machine().bNamed);
}

// Finding: after New or Open the old program, output and status stayed shown.
TEST(PresentationTest, OpenForgetsTheProgramAndTheRun) {
    Model m(kCalls, "calls.vb");
    ASSERT_TRUE(m.o.Compile());
    m.o.Step(cPresentation::eStep::Line);
    m.o.Step(cPresentation::eStep::Line);
    ASSERT_EQ(m.o.Status().lLine, 1);
    EXPECT_EQ(m.o.Title(), "Execution Window - calls.vb");
    m.o.Open("", "");
    EXPECT_EQ(m.o.Title(), "Execution Window - Untitled");
    EXPECT_FALSE(m.o.HasProgram());
    EXPECT_TRUE(m.o.Listing().empty());
    EXPECT_TRUE(m.o.SymbolLines().empty());
    EXPECT_FALSE(m.o.Machine().bShown);
    EXPECT_EQ(m.o.Status().eState, eRunState::NoProgram);
    EXPECT_TRUE(m.o.TakeOutput().sText.empty());
}

// Finding: after an edit a click on a line selected the old line's instructions.
TEST(PresentationTest, AnEditTurnsTheLinksOffUntilTheNextCompilation) {
    Model m(kCalls);
    ASSERT_TRUE(m.o.Compile());
    const std::vector<std::int32_t> tLine2 = m.o.InstructionsOfLine(5);
    ASSERT_FALSE(tLine2.empty());
    EXPECT_EQ(m.o.SpanOfInstruction(tLine2.front()).lFirstLine, 5);
    m.o.Edit(std::string("' one\n' two\n' three\n") + kCalls);
    EXPECT_TRUE(m.o.IsStale());
    EXPECT_TRUE(m.o.InstructionsOfLine(5).empty());
    EXPECT_EQ(m.o.SpanOfInstruction(tLine2.front()).lFirstLine, 0);
    EXPECT_NE(m.o.Status().sText.find("the panes show the text compiled last"), std::string::npos);
    ASSERT_TRUE(m.o.Compile());
    EXPECT_FALSE(m.o.IsStale());
    const std::vector<std::int32_t> tLine8 = m.o.InstructionsOfLine(8);
    ASSERT_EQ(tLine8.size(), tLine2.size());
    EXPECT_EQ(m.o.SpanOfInstruction(tLine8.front()).lFirstLine, 8);
}

// The engine pumps the host's events while it reads the text, and a user may type
// then: the compilation goes on with the text it started with (the monkey found
// it reading the text the edit had freed), and the edit leaves the result stale.
TEST(PresentationTest, AnEditDuringTheCompilationLeavesItStale) {
    Model m(kCalls);
    Parser().SetHost(&m.oHost);
    const std::string sEdited = std::string(kCalls) + "print(g + 1)\n";
    int iEdits = 0;
    m.oHost.fnPump = [&] {
        if (iEdits++ == 0) m.o.Edit(sEdited + std::string(4096, ' '));
        else if (iEdits == 2) m.o.Edit(sEdited);
    };
    const bool bOk = m.o.Compile();
    Parser().SetHost(nullptr);
    m.oHost.fnPump = nullptr;
    ASSERT_GE(iEdits, 2);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(m.o.CompiledText(), kCalls);
    EXPECT_EQ(m.o.Text(), sEdited);
    EXPECT_TRUE(m.o.IsStale());
    ASSERT_TRUE(m.o.Compile());
    EXPECT_FALSE(m.o.IsStale());
    EXPECT_EQ(m.o.CompiledText(), sEdited);
}

// Finding: F5 showed fewer names, no frames and a vaguer hint than stepping.
TEST(PresentationTest, AnErrorOfAPlainRunShowsWhatSteppingShows) {
    Model plain(kMismatch);
    ASSERT_TRUE(plain.o.Compile());
    plain.o.Run();
    Model stepped(kMismatch);
    ASSERT_TRUE(stepped.o.Compile());
    stepped.o.Step(cPresentation::eStep::Continue);
    ASSERT_EQ(plain.o.Status(), stepped.o.Status());
    EXPECT_EQ(plain.o.Status().eState, eRunState::Error);
    EXPECT_EQ(plain.o.RunHint(), stepped.o.RunHint());
    EXPECT_NE(plain.o.RunHint().find("(string & integer)"), std::string::npos) << plain.o.RunHint();
    const tMachineView v = plain.o.Machine();
    EXPECT_TRUE(v.bNamed);
    EXPECT_EQ(v, stepped.o.Machine());
    EXPECT_EQ(plain.o.VarCells(0, v.lVarCount), stepped.o.VarCells(0, v.lVarCount));
    EXPECT_EQ(plain.o.AddrCells(0, v.lAddrCount), stepped.o.AddrCells(0, v.lAddrCount));
    const std::vector<tCell> tVar = plain.o.VarCells(0, v.lVarCount);
    ASSERT_GE(tVar.size(), 3u);
    EXPECT_EQ(tVar[0].sFrame, kMainFrame);
    EXPECT_EQ(tVar[1].sName, "F");
    EXPECT_EQ(tVar[1].sFrame, "F");
    EXPECT_EQ(tVar[2].sName, "s");
    EXPECT_EQ(plain.o.AddrCells(0, 3).at(1).sName, "F frame");
}

// Step Out in the main program has no call to return from: it runs on, and the
// status says why it went that far; inside a call it is an ordinary step.
TEST(PresentationTest, StepOutOfTheMainProgramSaysWhyItRanOn) {
    struct tCase {
        std::int32_t lBreak;
        eRunState eState;
        std::string sText;
    };
    for (const tCase& c :
         {tCase{0, eRunState::Ended, "Run ended: Step Out in the main program has no call to return from"},
          tCase{7, eRunState::Breakpoint,
                "No call to return from in the main program: Step Out ran on to the breakpoint on line 7"}}) {
        SCOPED_TRACE(c.sText);
        Model m(kCalls);
        ASSERT_TRUE(m.o.Compile());
        if (c.lBreak) m.o.ToggleLineBreakpoint(c.lBreak);
        m.o.Step(cPresentation::eStep::Line);
        m.o.Step(cPresentation::eStep::Line);
        ASSERT_EQ(m.o.Status().lLine, 1);
        m.o.Step(cPresentation::eStep::Out);
        EXPECT_EQ(m.o.Status().eState, c.eState);
        EXPECT_EQ(m.o.Status().sText, c.sText);
    }
    // Inside the Sub it returns to the caller, and the words are the usual ones.
    Model m(kCalls);
    ASSERT_TRUE(m.o.Compile());
    m.o.ToggleLineBreakpoint(3);
    m.o.Step(cPresentation::eStep::Continue);
    m.o.Step(cPresentation::eStep::Out);
    EXPECT_EQ(m.o.Status().sText, "At line 6");
    m.o.Step(cPresentation::eStep::Continue);
    EXPECT_EQ(m.o.Status().sText, "Run ended");
}

// A pause or a stop in code that belongs to no line (a procedure's entry) says
// so instead of naming a line 0.
TEST(PresentationTest, APauseInCodeOfNoLineSaysSo) {
    // Into R, onto its entry, which comes before its first line: by single
    // instructions (then Stop), or by a Continue in slices of one (then Pause).
    const auto toTheEntry = [](Model& m, bool bSlices) {
        ASSERT_TRUE(m.o.Compile());
        m.o.Step(cPresentation::eStep::Instruction);
        if (bSlices) {
            m.o.SetSlice(1);
            m.o.Step(cPresentation::eStep::Continue);
        }
        for (int i = 0; i < 50 && !(m.o.Machine().lDepth > 0 && m.o.Machine().lLine == 0); ++i) {
            if (bSlices) m.o.Resume();
            else m.o.Step(cPresentation::eStep::Instruction);
        }
        ASSERT_GT(m.o.Machine().lDepth, 0);
        ASSERT_EQ(m.o.Machine().lLine, 0);
    };
    Model stopped(kRunaway);
    toTheEntry(stopped, false);
    stopped.o.Stop();
    EXPECT_EQ(stopped.o.Status().sText, "Stopped in code of no line of the program");
    Model paused(kRunaway);
    toTheEntry(paused, true);
    ASSERT_TRUE(paused.o.IsMidCommand());
    paused.o.Pause();
    EXPECT_EQ(paused.o.Status().eState, eRunState::Paused);
    EXPECT_EQ(paused.o.Status().sText, "Paused in code of no line of the program");
}

// Finding: Step Back undid one instruction even after Step Line.
TEST(PresentationTest, StepBackUndoesTheLastStepByItsOwnUnit) {
    Model m(kCalls);
    ASSERT_TRUE(m.o.Compile());
    m.o.Step(cPresentation::eStep::Line);
    m.o.Step(cPresentation::eStep::Line);
    m.o.Step(cPresentation::eStep::Line);
    const std::int64_t lAtLine5 = m.o.Machine().lSteps;
    m.o.Step(cPresentation::eStep::Line);
    ASSERT_EQ(m.o.Status().lLine, 6);
    m.o.Step(cPresentation::eStep::Instruction);
    const std::int64_t lAfterOne = m.o.Machine().lSteps;
    EXPECT_EQ(m.o.StepBackUnit(), "instruction");
    m.o.StepBack();
    EXPECT_EQ(m.o.Machine().lSteps, lAfterOne - 1);
    EXPECT_EQ(m.o.StepBackUnit(), "line");
    m.o.StepBack();
    EXPECT_EQ(m.o.Status().lLine, 5);
    EXPECT_EQ(m.o.Machine().lSteps, lAtLine5);
}

// Finding: a stop deep in a recursion cost time with the square of the depth.
// The cells of any range are named and framed as a walk over the whole stack
// names them.
TEST(PresentationTest, CellsOfADeepStackByRange) {
    const std::string sProgram =
        "Dim d = 0\nSub R(ByVal n)\n    Dim here\n    here = n\n    If n < 3000 Then R(n + 1)\n    d = n\nEnd Sub\nR(1)\n";
    Model m(sProgram);
    ASSERT_TRUE(m.o.Compile());
    m.o.ToggleLineBreakpoint(6);
    m.o.Run();
    ASSERT_EQ(m.o.Status().eState, eRunState::Breakpoint);
    const tMachineView v = m.o.Machine();
    EXPECT_EQ(v.lDepth, 3000);
    const std::vector<tCell> tAll = m.o.Session()->VarCells();
    ASSERT_EQ(static_cast<std::int32_t>(tAll.size()), v.lVarCount);
    for (const std::int32_t lFrom : {0, 1, v.lVarCount / 2, v.lVarCount - 5}) {
        const std::vector<tCell> tPart = m.o.VarCells(lFrom, 5);
        ASSERT_EQ(tPart.size(), 5u);
        for (std::size_t i = 0; i < tPart.size(); ++i) EXPECT_EQ(tPart[i], tAll[static_cast<std::size_t>(lFrom) + i]);
    }
    EXPECT_EQ(m.o.VarCells(v.lFrameVarFrom, 3).at(2).sName, "here");
    EXPECT_EQ(m.o.VarCells(v.lFrameVarFrom, 3).at(2).sValue, "3000");
    EXPECT_EQ(m.o.AddrCells(v.lFrameAddrFrom, 3).at(1).sName, "R frame");
}

// A plain run in slices: a pause between two slices is taken up where the run
// stands, nothing run again; the output arrives as it grows.
TEST(PresentationTest, APlainRunInSlicesPausesWithoutReplay) {
    Model m("Dim i = 0\nWhile True\n    i = i + 1\n    If i Mod 1000 = 0 Then print(i)\nWend\n");
    ASSERT_TRUE(m.o.Compile());
    m.o.SetSlice(20000);
    m.o.Run();
    EXPECT_TRUE(m.o.IsRunningFree());
    EXPECT_TRUE(m.o.IsMidCommand());
    EXPECT_EQ(m.o.Status().sText, "Running...");
    for (int i = 0; i < 5; ++i) m.o.Resume();
    const tOutputUpdate oOut = m.o.TakeOutput();
    EXPECT_FALSE(oOut.sText.empty());
    EXPECT_TRUE(oOut.bReplace);
    const std::int64_t lSteps = m.o.Machine().lSteps;
    EXPECT_EQ(lSteps, 6 * 20000);
    EXPECT_FALSE(m.o.Machine().bNamed);
    m.o.Pause();
    EXPECT_EQ(m.o.Status().eState, eRunState::Paused);
    EXPECT_EQ(m.o.Session()->ReplayedSteps(), 0);
    EXPECT_EQ(m.o.Machine().lSteps, lSteps);
    EXPECT_TRUE(m.o.Machine().bNamed);
    EXPECT_EQ(m.o.VarCells(0, 1).at(0).sName, "i");
    EXPECT_TRUE(m.o.TakeOutput().sText.empty());
    m.o.Step(cPresentation::eStep::Line);
    EXPECT_EQ(m.o.Status().eState, eRunState::Stepped);
    m.o.Stop();
    EXPECT_EQ(m.o.Status().eState, eRunState::Stopped);
}

// A runaway recursion ends with "Out of stack space" in slices too, named.
TEST(PresentationTest, RunawayRecursionEndsInSlices) {
    Model m(kRunaway);
    ASSERT_TRUE(m.o.Compile());
    m.o.SetSlice(1 << 20);
    m.o.Run();
    for (int i = 0; i < 10000 && m.o.IsMidCommand(); ++i) m.o.Resume();
    const tStatus s = m.o.Status();
    EXPECT_EQ(s.eState, eRunState::Error);
    EXPECT_NE(s.sText.find("Out of stack space"), std::string::npos) << s.sText;
    const tMachineView v = m.o.Machine();
    EXPECT_GT(v.lDepth, 10000);
    EXPECT_EQ(m.o.VarCells(v.lFrameVarFrom, 2).at(1).sName, "n");
}

TEST(PresentationTest, DiagnosticsHaveTheirPlaceAndAdvice) {
    Model m("Dim total = 1\nprint(totl)\n");
    EXPECT_FALSE(m.o.Compile());
    ASSERT_FALSE(m.o.Diagnostics().empty());
    const tDiagnostic& d = m.o.Diagnostics().front();
    EXPECT_EQ(d.lLine, 2);
    EXPECT_GT(d.lCol, 0);
    EXPECT_EQ(d.iCode, 6);
    EXPECT_NE(d.sHint.find("total"), std::string::npos) << d.sHint;

    Model syntax("Dim x\nx = = 1\n");
    EXPECT_FALSE(syntax.o.Compile());
    ASSERT_FALSE(syntax.o.Diagnostics().empty());
    EXPECT_EQ(syntax.o.Diagnostics().front().iCode, kDiagSyntax);
    EXPECT_EQ(syntax.o.Diagnostics().front().lLine, 2);
    EXPECT_EQ(syntax.o.Diagnostics().front().lCol, 5);
}

TEST(PresentationTest, TheListingInColumns) {
    Model m(kCalls);
    ASSERT_TRUE(m.o.Compile());
    const std::vector<tListingRow>& t = m.o.Listing();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.front().lAddress, 0);
    EXPECT_EQ(t.front().sMnemonic, "INDATA");
    bool bLine6 = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(m.o.ListingRowOf(t[i].lAddress), static_cast<std::int32_t>(i));
        if (t[i].lLine == 3) bLine6 = true;
    }
    EXPECT_TRUE(bLine6);
}

}  // namespace
}  // namespace nbx::test

namespace nbx::test {
namespace {

// The front end's panes show the text compiled last, with each node's
// instructions, also after the text was edited.
TEST(PresentationTest, TheFrontEndOfTheTextCompiledLast) {
    cViewGrammar oGrammar;
    std::string sError;
    ASSERT_TRUE(oGrammar.Load(NBX_TEST_DATA_DIR "/nbx.cgt", sError)) << sError;
    Model m(kCalls);
    ASSERT_TRUE(m.o.Compile());
    m.o.Edit("print(1)\n");
    const tFrontEnd& f = m.o.FrontEnd(oGrammar);
    EXPECT_TRUE(f.bAccepted);
    ASSERT_FALSE(f.tTokens.empty());
    EXPECT_EQ(f.tTokens.front().sText, "Dim");
    // The Sub's statement on line 3 produced instructions of its own.
    bool bLine3 = false;
    ParseTree oTree;
    for (const ParseStep& o : f.tSteps) oTree.Add(o);
    ASSERT_EQ(f.tAddresses.size(), oTree.Nodes().size());
    for (std::size_t i = 0; i < f.tAddresses.size(); ++i)
        if (!f.tAddresses[i].empty() && oTree.Nodes()[i].Span.StartLine == 3) bLine3 = true;
    EXPECT_TRUE(bLine3);
    // A text that does not compile still has its tokens and the steps to the error.
    m.o.Edit("x = = 1\n");
    EXPECT_FALSE(m.o.Compile());
    const tFrontEnd& g = m.o.FrontEnd(oGrammar);
    EXPECT_FALSE(g.bAccepted);
    EXPECT_EQ(g.tTokens.front().sText, "x");
    ASSERT_FALSE(g.tSteps.empty());
    EXPECT_TRUE(IsErrorStep(g.tSteps.back()));
}

}  // namespace
}  // namespace nbx::test
