/*
 * Answers an editor's language requests over a pair of streams. ServeLanguage reads one frame at a
 * time and hands its body to cServer::Handle, which checks the message and the session's state,
 * then passes it to Notification or Request. Notifications keep a map of open texts; each new text
 * goes through Update, which works out its facts, compiles it and publishes the errors. Requests
 * are answered from what the last Update stored, without compiling again. A client must send
 * initialize first and open a document before asking about it; after shutdown, exit ends the loop
 * with status 0.
 */
#include "lsp/LspServer.h"

#include <algorithm>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/Host.h"
#include "common/cError.h"
#include "compiler/cProgram.h"
#include "grammar/GrammarParser.h"
#include "inspect/Diagnostics.h"
#include "inspect/FrontEndViews.h"
#include "inspect/LanguageFacts.h"
#include "protocol/BoundedJson.h"
#include "protocol/Framing.h"

namespace nbx::lsp {
namespace {

using json = nlohmann::json;

// The same name is announced in Capabilities, put into each code lens and compared in
// workspace/executeCommand, so a lens always asks for a command the server knows.
constexpr std::string_view kShowBytecode = "nbx.showBytecode";
constexpr int kMaxDepth = protocol::kMaxJsonDepth;

// A request's parameters that are not what the method takes.
struct tBadParams {
    // Handle sends this text as the error message of a request, or writes it to the log for a
    // notification.
    std::string sWhy;
};
// A request for a method the server does not serve.
struct tUnknownMethod {};

// The byte offset in sText (UTF-8; lines end in CR LF, CR or LF) of an LSP
// position: a line from 0 and a character in UTF-16 code units; a position
// behind a line's end is its end, one behind the text's end is the end.
std::size_t OffsetOf(const std::string& sText, std::int64_t lLine, std::int64_t lChar) {
    std::size_t i = 0;
    for (std::int64_t l = 0; l < lLine && i < sText.size(); ++i) {
        // Steps from the CR onto its LF, so that the pair counts as one line end and the next line
        // starts behind both bytes.
        if (sText[i] == '\r' && i + 1 < sText.size() && sText[i + 1] == '\n') ++i;
        if (sText[i] == '\r' || sText[i] == '\n') ++l;
    }
    for (std::int64_t c = 0; c < lChar && i < sText.size() && sText[i] != '\r' && sText[i] != '\n';) {
        // The first byte of a UTF-8 character tells its length, so the walk moves by whole
        // characters and the offset never splits one in valid text. A position between the two
        // units of a four-byte character ends up behind it: character 1 at the start of such a
        // line gives 4 bytes, not 2.
        const unsigned char b = static_cast<unsigned char>(sText[i]);
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        c += n == 4 ? 2 : 1;  // a character beyond the BMP is two UTF-16 units
        // A sequence cut off by the end of the text would step past it; the limit keeps the offset
        // usable for a replace.
        i = std::min(sText.size(), i + n);
    }
    return i;
}

json Position(std::int32_t lLine, std::int32_t lCol) {
    return {{"line", lLine > 0 ? lLine - 1 : 0}, {"character", lCol > 0 ? lCol - 1 : 0}};
}
json Range(const SourceSpan& o) {
    return {{"start", Position(o.StartLine, o.StartColumn)}, {"end", Position(o.EndLine, o.EndColumn)}};
}

// What the server knows of one open text. All fields but the text are derived from it, and Update
// renews them together, so spans in the facts and the diagnostics always refer to sText.
struct tDocument {
    std::string sText;
    cLanguageFacts oFacts;
    std::vector<tDiagnostic> tDiagnostics;
    std::shared_ptr<cByteCode> oCode;  // null when the text does not compile
    std::shared_ptr<cSymbTable> oSymbols;
    std::shared_ptr<cSourceMap> oMap;
};

// The state of one client's session: the two flags that Handle checks before it serves anything,
// and the open documents. It holds references to the streams, the setup and the parser, which must
// all outlive it.
class cServer {
public:
    cServer(std::ostream& oOut, std::ostream& oLog, const tServerSetup& oSetup, GrammarParser& oParser)
        : moOut(oOut), moLog(oLog), moSetup(oSetup), moParser(oParser) {}

