// nbx lsp as a process: the command reaches the server, a whole session on
// standard input ends with status 0, and its own command line is checked.

#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"

using namespace nbx::test;

namespace {

// Starts the nbx program as a child process, gives it all of its standard input at once and checks
// the exit status and both output streams. One test runs a full session, one gives no input at
// all, and the table of NbxLspArgs covers the command line.
std::string Frame(const std::string& s) { return "Content-Length: " + std::to_string(s.size()) + "\r\n\r\n" + s; }

TEST(NbxLsp, ServesASessionOnStandardInput) {
    const std::string sIn = Frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})") +
                            Frame(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})") +
                            Frame(R"({"jsonrpc":"2.0","method":"exit"})");
    const tChildResult r = RunNbx({"lsp"}, Input(sIn));
    EXPECT_EQ(r.iExit, 0) << r.sErr;
    // The output must begin with a header: any other text on standard output would break the
    // framing for the client.
    EXPECT_EQ(r.sOut.rfind("Content-Length: ", 0), 0u) << r.sOut;
    EXPECT_NE(r.sOut.find("\"semanticTokensProvider\""), std::string::npos);
    // The JSON library writes keys in alphabetical order, so id comes before jsonrpc whatever
    // order the server set them in.
    EXPECT_NE(r.sOut.find(R"({"id":2,"jsonrpc":"2.0","result":null})"), std::string::npos) << r.sOut;
    EXPECT_EQ(r.sErr, "");
}

TEST(NbxLsp, EndsWithOneWhenTheClientGoesAway) {
    const tChildResult r = RunNbx({"lsp"}, Input(""));
    EXPECT_EQ(r.iExit, 1);
    EXPECT_EQ(r.sOut, "");
}

struct tArgsCase {
    std::vector<std::string> tArgs;
    int iExit;
    // This and sErrHas are pieces to be found somewhere in the stream. An empty piece is found in
    // any text and so checks nothing.
    const char* sOutHas;
    const char* sErrHas;
};

class NbxLspArgs : public ::testing::TestWithParam<tArgsCase> {};

TEST_P(NbxLspArgs, CommandLine) {
    const tArgsCase& c = GetParam();
    // With no input, a server that does start sees the end of the stream at once and ends with 1
    // instead of waiting.
    const tChildResult r = RunNbx(c.tArgs, Input(""));
    EXPECT_EQ(r.iExit, c.iExit) << r.sErr;
    EXPECT_NE(r.sOut.find(c.sOutHas), std::string::npos) << r.sOut;
    EXPECT_NE(r.sErr.find(c.sErrHas), std::string::npos) << r.sErr;
}

INSTANTIATE_TEST_SUITE_P(
    Lsp, NbxLspArgs,
    ::testing::Values(tArgsCase{{"lsp", "--help"}, 0, "Usage: nbx lsp [--data-dir DIR]", ""},
                      tArgsCase{{"lsp", "--stdio2"}, 64, "", "nbx lsp: unknown argument '--stdio2'"},
                      tArgsCase{{"lsp", "--data-dir", "/nonexistent"}, 1, "",
                                "cannot load the grammar table /nonexistent/nbx.cgt"},
                      tArgsCase{{"lsp", "--data-dir=" NBX_TEST_BIN_DIR}, 1, "", ""},  // a good folder, no client
                      tArgsCase{{"--help"}, 0, "nbx lsp [--data-dir DIR]", ""}));

}  // namespace
