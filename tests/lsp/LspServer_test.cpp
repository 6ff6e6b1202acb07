// The language server driven through in-memory streams: malformed and hostile
// messages get an error response or a clean end, never a crash or a hang; and
// the features carry the core's facts in the protocol's shapes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "lsp/LspServer.h"

using json = nlohmann::json;
using namespace nbx::lsp;

namespace {

// Drives ServeLanguage inside the test process with a whole client session prepared as one string.
// Req and Note build requests and notifications, which are framed and joined in the order the
// server will read them. Serve runs that input to its end, cuts the output back into JSON values
// and keeps the exit status and the log beside them. Answers and LastDiagnostics then pick out of
// that record what a test needs. The table-driven Protocol cases check error codes and exit
// statuses, and the LspServer tests check the content of the answers. Nothing is shared between
// runs but constants, so a test always starts a new server.
std::string Frame(const std::string& sBody) {
    return "Content-Length: " + std::to_string(sBody.size()) + "\r\n\r\n" + sBody;
}
// dump() throws on a string that is not valid UTF-8, so input that is broken on purpose has to go
// through Frame as raw text instead.
std::string Msg(const json& j) { return Frame(j.dump()); }
// The id is what Answers looks for later, so it must be used once in a session. Ids 1 and 99 are
// taken by kInit and kEnd.
std::string Req(int id, const std::string& sMethod, const json& params = json::object()) {
    return Msg({{"jsonrpc", "2.0"}, {"id", id}, {"method", sMethod}, {"params", params}});
}
// Without an id the message is a notification, to which JSON-RPC allows no response. Its effect
// shows only in diagnostics, in the log or in later answers.
std::string Note(const std::string& sMethod, const json& params = json::object()) {
    return Msg({{"jsonrpc", "2.0"}, {"method", sMethod}, {"params", params}});
}
// Goes first in nearly every session, because a request that comes before it is refused with
// kServerNotInitialized.
const std::string kInit = Req(1, "initialize", {{"capabilities", json::object()}});
// Both halves are needed for status 0: an exit with no shutdown before it ends the server with 1.
const std::string kEnd = Req(99, "shutdown") + Note("exit");

struct tRun {
    // Stays at -1 only until ServeLanguage returns, a value that no test here expects.
    int iExit = -1;
    std::vector<json> tOut;
    std::string sLog;
};

// The messages the server wrote, each checked to be framed correctly.
tRun Serve(const std::string& sInput, std::size_t lMax = std::size_t{1} << 20) {
    // The input is complete before the server starts and is followed by the end of the stream. A
    // session without an exit message therefore ends too, instead of waiting for more.
    std::istringstream oIn(sInput);
    std::ostringstream oOut, oLog;
    tServerSetup o;
    o.sTablePath = NBX_TEST_DATA_DIR "/nbx.cgt";
    o.sLibraryPath = NBX_TEST_DATA_DIR "/nbxres.vb";
    o.sVersion = "test";
    // The default of 1 << 20 is 1048576 bytes, which leaves room for the deeply nested bodies of
    // about 400000 bytes. One case lowers it to 1000 to reach the limit with a small message.
    o.lMaxContent = lMax;
    tRun r;
    r.iExit = ServeLanguage(oIn, oOut, oLog, o);
    r.sLog = oLog.str();
    const std::string s = oOut.str();
    std::size_t lAt = 0;
    // Walks from frame to frame by the announced lengths. With "Content-Length: 38" at 0 the blank
    // line is found at 18, the body starts at 22 and the next header must start at 60. A wrong
    // length thus shows up as a bad header or a parse exception in the next step.
    while (lAt < s.size()) {
        const std::size_t lHead = s.find("\r\n\r\n", lAt);
        EXPECT_NE(lHead, std::string::npos) << s.substr(lAt);
        // EXPECT_NE reports but does not leave the function, and the ASSERT macros cannot be used
        // in a function that returns a value. Without this break npos would go into the sums below
        // and wrap around.
        if (lHead == std::string::npos) break;
        const std::string sHead = s.substr(lAt, lHead - lAt);
        EXPECT_EQ(sHead.rfind("Content-Length: ", 0), 0u) << sHead;
        // 16 is the length of "Content-Length: ", so the number starts right there. stoul throws
        // if no digit follows, which fails the test.
        const std::size_t lLength = std::stoul(sHead.substr(16));
        r.tOut.push_back(json::parse(s.substr(lHead + 4, lLength)));
        lAt = lHead + 4 + lLength;
    }
    return r;
}

// What the server answered to id (or, for id -1, the answers with a null id).
std::vector<json> Answers(const tRun& r, int id) {
    std::vector<json> t;
    for (const json& j : r.tOut) {
        // Notifications from the server, such as published diagnostics, have no id and are passed
        // over.
        if (!j.contains("id")) continue;
        // A null id is how the server answers when it could not tell which request it was. The
        // type is tested before get<int>(), which would throw on a null or a string.
        if (id < 0 ? j["id"].is_null() : (j["id"].is_number() && j["id"].get<int>() == id)) t.push_back(j);
    }
    return t;
}

// One session and what must come of it. The cases fill the members by position, so a new member
// belongs at the end with a default value, as lMax does.
struct tProtocolCase {
    // Becomes part of the test's name, so it must be unique in the list and made of letters and
    // digits only.
    const char* sName;
    std::string sInput;
    int iExit;
    // Each (id, error code) pair expected; code 0 for a result. id -1: a null id.
    std::vector<std::pair<int, int>> tWant;
    // The same default as in Serve. It matters only to the case that announces more than it
    // allows.
    std::size_t lMax = std::size_t{1} << 20;
};

// The cases separate two kinds of damage. When a frame is whole but its body is bad, the next
// header can still be found, so the error is answered and the later shutdown gets its result. When
// the header or the length is bad, the start of the next message is lost, so the server answers
// with a null id and ends with 1.
class Protocol : public ::testing::TestWithParam<tProtocolCase> {};

// Compares the exit status first, with the server's log as the message, and then the answers that
// the case lists.
TEST_P(Protocol, AnswersOrEndsCleanly) {
    const tProtocolCase& c = GetParam();
    const tRun r = Serve(c.sInput, c.lMax);
    EXPECT_EQ(r.iExit, c.iExit) << r.sLog;
    // Answers with ids that are not listed go unchecked here: InitializeTwice, for example, lists
    // only the refused id 4.
    for (const auto& [id, iCode] : c.tWant) {
        const std::vector<json> t = Answers(r, id);
        // Stops the test unless there is exactly one answer, since t[0] is read below. This also
        // catches a request that is answered twice.
        ASSERT_EQ(t.size(), 1u) << "answers to id " << id;
        if (iCode == 0) {
            EXPECT_TRUE(t[0].contains("result")) << t[0].dump();
        } else {
            // Must be fatal: t is const, and reading a missing key of a const json object with []
            // is undefined behaviour.
            ASSERT_TRUE(t[0].contains("error")) << t[0].dump();
            EXPECT_EQ(t[0]["error"]["code"].get<int>(), iCode) << t[0].dump();
            EXPECT_FALSE(t[0]["error"]["message"].get<std::string>().empty());
        }
    }
    // Every response is a JSON-RPC 2.0 message.
    for (const json& j : r.tOut) EXPECT_EQ(j.value("jsonrpc", ""), "2.0") << j.dump();
}

// Names the document that kOpen opens. Sent in a session without kOpen, it stands for a document
// the server does not know.
const json kDoc = {{"uri", "file:///p.vb"}};
// The program is wrong on purpose: it declares x but prints y, so it gives one diagnostic and has
// no bytecode to show. Changing the text shifts the positions expected in the tests further down.
const std::string kOpen = Note("textDocument/didOpen", {{"textDocument",
                                                         {{"uri", "file:///p.vb"},
                                                          {"languageId", "vb"},
                                                          {"version", 1},
                                                          {"text", "Dim x\nprint(y)\n"}}}});

// Some sizes carry the point of their case. 184467440737095516160 is ten times 2 to the 64th, so
// it fits no 64-bit integer, while 99999999999 does fit and is merely too large. BodyCutShort
// announces 50 bytes and delivers 6. The deeply nested bodies open 200000 arrays, enough to
// exhaust the stack of a parser that recurses without a limit; a bare array gets a null id, but
// with the nesting inside params the answer must still carry id 3.
INSTANTIATE_TEST_SUITE_P(
    Hostile, Protocol,
    ::testing::Values(
        tProtocolCase{"ShutdownThenExit", kInit + kEnd, 0, {{1, 0}, {99, 0}}},
        tProtocolCase{"ExitWithoutShutdown", kInit + Note("exit"), 1, {{1, 0}}},
        tProtocolCase{"StreamEndsWithoutExit", kInit, 1, {{1, 0}}},
        tProtocolCase{"EmptyStream", "", 1, {}},
        tProtocolCase{"BadJsonIsAnsweredAndServingGoesOn", kInit + Frame("{\"id\": 2, \"method\": ") + kEnd, 0,
                      {{-1, kParseError}, {99, 0}}},
        tProtocolCase{"NotAnObject", kInit + Frame("[1, 2]") + kEnd, 0, {{-1, kInvalidRequest}, {99, 0}}},
        tProtocolCase{"NoMethod", kInit + Msg({{"jsonrpc", "2.0"}, {"id", 5}}) + kEnd, 0,
                      {{5, kInvalidRequest}, {99, 0}}},
        tProtocolCase{"IdOfAnotherType",
                      kInit + Msg({{"jsonrpc", "2.0"}, {"id", {{"a", 1}}}, {"method", "shutdown"}}) + kEnd, 0,
                      {{-1, kInvalidRequest}, {99, 0}}},
        tProtocolCase{"UnknownMethod", kInit + Req(7, "textDocument/rename") + kEnd, 0,
                      {{7, kMethodNotFound}, {99, 0}}},
        tProtocolCase{"UnknownNotificationIsIgnored", kInit + Note("$/setTrace") + Note("no/such") + kEnd, 0,
                      {{99, 0}}},
        tProtocolCase{"RequestBeforeInitialize", Req(3, "textDocument/hover") + kInit + kEnd, 0,
                      {{3, kServerNotInitialized}, {1, 0}}},
        tProtocolCase{"InitializeTwice", kInit + Req(4, "initialize") + kEnd, 0, {{4, kInvalidRequest}}},
        tProtocolCase{"RequestAfterShutdown", kInit + Req(98, "shutdown") + Req(6, "textDocument/hover") +
                                                  Note("exit"),
                      0, {{98, 0}, {6, kInvalidRequest}}},
        tProtocolCase{"HoverOnADocumentNotOpen",
                      kInit + Req(8, "textDocument/hover",
                                  {{"textDocument", kDoc}, {"position", {{"line", 0}, {"character", 0}}}}) +
                          kEnd,
                      0, {{8, kInvalidParams}}},
        tProtocolCase{"ParametersOfTheWrongShape",
                      kInit + kOpen +
                          Req(9, "textDocument/hover", {{"textDocument", kDoc}, {"position", "here"}}) +
                          Req(10, "textDocument/definition",
                              {{"textDocument", kDoc}, {"position", {{"line", -1}, {"character", 0}}}}) +
                          Req(11, "textDocument/completion", json::array({1, 2})) +
                          Note("textDocument/didChange", {{"textDocument", kDoc}, {"contentChanges", 5}}) + kEnd,
                      0, {{9, kInvalidParams}, {10, kInvalidParams}, {11, kInvalidParams}, {99, 0}}},
        tProtocolCase{"PositionBeyondTheTextHasNoHover",
                      kInit + kOpen +
                          Req(12, "textDocument/hover",
                              {{"textDocument", kDoc}, {"position", {{"line", 4000000}, {"character", 7}}}}) +
                          kEnd,
                      0, {{12, 0}}},
        tProtocolCase{"BytecodeOfAProgramThatDoesNotCompile",
                      kInit + kOpen +
                          Req(13, "workspace/executeCommand",
                              {{"command", "nbx.showBytecode"}, {"arguments", {"file:///p.vb", "x"}}}) +
                          Req(14, "workspace/executeCommand", {{"command", "format.disk"}}) + kEnd,
                      0, {{13, kInvalidParams}, {14, kInvalidParams}}},
        tProtocolCase{"HugeContentLength", kInit + "Content-Length: 99999999999\r\n\r\n{}", 1,
                      {{1, 0}, {-1, kParseError}}},
        tProtocolCase{"ContentLengthBeyondTheLimit", kInit + "Content-Length: 2000\r\n\r\n{}", 1,
                      {{1, 0}, {-1, kParseError}}, 1000},
        tProtocolCase{"ContentLengthOverflows", "Content-Length: 184467440737095516160\r\n\r\n", 1,
                      {{-1, kParseError}}},
        tProtocolCase{"ContentLengthNoNumber", "Content-Length: twelve\r\n\r\n{}", 1, {{-1, kParseError}}},
        tProtocolCase{"NoContentLength", "Content-Type: application/json\r\n\r\n{}", 1, {{-1, kParseError}}},
        tProtocolCase{"HeaderWithoutColon", "Hello\r\n\r\n", 1, {{-1, kParseError}}},
        tProtocolCase{"EndlessHeaderLine", std::string(100000, 'x'), 1, {{-1, kParseError}}},
        tProtocolCase{"BodyCutShort", kInit + "Content-Length: 50\r\n\r\n{\"id\":", 1, {{1, 0}, {-1, kParseError}}},
        tProtocolCase{"StreamEndsInsideAHeader", kInit + "Content-Len", 1, {{1, 0}, {-1, kParseError}}},
        tProtocolCase{"BareLineFeedsAndOtherHeaders",
                      "Content-Type: x\ncontent-length: " + std::to_string(json({{"id", 1}, {"method", "initialize"}}).dump().size()) +
                          "\n\n" + json({{"id", 1}, {"method", "initialize"}}).dump() + kEnd,
                      0, {{1, 0}, {99, 0}}},
        tProtocolCase{"DeeplyNested", kInit + Frame(std::string(200000, '[') + std::string(200000, ']')) + kEnd, 0,
                      {{-1, kInvalidRequest}, {99, 0}}},
        tProtocolCase{"DeeplyNestedParams",
                      kInit + Frame("{\"id\":3,\"method\":\"textDocument/hover\",\"params\":" +
                                    std::string(200000, '[') + std::string(200000, ']') + "}") +
                          kEnd,
                      0, {{3, kInvalidRequest}, {99, 0}}},
        tProtocolCase{"InvalidUtf8", kInit + Frame("{\"id\":2,\"method\":\"x\xff\"}") + kEnd, 0,
                      {{-1, kParseError}, {99, 0}}}),
    [](const auto& i) { return std::string(i.param.sName); });

// The keys are compared as a whole set, so a capability that is added fails the test just as one
// that is lost. Whoever adds a feature to the server has to extend this list.
TEST(LspServer, AnnouncesExactlyWhatItServes) {
    const tRun r = Serve(kInit + kEnd);
    const std::vector<json> t = Answers(r, 1);
    ASSERT_EQ(t.size(), 1u);
    const json& c = t[0]["result"]["capabilities"];
    std::set<std::string> tKeys;
    for (const auto& [k, v] : c.items()) tKeys.insert(k);
    EXPECT_EQ(tKeys, (std::set<std::string>{"textDocumentSync", "hoverProvider", "definitionProvider",
                                            "referencesProvider", "documentSymbolProvider", "completionProvider",
                                            "semanticTokensProvider", "codeLensProvider", "executeCommandProvider"}));
    EXPECT_EQ(c["textDocumentSync"]["change"], 1);
    // The order counts, not only the names: semantic tokens refer to a type by its index here,
    // from 0 for keyword to 6 for operator. The numbers in FeaturesCarryTheCoresFacts depend on
    // it.
    EXPECT_EQ(c["semanticTokensProvider"]["legend"]["tokenTypes"],
              json({"keyword", "variable", "function", "string", "number", "comment", "operator"}));
    EXPECT_EQ(c["executeCommandProvider"]["commands"], json({"nbx.showBytecode"}));
}

// The last diagnostics published for the document.
json LastDiagnostics(const tRun& r) {
    // Stays null if nothing was published, which differs from the empty array published for a text
    // without errors. Later messages overwrite earlier ones, so the state after the last change is
    // what remains.
    json j;
    for (const json& m : r.tOut)
        if (m.value("method", "") == "textDocument/publishDiagnostics") j = m["params"]["diagnostics"];
    return j;
}

TEST(LspServer, DiagnosticsFollowTheTextWithTheirHints) {
    // A change without a range replaces the whole text. This one prints x instead of y, which
    // removes the only error.
    const std::string sFix = Note("textDocument/didChange",
                                  {{"textDocument", {{"uri", "file:///p.vb"}, {"version", 2}}},
                                   {"contentChanges", {{{"text", "Dim x\nprint(x)\n"}}}}});
    const tRun rBad = Serve(kInit + kOpen + kEnd);
    const json d = LastDiagnostics(rBad);
    ASSERT_EQ(d.size(), 1u) << d.dump();
    // Lines and characters count from 0 and the end is exclusive: "print(" takes characters 0 to 5
    // of the second line, so y covers 6 to 7.
    EXPECT_EQ(d[0]["range"], json({{"start", {{"line", 1}, {"character", 6}}}, {"end", {{"line", 1}, {"character", 7}}}}));
    EXPECT_EQ(d[0]["code"], 6);
    // Severity 1 is Error in the protocol.
    EXPECT_EQ(d[0]["severity"], 1);
    EXPECT_NE(d[0]["message"].get<std::string>().find("Variable/Function Not Defined"), std::string::npos);
    ASSERT_EQ(d[0]["relatedInformation"].size(), 1u);
    EXPECT_NE(d[0]["relatedInformation"][0]["message"].get<std::string>().find("'y'"), std::string::npos);
    EXPECT_EQ(d[0]["relatedInformation"][0]["location"]["uri"], "file:///p.vb");

    const tRun rFixed = Serve(kInit + kOpen + sFix + kEnd);
    // An empty array has to be sent, because a client keeps showing the old diagnostics until a
    // new list replaces them.
    EXPECT_EQ(LastDiagnostics(rFixed), json::array());

    // A syntax error carries the expected words in its message.
    const std::string sSyntax = Note("textDocument/didChange",
                                     {{"textDocument", {{"uri", "file:///p.vb"}, {"version", 3}}},
                                      {"contentChanges", {{{"text", "Dim x = 1 + 1\n"}}}}});
    const json s = LastDiagnostics(Serve(kInit + kOpen + sSyntax + kEnd));
    ASSERT_EQ(s.size(), 1u) << s.dump();
    EXPECT_NE(s[0]["message"].get<std::string>().find("Expecting word like"), std::string::npos) << s.dump();
    // The error starts at the plus sign: in "Dim x = 1 + 1" the first 1 is character 8 and the
    // plus is character 10.
    EXPECT_EQ(s[0]["range"]["start"], json({{"line", 0}, {"character", 10}}));
}

// A client that sends ranges although the server announced full sync has them applied.
TEST(LspServer, ChangesWithRangesAreAppliedInOrder) {
    // Builds one ranged change from its start and its end, both counted from 0, with the end
    // exclusive. Equal positions make an insertion.
    auto change = [](int l1, int c1, int l2, int c2, const char* s) {
        return json{{"range", {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}}},
                    {"text", s}};
    };
    // "Dim x\nprint(y)\n": y becomes x (the error goes), then a line with a
    // character beyond the BMP in a string, then an undefined name after it.
    json edits = {{"textDocument", {{"uri", "file:///p.vb"}, {"version", 2}}}};
    edits["contentChanges"] = json::array(
        {change(1, 6, 1, 7, "x"), change(2, 0, 2, 0, "print(\"\xF0\x9F\x98\x80\" & zz)\r\n")});
    const std::string sEdits = Note("textDocument/didChange", edits);
    const json d = LastDiagnostics(Serve(kInit + kOpen + sEdits + kEnd));
    ASSERT_EQ(d.size(), 1u) << d.dump();
    // zz stands behind the two UTF-16 units of the emoji: character 13 of line 3.
    EXPECT_EQ(d[0]["range"]["start"], json({{"line", 2}, {"character", 13}})) << d.dump();
    EXPECT_NE(d[0]["message"].get<std::string>().find("Line: 3"), std::string::npos) << d.dump();
    json bad = {{"textDocument", {{"uri", "file:///p.vb"}, {"version", 2}}}};
    bad["contentChanges"] = json::array({change(1, 5, 0, 0, "")});
    const std::string sBad = Note("textDocument/didChange", bad);
    const tRun r = Serve(kInit + kOpen + sBad + kEnd);
    EXPECT_NE(r.sLog.find("ends before it starts"), std::string::npos) << r.sLog;
    EXPECT_EQ(r.iExit, 0);
}