    // Handles one message; the exit status once the client asked to exit.
    std::optional<int> Handle(const std::string& sBody);
    // Replies with an error instead of a result. The id is null where the message gave none that
    // could be used.
    void SendError(const json& id, int iCode, const std::string& sMessage) {
        Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", iCode}, {"message", sMessage}}}});
    }
    bool ShutDown() const { return mbShutdown; }

private:
    void Send(const json& j) {
        protocol::WriteFrame(moOut, protocol::DumpForWire(j));
    }
    void Reply(const json& id, json result) { Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}); }
    json Request(const std::string& sMethod, const json& params);
    void Notification(const std::string& sMethod, const json& params);

    tDocument& Document(const json& params);
    void Update(const std::string& sUri, std::string sText);
    void Publish(const std::string& sUri, const tDocument& d);
    json Capabilities() const;

    std::ostream& moOut;
    std::ostream& moLog;
    const tServerSetup& moSetup;
    GrammarParser& moParser;
    bool mbInitialized = false;
    bool mbShutdown = false;
    // Keyed by the URI exactly as the client writes it; two spellings of one place are two
    // documents.
    std::map<std::string, tDocument> mtDocs;
};

// Returns a reference into j, without a copy, so j must live as long as the result is used. The
// type is checked first because the caller's mistake should come back as tBadParams naming the
// key.
const std::string& Text(const json& j, const char* sKey) {
    if (!j.is_object() || !j.contains(sKey) || !j[sKey].is_string())
        throw tBadParams{std::string("'") + sKey + "' must be a string"};
    return j[sKey].get_ref<const std::string&>();
}
const json& Member(const json& j, const char* sKey) {
    if (!j.is_object() || !j.contains(sKey)) throw tBadParams{std::string("'") + sKey + "' is missing"};
    return j[sKey];
}
// The position of a request, as line and column from 1.
std::pair<std::int32_t, std::int32_t> PositionOf(const json& params) {
    const json& p = Member(params, "position");
    const json& l = Member(p, "line");
    const json& c = Member(p, "character");
    if (!l.is_number_integer() || !c.is_number_integer()) throw tBadParams{"a position is two whole numbers"};
    const auto lLine = l.get<std::int64_t>(), lCol = c.get<std::int64_t>();
    // The upper limit itself is refused because 1 is added below: 2147483646 becomes 2147483647,
    // the largest value the result can hold.
    if (lLine < 0 || lCol < 0 || lLine >= INT32_MAX || lCol >= INT32_MAX) throw tBadParams{"a position out of range"};
    return {static_cast<std::int32_t>(lLine + 1), static_cast<std::int32_t>(lCol + 1)};
}
const std::string& UriOf(const json& params) { return Text(Member(params, "textDocument"), "uri"); }

// What the client may ask for; each provider named here has its branch in Request. The order of
// tokenTypes is a contract: the semantic tokens send a role's enum value as an index into this
// list, so the list and the enum must change together.
json cServer::Capabilities() const {
    return {
        {"textDocumentSync", {{"openClose", true}, {"change", 1}}},
        {"hoverProvider", true},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentSymbolProvider", true},
        {"completionProvider", {{"resolveProvider", false}}},
        {"semanticTokensProvider",
         {{"legend",
           {{"tokenTypes", {"keyword", "variable", "function", "string", "number", "comment", "operator"}},
            {"tokenModifiers", json::array()}}},
          {"full", true}}},
        {"codeLensProvider", {{"resolveProvider", false}}},
        {"executeCommandProvider", {{"commands", {kShowBytecode}}}},
    };
}

// Finds the document a request names, or throws. The reference stays good while other documents
// are opened, as map entries do not move, and ends when this one is closed.
tDocument& cServer::Document(const json& params) {
    const std::string& sUri = UriOf(params);
    const auto it = mtDocs.find(sUri);
    if (it == mtDocs.end()) throw tBadParams{"the document " + sUri + " is not open"};
    return it->second;
}

