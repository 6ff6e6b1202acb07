// The debug adapter driven through in-memory streams: a table of malformed and
// hostile messages, each answered with success false or a clean end, never a
// crash or a hang; and the session's answers in the protocol's shapes: a pause
// that reaches an endless loop, reverse continue, inputbox from the launch's
// input, instruction breakpoints, a program file changed under the session.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "dap/DapServer.h"

using json = nlohmann::json;
using namespace nbx::dap;

namespace {

// The examples folder, fixed by the build. It serves as a prefix for program paths and, in the
// LaunchFolder row, as a path that is itself no program.
const std::string kExamples = NBX_TEST_EXAMPLES_DIR;

// size() counts bytes, which is what Content-Length means in the protocol, so a body with
// non-ASCII text is framed correctly too. The body [1,2] gets "Content-Length: 5", a blank line
// and its five bytes. The body is not examined, which lets the table below send broken JSON inside
// a correct frame.
std::string Frame(const std::string& sBody) {
    return "Content-Length: " + std::to_string(sBody.size()) + "\r\n\r\n" + sBody;
}
// The arguments object is present even when a test gives none: it is then {}. The refusal of a
// launch without 'program' is therefore about the field and not about absent arguments.
std::string Req(int iSeq, const std::string& sCommand, const json& args = json::object()) {
    return Frame(json{{"seq", iSeq}, {"type", "request"}, {"command", sCommand}, {"arguments", args}}.dump());
}
// Takes number 1, so the requests that follow it in a test start at 2 and their answers stay
// apart.
const std::string kInit = Req(1, "initialize", {{"adapterID", "nbx"}});
// extra is a copy, so adding the program changes nothing for the caller. A "program" key already
// in it is overwritten.
std::string Launch(int iSeq, const std::string& sProgram, json extra = json::object()) {
    extra["program"] = sProgram;
    return Req(iSeq, "launch", extra);
}
// Starting from json::array() keeps an empty list as [], where a default json would be sent as
// null. {5, 7} becomes [{"line":5},{"line":7}]; in the protocol this is the full set for that
// source and replaces the earlier one.
std::string Lines(int iSeq, const std::string& sProgram, std::vector<int> tLines) {
    json t = json::array();
    for (int l : tLines) t.push_back({{"line", l}});
    return Req(iSeq, "setBreakpoints", {{"source", {{"path", sProgram}}}, {"breakpoints", t}});
}
// 999 lies above the numbers the tests use, so its answer is not mistaken for another's. A session
// that ends with the stream instead of this request has status 1, not 0.
const std::string kEnd = Req(999, "disconnect");

// Serve fills this after the adapter has returned. The methods only search the stored messages and
// hand out copies, so a test may ask in any order and repeatedly.
struct tRun {
    int iExit = -1;
    std::vector<json> tOut;
    std::string sLog;
    // The response to request iSeq; null when there is none.
    json Response(int iSeq) const {
        // The first match wins. This matters for the BeforeInitialize row, where two requests
        // carry number 1 and the refusal is the earlier answer. The type is tested first because
        // only responses need a request_seq: on a const json, operator[] must not be used with an
        // absent key.
        for (const json& j : tOut)
            if (j["type"] == "response" && j["request_seq"] == iSeq) return j;
        // Tests that index the returned temporary get null again for an absent key, so their
        // comparison simply fails. get<std::string>() on null throws, which GoogleTest reports as
        // a failure as well.
        return nullptr;
    }
    std::vector<json> Events(const std::string& sEvent) const {
        std::vector<json> t;
        // The bodies keep the order of sending, so index 2 of the "stopped" events is the third
        // stop. An event asked for here must carry a body, since j is const in this loop too.
        for (const json& j : tOut)
            if (j["type"] == "event" && j["event"] == sEvent) t.push_back(j["body"]);
        return t;
    }
    std::string Output(const std::string& sCategory) const {
        std::string s;
        // The pieces are joined so that a test compares the text itself and not how it was divided
        // into events.
        for (const json& b : Events("output"))
            if (b["category"] == sCategory) s += b["output"].get<std::string>();
        return s;
    }
};

// The messages the adapter wrote, each checked to be framed correctly and
// numbered in order.
tRun Serve(const std::string& sInput, std::size_t lMax = std::size_t{1} << 20, std::function<bool()> fnReady = {},
           std::uint64_t lSlice = 1000) {
    // The entire input is in the stream before the adapter starts. No test waits for an answer, so
    // a later request may already be readable while the program is still running.
    std::istringstream oIn(sInput);
    std::ostringstream oOut, oLog;
    tAdapterSetup o;
    o.sTablePath = NBX_TEST_DATA_DIR "/nbx.cgt";
    o.sLibraryPath = NBX_TEST_DATA_DIR "/nbxres.vb";
    o.sVersion = "test";
    o.lMaxContent = lMax;
    o.lSlice = lSlice;
    o.fnInputReady = fnReady;  // by default: a message has come when the stream holds one
    tRun r;
    // Returns only when the session is over, so the output read below is complete, and an adapter
    // that hangs would hang the test here.
    r.iExit = ServeDebugging(oIn, oOut, oLog, o);
    r.sLog = oLog.str();
    const std::string s = oOut.str();
    std::size_t lAt = 0;
    std::int64_t lSeq = 0;
    while (lAt < s.size()) {
        const std::size_t lHead = s.find("\r\n\r\n", lAt);
        EXPECT_NE(lHead, std::string::npos) << s.substr(lAt);
        // EXPECT goes on after a failure, and ASSERT cannot be used in a function that returns a
        // value, so the loop must be left by hand before npos is used as a position.
        if (lHead == std::string::npos) break;
        const std::string sHead = s.substr(lAt, lHead - lAt);
        // rfind from position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(sHead.rfind("Content-Length: ", 0), 0u) << sHead;
        // 16 is the length of "Content-Length: ", so the digits begin there.
        const std::size_t lLength = std::stoul(sHead.substr(16));
        // parse throws on a text that is cut short or followed by more, so a wrong length shows up
        // as a failed test.
        r.tOut.push_back(json::parse(s.substr(lHead + 4, lLength)));
        // Responses and events share one count that starts at 1 and has no gaps.
        EXPECT_EQ(r.tOut.back()["seq"], ++lSeq);
        // For a 20-byte body at the start, the header ends at 18, the body begins at 22 and the
        // next message at 42.
        lAt = lHead + 4 + lLength;
    }
    return r;
}

// The process id keeps test programs that run at the same time from sharing a file. Within one
// program sName has to differ from test to test, and the caller removes the file.
std::filesystem::path TempProgram(const std::string& sName, const std::string& sText) {
    const auto p = std::filesystem::temp_directory_path() / ("nbx_dap_" + std::to_string(::getpid()) + "_" + sName);
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // path is launched. Binary mode keeps the line ends as given.
    std::ofstream(p, std::ios::binary) << sText;
    return p;
}

// ---- malformed and hostile messages

struct tHostile {
    // Also becomes the name of the test, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* sName;
    std::string sInput;
    int iExit;          // the adapter's status
    int iSeq;           // the request whose refusal is looked for (0: the one without a number)
    const char* sWhy;   // in its message
};

class Hostile : public ::testing::TestWithParam<tHostile> {};

TEST_P(Hostile, IsRefusedOrEndsCleanly) {
    const tHostile& c = GetParam();
    // The limit of 4096 bytes is what makes a Content-Length of 5000 too long; under Serve's
    // default of 1 MiB it would be accepted.
    const tRun r = Serve(c.sInput, 4096);
    EXPECT_EQ(r.iExit, c.iExit) << r.sLog;
    const json j = r.Response(c.iSeq);
    // Must stop the test here: j is const, and indexing a const null value below is not allowed.
    ASSERT_TRUE(j.is_object()) << "no response to " << c.iSeq;
    EXPECT_EQ(j["success"], false);
    EXPECT_NE(j["message"].get<std::string>().find(c.sWhy), std::string::npos) << j.dump();
}

// Valid JSON with arrays nested iDepth deep. Nested(200) stays under 500 bytes, far below the
// limit of 4096, so its refusal is about depth and not size. The request number is intact, so the
// answer can name request 2.
std::string Nested(int iDepth) {
    return Frame(R"({"seq":2,"type":"request","command":"threads","arguments":)" + std::string(iDepth, '[') +
                 std::string(iDepth, ']') + "}");
}

// Two kinds of row. Where the frame is correct, only that message is refused, the session goes on
// to kEnd and the status is 0. In the last seven rows the frame itself is broken, the next message
// can no longer be found, and the adapter ends with status 1. BadJson expects number 0 although
// its text contains "seq":2, because a text that does not parse yields no number. The 20 digits of
// HugeContentLength exceed even an unsigned 64-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Table, Hostile,
    ::testing::Values(
        tHostile{"BadJson", kInit + Frame("{\"seq\":2,") + kEnd, 0, 0, "no JSON"},
        tHostile{"NotAnObject", kInit + Frame("[1,2]") + kEnd, 0, 0, "object with a type"},
        tHostile{"NoCommand", kInit + Frame(R"({"seq":5,"type":"request"})") + kEnd, 0, 5, "needs a command"},
        tHostile{"UnknownCommand", kInit + Req(2, "fly") + kEnd, 0, 2, "unknown command fly"},
        tHostile{"BeforeInitialize", Req(1, "threads") + kInit + kEnd, 0, 1, "not initialized"},
        tHostile{"InitializeTwice", kInit + Req(2, "initialize") + kEnd, 0, 2, "initialized already"},
        tHostile{"StepWithoutProgram", kInit + Req(2, "stepIn", {{"threadId", 1}}) + kEnd, 0, 2, "no program"},
        tHostile{"LaunchWithoutProgram", kInit + Req(2, "launch") + kEnd, 0, 2, "'program'"},
        tHostile{"LaunchMissingFile", kInit + Launch(2, "/nonexistent/x.vb") + kEnd, 0, 2, "cannot read"},
        tHostile{"LaunchFolder", kInit + Launch(2, kExamples) + kEnd, 0, 2, "cannot read"},
        tHostile{"LaunchBadSeed", kInit + Launch(2, kExamples + "/hello.vb", {{"seed", -4}}) + kEnd, 0, 2, "'seed'"},
        tHostile{"LaunchBadInput", kInit + Launch(2, kExamples + "/hello.vb", {{"input", {1, 2}}}) + kEnd, 0, 2,
                 "'input'"},
        tHostile{"BreakpointsOfWrongShape",
                 kInit + Req(2, "setBreakpoints", {{"source", {{"path", "x"}}}, {"breakpoints", 5}}) + kEnd, 0, 2,
                 "'breakpoints'"},
        tHostile{"BadInstructionReference",
                 kInit + Launch(2, kExamples + "/hello.vb") +
                     Req(3, "setInstructionBreakpoints", {{"breakpoints", {{{"instructionReference", "zz"}}}}}) + kEnd,
                 0, 3, "no address"},
        tHostile{"NestedTooDeep", kInit + Nested(200) + kEnd, 0, 2, "nested"},
        tHostile{"HugeContentLength", kInit + "Content-Length: 99999999999999999999\r\n\r\n{}", 1, 0, "beyond the limit"},
        tHostile{"LengthOverTheLimit", kInit + "Content-Length: 5000\r\n\r\n{}", 1, 0, "beyond the limit"},
        tHostile{"LengthNoNumber", kInit + "Content-Length: twelve\r\n\r\n{}", 1, 0, "no number"},
        tHostile{"HeaderWithoutColon", kInit + "Content-Type json\r\n\r\n{}", 1, 0, "without a colon"},
        tHostile{"NoContentLength", kInit + "Content-Type: json\r\n\r\n{}", 1, 0, "without Content-Length"},
        tHostile{"EndsInsideBody", kInit + "Content-Length: 100\r\n\r\n{\"seq\":", 1, 0, "inside a message"},
        tHostile{"HeaderLineWithoutEnd", kInit + std::string(5000, 'x'), 1, 0, "header line longer"}),
    [](const auto& info) { return std::string(info.param.sName); });

