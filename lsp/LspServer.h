#pragma once
// nbx lsp: a language server for the dialect on two streams, speaking the
// Language Server Protocol's JSON-RPC with Content-Length framing. It only
// carries what the core computes (inspect/LanguageFacts.h for names, outline,
// completion, hover and colours; the compiler and inspect/Diagnostics.h for the
// errors and their advice; inspect/Decode.h for a procedure's bytecode) to the
// editor and back.
//
// It announces and serves: full text sync (didOpen, didChange, didClose) with
// the diagnostics published after each (a change that comes with a range all the
// same is applied at its place); hover; definition; references; document
// symbols; completion; semantic tokens (full) with the legend keyword, variable,
// function, string, number, comment, operator; a code lens on every procedure
// running the command nbx.showBytecode (arguments: the document's URI and the
// procedure's name), which answers with the procedure's decoded listing and shows
// it in a window/showMessage.
//
// A message it cannot read gets an error response: bad JSON -32700, no method
// -32600, an unknown method -32601, parameters of the wrong shape -32602, a
// request before initialize -32002, a request after shutdown -32600. A header it
// cannot frame (no Content-Length, a length beyond the limit, a header line
// without end) gets a -32700 response and ends the server, as the stream's end
// does, and so does an output the client no longer reads: the status is 0 after
// shutdown and exit, 1 otherwise.

#include <cstddef>
#include <iosfwd>
#include <string>

namespace nbx {
class GrammarParser;
}

namespace nbx::lsp {

struct tServerSetup {
    std::string sTablePath;    // nbx.cgt
    std::string sLibraryPath;  // nbxres.vb
    std::string sVersion;      // shown as the server's version
    std::size_t lMaxContent = std::size_t{64} << 20;  // the largest message body read
};

// The JSON-RPC error codes it answers with.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;

// Serves one client until exit or the end of oIn; returns the exit status. When
// the grammar table does not load it says so on oLog and returns 1 at once.
int ServeLanguage(std::istream& oIn, std::ostream& oOut, std::ostream& oLog, const tServerSetup& oSetup);
// The same with the dialect's table loaded already (oSetup.sTablePath unused).
int ServeLanguage(std::istream& oIn, std::ostream& oOut, std::ostream& oLog, const tServerSetup& oSetup,
                  GrammarParser& oParser);

}  // namespace nbx::lsp