// Runs eight requests in one session on one document, and then compares the answers by id. The
// positions in the requests and in the results all refer to sText, so an edit to that text moves
// many of them.
TEST(LspServer, FeaturesCarryTheCoresFacts) {
    const std::string sText = "Dim n = 2\nSub Show(v)\n  print(v)\nEnd Sub\nShow(n)\n";
    const std::string sOpen = Note("textDocument/didOpen",
                                   {{"textDocument", {{"uri", "file:///f.vb"}, {"version", 1}, {"text", sText}}}});
    const json doc = {{"uri", "file:///f.vb"}};
    // Makes the parameters shared by the requests that ask about a position, counted from 0.
    auto at = [&](int l, int c) { return json{{"textDocument", doc}, {"position", {{"line", l}, {"character", c}}}}; };
    json refs = at(0, 4);
    refs["context"] = {{"includeDeclaration", true}};
    // Two requests test an edge. Character 6 of "Show(n)" is the position just behind n, which
    // still has to find the name. The bytecode is asked for as "show" although the program
    // declares Show, so the lookup must ignore case.
    const tRun r = Serve(kInit + sOpen + Req(2, "textDocument/definition", at(4, 6)) +
                         Req(3, "textDocument/references", refs) + Req(4, "textDocument/hover", at(2, 3)) +
                         Req(5, "textDocument/documentSymbol", {{"textDocument", doc}}) +
                         Req(6, "textDocument/semanticTokens/full", {{"textDocument", doc}}) +
                         Req(7, "textDocument/completion", at(2, 2)) +
                         Req(8, "textDocument/codeLens", {{"textDocument", doc}}) +
                         Req(9, "workspace/executeCommand",
                             {{"command", "nbx.showBytecode"}, {"arguments", {"file:///f.vb", "show"}}}) +
                         kEnd);
    EXPECT_EQ(r.iExit, 0);
    // Gives null for an error response and a text for a missing or repeated answer, so a
    // comparison fails with a readable value instead of reading past the end of the vector.
    auto result = [&](int id) {
        const auto t = Answers(r, id);
        return t.size() == 1 ? t[0].value("result", json()) : json("no single answer");
    };
    EXPECT_EQ(result(2), json({{"uri", "file:///f.vb"},
                               {"range", {{"start", {{"line", 0}, {"character", 4}}}, {"end", {{"line", 0}, {"character", 5}}}}}}));
    ASSERT_EQ(result(3).size(), 2u);
    EXPECT_EQ(result(3)[1]["range"]["start"], json({{"line", 4}, {"character", 5}}));
    EXPECT_NE(result(4)["contents"]["value"].get<std::string>().find("built-in Sub"), std::string::npos);
    const json sym = result(5);
    // Only two symbols stand at the top level. The parameter v is a child of Show.
    ASSERT_EQ(sym.size(), 2u) << sym.dump();
    EXPECT_EQ(sym[0]["name"], "n");
    // The protocol's symbol kinds: 13 is Variable, and 12, expected for Show below, is Function.
    EXPECT_EQ(sym[0]["kind"], 13);
    EXPECT_EQ(sym[1]["name"], "Show");
    EXPECT_EQ(sym[1]["kind"], 12);
    EXPECT_EQ(sym[1]["children"][0]["name"], "v");
    // The range reaches over the whole procedure, up to the end of the seven characters of "End
    // Sub".
    EXPECT_EQ(sym[1]["range"]["end"], json({{"line", 3}, {"character", 7}}));
    // Dim n = 2: keyword, variable, operator, number; then the next line's Sub two lines... as deltas.
    const json data = result(6)["data"];
    ASSERT_GE(data.size(), 20u);
    // A token is five numbers: lines down from the token before, characters along, length, type
    // index and modifiers. 0, 4, 1, 1, 0 is n: same line, 4 characters after the start of Dim, one
    // long, type 1 for variable.
    EXPECT_EQ(json(std::vector<json>(data.begin(), data.begin() + 20)),
              json({0, 0, 3, 0, 0, 0, 4, 1, 1, 0, 0, 2, 1, 6, 0, 0, 2, 1, 4, 0}));
    // On a new line the character counts from the line's start again: 1, 0, 3, 0, 0 is Sub, and 0,
    // 4, 4, 2, 0 is Show, type 2 for function.
    EXPECT_EQ(json(std::vector<json>(data.begin() + 20, data.begin() + 30)), json({1, 0, 3, 0, 0, 0, 4, 4, 2, 0}));
    std::set<std::string> tLabels;
    for (const json& c : result(7)) tLabels.insert(c["label"].get<std::string>());
    // v is offered because the position asked for lies inside Show. The others stand for globals,
    // procedures and keywords.
    EXPECT_TRUE(tLabels.count("v") && tLabels.count("n") && tLabels.count("Show") && tLabels.count("While"));
    ASSERT_EQ(result(8).size(), 1u);
    // The lens carries the same two arguments, document and procedure, that the showBytecode
    // request above passes.
    EXPECT_EQ(result(8)[0]["command"]["arguments"], json({"file:///f.vb", "Show"}));
    const std::string sListing = result(9).get<std::string>();
    EXPECT_NE(sListing.find("IPCALL print"), std::string::npos) << sListing;
    EXPECT_NE(sListing.find("IRETURN"), std::string::npos) << sListing;
    std::string sShown;
    for (const json& m : r.tOut)
        if (m.value("method", "") == "window/showMessage") sShown = m["params"]["message"].get<std::string>();
    // The listing reaches the client twice, as the result and as a message to show. The heading
    // repeats the name as the request spelled it.
    EXPECT_EQ(sShown, "Bytecode of show:\n" + sListing);
}

