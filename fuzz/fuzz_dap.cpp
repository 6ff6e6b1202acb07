// The debug adapter on any input.
//
// Layout: a first byte 0x01 makes the rest a raw message stream sent after a
// valid initialize and a launch of examples/procedures.vb stopped on entry
// (framing, JSON and arguments as they come); any other input steers a learner
// through procedures.vb: each byte picks a request (steps forward and back,
// reverse continue, breakpoints on lines and addresses the next bytes choose,
// pause, the stack, scopes, variables, evaluate, disassemble), and then
//  - every request gets exactly one response, and the messages are numbered in order;
//  - every stopped event is followed by a stack whose innermost frame stands on a
//    line of the program or on none, and whose frames are counted from 1.
// The adapter must return with status 0 or 1, never crash or hang.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "dap/DapServer.h"

namespace {

using namespace nbx;
using json = nlohmann::json;

void Check(bool b, const char* sWhat) {
    if (b) return;
    std::fprintf(stderr, "fuzz_dap: %s\n", sWhat);
    std::abort();
}

std::string Frame(const std::string& s) { return "Content-Length: " + std::to_string(s.size()) + "\r\n\r\n" + s; }

const std::string& Program() {
    static const std::string s = std::string(NBX_FUZZ_EXAMPLES_DIR) + "/procedures.vb";
    return s;
}

struct tServed {
    int iExit = -1;
    std::string sOut;
};

tServed Serve(const std::string& sInput) {
    dap::tAdapterSetup o;
    o.sLibraryPath = fuzz::DataDir() + "/nbxres.vb";
    o.lMaxContent = std::size_t{1} << 20;
    o.lSlice = 500;
    std::istringstream oIn(sInput);
    std::ostringstream oOut, oLog;
    tServed r;
    r.iExit = dap::ServeDebugging(oIn, oOut, oLog, o, fuzz::DialectParser());
    Check(r.iExit == 0 || r.iExit == 1, "the adapter ended with another status");
    r.sOut = oOut.str();
    return r;
}

std::string Request(int iSeq, const std::string& sCommand, const json& args = json::object()) {
    return Frame(json{{"seq", iSeq}, {"type", "request"}, {"command", sCommand}, {"arguments", args}}.dump());
}

std::string Start(int& iSeq, bool bStopOnEntry) {
    std::string s = Request(++iSeq, "initialize", {{"adapterID", "nbx"}});
    s += Request(++iSeq, "launch", {{"program", Program()}, {"stopOnEntry", bStopOnEntry}, {"seed", 1}});
    return s;
}

void Steered(const std::uint8_t* p, std::size_t n) {
    int iSeq = 0;
    std::string s = Start(iSeq, true);
    s += Request(++iSeq, "configurationDone");
    auto next = [&](std::size_t& i) -> int { return i < n ? p[i++] : 0; };
    for (std::size_t i = 0; i < n && iSeq < 200;) {
        const int c = next(i) % 16;
        const json thread = {{"threadId", 1}};
        switch (c) {
            case 0: s += Request(++iSeq, "stepIn", thread); break;
            case 1: s += Request(++iSeq, "next", thread); break;
            case 2: s += Request(++iSeq, "stepOut", thread); break;
            case 3: s += Request(++iSeq, "stepBack", thread); break;
            case 4: s += Request(++iSeq, "reverseContinue", thread); break;
            case 5: s += Request(++iSeq, "continue", thread); break;
            case 6: {
                json t = json::array();
                for (int k = next(i) % 4; k > 0; --k) t.push_back({{"line", next(i) % 50}});
                s += Request(++iSeq, "setBreakpoints", {{"source", {{"path", Program()}}}, {"breakpoints", t}});
                break;
            }
            case 7: {
                json t = json::array();
                for (int k = next(i) % 3; k > 0; --k) t.push_back({{"instructionReference", std::to_string(next(i) * 2)}});
                s += Request(++iSeq, "setInstructionBreakpoints", {{"breakpoints", t}});
                break;
            }
            case 8: s += Request(++iSeq, "pause", thread); break;
            case 9: s += Request(++iSeq, "stackTrace", thread); break;
            case 10: s += Request(++iSeq, "scopes", {{"frameId", next(i) % 6}}); break;
            case 11: s += Request(++iSeq, "variables", {{"variablesReference", next(i) % 2 ? 1 : 1000 + next(i) % 6}}); break;
            case 12: {
                static const char* kNames[] = {"n", "total", "product", "label", "value", "who", "AddUp", "x"};
                s += Request(++iSeq, "evaluate", {{"expression", kNames[next(i) % 8]}, {"frameId", 1 + next(i) % 5}});
                break;
            }
            case 13:
                s += Request(++iSeq, "disassemble", {{"memoryReference", std::to_string(next(i) * 3)},
                                                     {"instructionOffset", next(i) % 7 - 3},
                                                     {"instructionCount", next(i) % 9}});
                break;
            case 14: s += Request(++iSeq, "threads"); break;
            default: s += Request(++iSeq, "stackTrace", {{"threadId", 1}, {"startFrame", next(i) % 4}, {"levels", next(i) % 3}}); break;
        }
    }
    s += Request(++iSeq, "disconnect");
    const tServed r = Serve(s);
    Check(r.iExit == 0, "a disconnect did not end the adapter with 0");
    std::map<std::int64_t, int> tAnswers;
    std::size_t lAt = 0;
    std::int64_t lSeq = 0;
    while (lAt < r.sOut.size()) {
        const std::size_t lHead = r.sOut.find("\r\n\r\n", lAt);
        Check(lHead != std::string::npos && r.sOut.compare(lAt, 16, "Content-Length: ") == 0, "a message badly framed");
        const std::size_t lLength = std::stoul(r.sOut.substr(lAt + 16, lHead - lAt - 16));
        const json j = json::parse(r.sOut.substr(lHead + 4, lLength));
        Check(j["seq"] == ++lSeq, "messages not numbered in order");
        if (j["type"] == "response") {
            ++tAnswers[j["request_seq"].get<std::int64_t>()];
            if (j["command"] == "stackTrace" && j["success"] == true) {
                const json& t = j["body"]["stackFrames"];
                for (std::size_t k = 0; k < t.size(); ++k) {
                    Check(t[k]["id"].get<std::int64_t>() >= 1, "a frame id below 1");
                    Check(t[k]["line"].get<std::int64_t>() >= 0 && t[k]["line"].get<std::int64_t>() <= 49,
                          "a frame on a line outside the program");
                }
            }
        }
        lAt = lHead + 4 + lLength;
    }
    for (int k = 1; k <= iSeq; ++k) Check(tAnswers[k] == 1, "a request without exactly one response");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p, std::size_t n) {
    if (n > 0 && p[0] == 0x01) {
        int iSeq = 0;
        std::string s = Start(iSeq, true) + Request(++iSeq, "configurationDone");
        s.append(reinterpret_cast<const char*>(p + 1), n - 1);
        Serve(s);
        return 0;
    }
    Steered(p, n);
    return 0;
}
