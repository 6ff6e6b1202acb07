#pragma once
// Whole-file text reading and writing, shared by the compiler (which reads the
// resource library) and the workbench (which loads and saves programs). Kept free
// of any toolkit so the core can use it.

#include <cstddef>
#include <string>
#include <string_view>

namespace nbx {

// The most a tool reads of one file. A program (or standard input given as one)
// may be 1 GiB; a grammar and a compiled table 64 MiB each, far beyond any real one.
// A longer file, or an endless stream such as /dev/zero, is refused once the limit
// is passed, with "File too large (the limit is ...)" and the path.
inline constexpr std::size_t kMaxProgramBytes = std::size_t{1} << 30;
inline constexpr std::size_t kMaxGrammarBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxTableBytes = std::size_t{64} << 20;

// How ReadFileBytes treats what is not a regular file. A directory is always
// refused ("Is a directory"). Streams: a FIFO or a character device is read like
// standard input, up to the limit (a FIFO that no writer holds reads as empty).
// RegularOnly: anything but a regular file is refused ("Not a regular file").
enum class FileKinds { Streams, RegularOnly };

// The file's bytes as they are, at most lLimit of them. Returns "" and sets sReason
// (the system's words, or the limit's) on failure; the path is the caller's to add.
bool TryReadFileBytes(const std::string& sFile, std::size_t lLimit, FileKinds eKinds, std::string& sBytes,
                      std::string& sReason);
// As TryReadFileBytes for an open descriptor (standard input: 0), which it leaves open.
bool TryReadDescriptorBytes(int fd, std::size_t lLimit, std::string& sBytes, std::string& sReason);
// The words of a read refused at the limit: "File too large (the limit is 1 GiB)".
std::string TooLargeReason(std::size_t lLimit);

// The line ends of a text file.
enum class eLineEnds { Lf, CrLf, Cr };

// Reads the whole file as UTF-8 text and returns it with every line ended by
// "\r\n", the last one included; an empty file gives "". A carriage return, a
// carriage return with a line feed, and a lone line feed each end a line. A file
// that is not valid UTF-8 is taken to be Windows-1252 and converted, so older
// 8-bit files still open. A leading UTF-8 byte-order mark is dropped.
// Failure raises cError kErrGeneral whose description is the system's reason, a
// blank and the path. A directory is refused, a FIFO or a device read as a stream,
// and the bytes are limited to lLimit, as TryReadFileBytes does.
// *pLineEnds, when given, is set to the line ends the file was written with
// (LineEndsOf its bytes), so that a save can write them back.
std::string ReadTextFile(const std::string& sFile, std::size_t lLimit = kMaxProgramBytes,
                         eLineEnds* pLineEnds = nullptr);

// The line ends a new text gets: the platform's (LF on Linux and macOS).
inline constexpr eLineEnds kPlatformLineEnds = eLineEnds::Lf;
// The line ends of sText: those of its first line end (CR LF, a lone LF or a
// lone CR); a text with no line end at all gets the platform's.
eLineEnds LineEndsOf(std::string_view sText);
// sText with every line end (CR, CR LF, lone LF) written as eEnds writes it;
// nothing is added at the end.
std::string WithLineEnds(std::string_view sText, eLineEnds eEnds);

// Writes sText (UTF-8, with its own line ends, nothing added) as the whole file.
// A regular file is replaced only once the new content is completely written, so
// a failed save leaves the old file intact: where no new file can be made beside
// it (a folder that refuses new files), the save is refused and the file is not
// touched. Failures raise as ReadTextFile does.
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
