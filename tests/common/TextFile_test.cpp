/*
 * Checks how text files are read, converted and saved, using real files in temporary folders and
 * special files such as FIFOs and devices. Reading yields UTF-8 text whose lines all end in CR LF;
 * the kind of line end found is handed back separately, so that a save can restore it. The
 * conversions are also tested on plain strings, partly by comparing one with another. Failures are
 * provoked through the system itself, and the tests hold their wording, the path they name and the
 * state they leave behind. The fixed system messages and device names assume a Linux-like system.
 */
#include "common/TextFile.h"

#include "common/cError.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nbx {
namespace {

namespace fs = std::filesystem;

// Owns one new folder for the length of a test and deletes it with its contents at the end, which
// also clears away FIFOs and links made in it.
class TempDir {
public:
    TempDir() {
        std::string s = (fs::temp_directory_path() / "nbx-textfile-XXXXXX").string();
        // The six X's are replaced inside s itself, so mPath may be set only after the call has
        // succeeded.
        if (!::mkdtemp(s.data())) throw std::runtime_error("mkdtemp failed");
        mPath = s;
    }
    ~TempDir() {
        std::error_code ec;
        // Failure to remove is ignored, because a destructor must not throw.
        fs::remove_all(mPath, ec);
    }
    // Only joins the names; nothing is created, so tests use it for missing files as well.
    std::string File(const char* sName) const { return (mPath / sName).string(); }
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

// Writes the bytes without any conversion and replaces what the file held. The stream closes on
// return, so a read right after it sees everything.
void WriteBytes(const std::string& sPath, const std::string& sBytes) {
    std::ofstream f(sPath, std::ios::binary);
    f << sBytes;
}

// Reads without the code under test, so line ends and encoding show as they are on disk. A file
// that can't be opened also gives "", so a test that expects "" needs another sign that the file
// exists.
std::string ReadBytes(const std::string& sPath) {
    std::ifstream f(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// One file content and the text it must be read as. sBytes is made from a plain literal here, so a
// case with a zero byte would need its length given.
struct DecodeCase {
    const char* sWhat;
    std::string sBytes;
    std::string sText;
};

TEST(ReadTextFile, LineEndsAndEncodings) {
    // UTF-8 is decided for the file as a whole. In the last case the lone E9 makes it
    // Windows-1252, so the earlier pair C3 A9 no longer means one letter: C3 becomes C3 83 and A9
    // becomes C2 A9. A hex escape in a literal takes in every hex digit after it, so a letter from
    // a to f can't directly follow one.
    const DecodeCase tCases[] = {
        // Line ends: each of CR, CR LF and LF ends a line; every line gets CR LF.
        {"empty file", "", ""},
        {"no final line end", "a\r\nb", "a\r\nb\r\n"},
        {"line feeds alone", "Dim a\nprint(a)\n", "Dim a\r\nprint(a)\r\n"},
        {"carriage returns alone", "a\rb\r", "a\r\nb\r\n"},
        {"mixed endings", "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
        {"blank lines kept", "a\n\n\nb", "a\r\n\r\n\r\nb\r\n"},
        {"line feed then carriage return are two ends", "a\n\rb", "a\r\n\r\nb\r\n"},
        {"carriage return twice before a line feed", "a\r\r\n", "a\r\n\r\n"},
        {"only a line end", "\n", "\r\n"},
        // UTF-8 passes through; a byte-order mark is dropped.
        {"utf-8 text", "s = \"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"", "s = \"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"\r\n"},
        {"byte-order mark", "\xEF\xBB\xBFprint(1)\n", "print(1)\r\n"},
        // Anything that is not valid UTF-8 is read as Windows-1252.
        {"latin-1 letter", "caf\xE9\n", "caf\xC3\xA9\r\n"},
        {"euro and quotes of 0x80-0x9F", "\x80\x93\x94\x9F", "\xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9D\xC5\xB8\r\n"},
        {"undefined 1252 byte", "\x81", "\xC2\x81\r\n"},
        {"overlong encoding", "\xC0\xAF", "\xC3\x80\xC2\xAF\r\n"},
        {"encoded surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC\r\n"},
        {"sequence cut at the end", "a\xE2\x82", "a\xC3\xA2\xE2\x80\x9A\r\n"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC\r\n"},
        {"one bad byte converts the whole file", "\xC3\xA9\n\xE9", "\xC3\x83\xC2\xA9\r\n\xC3\xA9\r\n"},
    };
    TempDir dir;
    for (const auto& c : tCases) {
        // The same file serves all cases, since WriteBytes cuts it to the new content each time.
        const std::string sPath = dir.File("case.vb");
        WriteBytes(sPath, c.sBytes);
        // Reading from disk and decoding bytes already in memory must give the same text.
        EXPECT_EQ(ReadTextFile(sPath), c.sText) << c.sWhat;
        EXPECT_EQ(DecodeTextFileBytes(c.sBytes), c.sText) << c.sWhat;
    }
}

TEST(ToCrLf, EndsEveryLineWithCrLfAddingNothing) {
    EXPECT_EQ(ToCrLf(""), "");
    // The difference from ReadTextFile, which would end this last line with CR LF.
    EXPECT_EQ(ToCrLf("a"), "a");
    EXPECT_EQ(ToCrLf("a\nb\rc\r\nd\n"), "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_EQ(ToCrLf("\n\r"), "\r\n\r\n");
    // Line ends at both edges, runs of them, and a lone carriage return last.
    EXPECT_EQ(ToCrLf("\r\n\r\nab\r\r\n\n\rcd\r"), "\r\n\r\nab\r\n\r\n\r\n\r\ncd\r\n");
    EXPECT_EQ(ToCrLf("x\r\n"), "x\r\n");
    // The view has an explicit length, as a plain literal would stop at the zero byte. The four
    // bytes become five: only the line feed grows.
    EXPECT_EQ(ToCrLf(std::string_view("a\0b\n", 4)), std::string("a\0b\r\n", 5));
}

// ToLf ends the same lines as ToCrLf, and HasCrLfLineEnds holds exactly when
// ToCrLf would change nothing.
TEST(LineEnds, ToLfAndHasCrLfAgreeWithToCrLf) {
    // The views point into string literals, which live as long as the program, so nothing is
    // copied or left dangling.
    struct Case {
        std::string_view sText;
        std::string_view sLf;
    };
    const Case tCases[] = {
        {"", ""},
        {"a", "a"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\nb\rc\r\nd\n", "a\nb\nc\nd\n"},
        {"\n\r", "\n\n"},
        {"\r\n\r\nab\r\r\n\n\rcd\r", "\n\nab\n\n\n\ncd\n"},
        {"x\r", "x\n"},
        {"\r\n\n", "\n\n"},
        {"\r\r\n", "\n\n"},
        {std::string_view("a\0b\r\n", 5), std::string_view("a\0b\n", 4)},
    };
    for (const Case& c : tCases) {
        EXPECT_EQ(ToLf(c.sText), c.sLf) << testing::PrintToString(std::string(c.sText));
        // The expected answer is worked out from ToCrLf and not written in the table. "a" has no
        // line end to change, so it counts as true; "\r\r\n" would become "\r\n\r\n", so it is
        // false.
        EXPECT_EQ(HasCrLfLineEnds(c.sText), ToCrLf(c.sText) == c.sText)
            << testing::PrintToString(std::string(c.sText));
    }
}

// A file keeps its line ends through a read and a save: the first line end decides.
TEST(LineEnds, ReadAndWrittenBack) {
    const struct {
        const char* sBytes;
        // Set by the first line end alone. "a\r\nb\nc\r" has all three kinds, yet is CrLf and is
        // saved with CR LF throughout.
        eLineEnds eEnds;
        const char* sWritten;  // the text ReadTextFile gave, written back with them
    } tCases[] = {
        {"a\nb\n", eLineEnds::Lf, "a\nb\n"},
        {"a\r\nb\r\n", eLineEnds::CrLf, "a\r\nb\r\n"},
        {"a\rb\r", eLineEnds::Cr, "a\rb\r"},
        {"a\nb", eLineEnds::Lf, "a\nb\n"},              // the read ends the last line
        {"a\r\nb\nc\r", eLineEnds::CrLf, "a\r\nb\r\nc\r\n"},  // mixed: as the first
        {"\n\r\n", eLineEnds::Lf, "\n\n"},
        {"\r", eLineEnds::Cr, "\r"},
        {"one line", kPlatformLineEnds, "one line\n"},  // none: the platform's
        {"", kPlatformLineEnds, ""},
    };
    TempDir dir;
    for (const auto& c : tCases) {
        const std::string sPath = dir.File("ends.txt");
        std::ofstream(sPath, std::ios::binary | std::ios::trunc) << c.sBytes;
        // Starts from a value that is wrong for this case, so a read that never sets it can't pass
        // by luck: Lf where Cr is expected, otherwise Cr.
        eLineEnds eRead = c.eEnds == eLineEnds::Cr ? eLineEnds::Lf : eLineEnds::Cr;
        const std::string sText = ReadTextFile(sPath, kMaxProgramBytes, &eRead);
        EXPECT_EQ(eRead, c.eEnds) << c.sBytes;
        // The same answer must come from the raw bytes; the text already read has nothing but CR
        // LF and could no longer tell.
        EXPECT_EQ(LineEndsOf(c.sBytes), c.eEnds) << c.sBytes;
        EXPECT_EQ(WithLineEnds(sText, eRead), c.sWritten) << c.sBytes;
    }
    // The table's "one line\n" relies on this value, so on a platform with another one both would
    // have to change.
    EXPECT_EQ(kPlatformLineEnds, eLineEnds::Lf);
    // The input need not be in CR LF form: all three kinds are turned into the one asked for, and
    // no end is added after "d".
    EXPECT_EQ(WithLineEnds("a\r\nb\rc\nd", eLineEnds::Cr), "a\rb\rc\rd");
}

TEST(ReadTextFile, LargeFileKeepsEveryLine) {
    TempDir dir;
    std::string sBytes, sExpected;
    for (int i = 0; i < 20000; ++i) {
        // Even lines end in CR LF and odd ones in LF, so both kinds are met all through a file of
        // about 219,000 bytes.
        sBytes += "line " + std::to_string(i) + (i % 2 ? "\n" : "\r\n");
        sExpected += "line " + std::to_string(i) + "\r\n";
    }
    WriteBytes(dir.File("big.vb"), sBytes);
    EXPECT_EQ(ReadTextFile(dir.File("big.vb")), sExpected);
}

// A failed read raises cError with the general number, and its description is the system's reason,
// a space and the path.
TEST(ReadTextFile, FailuresNameTheReasonAndThePath) {
    TempDir dir;
    const std::string sMissing = dir.File("missing.vb");
    try {
        ReadTextFile(sMissing);
        // Reached only if no error was raised. FAIL records a failure and returns from the test;
        // it throws nothing, so the handler below doesn't catch it.
        FAIL() << "no error raised";
    } catch (const cError& e) {
        EXPECT_EQ(e.Number(), kErrGeneral);
        EXPECT_EQ(e.Description(), "No such file or directory " + sMissing);
    }
    try {
        ReadTextFile(dir.Path().string());
        FAIL() << "no error raised";
    } catch (const cError& e) {
        EXPECT_EQ(e.Description(), "Is a directory " + dir.Path().string());
    }
}

// The one reader of whole files: what it refuses, with which words, and that an
// endless stream stops at the limit instead of filling memory.
TEST(TryReadFileBytes, LimitsAndWhatIsNotAFile) {
    TempDir dir;
    WriteBytes(dir.File("ten.txt"), "0123456789");
    // Only the name is made here. No process has the FIFO open, which is the state its two cases
    // need.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    fs::create_symlink(dir.File("ten.txt"), dir.File("link"));
    // A symbolic link may be made to a name that doesn't exist; the reason expected is that of the
    // missing target.
    fs::create_symlink(dir.File("nothing"), dir.File("dangling"));
    const struct {
        const char* sWhat;
        std::string sPath;
        // The limit is inclusive: ten bytes pass with 10 and are refused with 9.
        std::size_t lLimit;
        // With RegularOnly the kind is judged before the size: /dev/zero is then "Not a regular
        // file" and not "too large". A link is judged by what it points to.
        FileKinds eKinds;
        const char* sReason;  // "" when it reads
        std::string sBytes;
    } tCases[] = {
        {"a file within the limit", dir.File("ten.txt"), 10, FileKinds::Streams, "", "0123456789"},
        {"a file past the limit", dir.File("ten.txt"), 9, FileKinds::Streams, "File too large (the limit is 9 bytes)", ""},
        {"a link to a file", dir.File("link"), 10, FileKinds::RegularOnly, "", "0123456789"},
        {"a link to nothing", dir.File("dangling"), 10, FileKinds::Streams, "No such file or directory", ""},
        {"a directory", dir.Path().string(), 10, FileKinds::Streams, "Is a directory", ""},
        {"a FIFO no process writes to", dir.File("fifo"), 10, FileKinds::Streams, "No process writes to this FIFO", ""},
        {"a FIFO where a regular file must be", dir.File("fifo"), 10, FileKinds::RegularOnly, "Not a regular file", ""},
        {"an endless stream", "/dev/zero", std::size_t{1} << 20, FileKinds::Streams, "File too large (the limit is 1 MiB)", ""},
        {"a device where a regular file must be", "/dev/zero", 10, FileKinds::RegularOnly, "Not a regular file", ""},
        {"an empty device", "/dev/null", 10, FileKinds::Streams, "", ""},
    };
    for (const auto& c : tCases) {
        // The old content shows that the call replaces the output: it must be empty after a
        // failure, and also after reading an empty device.
        std::string sBytes = "left over", sReason;
        const bool bRead = TryReadFileBytes(c.sPath, c.lLimit, c.eKinds, sBytes, sReason);
        EXPECT_EQ(bRead, *c.sReason == '\0') << c.sWhat;
        // The reason is compared only after a failure; what it holds after a success is left open.
        if (!bRead) {
            EXPECT_EQ(sReason, c.sReason) << c.sWhat;
        }
        EXPECT_EQ(sBytes, c.sBytes) << c.sWhat;
    }
    // The limit is worded in the largest unit shown to fit: bytes for 9, MiB for 2^20 and GiB for
    // the program limit. A changed constant has to be changed here too.
    EXPECT_EQ(TooLargeReason(kMaxProgramBytes), "File too large (the limit is 1 GiB)");
    EXPECT_EQ(TooLargeReason(kMaxTableBytes), "File too large (the limit is 64 MiB)");
}

// A FIFO that holds what a writer put into it is read like standard input. (A
// reader of its own keeps the FIFO's buffer while the text is written into it.)
TEST(TryReadFileBytes, AFifoWithTextInItIsRead) {
    TempDir dir;
    const std::string sFifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(sFifo.c_str(), 0644), 0);
    // O_NONBLOCK lets the reading end open at once, where it would otherwise wait for a writer. It
    // must come first, because opening the writing end this way fails when there is no reader.
    const int fdKeep = ::open(sFifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fdKeep, 0);
    const int fdWrite = ::open(sFifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fdWrite, 0);
    // Nine bytes, the line feed included. The writing end is closed next, so the read below finds
    // the end of the data after them instead of waiting for more.
    ASSERT_EQ(::write(fdWrite, "print(1)\n", 9), 9);
    ::close(fdWrite);
    std::string sBytes, sReason;
    // No writer is left at this point, as in the refused FIFO of the test before; the difference
    // is the text still waiting in the buffer.
    EXPECT_TRUE(TryReadFileBytes(sFifo, 100, FileKinds::Streams, sBytes, sReason)) << sReason;
    EXPECT_EQ(sBytes, "print(1)\n");
    ::close(fdKeep);
}

TEST(ReadTextFile, AnEndlessStreamStopsAtTheLimit) {
    try {
        // /dev/zero has no end and no useful size to ask for, so the limit can take effect only
        // while reading. The file's reader would otherwise go on to its much larger default.
        ReadTextFile("/dev/zero", std::size_t{4} << 20);
        FAIL() << "no error raised";
    } catch (const cError& e) {
        EXPECT_EQ(e.Description(), "File too large (the limit is 4 MiB) /dev/zero");
    }
}

TEST(WriteTextFile, WritesTheTextAsItIs) {
    TempDir dir;
    const std::string sPath = dir.File("out.vb");
    // Neither line ends nor a missing last line end are touched; conversion is left to
    // WithLineEnds.
    WriteTextFile(sPath, "a\r\nb");
    EXPECT_EQ(ReadBytes(sPath), "a\r\nb");
    WriteTextFile(sPath, "shorter");
    EXPECT_EQ(ReadBytes(sPath), "shorter");
    // Goes from seven bytes to none, so the old content must be dropped and not just overwritten
    // from the start.
    WriteTextFile(sPath, "");
    EXPECT_EQ(ReadBytes(sPath), "");
    // Only the target remains in the folder: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// Saving through a link must change the file it points to and leave the link a link. Replacing the
// link by a new file would leave the real program with its old text.
TEST(WriteTextFile, KeepsPermissionsAndWritesThroughLinks) {
    TempDir dir;
    const std::string sPath = dir.File("prog.vb");
    WriteBytes(sPath, "old");
    ::chmod(sPath.c_str(), 0640);
    fs::create_symlink(sPath, dir.File("link.vb"));
    WriteTextFile(dir.File("link.vb"), "new");
    EXPECT_TRUE(fs::is_symlink(dir.File("link.vb")));
    EXPECT_EQ(ReadBytes(sPath), "new");
    struct stat st {};
    // The path of the target is used, not the link. The mask in the next check drops the file type
    // bits, so just the permissions 0640 set above are compared.
    ASSERT_EQ(::stat(sPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(WriteTextFile, FailedWriteLeavesTheOldFileIntact) {
    TempDir dir;
    const std::string sPath = dir.File("prog.vb");
    WriteBytes(sPath, "old content");

    // Cap the size of files this process may write, so the write fails half-way.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // leaves the write to fail with "File too large" as an ordinary error.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard one stays as it was, so the process can raise the
    // soft limit again afterwards.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string sDescription;
    try {
        // A hundred bytes against a limit of 4, so the text can't be written in full.
        WriteTextFile(sPath, std::string(100, 'x'));
    } catch (const cError& e) {
        // Kept for later and not checked here: the limit applies to the whole process, test
        // reports written to a file included, so it is lifted first. Without an error the text
        // stays empty and the check below fails.
        sDescription = e.Description();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(sDescription, "File too large " + sPath);
    // The old text must survive in full, and the count after it shows that no half-written file is
    // left beside it.
    EXPECT_EQ(ReadBytes(sPath), "old content");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(WriteTextFile, FailuresNameThePath) {
    TempDir dir;
    // The folder is missing and not just the file, since a missing file alone would simply be
    // created.
    const std::string sNoFolder = dir.File("no-such-folder/prog.vb");
    try {
        WriteTextFile(sNoFolder, "x");
        FAIL() << "no error raised";
    } catch (const cError& e) {
        EXPECT_EQ(e.Number(), kErrGeneral);
        EXPECT_EQ(e.Description(), "No such file or directory " + sNoFolder);
    }
    // Writes to /dev/full fail with "No space left on device", which tests a full disk without
    // filling one. Where the device doesn't exist, this part is passed over.
    if (fs::exists("/dev/full")) {
        try {
            WriteTextFile("/dev/full", "x");
            FAIL() << "no error raised";
        } catch (const cError& e) {
            EXPECT_EQ(e.Description(), "No space left on device /dev/full");
        }
    }
}

}  // namespace
}  // namespace nbx
