// nbx lsp with a real client: headless Neovim's built-in LSP client
// (tests/lsp/nvim/client.lua) opens a program with an error and one without, and
// this test reads back what the client got: diagnostics with the advice, that
// they go when the fix is typed, hover, the definition jump, document symbols,
// semantic tokens by the announced legend, the code lens with the bytecode, and
// a clean shutdown.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "ChildProcess.h"

using json = nlohmann::json;
using namespace nbx::test;

namespace {

// Neovim runs once for the whole fixture. SetUpTestSuite writes two programs to a temporary
// folder, starts the client script on them and reads its findings from a JSON file into moOut. The
// NeovimClient tests then only read that value and the child's result, so they can run in any
// order. The last test stands apart: it takes the configuration out of the README and starts a
// Neovim of its own with it.
const char* const kGood =
    "Dim total = 0  ' the sum\n"
    "Sub Add(ByVal n)\n"
    "    total = total + n\n"
    "End Sub\n"
    "Add(5)\n"
    "print(total)\n";
// cuont is a misspelling of count, close enough for the advice to name the right variable. It
// covers characters 6 to 11 of the second line.
const char* const kBad = "Dim count = 1\nprint(cuont)\n";

// Binary mode keeps the line feeds as they are. The stream is a temporary that closes at the end
// of the statement, so the file is complete before a child process reads it.
void Write(const std::filesystem::path& p, const char* s) { std::ofstream(p, std::ios::binary) << s; }

class NeovimClient : public ::testing::Test {
protected:
    // The process id in the folder's name keeps test processes that run at the same time out of
    // each other's files.
    static void SetUpTestSuite() {
        const std::filesystem::path oDir =
            std::filesystem::temp_directory_path() / ("nbx-nvim-" + std::to_string(::getpid()));
        std::filesystem::create_directories(oDir);
        Write(oDir / "good.vb", kGood);
        Write(oDir / "bad.vb", kBad);
        const std::string sSetup = "lua NBX_EXE='" NBX_TEST_BIN_DIR "/nbx' NBX_DIR='" + oDir.string() +
                                   "' NBX_OUT='" + (oDir / "out.json").string() + "'";
        tChildOptions o;
        o.sWorkDir = oDir.string();
        o.iTimeoutSeconds = 120;
        // The options keep the user's own configuration, shada file and swap files out of the run.
        // The commands run in the order given, so the globals in sSetup are set before the script
        // reads them.
        moRun = RunChild(NBX_NVIM, {"--headless", "-u", "NONE", "-i", "NONE", "-n", "-c", sSetup, "-c",
                                    "luafile " NBX_NVIM_SCRIPT},
                         o);
        const std::string sOut = ReadFileBytes((oDir / "out.json").string());
        // With exceptions off, a missing or cut-off file gives a discarded value instead of
        // throwing. The is_object() check at the start of the tests then reports it.
        moOut = json::parse(sOut, nullptr, false);
        std::error_code ec;
        std::filesystem::remove_all(oDir, ec);
    }
    // Static, because GoogleTest makes a new fixture object for every test, while the run must be
    // shared.
    static tChildResult moRun;
    static json moOut;
};
tChildResult NeovimClient::moRun;
json NeovimClient::moOut;

TEST_F(NeovimClient, RanToTheEnd) {
    EXPECT_EQ(moRun.iExit, 0) << moRun.sErr;
    EXPECT_FALSE(moRun.bTimedOut);
    ASSERT_TRUE(moOut.is_object()) << moRun.sOut << moRun.sErr;
    EXPECT_FALSE(moOut.contains("error")) << moOut.value("error", "");
    EXPECT_EQ(moOut.value("initialized", false), true);
    // The default of -1 makes a missing key fail like a wrong status.
    EXPECT_EQ(moOut.value("exit_code", -1), 0);  // shutdown, then exit
}

TEST_F(NeovimClient, DiagnosticsWithAdviceThatGoAsTheFixIsTyped) {
    ASSERT_TRUE(moOut.is_object());
    // moOut is not const, so [] on a missing key gives null, which does not equal 0 and fails the
    // test.
    EXPECT_EQ(moOut["good_diagnostics"], 0);
    const json& d = moOut["bad_diagnostics"];
    ASSERT_EQ(d.size(), 1u) << d.dump();
    EXPECT_EQ(d[0]["lnum"], 1);  // line 2, the name cuont
    EXPECT_EQ(d[0]["col"], 6);
    EXPECT_EQ(d[0]["end_col"], 11);
    EXPECT_EQ(d[0]["severity"], 1);
    EXPECT_NE(d[0]["message"].get<std::string>().find("Variable/Function Not Defined"), std::string::npos);
    ASSERT_EQ(d[0]["related"].size(), 1u);
    // The advice names count, the declared variable, not the misspelled word.
    EXPECT_NE(d[0]["related"][0].get<std::string>().find("'count'"), std::string::npos);
    EXPECT_EQ(moOut["fixed"], true);
}

TEST_F(NeovimClient, HoverDefinitionAndSymbols) {
    ASSERT_TRUE(moOut.is_object());
    const std::string sVar = moOut.value("hover_variable", "");
    EXPECT_NE(sVar.find("Dim total = 0"), std::string::npos) << sVar;
    EXPECT_NE(sVar.find("variable `total`, global, declared at line 1"), std::string::npos) << sVar;
    EXPECT_NE(moOut.value("hover_builtin", "").find("Sub print(value)"), std::string::npos);
    EXPECT_NE(moOut.value("hover_keyword", "").find("**Sub** (keyword)"), std::string::npos);
    // Lines count from 1 here but columns from 0, so Add, behind the four characters of "Sub ", is
    // at 4. The symbols below count columns from 1 and have the same name at 5.
    EXPECT_EQ(moOut["definition"], json({2, 4}));  // Add( on line 5 jumps to Sub Add
    EXPECT_EQ(moOut["symbols"], json::parse(R"([{"text":"[Variable] total","lnum":1,"col":5},
                                                 {"text":"[Function] Add","lnum":2,"col":5},
                                                 {"text":"[Variable] n","lnum":2,"col":15}])"));
}

TEST_F(NeovimClient, ReferencesAndCompletion) {
    ASSERT_TRUE(moOut.is_object());
    // total: declared on line 1, used twice on line 3 and once on line 6 (rows and columns from 1).
    EXPECT_EQ(moOut["references"], json::parse("[[1,5],[3,5],[3,13],[6,7]]"));
    const json& c = moOut["completion"];
    ASSERT_TRUE(c.is_object()) << c.dump();
    // The list mixes names of the program, built-in functions and keywords, so a source that drops
    // out of the completion is noticed.
    for (const char* s : {"total", "n", "Add", "print", "cstr", "While", "End"}) EXPECT_TRUE(c.contains(s)) << s;
    EXPECT_EQ(c.value("Add", ""), "Function");
    EXPECT_EQ(c.value("total", ""), "Variable");
    EXPECT_EQ(c.value("While", ""), "Keyword");
}

TEST_F(NeovimClient, SemanticTokensAreTheEnginesCut) {
    ASSERT_TRUE(moOut.is_object());
    std::vector<std::string> t;
    for (const json& s : moOut["tokens"]) t.push_back(s.get<std::string>());
    // Each entry is line:column, both from 1, then the type and the text. Parentheses get no
    // token: after Add at 2:5 the next one is ByVal at 2:9.
    const std::vector<std::string> tFirstLines = {
        "1:1 keyword Dim",  "1:5 variable total", "1:11 operator =", "1:13 number 0", "1:16 comment ' the sum",
        "2:1 keyword Sub",  "2:5 function Add",   "2:9 keyword ByVal", "2:15 variable n"};
    ASSERT_GE(t.size(), tFirstLines.size());
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + tFirstLines.size()), tFirstLines);
    EXPECT_EQ(t.back(), "6:7 variable total");
    EXPECT_NE(std::find(t.begin(), t.end(), "5:1 function Add"), t.end());
}