// Takes in a whole new text, creating the document if the URI is new. Both didOpen and didChange
// end here, so every accepted text is compiled and its errors are published at once.
void cServer::Update(const std::string& sUri, std::string sText) {
    tDocument& d = mtDocs[sUri];
    d.sText = std::move(sText);
    // The facts are made from the tokens and do not depend on the compilation below, so hover,
    // completion and the symbols are answered for a text with errors too.
    d.oFacts = cLanguageFacts(TokenizeForView(moParser, d.sText));
    // Dropped before compiling, so that a failed compilation leaves no bytecode of the earlier
    // text to be shown for the new one.
    d.oCode.reset();
    d.oSymbols.reset();
    d.oMap.reset();
    cProgram oProgram(moParser, moSetup.sLibraryPath);
    LineList lstLog;
    bool bOk = false;
    try {
        bOk = oProgram.Compile(d.sText, lstLog);
    } catch (const cError& e) {
        // An error thrown by the compiler becomes one more line of the log and so reaches the user
        // as a diagnostic, like those the compiler logs itself.
        lstLog.AddItem(e.Description());
    }
    d.tDiagnostics = DiagnosticsOf(lstLog.Lines(), d.sText, oProgram.GetSymbTable().get());
    if (bOk) {
        d.oCode = oProgram.GetByteCode();
        d.oSymbols = oProgram.GetSymbTable();
        d.oMap = oProgram.GetSourceMap();
    }
    Publish(sUri, d);
}

// Sends the complete list for the document, which replaces what the client showed before. An empty
// list is sent as well: it is what removes the marks once the errors are gone.
void cServer::Publish(const std::string& sUri, const tDocument& d) {
    json tOut = json::array();
    for (const tDiagnostic& o : d.tDiagnostics) {
        if (o.lLine == 0 && !tOut.empty()) {
            // A line that names no place carries on the error above (the expected tokens).
            tOut.back()["message"] = tOut.back()["message"].get<std::string>() + "\n" + o.sText;
            continue;
        }
        const SourceSpan oSpan = d.oFacts.DiagnosticSpan(o, d.sText);
        json j = {{"range", Range(oSpan)}, {"severity", 1}, {"source", "nbx"}, {"message", o.sText}};
        if (o.iCode > 0) j["code"] = o.iCode;
        if (!o.sHint.empty())
            j["relatedInformation"] = json::array(
                {{{"location", {{"uri", sUri}, {"range", Range(oSpan)}}}, {"message", o.sHint}}});
        tOut.push_back(std::move(j));
    }
    Send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", sUri}, {"diagnostics", std::move(tOut)}}}});
}

// Applies what the client reports about its documents. A notification has no reply, so a bad one
// throws and Handle writes the reason to the log.
void cServer::Notification(const std::string& sMethod, const json& params) {
    if (sMethod == "textDocument/didOpen") {
        const json& doc = Member(params, "textDocument");
        Update(Text(doc, "uri"), Text(doc, "text"));
    } else if (sMethod == "textDocument/didChange") {
        const std::string& sUri = UriOf(params);
        if (!mtDocs.count(sUri)) throw tBadParams{"the document " + sUri + " is not open"};
        const json& tChanges = Member(params, "contentChanges");
        if (!tChanges.is_array() || tChanges.empty()) throw tBadParams{"'contentChanges' must be a list"};
        // Full sync, as announced: a change is the whole text. A client that sends
        // ranges all the same has them applied in order.
        std::string sText = mtDocs[sUri].sText;
        // The changes are made on a copy, and the document is touched by the Update behind the
        // loop. If one change of several is malformed, none of them takes effect.
        for (const json& c : tChanges) {
            const std::string& sNew = Text(c, "text");
            if (!c.contains("range")) {
                sText = sNew;
                continue;
            }
            const json& r = c["range"];
            // Reads sText by reference, so each change is measured in the text its predecessors
            // left. Large numbers need no check here because OffsetOf stops at the end of the line
            // or the text.
            auto at = [&](const char* sEnd) {
                const json& p = Member(r, sEnd);
                const json& l = Member(p, "line");
                const json& ch = Member(p, "character");
                if (!l.is_number_integer() || !ch.is_number_integer() || l.get<std::int64_t>() < 0 ||
                    ch.get<std::int64_t>() < 0)
                    throw tBadParams{"a range's ends are positions"};
                return OffsetOf(sText, l.get<std::int64_t>(), ch.get<std::int64_t>());
            };
            // Both ends are found before the text changes. In "abc", the range from 1 to 2 with
            // the new text "X" replaces one byte and gives "aXc"; equal ends insert without
            // removing anything.
            const std::size_t lFrom = at("start"), lTo = at("end");
            if (lTo < lFrom) throw tBadParams{"a range that ends before it starts"};
            sText.replace(lFrom, lTo - lFrom, sNew);
        }
        Update(sUri, std::move(sText));
    } else if (sMethod == "textDocument/didClose") {
        const std::string sUri = UriOf(params);
        // The client keeps the last list it was sent, so a closed document gets an empty one. A
        // URI that was not open sends nothing.
        if (mtDocs.erase(sUri))
            Send({{"jsonrpc", "2.0"},
                  {"method", "textDocument/publishDiagnostics"},
                  {"params", {{"uri", sUri}, {"diagnostics", json::array()}}}});
    }
    // Every other notification ($/cancelRequest, initialized, didSave, ...) needs nothing.
}

