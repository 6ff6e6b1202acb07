// Plays every view script (tests/scripts/) through the presentation model: the
// views the desktop and the page must show are the ones the model gives.

#include <gtest/gtest.h>

#include <sstream>

#include "InspectFixture.h"
#include "ViewScript.h"
#include "inspect/cPresentation.h"

namespace nbx::test {
namespace {

// Plays each script as one GoogleTest case, in which every line is either a command to a fresh
// cPresentation or an expectation on it. The text the model hands out is gathered after each line,
// so an "output" expectation sees all that the lines before it produced. The small helpers turn
// model state into the one-line strings a script holds, and the comparison is then of plain text.
std::string Joined(const std::set<std::int32_t>& t) {
    std::string s;
    for (const std::int32_t l : t) s += (s.empty() ? "" : ",") + std::to_string(l);
    return s;
}

// After the erase, i stands on the "\n", so the search goes on from there. A "\r" with no "\n"
// behind it stays.
std::string Unix(std::string s) {
    for (std::size_t i = s.find("\r\n"); i != std::string::npos; i = s.find("\r\n", i)) s.erase(i, 1);
    return s;
}

std::string Escaped(const std::string& s) {
    std::string t;
    for (const char c : s) t += c == '\n' ? std::string("\\n") : std::string(1, c);
    return t;
}

// The text of a cell as a script writes it.
std::string CellText(const tCell& c) {
    return std::to_string(c.lIndex) + " | " + (c.sName.empty() ? "-" : c.sName) + " | " + c.sTypeName + " | " +
           c.sValue + " | " + c.sFrame;
}

class PlayScripts : public ::testing::TestWithParam<std::string> {};

TEST_P(PlayScripts, TheModelShowsWhatTheScriptExpects) {
    ScriptedHost oHost;
    cPresentation o(Parser(), NBX_TEST_DATA_DIR "/nbxres.vb", oHost);
    std::string sOutput;
    for (const tScriptLine& l : ReadViewScript(GetParam())) {
        SCOPED_TRACE(GetParam() + ":" + std::to_string(l.lLine));
        const std::string& c = l.sCommand;
        if (c == "open") o.Open(l.sArg, l.sText);
        else if (c == "edit") o.Edit(l.sText);
        else if (c == "break") o.ToggleLineBreakpoint(std::stoi(l.sArg));
        else if (c == "clear") o.ClearBreakpoints();
        else if (c == "compile") o.Compile();
        else if (c == "run") {
            // A failed compile skips the run, and the script plays on, so its next lines can check
            // what the model shows then.
            if (o.Compile()) o.Run();
        } else if (c == "step") o.Step(cPresentation::eStep::Instruction);
        else if (c == "line") o.Step(cPresentation::eStep::Line);
        else if (c == "over") o.Step(cPresentation::eStep::Over);
        else if (c == "out") o.Step(cPresentation::eStep::Out);
        else if (c == "continue") o.Step(cPresentation::eStep::Continue);
        else if (c == "back") o.StepBack();
        else if (c == "stop") o.Stop();
        const tOutputUpdate oOut = o.TakeOutput();
        // bReplace drops what was gathered so far; without it the new text is appended.
        sOutput = (oOut.bReplace ? std::string() : sOutput) + oOut.sText;
        if (c != "expect") continue;
        const std::string& x = l.sArg;
        if (x == "status") EXPECT_EQ(o.Status().sText, l.sText);
        else if (x == "title") EXPECT_EQ(o.Title(), l.sText);
        else if (x == "breakpoints") EXPECT_EQ(Joined(o.LineBreakpoints()), l.sText);
        else if (x == "output") EXPECT_EQ(Escaped(Unix(sOutput)), l.sText);
        else if (x == "var" || x == "addr") {
            // std::stoi stops at the first character that is no digit, so the expected text itself
            // names the cell: "3 | x | ..." asks for cell 3.
            const std::int32_t lIndex = std::stoi(l.sText);
            const std::vector<tCell> t = x == "var" ? o.VarCells(lIndex, 1) : o.AddrCells(lIndex, 1);
            // Fatal, unlike the other expectations, because t[0] is read next.
            ASSERT_EQ(t.size(), 1u) << "no cell " << lIndex;
            EXPECT_EQ(CellText(t[0]), l.sText);
        } else if (x == "cells") {
            std::istringstream in(l.sText);
            std::string sStack;
            std::int32_t lCount = -1;
            in >> sStack >> lCount;
            const tMachineView v = o.Machine();
            EXPECT_EQ(sStack == "var" ? v.lVarCount : v.lAddrCount, lCount);
        }
    }
}

// GoogleTest takes only letters, digits and underscores here, and no name twice:
// "dir/step-over.txt" gives step_over, and so would "dir/step_over.txt".
std::string ScriptName(const ::testing::TestParamInfo<std::string>& info) {
    std::string s = info.param.substr(info.param.rfind('/') + 1);
    s = s.substr(0, s.rfind('.'));
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(ViewScripts, PlayScripts, ::testing::ValuesIn(ViewScripts(NBX_VIEW_SCRIPTS_DIR)), ScriptName);

}  // namespace
}  // namespace nbx::test