TEST_F(NeovimClient, CodeLensShowsTheProceduresBytecode) {
    ASSERT_TRUE(moOut.is_object());
    EXPECT_EQ(moOut["lenses"], 1);
    EXPECT_EQ(moOut.value("lens_title", ""), "Bytecode");
    const std::string s = moOut.value("listing", "");
    EXPECT_NE(s.find("IFETCH local 1 (n)    ' line 3"), std::string::npos) << s;
    EXPECT_NE(s.find("ISTORE global 0 (total)"), std::string::npos) << s;
    EXPECT_EQ(s.substr(s.size() - std::string("IRETURN    ' line 4\n").size()), "IRETURN    ' line 4\n") << s;
    EXPECT_EQ(moOut.value("shown", ""), "Bytecode of Add:\n" + s);  // vim.lsp.codelens.run() on its line
}

// The set-up editors/README.md gives for Neovim, as written there (with this
// build's nbx): opening a program with an error shows its diagnostic.
TEST(NeovimSetUp, TheReadmesInitLuaWorks) {
    const std::string sReadme = ReadFileBytes(NBX_SOURCE_DIR "/editors/README.md");
    const std::size_t lFrom = sReadme.find("```lua\n");
    ASSERT_NE(lFrom, std::string::npos);
    // 7 is the length of the opening fence with its line feed. Searching from there keeps the
    // opening fence from being taken for the closing one.
    const std::size_t lTo = sReadme.find("```", lFrom + 7);
    std::string sInit = sReadme.substr(lFrom + 7, lTo - lFrom - 7);
    const std::string sCmd = "{ 'nbx', 'lsp' }";
    const std::size_t lCmd = sInit.find(sCmd);
    ASSERT_NE(lCmd, std::string::npos) << sInit;
    // Puts the full path of the built program in place of the bare name, so that no other nbx on
    // the search path is tested.
    sInit.replace(lCmd, sCmd.size(), "{ '" NBX_TEST_BIN_DIR "/nbx', 'lsp' }");
    const std::filesystem::path oDir =
        std::filesystem::temp_directory_path() / ("nbx-nvim-init-" + std::to_string(::getpid()));
    std::filesystem::create_directories(oDir);
    Write(oDir / "init.lua", sInit.c_str());
    Write(oDir / "bad.vb", kBad);
    const std::string sOut = (oDir / "out.txt").string();
    // The script polls every 20 milliseconds for up to 10 seconds, and writes a fixed text if no
    // diagnostic comes. A server that fails to start thus shows as a wrong text below and not as a
    // hang.
    Write(oDir / "check.lua", ("vim.cmd('edit " + (oDir / "bad.vb").string() +
                               "')\n"
                               "local ok = vim.wait(10000, function() return #vim.diagnostic.get(0) > 0 end, 20)\n"
                               "local f = io.open('" + sOut + "', 'w')\n"
                               "f:write(ok and vim.diagnostic.get(0)[1].message or 'no diagnostic')\n"
                               "f:close()\n"
                               "vim.cmd('qall!')\n").c_str());
    tChildOptions o;
    o.sWorkDir = oDir.string();
    const tChildResult r = RunChild(NBX_NVIM, {"--headless", "-u", (oDir / "init.lua").string(), "-i", "NONE", "-n",
                                               "-c", "luafile " + (oDir / "check.lua").string()},
                                    o);
    EXPECT_EQ(r.iExit, 0) << r.sErr;
    EXPECT_EQ(ReadFileBytes(sOut), "Compiler Error: (6) Variable/Function Not Defined Line: 2 Col: 12");
    std::error_code ec;
    std::filesystem::remove_all(oDir, ec);
}

}  // namespace