TEST(DapServer, ProgramThatDoesNotCompileIsRefusedWithItsDiagnostics) {
    const auto p = TempProgram("broken.vb", "Dim x\nx = (1 +\n");
    const tRun r = Serve(kInit + Launch(2, p.string()) + kEnd);
    std::filesystem::remove(p);
    ASSERT_TRUE(r.Response(2).is_object());
    EXPECT_EQ(r.Response(2)["success"], false);
    EXPECT_NE(r.Response(2)["message"].get<std::string>().find(":2:"), std::string::npos) << r.Response(2).dump();
    EXPECT_NE(r.Output("stderr").find(":2:"), std::string::npos);
    // No "initialized" event may follow a refused launch, although the initialize request itself
    // succeeded. The refusal does not end the session either: the status is still 0.
    EXPECT_TRUE(r.Events("initialized").empty());
    EXPECT_EQ(r.iExit, 0);
}

// Holds whether the stream stops after a good request or was empty from the start.
TEST(DapServer, EndOfStreamWithoutDisconnectEndsWithStatusOne) {
    EXPECT_EQ(Serve(kInit).iExit, 1);
    EXPECT_EQ(Serve("").iExit, 1);
}

TEST(DapServer, AnnouncesExactlyTheCapabilitiesItServes) {
    const tRun r = Serve(kInit + kEnd);
    const json j = r.Response(1);
    ASSERT_TRUE(j.is_object());
    // Compares the whole body, so a capability added or dropped in the adapter fails until this
    // list is changed with it. The order of the keys does not matter.
    EXPECT_EQ(j["body"], (json{{"supportsConfigurationDoneRequest", true},
                               {"supportsStepBack", true},
                               {"supportsDisassembleRequest", true},
                               {"supportsInstructionBreakpoints", true},
                               {"supportsEvaluateForHovers", true},
                               {"supportsTerminateRequest", true},
                               {"supportsSteppingGranularity", true}}));
    EXPECT_EQ(r.iExit, 0);
}

