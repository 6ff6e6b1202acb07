/*
 * Serves the Debug Adapter Protocol to one client over a pair of streams, for one launched
 * program. ServeDebugging reads framed messages and gives them to Handle, which checks their shape
 * and passes requests to Request; a branch there answers with Reply or throws tRefused, which
 * Handle turns into a failed response. The order is initialize, launch, breakpoints,
 * configurationDone: launch compiles the program, and configurationDone makes the debug session.
 * All of it happens in one loop without threads, so a long run is cut into slices and a message
 * such as pause is read between two of them. AfterHalt turns the way a slice ended into events for
 * the client.
 */
#include "dap/DapServer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/Host.h"
#include "common/TextFile.h"
#include "common/cError.h"
#include "grammar/GrammarParser.h"
#include "inspect/CallStack.h"
#include "inspect/cDebugSession.h"
#include "inspect/cPresentation.h"
#include "protocol/BoundedJson.h"
#include "protocol/Framing.h"

namespace nbx::dap {
namespace {

using json = nlohmann::json;

constexpr std::int64_t kThread = 1;
// References are worked out from numbers and never stored: 1 is the globals, and frame 3 has 1003.
// Nothing has to be cleared when a frame returns, since a reference to a frame that is gone fails
// in FrameById.
constexpr std::int64_t kGlobalsReference = 1;
constexpr std::int64_t kFrameReference = 1000;  // + the frame's place from the outermost

// Arguments that are not what the command takes, or a command the state does not allow.
struct tRefused {
    // Goes to the client as the message of the failed response.
    std::string sWhy;
};

// Missing arguments, or arguments that are no object, read as an empty object, so the lookups that
// follow take their defaults or refuse. The empty object is static because a reference to it is
// returned.
const json& Arguments(const json& j) {
    static const json kNone = json::object();
    return j.contains("arguments") && j["arguments"].is_object() ? j["arguments"] : kNone;
}
// The default stands in for an absent key only; a key that is there with another type is refused
// even when a default is given.
std::int64_t Whole(const json& j, const char* sKey, std::optional<std::int64_t> lDefault = std::nullopt) {
    if (!j.contains(sKey)) {
        if (lDefault) return *lDefault;
        throw tRefused{std::string("'") + sKey + "' is missing"};
    }
    if (!j[sKey].is_number_integer()) throw tRefused{std::string("'") + sKey + "' must be a whole number"};
    return j[sKey].get<std::int64_t>();
}
std::string Text(const json& j, const char* sKey) {
    if (!j.contains(sKey) || !j[sKey].is_string()) throw tRefused{std::string("'") + sKey + "' must be a string"};
    return j[sKey].get<std::string>();
}
// An address as the client names it: decimal, or hexadecimal after 0x.
std::int64_t Address(const std::string& s) {
    std::int64_t l = 0;
    // "0x1F" is read from its third character as 31. "0x" alone is too short to count as
    // hexadecimal, so it is read as decimal, stops at the x and is refused below.
    const bool bHex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const char* p = s.data() + (bHex ? 2 : 0);
    const auto r = std::from_chars(p, s.data() + s.size(), l, bHex ? 16 : 10);
    // The number must reach the end of the text: "12ab" converts to 12 but leaves "ab" over, so it
    // is refused rather than cut short.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw tRefused{"'" + s + "' is no address"};
    return l;
}
std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// The machine's line ends (CR LF) as the client's.
std::string Lines(std::string_view s) {
    std::string t;
    t.reserve(s.size());
    // Drops a carriage return only where a line feed follows: "a\r\nb" becomes "a\nb", while a
    // carriage return on its own stays.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) t.push_back(s[i]);
    return t;
}

// The host refers to the adapter and the adapter holds the host by value, so the host's methods
// are defined after both classes.
class cAdapter;

// The program's boxes, shown in the client's debug console; inputbox answered from
// the launch's input, then Cancel.
class cConsoleHost : public Host {
public:
    explicit cConsoleHost(cAdapter& oAdapter) : moAdapter(oAdapter) {}
    void MessageBox(std::string_view sText, std::string_view sCaption) override;
    std::optional<std::string> InputBox(std::string_view sPrompt, std::string_view sCaption) override;
    // Filled by Launch and used up in order by InputBox, with lNext as the place of the next
    // answer.
    std::vector<std::string> tInput;
    std::size_t lNext = 0;
    // Set while a step back makes the run again, so that boxes the client has seen are not shown
    // twice.
    bool bMuted = false;

private:
    cAdapter& moAdapter;
};

// One client's debugging from initialize to disconnect. The flags mark its stages: initialized,
// launched, configured, then running or standing, and at last over. While mbRunning is set,
// moSession exists.
class cAdapter {
public:
    // The stream, the setup and the parser are kept by reference and must outlive the adapter. The
    // host gets *this before the adapter is complete, which works because its constructor just
    // stores the reference.
    cAdapter(std::ostream& oOut, const tAdapterSetup& oSetup, GrammarParser& oParser)
        : moOut(oOut), moSetup(oSetup), moParser(oParser), moHost(*this) {}

