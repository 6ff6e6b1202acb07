#pragma once
// The framing both editor protocols use (the Language Server Protocol of nbx lsp
// and the Debug Adapter Protocol of nbx dap): each message is a header of
// "Name: value" lines ended by an empty line, of which Content-Length counts the
// bytes of the JSON body that follows. Standard library only; the JSON is read by
// BoundedJson.h.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace nbx::protocol {

// One message's body read off the stream, or why none was.
enum class eRead {
    Message,  // sBody holds the body
    End,      // the stream ended between two messages
    Broken,   // the stream cannot be framed any further; sWhy says why
};

// Reads one message of at most lMax bytes. Broken for a header line longer than
// 4,096 bytes, more than 32 header lines, a line without a colon, a
// Content-Length that is missing, no number or beyond lMax, and a stream that
// ends inside a header or a body. Blank lines between messages are skipped.
eRead ReadFrame(std::istream& oIn, std::size_t lMax, std::string& sBody, std::string& sWhy);

// Writes one message with its Content-Length header and flushes.
void WriteFrame(std::ostream& oOut, std::string_view sBody);

}  // namespace nbx::protocol