// ---- the session

TEST(DapServer, PauseReachesAProgramThatNeverEnds) {
    const auto p = TempProgram("endless.vb", "Dim i = 0\nWhile True\n    i = i + 1\nWend\n");
    // The pause is read while the loop is still turning, since the loop has no end of its own.
    // Requests 5 and 6 can be answered only because the pause has stopped the program.
    const tRun r = Serve(kInit + Launch(2, p.string()) + Req(3, "configurationDone") + Req(4, "pause", {{"threadId", 1}}) +
                         Req(5, "evaluate", {{"expression", "i"}}) + Req(6, "stackTrace", {{"threadId", 1}}) + kEnd);
    std::filesystem::remove(p);
    const auto tStops = r.Events("stopped");
    ASSERT_EQ(tStops.size(), 1u);
    EXPECT_EQ(tStops[0]["reason"], "pause");
    ASSERT_EQ(r.Response(5)["success"], true) << r.Response(5).dump();
    // Only the type is checked: the value of i depends on how far the loop had come when the pause
    // arrived.
    EXPECT_EQ(r.Response(5)["body"]["type"], "integer");
    const json tFrames = r.Response(6)["body"]["stackFrames"];
    ASSERT_EQ(tFrames.size(), 1u);
    EXPECT_EQ(tFrames[0]["name"], "main");
    EXPECT_GE(tFrames[0]["line"], 2);
    EXPECT_LE(tFrames[0]["line"], 4);
    EXPECT_EQ(r.iExit, 0);
}