    // Handles one message; the exit status once the client disconnected.
    std::optional<int> Handle(const std::string& sBody);
    // A run is on its way between two slices.
    bool IsRunning() const { return mbRunning; }
    // Runs the next slice of the command on its way.
    void RunSlice();
    // Public because the message loop also refuses a frame it cannot read; it then has no request
    // to name and passes 0 and an empty command.
    void Refuse(std::int64_t lSeq, const std::string& sCommand, const std::string& sWhy) {
        Send({{"type", "response"},
              {"request_seq", lSeq},
              {"success", false},
              {"command", sCommand},
              {"message", sWhy}});
    }
    void Console(const std::string& sText, const char* sCategory = "console") {
        Event("output", {{"category", sCategory}, {"output", sText}});
    }
    bool Muted() const { return moHost.bMuted; }

private:
    // Responses and events both leave through here, so their numbers rise by one from 1 in the
    // order they are written. The message is taken by value because the number is written into it.
    void Send(json j) {
        j["seq"] = ++mlSeq;
        protocol::WriteFrame(moOut, protocol::DumpForWire(j));
    }
    void Event(const char* sEvent, json body) {
        Send({{"type", "event"}, {"event", sEvent}, {"body", std::move(body)}});
    }
    // The request must hold "seq" and "command": operator[] on a const json does not allow a
    // missing key. Handle sees to both before it calls Request.
    void Reply(const json& oRequest, json body = json::object()) {
        Send({{"type", "response"},
              {"request_seq", oRequest["seq"]},
              {"success", true},
              {"command", oRequest["command"]},
              {"body", std::move(body)}});
    }
    // Each flag promises a command or an argument that Request handles, so the two change
    // together. supportsStepBack covers reverseContinue as well as stepBack.
    json Capabilities() const {
        return {{"supportsConfigurationDoneRequest", true},
                {"supportsStepBack", true},
                {"supportsDisassembleRequest", true},
                {"supportsInstructionBreakpoints", true},
                {"supportsEvaluateForHovers", true},
                {"supportsTerminateRequest", true},
                {"supportsSteppingGranularity", true}};
    }
    // Answers the request (or refuses it by throwing tRefused).
    void Request(const std::string& sCommand, const json& j);
    void Launch(const json& j);
    void Start();
    // A command of the run: answered at once, its stop told when it is over.
    void Command(const json& j, const std::function<cDebugSession::eHalt()>& fnFirst);
    void AfterHalt(cDebugSession::eHalt e);
    void SendOutput();
    void Ended(int iExit);
    // The session is there from configurationDone on. Commands that need it call this before they
    // reply, so an early one is refused instead of meeting a null pointer.
    cDebugSession& Session() {
        if (!moSession) throw tRefused{"no program is running"};
        return *moSession;
    }
    void NeedStopped() {
        Session();
        if (mbRunning) throw tRefused{"the program is running"};
        if (mbOver) throw tRefused{"the program has ended"};
    }
    json SourceOf() const {
        return {{"name", std::filesystem::path(msProgram).filename().string()}, {"path", msProgram}};
    }
    std::vector<tCallFrame> Frames() { return CallStackOf(Session()); }
    // The result points into t, which the caller must keep alive and unchanged while using it.
    // With three frames, id 3 is place 0, the innermost, and id 1 is place 2, the main program.
    const tCallFrame& FrameById(std::int64_t lId, std::vector<tCallFrame>& t) {
        t = Frames();
        // Ids count from the outermost frame (the main program is 1), so they stay
        // the same while calls are made and return above them.
        const std::int64_t lPlace = static_cast<std::int64_t>(t.size()) - lId;
        // The two tests bound the index on both sides: an id of at least 1 keeps the place below
        // the size, and a place of at least 0 keeps the id from exceeding it.
        if (lId < 1 || lPlace < 0) throw tRefused{"no frame " + std::to_string(lId)};
        return t[static_cast<std::size_t>(lPlace)];
    }
    // A variablesReference of 0 tells the client that the value has no children to open.
    json Variable(const tCell& o) const {
        return {{"name", o.sName}, {"value", o.sValue}, {"type", o.sTypeName}, {"variablesReference", 0}};
    }
    // Called after each change of the sets and from Start. Before there is a session it does
    // nothing, and the sets wait in mtLines and mtAddrs until Start hands them over.
    void ApplyBreakpoints() {
        if (!moSession) return;
        moSession->SetLineBreakpoints(mbNoDebug ? std::set<std::int32_t>() : mtLines);
        moSession->SetAddressBreakpoints(mbNoDebug ? std::set<std::int32_t>() : mtAddrs);
    }