// Works out the result of one request and leaves the sending to Handle. Where there is simply
// nothing at the position, the result is null or an empty list; a request that cannot be served
// throws, and Handle turns the type of the exception into an error code.
json cServer::Request(const std::string& sMethod, const json& params) {
    if (sMethod == "textDocument/hover") {
        const tDocument& d = Document(params);
        const auto [lLine, lCol] = PositionOf(params);
        const std::string s = d.oFacts.HoverAt(lLine, lCol);
        if (s.empty()) return nullptr;
        json j = {{"contents", {{"kind", "markdown"}, {"value", s}}}};
        // The range lets the editor mark the word the text belongs to; it is left out where the
        // position has a hover text but no name.
        if (const tNameUse* pUse = d.oFacts.UseAt(lLine, lCol)) j["range"] = Range(pUse->oSpan);
        return j;
    }
    if (sMethod == "textDocument/definition" || sMethod == "textDocument/references") {
        const tDocument& d = Document(params);
        const auto [lLine, lCol] = PositionOf(params);
        const tNameUse* pUse = d.oFacts.UseAt(lLine, lCol);
        const std::string& sUri = UriOf(params);
        if (sMethod == "textDocument/definition") {
            // A negative index means that the name has no known declaration, so it must be tested
            // before it is used to index the list.
            if (!pUse || pUse->lDeclaration < 0) return nullptr;
            const tNameDeclaration& o = d.oFacts.Declarations()[static_cast<std::size_t>(pUse->lDeclaration)];
            if (o.oSpan.StartLine == 0) return nullptr;  // a built-in: declared in no open text
            return {{"uri", sUri}, {"range", Range(o.oSpan)}};
        }
        json t = json::array();
        if (!pUse || pUse->lDeclaration < 0) return t;
        // Stays false when the context is absent or has another form, so a careless client still
        // gets the uses, without the declaration.
        bool bDeclaration = false;
        if (params.contains("context") && params["context"].is_object() &&
            params["context"].contains("includeDeclaration") && params["context"]["includeDeclaration"].is_boolean())
            bDeclaration = params["context"]["includeDeclaration"].get<bool>();
        for (const SourceSpan& o : d.oFacts.References(pUse->lDeclaration, bDeclaration))
            t.push_back({{"uri", sUri}, {"range", Range(o)}});
        return t;
    }
    if (sMethod == "textDocument/documentSymbol") {
        const tDocument& d = Document(params);
        const auto& tDecls = d.oFacts.Declarations();
        // Builds one entry of the outline. A procedure passes the span of its whole code as oWhole
        // and its name is the part to select; for other declarations both spans are the same.
        auto symbol = [&](const tNameDeclaration& o, const SourceSpan& oWhole) {
            const int iKind = IsProcedureKind(o.eKind) ? 12 : o.eKind == eNameKind::Constant ? 14 : 13;
            return json{{"name", o.sName},
                        {"detail", NameKindText(o.eKind)},
                        {"kind", iKind},
                        {"range", Range(oWhole)},
                        {"selectionRange", Range(o.oSpan)}};
        };
        json t = json::array();
        std::vector<json> tProcs;
        // Makes one entry per procedure, in the order of Procedures(), so that an index into that
        // list, such as lProcedure below, is also an index into tProcs.
        for (const tProcedureFacts& p : d.oFacts.Procedures()) {
            json j = symbol(tDecls[static_cast<std::size_t>(p.lDeclaration)], p.oWhole);
            j["children"] = json::array();
            tProcs.push_back(std::move(j));
        }
        std::vector<bool> tPlaced(tProcs.size(), false);
        for (std::size_t i = 0; i < tDecls.size(); ++i) {
            const tNameDeclaration& o = tDecls[i];
            if (o.oSpan.StartLine == 0) continue;  // a built-in
            // A name declared inside a procedure goes under it and not into the top level.
            if (o.lProcedure >= 0) {
                tProcs[static_cast<std::size_t>(o.lProcedure)]["children"].push_back(symbol(o, o.oSpan));
                continue;
            }
            if (IsProcedureKind(o.eKind)) {
                for (std::size_t p = 0; p < tProcs.size(); ++p)
                    if (!tPlaced[p] && d.oFacts.Procedures()[p].lDeclaration == static_cast<std::int32_t>(i)) {
                        // Its locals are all known once the text is read; it goes in at its place.
                        tPlaced[p] = true;
                        // Puts the procedure's index here as a placeholder, since a copy made now
                        // would miss children added later. With a global a, a procedure F and its
                        // local x, t is first [a, 0]; x then goes under F, and the last loop puts
                        // the finished F in place of the 0.
                        t.push_back(static_cast<std::int64_t>(p));
                    }
                continue;
            }
            t.push_back(symbol(o, o.oSpan));
        }
        // All other entries are objects, so a number can be nothing but a placeholder.
        for (json& j : t)
            if (j.is_number_integer()) j = tProcs[j.get<std::size_t>()];
        return t;
    }
    if (sMethod == "textDocument/completion") {
        const tDocument& d = Document(params);
        const auto [lLine, lCol] = PositionOf(params);
        json t = json::array();
        for (const tCompletion& c : d.oFacts.CompletionsAt(lLine, lCol)) {
            const int iKind = c.eWhat == tCompletion::eKind::Function   ? 3
                              : c.eWhat == tCompletion::eKind::Constant ? 21
                              : c.eWhat == tCompletion::eKind::Keyword  ? 14
                                                                        : 6;
            t.push_back({{"label", c.sLabel}, {"kind", iKind}, {"detail", c.sDetail}});
        }
        return t;
    }
    if (sMethod == "textDocument/semanticTokens/full") {
        const tDocument& d = Document(params);
        json t = json::array();
        std::int32_t lLine = 1, lCol = 1;
        for (const tRoleToken& o : d.oFacts.RoleTokens()) {
            t.push_back(o.lLine - lLine);
            // On the same line the column counts from the previous token's start; on a new line it
            // counts from the line's beginning.
            t.push_back(o.lLine == lLine ? o.lCol - lCol : o.lCol - 1);
            t.push_back(o.lLength);
            t.push_back(static_cast<int>(o.eRole));
            // No modifiers, in keeping with the empty list in the legend.
            t.push_back(0);
            lLine = o.lLine;
            lCol = o.lCol;
        }
        return {{"data", std::move(t)}};
    }
    if (sMethod == "textDocument/codeLens") {
        const tDocument& d = Document(params);
        const std::string& sUri = UriOf(params);
        json t = json::array();
        for (const tProcedureFacts& p : d.oFacts.Procedures()) {
            const tNameDeclaration& o = d.oFacts.Declarations()[static_cast<std::size_t>(p.lDeclaration)];
            // The arguments are the URI and the procedure's name, in the order in which
            // workspace/executeCommand below reads them.
            t.push_back({{"range", Range(o.oSpan)},
                         {"command",
                          {{"title", "Bytecode"}, {"command", kShowBytecode}, {"arguments", {sUri, o.sName}}}}});
        }
        return t;
    }
    if (sMethod == "workspace/executeCommand") {
        if (Text(params, "command") != kShowBytecode) throw tBadParams{"no such command"};
        const json& args = Member(params, "arguments");
        if (!args.is_array() || args.size() != 2 || !args[0].is_string() || !args[1].is_string())
            throw tBadParams{"nbx.showBytecode takes the document's URI and a procedure's name"};
        // The URI comes as a plain argument here, without a textDocument member, so Document
        // cannot look it up.
        const auto it = mtDocs.find(args[0].get<std::string>());
        if (it == mtDocs.end()) throw tBadParams{"the document is not open"};
        const tDocument& d = it->second;
        // Update sets the code and the symbols together, so this one test also covers the symbol
        // table used in the next step.
        if (!d.oCode) throw tBadParams{"the program does not compile"};
        std::string s = ProcedureListing(*d.oCode, *d.oSymbols, d.oMap.get(), args[1].get<std::string>());
        if (s.empty()) throw tBadParams{"no procedure named " + args[1].get<std::string>() + " has code"};
        // The answer goes to the client that asked; the message shows it in any editor,
        // also in those that run a code lens's command without showing what it answers.
        Send({{"jsonrpc", "2.0"},
              {"method", "window/showMessage"},
              {"params", {{"type", 3}, {"message", "Bytecode of " + args[1].get<std::string>() + ":\n" + s}}}});
        return s;
    }
    throw tUnknownMethod{};
}

