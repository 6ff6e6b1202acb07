// The editor's facts and the language server on any input.
//
// Layout: a first byte 0x01 makes the rest a raw message stream sent after a
// valid initialize (framing, JSON and parameters as they come); 0x02 makes the
// rest a document that is opened, changed to its first half and back, and asked
// for everything the server serves at every tenth token; any other input is a
// program text whose facts are checked:
//  - every name means a declaration in range or none; a declaring name means its
//    own declaration, at the name's place;
//  - the colours stand in text order without overlap, each on one line;
//  - a procedure's scope lies inside the tokens, its declaration is a procedure;
//  - hover, completion, references and the word at every token's place answer;
//    completion always offers the keywords;
//  - the mark of the first diagnostic of its compilation lies inside the text.
// The server must return (a clean end), never crash or hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "compiler/cProgram.h"
#include "inspect/Diagnostics.h"
#include "inspect/FrontEndViews.h"
#include "inspect/LanguageFacts.h"
#include "lsp/LspServer.h"

namespace {

using namespace nbx;

void Check(bool b, const char* sWhat) {
    if (b) return;
    std::fprintf(stderr, "fuzz_lsp: %s\n", sWhat);
    std::abort();
}

std::string Frame(const std::string& s) { return "Content-Length: " + std::to_string(s.size()) + "\r\n\r\n" + s; }

// A JSON string literal of any bytes: control characters escaped, other bytes as
// they are (the server must refuse invalid UTF-8 as bad JSON).
std::string Quoted(const std::string& s) {
    std::string r = "\"";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else if (u < 0x20) {
            char sEsc[8];
            std::snprintf(sEsc, sizeof sEsc, "\\u%04x", u);
            r += sEsc;
        } else {
            r += c;
        }
    }
    return r + "\"";
}

int Serve(const std::string& sInput) {
    lsp::tServerSetup o;
    o.sLibraryPath = fuzz::DataDir() + "/nbxres.vb";
    o.lMaxContent = std::size_t{1} << 20;
    std::istringstream oIn(Frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})") + sInput);
    std::ostringstream oOut, oLog;
    const int iExit = lsp::ServeLanguage(oIn, oOut, oLog, o, fuzz::DialectParser());
    Check(iExit == 0 || iExit == 1, "the server ended with another status");
    return iExit;
}

void Document(const std::string& sText) {
    const cLanguageFacts oFacts(TokenizeForView(fuzz::DialectParser(), sText));
    const std::string sUri = R"("file:///f.vb")";
    std::string s = Frame(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":)" +
                          sUri + R"(,"text":)" + Quoted(sText) + "}}}");
    s += Frame(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":)" + sUri +
               R"(},"contentChanges":[{"text":)" + Quoted(sText.substr(0, sText.size() / 2)) + R"(},{"text":)" +
               Quoted(sText) + "}]}}");
    int id = 2;
    for (const char* sMethod : {"documentSymbol", "semanticTokens/full", "codeLens"})
        s += Frame(R"({"jsonrpc":"2.0","id":)" + std::to_string(id++) + R"(,"method":"textDocument/)" + sMethod +
                   R"(","params":{"textDocument":{"uri":)" + sUri + "}}}");
    for (const tProcedureFacts& p : oFacts.Procedures())
        s += Frame(R"({"jsonrpc":"2.0","id":)" + std::to_string(id++) +
                   R"(,"method":"workspace/executeCommand","params":{"command":"nbx.showBytecode","arguments":[)" +
                   sUri + "," + Quoted(oFacts.Declarations()[static_cast<std::size_t>(p.lDeclaration)].sName) + "]}}");
    for (std::size_t i = 0; i < oFacts.Tokens().size(); i += 10) {
        const SourceSpan& o = oFacts.Tokens()[i].oSpan;
        const std::string sAt = R"(,"params":{"textDocument":{"uri":)" + sUri + R"(},"position":{"line":)" +
                                std::to_string(o.StartLine - 1) + R"(,"character":)" +
                                std::to_string(o.StartColumn - 1) + R"(},"context":{"includeDeclaration":true}}})";
        for (const char* sMethod : {"hover", "definition", "references", "completion"})
            s += Frame(R"({"jsonrpc":"2.0","id":)" + std::to_string(id++) + R"(,"method":"textDocument/)" +
                       sMethod + "\"" + sAt);
    }
    s += Frame(R"({"jsonrpc":"2.0","id":99999,"method":"shutdown"})") + Frame(R"({"jsonrpc":"2.0","method":"exit"})");
    // Text that is no valid UTF-8 makes bad JSON: the server answers and goes on to
    // the end all the same.
    Check(Serve(s) == 0, "a whole session did not end with 0");
}