TEST(DapServer, ReverseContinueGoesBackToTheBreakpointHitBefore) {
    const std::string sProgram = kExamples + "/procedures.vb";
    // Line 15 (n--) runs once per turn of AddUp's loop.
    const tRun r = Serve(kInit + Launch(2, sProgram) + Lines(3, sProgram, {15}) + Req(4, "configurationDone") +
                         Req(5, "continue", {{"threadId", 1}}) + Req(6, "evaluate", {{"expression", "total"}}) +
                         Req(7, "reverseContinue", {{"threadId", 1}}) + Req(8, "evaluate", {{"expression", "total"}}) +
                         Req(9, "evaluate", {{"expression", "N"}}) + Req(10, "reverseContinue", {{"threadId", 1}}) +
                         Req(11, "stackTrace", {{"threadId", 1}}) + kEnd);
    EXPECT_EQ(r.Response(6)["body"]["result"], "19");  // in the second turn
    // The breakpoint stops before n-- runs. At the first hit total is 10 and n is 10; at the
    // second, total is 10 + 9 = 19. Going back must restore the variables as well as the position.
    EXPECT_EQ(r.Response(8)["body"]["result"], "10");  // back in the first
    // The program writes this name as n; asking for N shows that evaluation ignores case.
    EXPECT_EQ(r.Response(9)["body"]["result"], "10");
    const auto tStops = r.Events("stopped");
    // Two hits going forward, then the two reverse requests, one stop each.
    ASSERT_EQ(tStops.size(), 4u);
    EXPECT_EQ(tStops[2]["reason"], "breakpoint");
    // No breakpoint before the first hit: back to the start, before any call.
    EXPECT_EQ(tStops[3]["reason"], "step");
    const json tFrames = r.Response(11)["body"]["stackFrames"];
    ASSERT_EQ(tFrames.size(), 1u);
    EXPECT_EQ(tFrames[0]["instructionPointerReference"], "0");
}

