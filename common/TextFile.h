#pragma once
// Whole-file text reading and writing, shared by the compiler (which reads the
// resource library) and the workbench (which loads and saves programs). Kept free
// of any toolkit so the core can use it.

#include <string>
#include <string_view>

namespace nbx {

// Reads the whole file as UTF-8 text and returns it with every line ended by
// "\r\n", the last one included; an empty file gives "". A carriage return, a
// carriage return with a line feed, and a lone line feed each end a line. A file
// that is not valid UTF-8 is taken to be Windows-1252 and converted, so older
// 8-bit files still open. A leading UTF-8 byte-order mark is dropped.
// Failure raises cError kErrGeneral whose description is the system's reason, a
// blank and the path.
std::string ReadTextFile(const std::string& sFile);

// Writes sText (UTF-8, with its own line ends, nothing added) as the whole file.
// A regular file is replaced only once the new content is completely written, so
// a failed save leaves the old file intact. Failures raise as ReadTextFile does.
void WriteTextFile(const std::string& sFile, std::string_view sText);

// The text conversions behind ReadTextFile, exposed for the tests and for
// callers that already hold the bytes.
bool IsValidUtf8(std::string_view sBytes);
std::string Windows1252ToUtf8(std::string_view sBytes);
// Every carriage return, carriage return + line feed and lone line feed in sText
// becomes "\r\n" (ToCrLf) or "\n" (ToLf); nothing is added at the end. The grammar
// engine and the files want the first, an editor widget the second.
std::string ToCrLf(std::string_view sText);
std::string ToLf(std::string_view sText);
// Every carriage return in sText is followed by a line feed and every line feed
// follows a carriage return: ToCrLf would change nothing.
bool HasCrLfLineEnds(std::string_view sText);
// Turns raw file bytes into the text ReadTextFile returns.
std::string DecodeTextFileBytes(std::string_view sBytes);

}  // namespace nbx