// Checks in a fixed order: valid JSON, a usable id, a method, the depth, then the state of the
// session. No value means that the server goes on reading, also after an error, which has been
// answered or logged by then.
std::optional<int> cServer::Handle(const std::string& sBody) {
    // Values nested deeper than any message of the protocol are skipped while
    // parsing, so that nothing below walks a structure deep enough to exhaust the
    // stack (copies and comparisons of JSON values recurse).
    bool bTooDeep = false;
    json j = protocol::ParseBounded(sBody, bTooDeep);
    if (j.is_discarded()) {
        SendError(nullptr, kParseError, "the message is no JSON");
        return std::nullopt;
    }
    json id = nullptr;
    const bool bHasId = j.is_object() && j.contains("id");
    // Any other kind of id, such as a fraction or an explicit null, leaves id null; together with
    // bHasId this tells a bad id from a missing one, which marks a notification.
    if (bHasId && (j["id"].is_number_integer() || j["id"].is_string())) id = j["id"];
    if (!j.is_object() || !j.contains("method") || !j["method"].is_string()) {
        // A response to a request of ours (we send none) needs nothing.
        if (j.is_object() && bHasId && (j.contains("result") || j.contains("error"))) return std::nullopt;
        SendError(id, kInvalidRequest, "a message needs a method");
        return std::nullopt;
    }
    if (bHasId && id.is_null()) {
        SendError(nullptr, kInvalidRequest, "an id is a number or a string");
        return std::nullopt;
    }
    // Tested after the id is read, so that the error can name the request it answers. A
    // notification nested too deep is dropped.
    if (bTooDeep) {
        if (bHasId) SendError(id, kInvalidRequest, "values nested more than " + std::to_string(kMaxDepth) + " deep");
        return std::nullopt;
    }
    const std::string sMethod = j["method"].get<std::string>();
    // Static, so that params can refer to it. A message without params is treated as one with an
    // empty object, and a method that needs a member then reports it as missing.
    static const json kNoParams = json::object();
    const json& params = j.contains("params") ? j["params"] : kNoParams;

    // Stands before the checks of the state, so a client can end the server at any time; the
    // status is 0 after a shutdown and 1 without one.
    if (sMethod == "exit") return mbShutdown ? 0 : 1;
    if (!bHasId) {
        // Outside the time between initialize and shutdown, notifications are ignored, as there is
        // no reply in which to refuse them.
        if (!mbInitialized || mbShutdown) return std::nullopt;
        try {
            Notification(sMethod, params);
        } catch (const tBadParams& e) {
            moLog << "nbx lsp: " << sMethod << ": " << e.sWhy << "\n";
        } catch (const std::exception& e) {
            moLog << "nbx lsp: " << sMethod << ": " << e.what() << "\n";
        }
        return std::nullopt;
    }
    if (sMethod == "initialize") {
        if (mbInitialized) {
            SendError(id, kInvalidRequest, "the server is initialized already");
            return std::nullopt;
        }
        mbInitialized = true;
        Reply(id, {{"capabilities", Capabilities()}, {"serverInfo", {{"name", "nbx lsp"}, {"version", moSetup.sVersion}}}});
        return std::nullopt;
    }
    if (!mbInitialized) {
        SendError(id, kServerNotInitialized, "the server is not initialized yet");
        return std::nullopt;
    }
    if (mbShutdown) {
        SendError(id, kInvalidRequest, "the server is shut down");
        return std::nullopt;
    }
    if (sMethod == "shutdown") {
        // From here on the server refuses every request and ignores notifications, and waits for
        // exit.
        mbShutdown = true;
        Reply(id, nullptr);
        return std::nullopt;
    }
    try {
        // Request finishes before Reply starts, so when it throws, no result has been sent and the
        // error below is the request's one answer.
        Reply(id, Request(sMethod, params));
    } catch (const tBadParams& e) {
        SendError(id, kInvalidParams, e.sWhy);
    } catch (const tUnknownMethod&) {
        // JSON exceptions are caught before std::exception, from which they derive; in the other
        // order a wrongly typed parameter would be reported as an internal error.
        SendError(id, kMethodNotFound, "no method " + sMethod);
    } catch (const json::exception& e) {
        SendError(id, kInvalidParams, e.what());
    } catch (const cError& e) {
        SendError(id, kInternalError, e.Description());
    } catch (const std::exception& e) {
        SendError(id, kInternalError, e.what());
    }
    return std::nullopt;
}

}  // namespace