TEST(DapServer, InputboxIsAnsweredFromTheLaunchInputThenCancelled) {
    const tRun r = Serve(kInit + Launch(2, kExamples + "/input.vb", {{"input", {"Michael"}}}) +
                         Req(3, "configurationDone") + kEnd);
    // The launch gives one answer for two questions, so the second is cancelled and the program
    // receives an empty text. Standard output holds only what the program prints; the dialogue is
    // sent to the console category.
    EXPECT_EQ(r.Output("stdout"), "Hello, Michael!\nSecond answer: []\n");
    const std::string sConsole = r.Output("console");
    EXPECT_NE(sConsole.find("What is your name?\n> Michael\n"), std::string::npos) << sConsole;
    EXPECT_NE(sConsole.find("Nice to meet you\n"), std::string::npos) << sConsole;
    EXPECT_NE(sConsole.find("And again?\n> (Cancel)\n"), std::string::npos) << sConsole;
    ASSERT_EQ(r.Events("exited").size(), 1u);
    EXPECT_EQ(r.Events("exited")[0]["exitCode"], 0);
    EXPECT_EQ(r.Events("terminated").size(), 1u);
}

TEST(DapServer, SeedMakesTheSameRunAgain) {
    const std::string sProgram = kExamples + "/random.vb";
    const auto run = [&](int iSeed) {
        return Serve(kInit + Launch(2, sProgram, {{"seed", iSeed}}) + Req(3, "configurationDone") + kEnd).Output("stdout");
    };
    std::ifstream oExpected(kExamples + "/random.out");  // made with --seed 42
    std::stringstream s;
    s << oExpected.rdbuf();
    // If the expected file could not be read, s would be empty and this comparison would fail.
    EXPECT_EQ(run(42), s.str());
    // Without a second seed, a run that ignored the seed and always used the same numbers would
    // pass.
    EXPECT_NE(run(7), s.str());
}