TEST(LspServer, AnOutputThatFailsEndsTheServer) {
    std::istringstream oIn(kInit + Req(2, "textDocument/hover") + kEnd);
    std::ostringstream oOut, oLog;
    oOut.setstate(std::ios::badbit);  // as a write to a closed pipe leaves it
    tServerSetup o;
    o.sTablePath = NBX_TEST_DATA_DIR "/nbx.cgt";
    o.sLibraryPath = NBX_TEST_DATA_DIR "/nbxres.vb";
    // The input ends with a proper shutdown and exit, which would give 0. The 1 therefore comes
    // from the output that failed.
    EXPECT_EQ(ServeLanguage(oIn, oOut, oLog, o), 1);
    EXPECT_NE(oLog.str().find("no longer reads"), std::string::npos) << oLog.str();
}

// The grammar table is needed before the first message can be served, so initialize gets no answer
// at all. The path in the log tells the user which file was wanted.
TEST(LspServer, ATableThatDoesNotLoadEndsAtOnce) {
    std::istringstream oIn(kInit);
    std::ostringstream oOut, oLog;
    tServerSetup o;
    o.sTablePath = "/nonexistent/nbx.cgt";
    EXPECT_EQ(ServeLanguage(oIn, oOut, oLog, o), 1);
    EXPECT_EQ(oOut.str(), "");
    EXPECT_NE(oLog.str().find("/nonexistent/nbx.cgt"), std::string::npos);
}

}  // namespace