    std::ostream& moOut;
    const tAdapterSetup& moSetup;
    GrammarParser& moParser;
    cConsoleHost moHost;
    std::int64_t mlSeq = 0;
    bool mbInitialized = false;
    bool mbLaunched = false;
    bool mbConfigured = false;
    bool mbStopOnEntry = false;
    bool mbNoDebug = false;
    // Empty when the launch names no seed; Start then reads back from the session which one is in
    // use.
    std::optional<std::uint64_t> mlSeed;
    std::string msProgram;
    // Declared before moSession and therefore destroyed after it, as the session is made from this
    // object's Program().
    std::unique_ptr<cPresentation> moCompiled;  // the program's text, compilation and listing
    std::unique_ptr<cDebugSession> moSession;
    // Holds just the lines that were verified as having code; mtAddrs likewise holds addresses
    // where an instruction begins.
    std::set<std::int32_t> mtLines;
    std::set<std::int32_t> mtAddrs;
    bool mbRunning = false;  // a command is on its way, in slices
    bool mbOver = false;  // the run ended (terminated was sent)
    std::vector<std::int64_t> mtUndo;  // the steps before each command, for stepBack
    std::size_t mlSent = 0;  // output bytes sent; a run made again reprints no more than this
};

void cConsoleHost::MessageBox(std::string_view sText, std::string_view) {
    // Sent under the category "console", which keeps boxes apart from the program's own output,
    // sent as "stdout" by SendOutput. The caption is not shown.
    if (!bMuted) moAdapter.Console(Lines(sText) + "\n");
}

std::optional<std::string> cConsoleHost::InputBox(std::string_view sPrompt, std::string_view) {
    std::optional<std::string> s;
    // With two answers given, the third prompt finds none left and returns nullopt, which stands
    // for Cancel.
    if (lNext < tInput.size()) s = tInput[lNext++];
    if (!bMuted) moAdapter.Console(Lines(sPrompt) + "\n" + (s ? "> " + *s : std::string("> (Cancel)")) + "\n");
    return s;
}

void cAdapter::Launch(const json& j) {
    if (mbLaunched) throw tRefused{"a program is launched already"};
    const json& a = Arguments(j);
    msProgram = Text(a, "program");
    if (a.contains("input")) {
        const json& in = a["input"];
        if (in.is_string()) {
            // A text is cut into one answer per line: "5\r\n\r\n7" gives "5", an empty answer and
            // "7". A last line without a line feed counts, while a line feed at the very end adds
            // no empty answer.
            std::string s = in.get<std::string>(), sLine;
            for (char c : s) {
                if (c == '\n') {
                    if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
                    moHost.tInput.push_back(sLine);
                    sLine.clear();
                } else {
                    sLine += c;
                }
            }
            if (!sLine.empty()) moHost.tInput.push_back(sLine);
        } else if (in.is_array()) {
            for (const json& e : in) {
                if (!e.is_string()) throw tRefused{"'input' holds strings"};
                moHost.tInput.push_back(e.get<std::string>());
            }
        } else {
            throw tRefused{"'input' is a list of strings or a text"};
        }
    }
    if (a.contains("seed")) {
        // The JSON parser stores whole numbers from 0 up as unsigned, so this one test refuses -1,
        // 1.5 and texts alike.
        if (!a["seed"].is_number_unsigned()) throw tRefused{"'seed' must be a whole number, not negative"};
        mlSeed = a["seed"].get<std::uint64_t>();
    }
    // A stopOnEntry or noDebug that is not a boolean counts as absent and is not refused.
    if (a.contains("stopOnEntry") && a["stopOnEntry"].is_boolean()) mbStopOnEntry = a["stopOnEntry"].get<bool>();
    // Run Without Debugging: the breakpoints are kept for the client but stop nothing.
    if (a.contains("noDebug") && a["noDebug"].is_boolean()) mbNoDebug = a["noDebug"].get<bool>();
    std::string sText;
    try {
        sText = ReadTextFile(msProgram);
    } catch (const cError& e) {
        throw tRefused{"cannot read the program: " + e.Description()};
    }
    moCompiled = std::make_unique<cPresentation>(moParser, moSetup.sLibraryPath, moHost);
    moCompiled->Open(msProgram, std::move(sText));
    bool bOk = false;
    // Compilation can fail in two ways: by raising a cError, or by returning false with the
    // reasons in Diagnostics(). Both end as a refusal of the launch.
    try {
        bOk = moCompiled->Compile();
    } catch (const cError& e) {
        throw tRefused{"the program does not compile: " + e.Description()};
    }
    if (!bOk) {
        std::string sLog;
        for (const tDiagnostic& o : moCompiled->Diagnostics()) {
            sLog += msProgram + ":" + std::to_string(o.lLine) + ":" + std::to_string(o.lCol) + ": " + o.sText + "\n";
            if (!o.sHint.empty()) sLog += "  " + o.sHint + "\n";
        }
        // The diagnostics go to the console and again into the refusal, so they can be read
        // wherever the client shows them.
        Console(sLog, "stderr");
        throw tRefused{"the program does not compile:\n" + sLog};
    }
    // Set only after the program has compiled. Breakpoints, disassemble and configurationDone test
    // this flag before they rely on moCompiled.
    mbLaunched = true;
    Reply(j);
    // This event invites the client to send its breakpoints. It comes after the compilation, not
    // right after initialize, so that each breakpoint can be checked against the compiled code at
    // once.
    Event("initialized", json::object());
}

void cAdapter::Start() {
    moSession = std::make_unique<cDebugSession>(moCompiled->Program(), &moHost);
    moSession->Start(mlSeed);
    // Breakpoints arrive before the session exists, so they are handed over here, before
    // configurationDone lets the run go on.
    ApplyBreakpoints();
    // Telling the seed lets the user give the same one as 'seed' in a later launch.
    Console("nbx dap: running " + msProgram + " with the seed " + std::to_string(moSession->Seed()) + "\n");
}

void cAdapter::Command(const json& j, const std::function<cDebugSession::eHalt()>& fnFirst) {
    NeedStopped();
    // The response goes out before the run moves, so the client has it before any output or
    // stopped event that the command causes.
    Reply(j, j["command"] == "continue" ? json{{"allThreadsContinued", true}} : json::object());
    if (moSession->Outcome() != cDebugSession::eOutcome::Running) {
        // After a run-time error a command forward ends the session.
        Ended(moSession->Outcome() == cDebugSession::eOutcome::Ended ? 0 : 1);
        return;
    }
    // The step the command starts from is what a later stepBack returns to.
    mtUndo.push_back(moSession->Steps());
    moSession->SetSlice(moSetup.lSlice);
    mbRunning = true;
    // fnFirst runs the first slice only. If that ends with eHalt::Slice, mbRunning stays set and
    // the message loop carries the command on through RunSlice, whichever command it was.
    AfterHalt(fnFirst());
}

void cAdapter::RunSlice() {
    if (!mbRunning) return;
    AfterHalt(moSession->Resume());
}

// mlSent counts the session's own bytes, before Lines shortens them, because it is an offset into
// the session's output. If 10 bytes were sent and a step back leaves the output at 6, nothing goes
// out until it grows past 10.
void cAdapter::SendOutput() {
    if (!moSession) return;
    const std::size_t lSize = moSession->OutputSize();
    if (lSize <= mlSent) return;
    // A run made again (a step back) prints what was sent already: only what is new goes.
    std::string s = moSession->OutputPart(mlSent);
    mlSent = lSize;
    Event("output", {{"category", "stdout"}, {"output", Lines(s)}});
}

// The output that is left goes first, so the client gets it before it hears that the program
// exited. mbOver then makes later run commands refuse.
void cAdapter::Ended(int iExit) {
    SendOutput();
    mbRunning = false;
    mbOver = true;
    Event("exited", {{"exitCode", iExit}});
    Event("terminated", json::object());
}

void cAdapter::AfterHalt(cDebugSession::eHalt e) {
    using eHalt = cDebugSession::eHalt;
    SendOutput();
    // Leaves mbRunning set, which is what makes the message loop call RunSlice again.
    if (e == eHalt::Slice) return;  // goes on with the next slice
    mbRunning = false;
    auto stopped = [&](const char* sReason, std::string sText = {}) {
        json b = {{"reason", sReason}, {"threadId", kThread}, {"allThreadsStopped", true}};
        if (!sText.empty()) b["text"] = sText;
        Event("stopped", std::move(b));
    };
    switch (e) {
        case eHalt::Slice: break;
        case eHalt::Step:
        case eHalt::Statement:
        case eHalt::Arrived: stopped("step"); break;
        case eHalt::Breakpoint:
            // Named an instruction breakpoint only if the address is set and the line is not;
            // where both are set, the line's breakpoint is the one reported.
            stopped(mtAddrs.count(moSession->PC()) && !mtLines.count(moSession->Line()) ? "instruction breakpoint"
                                                                                       : "breakpoint");
            break;
        case eHalt::Paused: stopped("pause"); break;
        case eHalt::End: Ended(0); break;
        case eHalt::Stopped: Ended(1); break;
        // Unlike End and Stopped, an error does not set mbOver, so stack, variables and stepBack
        // are still answered.
        case eHalt::Error: {
            // The run stands on the failed instruction: its stack can be read, and
            // stepBack goes back from there; a further command ends the session.
            const std::string sWhy = moSession->Failure() ? moSession->Failure()->Description() : "run-time error";
            const std::int32_t lLine = moSession->Line();
            Console("Runtime Error" + (lLine > 0 ? " at line " + std::to_string(lLine) : std::string()) + ": " + sWhy +
                        "\n",
                    "stderr");
            stopped("exception", sWhy);
            break;
        }
    }
}

// Branches check their arguments and the state before they call Reply. A refusal thrown after it
// would make Handle send a second response to the same request.
void cAdapter::Request(const std::string& sCommand, const json& j) {
    const json& a = Arguments(j);
    if (sCommand == "launch") return Launch(j);
    if (sCommand == "attach") throw tRefused{"nbx dap launches programs; it attaches to none"};
    // Only the response is sent here; Handle stops the session afterwards, so the closing events
    // follow the response.
    if (sCommand == "disconnect" || sCommand == "terminate") {
        Reply(j);
        return;
    }
    if (sCommand == "setBreakpoints") {
        if (!a.contains("source") || !a["source"].is_object()) throw tRefused{"'source' is missing"};
        const json& oSource = a["source"];
        const std::string sPath = oSource.contains("path") && oSource["path"].is_string() ? oSource["path"].get<std::string>() : "";
        // The whole list is read before mtLines is touched, so a malformed entry refuses the
        // request and leaves the earlier breakpoints as they were.
        std::vector<std::int64_t> tAsked;
        if (a.contains("breakpoints")) {
            if (!a["breakpoints"].is_array()) throw tRefused{"'breakpoints' must be a list"};
            for (const json& b : a["breakpoints"]) {
                if (!b.is_object()) throw tRefused{"a breakpoint is an object with a line"};
                tAsked.push_back(Whole(b, "line"));
            }
        } else if (a.contains("lines") && a["lines"].is_array()) {
            for (const json& l : a["lines"])
                if (l.is_number_integer()) tAsked.push_back(l.get<std::int64_t>());
        }
        // The paths are compared as text, without looking at the disk: "src/./a" and "src/a"
        // match, but a relative and an absolute path to one file do not.
        const bool bOurs = mbLaunched && !sPath.empty() &&
                           std::filesystem::path(sPath).lexically_normal() ==
                               std::filesystem::path(msProgram).lexically_normal();
        json t = json::array();
        // The list replaces all earlier line breakpoints of the program. A request about another
        // file leaves them alone.
        if (bOurs) mtLines.clear();
        std::int64_t lId = 0;
        for (const std::int64_t l : tAsked) {
            json b = {{"id", ++lId}, {"line", l}, {"verified", false}};
            if (!mbLaunched) {
                b["message"] = "no program is launched";
            } else if (!bOurs) {
                b["message"] = "not the program launched";
            } else if (l < 1 || l > INT32_MAX || moCompiled->InstructionsOfLine(static_cast<std::int32_t>(l)).empty()) {
                // Also the answer for a line below 1 or above INT32_MAX. Those tests come first,
                // so the number fits when it is cast to 32 bits.
                b["message"] = "no code on this line";
            } else {
                b["verified"] = true;
                mtLines.insert(static_cast<std::int32_t>(l));
            }
            t.push_back(std::move(b));
        }
        ApplyBreakpoints();
        Reply(j, {{"breakpoints", std::move(t)}});
        return;
    }
    if (sCommand == "setInstructionBreakpoints") {
        if (!a.contains("breakpoints") || !a["breakpoints"].is_array()) throw tRefused{"'breakpoints' must be a list"};
        json t = json::array();
        // Collected apart and moved into mtAddrs at the end, so that a refusal halfway through the
        // list keeps the old set.
        std::set<std::int32_t> tAddrs;
        for (const json& b : a["breakpoints"]) {
            if (!b.is_object()) throw tRefused{"a breakpoint is an object with an instructionReference"};
            // The offset is added to the address: "0x10" with an offset of 4 asks for address 20,
            // and the reply names it in decimal.
            const std::int64_t l = Address(Text(b, "instructionReference")) + Whole(b, "offset", 0);
            const bool bOk = mbLaunched && l >= 0 && l <= INT32_MAX && moCompiled->ListingRowOf(static_cast<std::int32_t>(l)) >= 0;
            json o = {{"verified", bOk}, {"instructionReference", std::to_string(l)}};
            if (bOk) {
                tAddrs.insert(static_cast<std::int32_t>(l));
            } else {
                o["message"] = "no instruction begins at " + std::to_string(l);
            }
            t.push_back(std::move(o));
        }
        mtAddrs = std::move(tAddrs);
        ApplyBreakpoints();
        Reply(j, {{"breakpoints", std::move(t)}});
        return;
    }
    if (sCommand == "setExceptionBreakpoints") {
        // There are no exception filters to set: AfterHalt reports a run-time error as a stop in
        // any case.
        Reply(j, {{"breakpoints", json::array()}});
        return;
    }
    if (sCommand == "configurationDone") {
        if (!mbLaunched) throw tRefused{"no program is launched"};
        if (mbConfigured) throw tRefused{"the configuration is done already"};
        mbConfigured = true;
        Reply(j);
        Start();
        // The run stands at its start and no undo mark is made; the client's first command makes
        // one in Command.
        if (mbStopOnEntry) {
            Event("stopped", {{"reason", "entry"}, {"threadId", kThread}, {"allThreadsStopped", true}});
            return;
        }
        // As Command does, but the reply is already out. Step 0 is the start of the run, so a
        // stepBack from the first stop leads there.
        mtUndo.push_back(0);
        moSession->SetSlice(moSetup.lSlice);
        mbRunning = true;
        AfterHalt(moSession->Continue());
        return;
    }
    if (sCommand == "threads") {
        Reply(j, {{"threads", json::array({{{"id", kThread}, {"name", "main"}}})}});
        return;
    }
    if (sCommand == "pause") {
        Session();
        Reply(j);
        // Between two slices the session stands: the run is paused where it is. A
        // run that stands already needs nothing.
        if (mbRunning) AfterHalt(cDebugSession::eHalt::Paused);
        return;
    }
    if (sCommand == "continue") return Command(j, [this] { return moSession->Continue(); });
    // The disassembly view steps by instruction (granularity "instruction").
    const bool bByInstruction = a.contains("granularity") && a["granularity"] == "instruction";
    // The granularity is looked at for next, stepIn and stepBack; stepOut works the same with or
    // without it.
    if ((sCommand == "next" || sCommand == "stepIn") && bByInstruction)
        return Command(j, [this] { return moSession->StepInstruction(); });
    if (sCommand == "next") return Command(j, [this] { return moSession->StepOver(); });
    if (sCommand == "stepIn") return Command(j, [this] { return moSession->StepLine(); });
    if (sCommand == "stepOut") return Command(j, [this] { return moSession->StepOut(); });
    if (sCommand == "stepBack" || sCommand == "reverseContinue") {
        Session();
        if (mbRunning) throw tRefused{"the program is running"};
        if (mbOver) throw tRefused{"the program has ended"};
        Reply(j);
        moHost.bMuted = true;
        bool bOnBreakpoint = false;
        if (sCommand == "reverseContinue") {
            // Undo marks beyond the step reached belong to commands that are now undone. With
            // marks 0, 40 and 90 and the run back at step 60, 90 is dropped while 0 and 40 stay.
            bOnBreakpoint = ReverseContinue(*moSession);
            while (!mtUndo.empty() && mtUndo.back() > moSession->Steps()) mtUndo.pop_back();
        } else if (moSession->Outcome() == cDebugSession::eOutcome::Failed || bByInstruction) {
            // Before the instruction that failed, or one instruction back.
            if (bByInstruction && !mtUndo.empty() && mtUndo.back() == moSession->Steps() - 1) mtUndo.pop_back();
            // If the last command began one step back, its mark was dropped above, because the run
            // now stands exactly there: at step 12 with a last mark of 11, this goes to 11.
            moSession->StepBack(1);
        } else if (!mtUndo.empty() && mtUndo.back() < moSession->Steps()) {
            // Undoes the last command as a whole: at step 75 with a last mark of 40, the run goes
            // to step 40 and the mark is used up.
            moSession->GoToStep(mtUndo.back());
            mtUndo.pop_back();
        } else {
            // Reached when no mark lies before the present step, for instance after going back by
            // single instructions. A mark left over is dropped, and one instruction is undone.
            if (!mtUndo.empty()) mtUndo.pop_back();
            moSession->StepBack(1);
        }
        moHost.bMuted = false;
        Event("stopped", {{"reason", bOnBreakpoint ? "breakpoint" : "step"}, {"threadId", kThread}, {"allThreadsStopped", true}});
        return;
    }
    if (sCommand == "stackTrace") {
        if (mbRunning) throw tRefused{"the program is running"};
        const std::vector<tCallFrame> t = Frames();
        const std::int64_t lFrom = std::max<std::int64_t>(0, Whole(a, "startFrame", 0));
        std::int64_t lLevels = Whole(a, "levels", 0);
        // A missing, zero or negative 'levels' asks for all frames.
        if (lLevels <= 0) lLevels = static_cast<std::int64_t>(t.size());
        json tOut = json::array();
        for (std::int64_t i = lFrom; i < static_cast<std::int64_t>(t.size()) && i < lFrom + lLevels; ++i) {
            const tCallFrame& o = t[static_cast<std::size_t>(i)];
            // The innermost frame comes first but has the highest id: three frames are sent with
            // the ids 3, 2 and 1, as FrameById reads them.
            json f = {{"id", static_cast<std::int64_t>(t.size()) - i},
                      {"name", o.sName},
                      {"line", o.lLine},
                      {"column", o.lLine > 0 ? 1 : 0},
                      {"instructionPointerReference", std::to_string(o.lAddress)}};
            // A frame without a known line gets neither a source nor a column, so the client opens
            // no file for it.
            if (o.lLine > 0) f["source"] = SourceOf();
            tOut.push_back(std::move(f));
        }
        Reply(j, {{"stackFrames", std::move(tOut)}, {"totalFrames", t.size()}});
        return;
    }
    if (sCommand == "scopes") {
        std::vector<tCallFrame> t;
        const std::int64_t lId = Whole(a, "frameId");
        const tCallFrame& o = FrameById(lId, t);
        json tOut = json::array();
        // Frame 1 is the main program, whose named cells are the globals, so it gets no scope of
        // locals besides them.
        if (lId > 1)
            tOut.push_back({{"name", "Locals of " + o.sName},
                            {"presentationHint", "locals"},
                            {"variablesReference", kFrameReference + lId},
                            {"expensive", false}});
        tOut.push_back({{"name", "Globals"}, {"variablesReference", kGlobalsReference}, {"expensive", false}});
        Reply(j, {{"scopes", std::move(tOut)}});
        return;
    }
    if (sCommand == "variables") {
        const std::int64_t lRef = Whole(a, "variablesReference");
        std::vector<tCallFrame> t;
        // 1001 would be frame 1, which goes by the globals' reference, so frames begin at 1002
        // here. The globals are read from frame 1 in the next step.
        if (lRef != kGlobalsReference && lRef <= kFrameReference + 1) throw tRefused{"no variables " + std::to_string(lRef)};
        const tCallFrame& o = FrameById(lRef == kGlobalsReference ? 1 : lRef - kFrameReference, t);
        json tOut = json::array();
        for (const tCell& c : NamedCellsOf(*moSession, o)) tOut.push_back(Variable(c));
        Reply(j, {{"variables", std::move(tOut)}});
        return;
    }
    if (sCommand == "evaluate") {
        const std::string sName = Text(a, "expression");
        std::vector<tCallFrame> t;
        // Points into t and tAll, so neither may change until the search is over. FrameById fills
        // t with its own copy of the frames and leaves tAll alone.
        std::vector<const tCallFrame*> tLook;
        Session();
        std::vector<tCallFrame> tAll = Frames();
        if (a.contains("frameId")) tLook.push_back(&FrameById(Whole(a, "frameId"), t));
        else if (!tAll.empty()) tLook.push_back(&tAll.front());
        // The outermost frame is searched last, so a local hides a global of the same name.
        if (!tAll.empty()) tLook.push_back(&tAll.back());
        // Names are compared without regard to case, and blanks around the expression are dropped.
        // It is looked up as a plain variable name; nothing is calculated.
        std::string sKey = Lower(sName);
        while (!sKey.empty() && std::isspace(static_cast<unsigned char>(sKey.back()))) sKey.pop_back();
        while (!sKey.empty() && std::isspace(static_cast<unsigned char>(sKey.front()))) sKey.erase(0, 1);
        for (const tCallFrame* p : tLook)
            for (const tCell& c : NamedCellsOf(*moSession, *p))
                if (Lower(c.sName) == sKey) {
                    Reply(j, {{"result", c.sValue}, {"type", c.sTypeName}, {"variablesReference", 0}});
                    return;
                }
        throw tRefused{"no variable named " + sName + " here"};
    }
    if (sCommand == "disassemble") {
        if (!mbLaunched) throw tRefused{"no program is launched"};
        const std::int64_t lAddr = Address(Text(a, "memoryReference")) + Whole(a, "offset", 0);
        const std::int64_t lCount = Whole(a, "instructionCount");
        // Each instruction asked for makes a row in the reply, even outside the listing, so the
        // count bounds the reply's size.
        if (lCount < 0 || lCount > 100000) throw tRefused{"'instructionCount' out of range"};
        const auto& tRows = moCompiled->Listing();
        // The row at the address, or the first behind it.
        const auto it = std::lower_bound(tRows.begin(), tRows.end(), lAddr,
                                         [](const tListingRow& o, std::int64_t l) { return o.lAddress < l; });
        // 'offset' moved the address, while 'instructionOffset' counts rows: an address found at
        // row 10 with -4 starts at row 6. The search relies on the listing being sorted by
        // address.
        const std::int64_t lStart = (it - tRows.begin()) + Whole(a, "instructionOffset", 0);
        json tOut = json::array();
        for (std::int64_t i = lStart; i < lStart + lCount; ++i) {
            // The reply must hold as many rows as were asked for, so places outside the listing
            // are filled with invalid ones. With 20 rows and a last address of 95, place 20 is
            // given as 96 and place 21 as 97; place -2 is given as "-2".
            if (i < 0 || i >= static_cast<std::int64_t>(tRows.size())) {
                const std::int64_t lEnd = tRows.empty() ? 0 : tRows.back().lAddress + 1;
                tOut.push_back({{"address", std::to_string(i < 0 ? i : lEnd + (i - static_cast<std::int64_t>(tRows.size())))},
                                {"instruction", ""},
                                {"presentationHint", "invalid"}});
                continue;
            }
            const tListingRow& o = tRows[static_cast<std::size_t>(i)];
            json r = {{"address", std::to_string(o.lAddress)},
                      {"instruction", o.sOperands.empty() ? o.sMnemonic : o.sMnemonic + " " + o.sOperands}};
            if (o.lLine > 0) {
                r["location"] = SourceOf();
                r["line"] = o.lLine;
            }
            tOut.push_back(std::move(r));
        }
        Reply(j, {{"instructions", std::move(tOut)}});
        return;
    }
    throw tRefused{"unknown command " + sCommand};
}

// An empty result means that the loop goes on with the next message. Only a disconnect that gets
// past the checks on shape, depth and initialization returns a status.
std::optional<int> cAdapter::Handle(const std::string& sBody) {
    bool bTooDeep = false;
    json j = protocol::ParseBounded(sBody, bTooDeep);
    if (j.is_discarded()) {
        Refuse(0, "", "the message is no JSON");
        return std::nullopt;
    }
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        Refuse(0, "", "a message is an object with a type");
        return std::nullopt;
    }
    if (j["type"] == "response" || j["type"] == "event") return std::nullopt;  // we ask nothing of the client
    const std::int64_t lSeq = j.contains("seq") && j["seq"].is_number_integer() ? j["seq"].get<std::int64_t>() : 0;
    if (j["type"] != "request" || !j.contains("command") || !j["command"].is_string()) {
        Refuse(lSeq, "", "a request needs a command");
        return std::nullopt;
    }
    const std::string sCommand = j["command"].get<std::string>();
    // Written back because Reply copies it from the request; a missing or unusable number has
    // become 0.
    j["seq"] = lSeq;
    // Tested after the number and the command are known, so that the refusal names the request it
    // answers.
    if (bTooDeep) {
        Refuse(lSeq, sCommand, "values nested more than " + std::to_string(protocol::kMaxJsonDepth) + " deep");
        return std::nullopt;
    }
    if (sCommand == "initialize") {
        if (mbInitialized) {
            Refuse(lSeq, sCommand, "the adapter is initialized already");
            return std::nullopt;
        }
        mbInitialized = true;
        Reply(j, Capabilities());
        return std::nullopt;
    }
    if (!mbInitialized) {
        Refuse(lSeq, sCommand, "the adapter is not initialized yet");
        return std::nullopt;
    }
    // A request that fails must not end the adapter, so errors become refusals. json::exception
    // derives from std::exception and has to be caught before it.
    try {
        Request(sCommand, j);
    } catch (const tRefused& e) {
        Refuse(lSeq, sCommand, e.sWhy);
    } catch (const json::exception& e) {
        Refuse(lSeq, sCommand, e.what());
    } catch (const cError& e) {
        Refuse(lSeq, sCommand, e.Description());
    } catch (const std::exception& e) {
        Refuse(lSeq, sCommand, e.what());
    }
    if (sCommand == "disconnect" || sCommand == "terminate") {
        // If the run is over already, exited and terminated have been sent and must not be sent
        // again. A disconnect sends neither, as the client is leaving.
        if (moSession && !mbOver) {
            moSession->RequestStop();
            if (sCommand == "terminate") Ended(1);
        }
        if (sCommand == "disconnect") return 0;
    }
    return std::nullopt;
}

}  // namespace