TEST(DapServer, InstructionBreakpointStopsBeforeItsInstruction) {
    const std::string sProgram = kExamples + "/procedures.vb";
    // The listing's fourth instruction, by the disassembly itself.
    const tRun oList = Serve(kInit + Launch(2, sProgram) +
                             Req(3, "disassemble", {{"memoryReference", "0"}, {"instructionCount", 6}}) + kEnd);
    const json tRows = oList.Response(3)["body"]["instructions"];
    ASSERT_EQ(tRows.size(), 6u);
    EXPECT_EQ(tRows[1]["line"], 5);
    const std::string sAddr = tRows[3]["address"];
    const tRun r = Serve(kInit + Launch(2, sProgram) +
                         Req(3, "setInstructionBreakpoints",
                             {{"breakpoints", {{{"instructionReference", sAddr}}, {{"instructionReference", "1"}}}}}) +
                         Req(4, "configurationDone") + Req(5, "stackTrace", {{"threadId", 1}}) + kEnd);
    const json tSet = r.Response(3)["body"]["breakpoints"];
    ASSERT_EQ(tSet.size(), 2u);
    EXPECT_EQ(tSet[0]["verified"], true);
    EXPECT_EQ(tSet[1]["verified"], false);  // inside the first instruction
    ASSERT_EQ(r.Events("stopped").size(), 1u);
    EXPECT_EQ(r.Events("stopped")[0]["reason"], "instruction breakpoint");
    // The instruction pointer still equals the breakpoint's address, so the instruction has not
    // run yet.
    EXPECT_EQ(r.Response(5)["body"]["stackFrames"][0]["instructionPointerReference"], sAddr);
}

TEST(DapServer, ProgramFileChangedUnderTheSessionLeavesItRunningTheLaunchedText) {
    const auto p = TempProgram("changing.vb",
                               "Dim i = 0\nDim s = 0\nWhile i < 5000\n    i = i + 1\n    s = s + i\nWend\nprint(s)\n");
    bool bChanged = false;
    const auto fnChange = [&] {
        if (!bChanged) {
            // Closed at the end of the statement, so the new text is on disk before the session
            // continues.
            std::ofstream(p, std::ios::binary | std::ios::trunc) << "this is no program (\n";
            bChanged = true;
        }
        return false;
    };
    const tRun r = Serve(kInit + Launch(2, p.string()) + Lines(3, p.string(), {7}) + Req(4, "configurationDone") +
                             Lines(5, p.string(), {5, 7}) + Req(6, "continue", {{"threadId", 1}}) +
                             Req(7, "disassemble", {{"memoryReference", "0"}, {"instructionCount", 2}}) + kEnd,
                         std::size_t{1} << 20, fnChange, 100);
    std::filesystem::remove(p);
    EXPECT_TRUE(bChanged);
    EXPECT_EQ(r.Response(5)["body"]["breakpoints"][0]["verified"], true);  // lines of the launched text
    // The sum of 1 to 5000: 5000 * 5001 / 2 = 12502500.
    EXPECT_EQ(r.Output("stdout"), "12502500\n");
    EXPECT_EQ(r.Response(7)["success"], true);
    EXPECT_EQ(r.iExit, 0);
}

TEST(DapServer, RunTimeErrorStopsAsAnExceptionAndStepBackLeavesIt) {
    const auto p = TempProgram("fails.vb", "Dim a = 1\nDim b = \"x\"\nprint(a)\na = a - b\nprint(a)\n");
    const tRun r = Serve(kInit + Launch(2, p.string()) + Req(3, "configurationDone") + Req(4, "stackTrace", {{"threadId", 1}}) +
                         Req(5, "stepBack", {{"threadId", 1}}) + Req(6, "evaluate", {{"expression", "b"}}) + kEnd);
    std::filesystem::remove(p);
    const auto tStops = r.Events("stopped");
    // One stop for the error and one for the step back.
    ASSERT_EQ(tStops.size(), 2u);
    EXPECT_EQ(tStops[0]["reason"], "exception");
    EXPECT_EQ(r.Response(4)["body"]["stackFrames"][0]["line"], 4);
    EXPECT_NE(r.Output("stderr").find("line 4"), std::string::npos) << r.Output("stderr");
    EXPECT_EQ(r.Response(6)["body"]["result"], "\"x\"");
    EXPECT_EQ(r.Output("stdout"), "1\n");
}

}  // namespace