// Loads the grammar table and then serves with a parser of its own, which lives until the other
// overload returns. Without a table nothing is read from the client.
int ServeLanguage(std::istream& oIn, std::ostream& oOut, std::ostream& oLog, const tServerSetup& oSetup) {
    GrammarParser oParser;
    if (!oParser.LoadCompiledGrammar(oSetup.sTablePath)) {
        oLog << "nbx lsp: cannot load the grammar table " << oSetup.sTablePath << ": " << oParser.LoadError()
             << "\n";
        return 1;
    }
    return ServeLanguage(oIn, oOut, oLog, oSetup, oParser);
}

// Runs one session to its end and returns the exit status: the one Handle gives for exit, or 1
// when the input ends, a frame is broken or the output fails.
int ServeLanguage(std::istream& oIn, std::ostream& oOut, std::ostream& oLog, const tServerSetup& oSetup,
                  GrammarParser& oParser) {
    cServer oServer(oOut, oLog, oSetup, oParser);
    for (;;) {
        std::string sBody, sWhy;
        switch (protocol::ReadFrame(oIn, oSetup.lMaxContent, sBody, sWhy)) {
            case protocol::eRead::End: return 1;  // the client went away without exit
            case protocol::eRead::Broken:
                // No message could be read, so there is no id to answer to and the error goes out
                // with null.
                oServer.SendError(nullptr, kParseError, sWhy);
                oLog << "nbx lsp: " << sWhy << "; the server ends\n";
                return 1;
            case protocol::eRead::Message: break;
        }
        if (const std::optional<int> iExit = oServer.Handle(sBody)) return *iExit;
        // Tested after each message, since a failed write shows up in the stream's state and not
        // in what Handle returns; without it the loop would go on working for nobody.
        if (!oOut) {
            oLog << "nbx lsp: the client no longer reads what the server writes; the server ends\n";
            return 1;
        }
    }
}

}  // namespace nbx::lsp