// Loads the grammar table before any message is read; a failure goes to the log and not to the
// client.
int ServeDebugging(std::istream& oIn, std::ostream& oOut, std::ostream& oLog, const tAdapterSetup& oSetup) {
    GrammarParser oParser;
    if (!oParser.LoadCompiledGrammar(oSetup.sTablePath)) {
        oLog << "nbx dap: cannot load the grammar table " << oSetup.sTablePath << ": " << oParser.LoadError() << "\n";
        return 1;
    }
    return ServeDebugging(oIn, oOut, oLog, oSetup, oParser);
}

int ServeDebugging(std::istream& oIn, std::ostream& oOut, std::ostream& oLog, const tAdapterSetup& oSetup,
                   GrammarParser& oParser) {
    cAdapter oAdapter(oOut, oSetup, oParser);
    // In the default, in_avail() gives 0 when nothing is known to be waiting and -1 at the end of
    // input. The -1 counts as ready too, so ReadFrame gets to see the end. A setup can bring its
    // own test for a stream whose buffer cannot tell.
    const std::function<bool()> fnReady =
        oSetup.fnInputReady ? oSetup.fnInputReady : [&oIn] { return oIn.rdbuf()->in_avail() != 0; };
    for (;;) {
        // While a run goes on, a message is read only when one has come; between
        // them the run goes on by slices.
        if (oAdapter.IsRunning() && !fnReady()) {
            oAdapter.RunSlice();
            // Without this test a program that never ends would run on for a client that no longer
            // reads.
            if (!oOut) break;
            continue;
        }
        std::string sBody, sWhy;
        // Waits for a message when nothing is running, so a standing program costs no time.
        switch (protocol::ReadFrame(oIn, oSetup.lMaxContent, sBody, sWhy)) {
            case protocol::eRead::End: return 1;  // the client went away without disconnect
            case protocol::eRead::Broken:
                // After a broken frame it is not known where the next one starts, so the client is
                // told why and the loop ends.
                oAdapter.Refuse(0, "", sWhy);
                oLog << "nbx dap: " << sWhy << "; the adapter ends\n";
                return 1;
            case protocol::eRead::Message: break;
        }
        if (const std::optional<int> iExit = oAdapter.Handle(sBody)) return *iExit;
        if (!oOut) break;
    }
    // Reached only through the breaks on a failed output stream; the other ways out return from
    // within the loop.
    oLog << "nbx dap: the client no longer reads what the adapter writes; the adapter ends\n";
    return 1;
}

}  // namespace nbx::dap