namespace {

TEST(DapServer, EachCallOfARecursionIsAFrameWithTheLineOfItsCall) {
    const std::string sProgram = kExamples + "/procedures.vb";
    // Line 24 (product = product * n) in MultiplyDown, which calls itself on line 25;
    // Factorial calls it on line 31, and main calls Factorial(10) on line 42.
    const tRun r = Serve(kInit + Launch(2, sProgram) + Lines(3, sProgram, {24}) + Req(4, "configurationDone") +
                         Req(5, "continue", {{"threadId", 1}}) + Req(6, "continue", {{"threadId", 1}}) +
                         Req(7, "stackTrace", {{"threadId", 1}}) + Req(8, "stackTrace", {{"threadId", 1}, {"startFrame", 1}, {"levels", 2}}) +
                         Req(9, "evaluate", {{"expression", "n"}, {"frameId", 3}}) +
                         Req(10, "variables", {{"variablesReference", 1000 + 5}}) + Req(11, "scopes", {{"frameId", 1}}) +
                         Req(12, "scopes", {{"frameId", 99}}) + kEnd);
    const json tFrames = r.Response(7)["body"]["stackFrames"];
    std::vector<std::pair<std::string, int>> tSeen;
    for (const json& f : tFrames) tSeen.emplace_back(f["name"], f["line"]);
    // The innermost frame shows the line it stands on; the others show the line of the call they
    // are waiting for.
    EXPECT_EQ(tSeen, (std::vector<std::pair<std::string, int>>{
                         {"MultiplyDown", 24}, {"MultiplyDown", 25}, {"MultiplyDown", 25}, {"Factorial", 31}, {"main", 42}}));
    EXPECT_EQ(r.Response(7)["body"]["totalFrames"], 5);
    // Ids count from the outermost frame: main is 1, the innermost call 5.
    EXPECT_EQ(tFrames[0]["id"], 5);
    EXPECT_EQ(tFrames[4]["id"], 1);
    const json tPart = r.Response(8)["body"]["stackFrames"];
    ASSERT_EQ(tPart.size(), 2u);
    // startFrame 1 skips the innermost frame, id 5, so the two levels returned begin at id 4.
    EXPECT_EQ(tPart[0]["id"], 4);
    // Frame 3 is the outermost MultiplyDown: main is 1 and Factorial 2. The deeper calls have left
    // its n alone.
    EXPECT_EQ(r.Response(9)["body"]["result"], "10");  // the first call's n
    const json tVars = r.Response(10)["body"]["variables"];
    ASSERT_EQ(tVars.size(), 2u);
    EXPECT_EQ(tVars[1]["name"], "n");
    // Reference 1000 + 5 leads to the variables of frame 5, the innermost call.
    EXPECT_EQ(tVars[1]["value"], "8");
    EXPECT_EQ(tVars[1]["type"], "integer");
    // The main program has only its globals; no frame 99.
    ASSERT_EQ(r.Response(11)["body"]["scopes"].size(), 1u);
    EXPECT_EQ(r.Response(11)["body"]["scopes"][0]["name"], "Globals");
    EXPECT_EQ(r.Response(12)["success"], false);
}

TEST(DapServer, StepsByInstructionWithThatGranularity) {
    const std::string sProgram = kExamples + "/procedures.vb";
    const json oByInstruction = {{"threadId", 1}, {"granularity", "instruction"}};
    const json oTrace = {{"threadId", 1}};
    const tRun r = Serve(kInit + Launch(2, sProgram, {{"stopOnEntry", true}}) + Req(3, "configurationDone") +
                         Req(4, "stepIn", oByInstruction) + Req(5, "stackTrace", oTrace) +
                         Req(6, "next", oByInstruction) + Req(7, "stackTrace", oTrace) +
                         Req(8, "stepBack", oByInstruction) + Req(9, "stackTrace", oTrace) +
                         Req(10, "disassemble", {{"memoryReference", "0"}, {"instructionCount", 3}}) + kEnd);
    const json tRows = r.Response(10)["body"]["instructions"];
    ASSERT_EQ(tRows.size(), 3u);
    // Gives the address of the innermost frame in the answer to a stackTrace request.
    auto at = [&](int iSeq) { return r.Response(iSeq)["body"]["stackFrames"][0]["instructionPointerReference"]; };
    // The entry stop is at the first row, so one step reaches row 1, the next reaches row 2, and
    // the step back returns to row 1. The addresses come from the same session's disassembly.
    EXPECT_EQ(at(5), tRows[1]["address"]);
    EXPECT_EQ(at(7), tRows[2]["address"]);
    EXPECT_EQ(at(9), tRows[1]["address"]);
}

TEST(DapServer, TerminateEndsTheRunAndNoDebugIgnoresBreakpoints) {
    const std::string sProgram = kExamples + "/procedures.vb";
    const tRun r = Serve(kInit + Launch(2, sProgram, {{"stopOnEntry", true}}) + Req(3, "configurationDone") +
                         Req(4, "terminate") + Req(5, "threads") + kEnd);
    ASSERT_EQ(r.Events("stopped").size(), 1u);
    EXPECT_EQ(r.Events("stopped")[0]["reason"], "entry");
    ASSERT_EQ(r.Events("exited").size(), 1u);
    // A terminated run reports exit code 1, unlike the 0 of a program that runs to its end.
    EXPECT_EQ(r.Events("exited")[0]["exitCode"], 1);
    EXPECT_EQ(r.Events("terminated").size(), 1u);
    EXPECT_EQ(r.Response(5)["success"], true);  // the adapter waits for the disconnect
    EXPECT_EQ(r.iExit, 0);

    const tRun oPlain = Serve(kInit + Launch(2, sProgram, {{"noDebug", true}}) + Lines(3, sProgram, {13}) +
                              Req(4, "configurationDone") + kEnd);
    // With noDebug a breakpoint is still accepted and verified; it just does not stop the run.
    EXPECT_EQ(oPlain.Response(3)["body"]["breakpoints"][0]["verified"], true);
    EXPECT_TRUE(oPlain.Events("stopped").empty());
    // 14 characters are the first line with its line end; the rest of the output is not compared.
    EXPECT_EQ(oPlain.Output("stdout").substr(0, 14), "AddUp(10): 55\n");
}

TEST(DapServer, StepsWhileTheProgramRunsOrAfterItEndedAreRefused) {
    const auto p = TempProgram("endless2.vb", "While True\nWend\n");
    // Requests 4 to 7 arrive while the loop is running. Each is refused with its own reason, and
    // the loop goes on.
    const tRun r = Serve(kInit + Launch(2, p.string()) + Req(3, "configurationDone") +
                         Req(4, "stepIn", {{"threadId", 1}}) + Req(5, "stackTrace", {{"threadId", 1}}) +
                         Req(6, "configurationDone") + Req(7, "launch", {{"program", p.string()}}) + kEnd);
    std::filesystem::remove(p);
    EXPECT_NE(r.Response(4)["message"].get<std::string>().find("running"), std::string::npos);
    EXPECT_NE(r.Response(5)["message"].get<std::string>().find("running"), std::string::npos);
    EXPECT_NE(r.Response(6)["message"].get<std::string>().find("done already"), std::string::npos);
    EXPECT_NE(r.Response(7)["message"].get<std::string>().find("launched already"), std::string::npos);
    EXPECT_EQ(r.iExit, 0);  // the disconnect reaches the endless run

    const tRun oEnded = Serve(kInit + Launch(2, kExamples + "/hello.vb") + Req(3, "configurationDone") +
                              Req(4, "next", {{"threadId", 1}}) + Req(5, "stepBack", {{"threadId", 1}}) + kEnd);
    EXPECT_EQ(oEnded.Events("terminated").size(), 1u);
    EXPECT_NE(oEnded.Response(4)["message"].get<std::string>().find("ended"), std::string::npos);
    // Once the program has ended, stepping back is refused just like stepping forward.
    EXPECT_NE(oEnded.Response(5)["message"].get<std::string>().find("ended"), std::string::npos);
}

}  // namespace