void Facts(const std::string& sText) {
    const cLanguageFacts o(TokenizeForView(fuzz::DialectParser(), sText));
    const auto& tDecls = o.Declarations();
    const auto lDecls = static_cast<std::int32_t>(tDecls.size());
    for (const tNameUse& u : o.Uses()) {
        Check(u.lDeclaration >= -1 && u.lDeclaration < lDecls, "a name means a declaration out of range");
        if (u.bDeclaring) Check(tDecls[static_cast<std::size_t>(u.lDeclaration)].oSpan == u.oSpan, "a declaring name elsewhere");
        Check(o.UseAt(u.oSpan.StartLine, u.oSpan.StartColumn) == &u, "the name at a name's place is another");
    }
    const auto tRoles = o.RoleTokens();
    for (std::size_t i = 0; i < tRoles.size(); ++i) {
        Check(tRoles[i].lLength > 0, "an empty colour");
        if (i == 0) continue;
        const tRoleToken& a = tRoles[i - 1];
        const tRoleToken& b = tRoles[i];
        Check(a.lLine < b.lLine || (a.lLine == b.lLine && a.lCol + a.lLength <= b.lCol), "colours overlap");
    }
    for (const tProcedureFacts& p : o.Procedures()) {
        Check(p.lFirstToken <= p.lEndToken && p.lEndToken <= static_cast<std::int32_t>(o.Tokens().size()),
              "a procedure's scope outside the tokens");
        Check(p.lDeclaration >= 0 && p.lDeclaration < lDecls, "a procedure without declaration");
    }
    const std::size_t lKeywords = LanguageKeywords().size();
    std::size_t lAsked = 0;
    for (const tViewToken& t : o.Tokens()) {
        if (++lAsked > 300) break;
        const SourceSpan& s = t.oSpan;
        (void)o.HoverAt(s.StartLine, s.StartColumn);
        (void)o.WordAt(s.StartLine, s.StartColumn);
        Check(o.CompletionsAt(s.EndLine, s.EndColumn).size() >= lKeywords, "completion without the keywords");
        if (const tNameUse* p = o.UseAt(s.StartLine, s.StartColumn)) (void)o.References(p->lDeclaration, true);
    }
    if (sText.size() > 4096) return;
    cProgram oCompiler(fuzz::DialectParser(), fuzz::DataDir() + "/nbxres.vb");
    LineList lst;
    if (oCompiler.Compile(sText, lst)) return;
    const auto tDiagnostics = DiagnosticsOf(lst.Lines(), sText, oCompiler.GetSymbTable().get());
    if (tDiagnostics.empty()) return;
    const SourceSpan s = o.DiagnosticSpan(tDiagnostics[0], sText);
    const SourceSpan& oEnd = o.Tokens().back().oSpan;
    Check(s.StartLine >= 1 && (s.StartLine < oEnd.StartLine ||
                               (s.StartLine == oEnd.StartLine && s.StartColumn <= oEnd.StartColumn) ||
                               s.StartLine <= oEnd.EndLine),
          "a diagnostic marked behind the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t lSize) {
    const std::string s(reinterpret_cast<const char*>(pData), lSize);
    if (!s.empty() && s[0] == '\x01') {
        Serve(s.substr(1));
    } else if (!s.empty() && s[0] == '\x02') {
        Document(s.substr(1, 100000));  // one message within the server's limit
    } else {
        Facts(s);
    }
    return 0;
}
