// Files that are not what they should be: damaged grammar tables handed to nbx,
// program files that are binary, badly encoded or unreadable, output to a full
// device, and saves that cannot be made. Every case must end with a clear error
// that names the path, and a failed save must leave the old file as it was.
// (Cuts of a table at every length and damage inside the engine's tables are
// the grammar tests' business; here the whole road through nbx is tried.)

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace nbx::test {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& sPath) {
    std::ifstream f(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string& sPath, const std::string& sBytes) {
    std::ofstream(sPath, std::ios::binary) << sBytes;
}

// A folder of its own, open to every user so that a child running as another
// one can reach what is inside.
class TempDir {
public:
    TempDir() {
        char s[] = "/tmp/nbx-hostile-XXXXXX";
        if (::mkdtemp(s) == nullptr) throw std::runtime_error("mkdtemp failed");
        ::chmod(s, 0755);
        msPath = s;
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(msPath, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(msPath, ec);
    }
    std::string File(const std::string& sName) const { return msPath + "/" + sName; }
    const std::string& Path() const { return msPath; }

private:
    std::string msPath;
};

// Permissions mean nothing to root: as root, the child runs as nobody.
constexpr unsigned kNobody = 65534;
tChildOptions AsUnprivilegedUser() {
    tChildOptions o;
    if (::geteuid() == 0) o.iUser = kNobody;
    return o;
}
// ChildProcess exits with 125 when it could not become that user.
#define SKIP_IF_USER_SWITCH_FAILED(r)                                                                    \
    if ((r).iExit == 125 && ::geteuid() == 0)                                                            \
    GTEST_SKIP() << "running as root, and the child could not switch to user nobody, without which " \
                    "file permissions cannot be tried"

void ExpectCleanEnd(const tChildResult& r, const std::string& sWhat) {
    ASSERT_FALSE(r.bTimedOut) << sWhat;
    ASSERT_EQ(r.iSignal, 0) << sWhat << "\n" << r.sErr.substr(0, 2000);
}

// ---- Grammar tables --------------------------------------------------------------

// A table file cut into its header and records, so that records can be changed,
// moved or dropped. Each record: 'M', a 16-bit count, then the entries: 'E', 'b'
// or 'B' plus a byte, 'I' plus 16 bits, 'S' plus a UTF-16 text ended by a zero.
struct tTableFile {
    std::string sHeader;
    std::vector<std::string> tRecords;

    static tTableFile Split(const std::string& s) {
        tTableFile t;
        std::size_t p = 0;
        while (p + 1 < s.size() && (s[p] != 0 || s[p + 1] != 0)) p += 2;
        p += 2;
        t.sHeader = s.substr(0, p);
        while (p < s.size()) {
            const std::size_t lStart = p;
            if (s[p] != 'M' || p + 3 > s.size()) throw std::runtime_error("not a record");
            const int n = static_cast<unsigned char>(s[p + 1]) | static_cast<unsigned char>(s[p + 2]) << 8;
            p += 3;
            for (int i = 0; i < n; ++i) {
                const char c = s[p++];
                if (c == 'b' || c == 'B') p += 1;
                else if (c == 'I') p += 2;
                else if (c == 'S') {
                    while (s[p] != 0 || s[p + 1] != 0) p += 2;
                    p += 2;
                } else if (c != 'E') throw std::runtime_error("unknown entry");
            }
            t.tRecords.push_back(s.substr(lStart, p - lStart));
        }
        return t;
    }
    std::string Join() const {
        std::string s = sHeader;
        for (const auto& r : tRecords) s += r;
        return s;
    }
    // The kind of a record: the byte of its first entry.
    static char Kind(const std::string& r) { return r[4]; }
};

class DamagedTables : public ::testing::Test {
protected:
    void SetUp() override {
        msTable = ReadBytes(NBX_TEST_BIN_DIR "/nbx.cgt");
        ASSERT_GT(msTable.size(), 1000u);
        fs::copy_file(NBX_TEST_DATA_SOURCE_DIR "/nbxres.vb", mDir.File("nbxres.vb"));
    }
    // nbx with the damaged table as its data folder's nbx.cgt, on a small program.
    tChildResult Run(const std::string& sTable) {
        WriteBytes(mDir.File("nbx.cgt"), sTable);
        tChildOptions o;
        o.sStdin = "Dim a = 6\nprint(a * 7)\n";
        return RunNbx({"run", "--data-dir", mDir.Path(), "-"}, o);
    }
    std::string msTable;
    TempDir mDir;
};

TEST_F(DamagedTables, SoundTableRuns) {
    const tChildResult r = Run(msTable);
    EXPECT_EQ(r.iExit, 0) << r.sErr;
    EXPECT_EQ(r.sOut, "42\n");
}

// Damage that stops the load: nbx says which table it could not load, and the
// compilation then fails with a log line instead of running anything.
TEST_F(DamagedTables, EveryDamageEndsInACompileFailure) {
    const tTableFile t = tTableFile::Split(msTable);
    ASSERT_GT(t.tRecords.size(), 10u);
    auto changed = [&](const std::function<void(tTableFile&)>& f) {
        tTableFile c = t;
        f(c);
        return c.Join();
    };
    auto recordsOfKind = [](tTableFile& c, char cKind, const std::function<void(std::string&)>& f) {
        for (auto& r : c.tRecords)
            if (tTableFile::Kind(r) == cKind) f(r);
    };
    const std::string sHeaderless = msTable.substr(t.sHeader.size());
    std::string sOtherHeader = msTable;
    sOtherHeader[0] = 'X';
    struct tCase {
        const char* sWhat;
        std::string sTable;
        const char* sErrPart = "";  // what the error says, where it is sure
    };
    const std::vector<tCase> tCases = {
        {"empty file", ""},
        {"header only", t.sHeader},
        {"no header", sHeaderless},
        {"wrong header", sOtherHeader},
        {"cut after a third", msTable.substr(0, msTable.size() / 3)},
        {"cut after two thirds", msTable.substr(0, msTable.size() * 2 / 3)},
        {"records in reverse order", changed([](tTableFile& c) { std::reverse(c.tRecords.begin(), c.tRecords.end()); })},
        {"table sizes after the tables", changed([](tTableFile& c) {
             auto it = std::find_if(c.tRecords.begin(), c.tRecords.end(),
                                    [](const std::string& r) { return tTableFile::Kind(r) == 'T'; });
             std::rotate(it, it + 1, c.tRecords.end());
         })},
        {"no end-of-file symbol", changed([&](tTableFile& c) {
             // A symbol record: 'b' 'S', 'I' index, 'S' name, 'I' kind, 'E'; kind 3 is
             // end of file, 1 an ordinary terminal.
             recordsOfKind(c, 'S', [](std::string& r) {
                 if (r.substr(r.size() - 4) == std::string{'I', 3, 0, 'E'}) r[r.size() - 3] = 1;
             });
         })},
        {"initial states out of range", changed([&](tTableFile& c) {
             recordsOfKind(c, 'I', [](std::string& r) { r[r.size() - 1] = 0x70; });
         })},
        {"every LALR target out of range", changed([&](tTableFile& c) {
             // 'M' count, 'b' 'L', 'I' index, 'E', then per action ten bytes: 'I' symbol,
             // 'I' action, 'I' target, 'E'. The target's high byte goes far out.
             recordsOfKind(c, 'L', [](std::string& r) {
                 for (std::size_t p = 9; p + 10 <= r.size(); p += 10) r[p + 8] = 0x70;
             });
         }), "INTERNAL ERROR! Something is horribly wrong\nThe grammar table is damaged: the parser reached LALR state "},
        {"no LALR states", changed([](tTableFile& c) {
             std::erase_if(c.tRecords, [](const std::string& r) { return tTableFile::Kind(r) == 'L'; });
         })},
    };
    for (const tCase& c : tCases) {
        const tChildResult r = Run(c.sTable);
        ExpectCleanEnd(r, c.sWhat);
        EXPECT_EQ(r.iExit, 1) << c.sWhat << "\n" << r.sErr;
        EXPECT_EQ(r.sOut, "") << c.sWhat;
        EXPECT_FALSE(r.sErr.empty()) << c.sWhat;
        EXPECT_NE(r.sErr.find(c.sErrPart), std::string::npos) << c.sWhat << "\n" << r.sErr;
    }
}

TEST_F(DamagedTables, MissingTableIsNamed) {
    const tChildResult r = RunNbx({"check", "--data-dir", mDir.Path(), "-"});
    ExpectCleanEnd(r, "missing table");
    EXPECT_EQ(r.iExit, 1);
    EXPECT_EQ(r.sErr, "nbx: cannot load the grammar table " + mDir.File("nbx.cgt") + ": No such file or directory\n");
}

// A cap on the address space of every hostile run: the bound on memory each one must
// keep (none under AddressSanitizer, whose shadow memory rules a cap out).
tChildOptions Capped(std::uint64_t lBytes, std::string sStdin = "") {
    tChildOptions o;
    o.sStdin = std::move(sStdin);
    if (!UnderSanitizer()) o.lAddressSpaceBytes = lBytes;
    return o;
}
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

tChildResult RunNbxgram(const std::vector<std::string>& tArgs, const tChildOptions& o) {
    return RunChild(NBX_TEST_BIN_DIR "/nbxgram", tArgs, o);
}

// Cut after every record, the table is refused by name before anything runs (the
// last cut, the whole file, runs); so is a table whose counts are too large or too
// small for its records, and none of them costs more than a small address space.
TEST_F(DamagedTables, CutAtEveryRecordOrWithWrongCountsIsRefusedByName) {
    const tTableFile t = tTableFile::Split(msTable);
    const std::string sPrefix = "nbx: cannot load the grammar table " + mDir.File("nbx.cgt") + ": ";
    auto runCapped = [&](const std::string& sTable) {
        WriteBytes(mDir.File("nbx.cgt"), sTable);
        return RunNbx({"run", "--data-dir", mDir.Path(), "-"}, Capped(256 * kMiB, "print(1)\n"));
    };
    std::string sCut = t.sHeader;
    for (std::size_t i = 0; i + 1 < t.tRecords.size(); ++i) {
        sCut += t.tRecords[i];
        const tChildResult r = runCapped(sCut);
        const std::string sWhat = "cut after record " + std::to_string(i);
        ExpectCleanEnd(r, sWhat);
        EXPECT_EQ(r.iExit, 1) << sWhat;
        EXPECT_EQ(r.sOut, "") << sWhat;
        EXPECT_EQ(r.sErr.rfind(sPrefix, 0), 0u) << sWhat << "\n" << r.sErr;
    }

    // The counts are the five integers of the 'T' record: 'M', count, 'b' 'T', then 'I' and 16 bits each.
    auto withCounts = [&](const std::function<int(int iTable, int iCount)>& f) {
        tTableFile c = t;
        for (auto& r : c.tRecords) {
            if (tTableFile::Kind(r) != 'T') continue;
            for (int k = 0; k < 5; ++k) {
                const std::size_t p = 6 + 3 * static_cast<std::size_t>(k);
                const int n = static_cast<unsigned char>(r[p]) | static_cast<unsigned char>(r[p + 1]) << 8;
                const int m = f(k, n);
                r[p] = static_cast<char>(m & 0xFF);
                r[p + 1] = static_cast<char>((m >> 8) & 0xFF);
            }
        }
        return c.Join();
    };
    // The record of LALR state 0 twice, in place of state 1.
    tTableFile twice = t;
    {
        auto itFirst = std::find_if(twice.tRecords.begin(), twice.tRecords.end(),
                                    [](const std::string& r) { return tTableFile::Kind(r) == 'L'; });
        ASSERT_NE(itFirst, twice.tRecords.end());
        *(itFirst + 1) = *itFirst;
    }
    const struct {
        const char* sWhat;
        std::string sTable;
        const char* sReason;
    } tCases[] = {
        {"the last 545 bytes cut", msTable.substr(0, msTable.size() - 545), "LALR state"},
        {"every count 32,767", withCounts([](int, int) { return 32767; }), "need more records than the"},
        {"every count one too many", withCounts([](int, int n) { return n + 1; }), "is missing"},
        {"every count one too few", withCounts([](int, int n) { return n - 1; }), "lies outside the"},
        {"a negative count", withCounts([](int k, int n) { return k == 2 ? -5 : n; }), "a negative count of rules"},
        {"a state twice", twice.Join(), "LALR state 0 comes twice"},
        {"the header and then zero bytes", t.sHeader + std::string(65536, '\0'), "not the record marker"},
        {"zero bytes only", std::string(65536, '\0'), "Invalid file"},
    };
    for (const auto& c : tCases) {
        const tChildResult r = runCapped(c.sTable);
        ExpectCleanEnd(r, c.sWhat);
        EXPECT_EQ(r.iExit, 1) << c.sWhat;
        EXPECT_EQ(r.sOut, "") << c.sWhat;
        EXPECT_EQ(r.sErr.rfind(sPrefix, 0), 0u) << c.sWhat << "\n" << r.sErr;
        EXPECT_NE(r.sErr.find(c.sReason), std::string::npos) << c.sWhat << "\n" << r.sErr;
        // nbxgram's parse loads a table the same way and names it the same way.
        const tChildResult g = RunNbxgram({"--parse", mDir.File("nbx.cgt"), "-"}, Capped(256 * kMiB, "print(1)\n"));
        ExpectCleanEnd(g, c.sWhat);
        EXPECT_EQ(g.iExit, 3) << c.sWhat;
        EXPECT_EQ(g.sErr.rfind("nbxgram: cannot load the table " + mDir.File("nbx.cgt") + ": ", 0), 0u)
            << c.sWhat << "\n" << g.sErr;
        EXPECT_NE(g.sErr.find(c.sReason), std::string::npos) << c.sWhat << "\n" << g.sErr;
    }
}

// ---- Paths that are not plain files ------------------------------------------------

// Where a program, a table or a grammar is read: a directory, a FIFO without a
// writer, a device, an endless stream, a link to any of them, a link to nothing, and
// NUL bytes. Each ends in bounded memory with an error that names the path (and,
// for an endless stream, the limit), or, for a link to a sound file, as that file.
class HostilePaths : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(NBX_TEST_BIN_DIR "/nbx.cgt", mDir.File("good.cgt"));
        fs::create_directory(mDir.File("folder"));
        ASSERT_EQ(::mkfifo(mDir.File("fifo").c_str(), 0644), 0);
        fs::create_symlink("/dev/zero", mDir.File("zero-link"));
        fs::create_symlink(mDir.File("no-such-file"), mDir.File("dangling"));
        WriteBytes(mDir.File("prog.vb"), "print(6 * 7)\n");
        fs::create_symlink(mDir.File("prog.vb"), mDir.File("prog-link.vb"));
        static constexpr char kNulProgram[] = "print(1)\n\0\0\0print(2)\n";
        static constexpr char kNulGrammar[] = "token Id = {letter}+;\n\0\0<S> ::= Id;\n";
        WriteBytes(mDir.File("nul.vb"), std::string(kNulProgram, sizeof kNulProgram - 1));
        WriteBytes(mDir.File("nul.grm"), std::string(kNulGrammar, sizeof kNulGrammar - 1));
    }
    // A data folder whose nbx.cgt is sTarget, by a symbolic link, or the folder itself.
    std::string DataDirWithTable(const std::string& sTarget) {
        const std::string sDir = mDir.File("data-" + std::to_string(++miDirs));
        fs::create_directory(sDir);
        fs::copy_file(NBX_TEST_DATA_SOURCE_DIR "/nbxres.vb", sDir + "/nbxres.vb");
        if (sTarget == "folder") fs::create_directory(sDir + "/nbx.cgt");
        else if (sTarget == "fifo") ::mkfifo((sDir + "/nbx.cgt").c_str(), 0644);
        else fs::create_symlink(sTarget, sDir + "/nbx.cgt");
        return sDir;
    }
    TempDir mDir;
    int miDirs = 0;
};

TEST_F(HostilePaths, TheTable) {
    const struct {
        const char* sWhat;
        std::string sTarget;
        const char* sReason;
    } tCases[] = {
        {"a directory", "folder", "Is a directory"},
        {"a FIFO", "fifo", "Not a regular file"},
        {"/dev/zero", "/dev/zero", "Not a regular file"},
        {"a link to /dev/zero", mDir.File("zero-link"), "Not a regular file"},
        {"a link to nothing", mDir.File("no-such-file"), "No such file or directory"},
        {"a link to a folder", mDir.File("folder"), "Is a directory"},
    };
    for (const auto& c : tCases) {
        const std::string sDir = DataDirWithTable(c.sTarget);
        const std::string sTable = sDir + "/nbx.cgt";
        const tChildResult r = RunNbx({"run", "--data-dir", sDir, mDir.File("prog.vb")}, Capped(256 * kMiB));
        ExpectCleanEnd(r, c.sWhat);
        EXPECT_EQ(r.iExit, 1) << c.sWhat;
        EXPECT_EQ(r.sErr, "nbx: cannot load the grammar table " + sTable + ": " + c.sReason + "\n") << c.sWhat;
        for (const std::vector<std::string>& tArgs :
             {std::vector<std::string>{"--parse", sTable, mDir.File("prog.vb")}, std::vector<std::string>{"--dump", sTable}}) {
            const std::string& sMode = tArgs[0];
            const tChildResult g = RunNbxgram(tArgs, Capped(256 * kMiB));
            ExpectCleanEnd(g, std::string(c.sWhat) + " " + sMode);
            EXPECT_EQ(g.iExit, 3) << c.sWhat << " " << sMode;
            EXPECT_NE(g.sErr.find(sTable + ": " + c.sReason), std::string::npos) << c.sWhat << " " << sMode << "\n" << g.sErr;
        }
    }
    // Through a link to a sound table, the table is read.
    const std::string sLinked = DataDirWithTable(mDir.File("good.cgt"));
    const tChildResult r = RunNbx({"run", "--data-dir", sLinked, mDir.File("prog.vb")}, Capped(256 * kMiB));
    EXPECT_EQ(r.iExit, 0) << r.sErr;
    EXPECT_EQ(r.sOut, "42\n");
}

TEST_F(HostilePaths, TheProgram) {
    const struct {
        const char* sWhat;
        std::string sPath;
        const char* sReason;
    } tCases[] = {
        {"a directory", mDir.File("folder"), "Is a directory"},
        {"a FIFO without a writer", mDir.File("fifo"), "No process writes to this FIFO"},
        {"/dev/zero", "/dev/zero", "File too large (the limit is 1 GiB)"},
        {"a link to /dev/zero", mDir.File("zero-link"), "File too large (the limit is 1 GiB)"},
        {"a link to nothing", mDir.File("dangling"), "No such file or directory"},
    };
    for (const auto& c : tCases) {
        for (const char* sCommand : {"check", "tokens", "tree"}) {
            const std::string sWhat = std::string(c.sWhat) + ", " + sCommand;
            // The limit's gigabyte, read before it is refused (and, while the buffer
            // grows to it, the half before), and nbx itself.
            const tChildResult r = RunNbx({sCommand, c.sPath}, Capped(2048 * kMiB));
            ExpectCleanEnd(r, sWhat);
            EXPECT_EQ(r.iExit, 66) << sWhat;
            EXPECT_EQ(r.sErr, "nbx: cannot read the program: " + std::string(c.sReason) + " " + c.sPath + "\n") << sWhat;
        }
    }
    // The text of the --parse mode of nbxgram, read the same way.
    for (const auto& c : tCases) {
        const tChildResult g = RunNbxgram({"--parse", mDir.File("good.cgt"), c.sPath}, Capped(2048 * kMiB));
        ExpectCleanEnd(g, c.sWhat);
        EXPECT_EQ(g.iExit, 3) << c.sWhat;
        EXPECT_EQ(g.sErr.rfind("nbxgram: " + c.sPath + ": " + c.sReason + "\n", 0), 0u) << c.sWhat << "\n" << g.sErr;
    }

    const tChildResult rLink = RunNbx({"run", mDir.File("prog-link.vb")}, Capped(256 * kMiB));
    EXPECT_EQ(rLink.iExit, 0) << rLink.sErr;
    EXPECT_EQ(rLink.sOut, "42\n");
    // NUL bytes are text the tokenizer does not read: a compile error, by line.
    const tChildResult rNul = RunNbx({"run", mDir.File("nul.vb")}, Capped(256 * kMiB));
    ExpectCleanEnd(rNul, "NUL bytes");
    EXPECT_EQ(rNul.iExit, 1) << rNul.sErr;
    EXPECT_EQ(rNul.sOut, "");
    EXPECT_EQ(rNul.sErr.rfind("LEXICAL ERROR. Line 2.", 0), 0u) << rNul.sErr;
}

// What the C++ library throws out of nbx and nbxgram (here std::bad_alloc, as the
// buffer for /dev/zero grows past a small address space) is reported with an exit
// status, never an abort.
TEST_F(HostilePaths, RunningOutOfMemoryIsReportedNotAnAbort) {
    if (UnderSanitizer()) GTEST_SKIP() << "no address-space cap under AddressSanitizer";
    const tChildResult r = RunNbx({"check", "/dev/zero"}, Capped(256 * kMiB));
    ExpectCleanEnd(r, "nbx out of memory");
    EXPECT_EQ(r.iExit, 2);
    EXPECT_EQ(r.sErr, "nbx: out of memory\n");
    const tChildResult g = RunNbxgram({"--parse", mDir.File("good.cgt"), "/dev/zero"}, Capped(256 * kMiB));
    ExpectCleanEnd(g, "nbxgram out of memory");
    EXPECT_EQ(g.iExit, 3);
    EXPECT_EQ(g.sErr, "nbxgram: out of memory\n");
}

TEST_F(HostilePaths, TheGrammar) {
    const struct {
        const char* sWhat;
        std::string sPath;
        const char* sReason;
    } tCases[] = {
        {"a directory", mDir.File("folder"), "Is a directory"},
        {"a FIFO without a writer", mDir.File("fifo"), "No process writes to this FIFO"},
        {"/dev/zero", "/dev/zero", "File too large (the limit is 64 MiB)"},
        {"a link to /dev/zero", mDir.File("zero-link"), "File too large (the limit is 64 MiB)"},
        {"a link to nothing", mDir.File("dangling"), "No such file or directory"},
    };
    for (const auto& c : tCases) {
        const std::vector<std::vector<std::string>> tModes = {
            {c.sPath, "-o", mDir.File("out.cgt")}, {"--dot", "dfa", c.sPath}, {"--explain", "0", c.sPath}};
        for (const auto& tArgs : tModes) {
            const tChildResult g = RunNbxgram(tArgs, Capped(512 * kMiB));
            const std::string sWhat = std::string(c.sWhat) + ", " + tArgs[0];
            ExpectCleanEnd(g, sWhat);
            EXPECT_EQ(g.iExit, 3) << sWhat;
            EXPECT_EQ(g.sErr.rfind("nbxgram: " + c.sPath + ": " + c.sReason + "\n", 0), 0u) << sWhat << "\n" << g.sErr;
        }
    }
    EXPECT_FALSE(fs::exists(mDir.File("out.cgt")));
    // NUL bytes: a grammar error, not a crash.
    const tChildResult g = RunNbxgram({mDir.File("nul.grm"), "-o", mDir.File("out.cgt")}, Capped(512 * kMiB));
    ExpectCleanEnd(g, "NUL bytes");
    EXPECT_EQ(g.iExit, 1) << g.sErr;
    EXPECT_FALSE(g.sErr.empty());
}

// ---- Program files -----------------------------------------------------------------

TEST(HostileProgramFiles, BinaryFileIsACompileError) {
    TempDir dir;
    std::string sBytes;
    for (int i = 0; i < 4096; ++i) sBytes += static_cast<char>((i * 7919) % 256);
    WriteBytes(dir.File("binary.vb"), sBytes);
    const tChildResult r = RunNbx({"run", dir.File("binary.vb")});
    ExpectCleanEnd(r, "binary file");
    EXPECT_EQ(r.iExit, 1) << r.sErr;
    EXPECT_EQ(r.sOut, "");
    EXPECT_EQ(r.sErr.rfind("LEXICAL ERROR. Line 1. Cannot recognize token: ", 0), 0u) << r.sErr;
}

// Bytes that are not UTF-8 are read as Windows-1252, so nothing is lost or refused.
TEST(HostileProgramFiles, InvalidUtf8IsReadAsWindows1252) {
    TempDir dir;
    WriteBytes(dir.File("latin.vb"), "print(\"caf\xE9 \xFF \x80\")\r\n");
    const tChildResult r = RunNbx({"run", dir.File("latin.vb")});
    ExpectCleanEnd(r, "invalid UTF-8");
    EXPECT_EQ(r.iExit, 0) << r.sErr;
    EXPECT_EQ(r.sOut, "caf\xC3\xA9 \xC3\xBF \xE2\x82\xAC\n");
}

TEST(HostileProgramFiles, UnreadableFileIsNamed) {
    TempDir dir;
    const std::string sPath = dir.File("secret.vb");
    WriteBytes(sPath, "print(1)\n");
    ::chmod(sPath.c_str(), 0);
    const tChildResult r = RunNbx({"run", sPath}, AsUnprivilegedUser());
    SKIP_IF_USER_SWITCH_FAILED(r);
    ExpectCleanEnd(r, "unreadable file");
    EXPECT_EQ(r.iExit, 66);
    EXPECT_EQ(r.sErr, "nbx: cannot read the program: Permission denied " + sPath + "\n");
}

// One line stays in the buffer to the end; many lines fail on the way, after
// which nothing more is written and the last flush has nothing left to fail on.
TEST(HostileProgramFiles, OutputToAFullDeviceIsAnError) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
    for (const char* sProgram : {"print(\"hello\")\n",
                                 "Dim i = 0\nWhile i < 20000\n    print(\"line \" & cstr(i))\n    i = i + 1\nWend\n"}) {
        tChildOptions o;
        o.sStdin = sProgram;
        o.sStdoutPath = "/dev/full";
        const tChildResult r = RunNbx({"run", "-"}, o);
        ExpectCleanEnd(r, sProgram);
        EXPECT_EQ(r.iExit, 2) << sProgram;
        EXPECT_EQ(r.sErr, "nbx: standard output: No space left on device\n") << sProgram;
    }
}

// ---- Saves -----------------------------------------------------------------------

tChildResult Save(const std::string& sPath, const std::string& sText, tChildOptions o = {}) {
    o.sStdin = sText;
    return RunChild(NBX_TEST_BIN_DIR "/nbx-reliability-save", {sPath}, o);
}

// Without the right to create files in the folder, the save cannot go through a
// temporary file: a read-only file there stays as it was, a new file is refused,
// and so is a file that is itself writable, which is not written over in place
// (a write cut short there would leave part new text, part old).
TEST(FailedSaves, ReadOnlyFolder) {
    TempDir dir;
    const std::string sFolder = dir.File("locked");
    fs::create_directory(sFolder);
    const std::string sPath = sFolder + "/prog.vb", sWritable = sFolder + "/open.vb";
    WriteBytes(sPath, "old text\r\n");
    WriteBytes(sWritable, "old text\r\n");
    ::chmod(sPath.c_str(), 0444);
    ::chmod(sWritable.c_str(), 0666);
    ::chmod(sFolder.c_str(), 0555);

    const std::string sWhy = "Permission denied (a safe save writes a new file beside this one, and its folder refuses it) ";
    const tChildResult r = Save(sPath, "new text\r\n", AsUnprivilegedUser());
    SKIP_IF_USER_SWITCH_FAILED(r);
    ExpectCleanEnd(r, "save into a read-only folder");
    EXPECT_EQ(r.iExit, 1);
    EXPECT_EQ(r.sErr, sWhy + sPath + "\n");
    EXPECT_EQ(ReadBytes(sPath), "old text\r\n");

    const tChildResult rNew = Save(sFolder + "/new.vb", "x", AsUnprivilegedUser());
    EXPECT_EQ(rNew.iExit, 1);
    EXPECT_EQ(rNew.sErr, "Permission denied " + sFolder + "/new.vb\n");
    EXPECT_FALSE(fs::exists(sFolder + "/new.vb"));

    const tChildResult rOpen = Save(sWritable, "new text\r\n", AsUnprivilegedUser());
    EXPECT_EQ(rOpen.iExit, 1);
    EXPECT_EQ(rOpen.sErr, sWhy + sWritable + "\n");
    EXPECT_EQ(ReadBytes(sWritable), "old text\r\n");
    // Nothing half-written is left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(sFolder), fs::directory_iterator()), 2);
}

// The save that once wrote over the file in place, cut short by a file size limit,
// left 4 KB of new text before the old: now the file is not touched, whatever the
// limit, and a shorter text does not replace it either.
TEST(FailedSaves, AWritableFileInALockedFolderIsNeverWrittenOverInPlace) {
    TempDir dir;
    const std::string sFolder = dir.File("locked");
    fs::create_directory(sFolder);
    const std::string sPath = sFolder + "/open.vb";
    const std::string sOld = std::string(6000, 'o') + "\r\n";
    WriteBytes(sPath, sOld);
    ::chmod(sPath.c_str(), 0666);
    ::chmod(sFolder.c_str(), 0555);

    for (const std::optional<std::uint64_t> lLimit : {std::optional<std::uint64_t>(4096), std::optional<std::uint64_t>()}) {
        tChildOptions o = AsUnprivilegedUser();
        o.lFileSizeBytes = lLimit;
        for (const std::string& sNew : {std::string(20000, 'x'), std::string("x")}) {
            const tChildResult r = Save(sPath, sNew, o);
            SKIP_IF_USER_SWITCH_FAILED(r);
            ExpectCleanEnd(r, "save into a locked folder");
            EXPECT_EQ(r.iExit, 1) << sNew.size();
            EXPECT_NE(r.sErr.find("its folder refuses it) " + sPath), std::string::npos) << r.sErr;
            EXPECT_EQ(ReadBytes(sPath), sOld) << sNew.size();
        }
    }
}

TEST(FailedSaves, SavingOverAFolderOrToAFullDeviceIsNamed) {
    TempDir dir;
    const std::string sFolder = dir.File("folder.vb");
    fs::create_directory(sFolder);
    WriteBytes(sFolder + "/inside.vb", "kept");
    const tChildResult r = Save(sFolder, "new text");
    ExpectCleanEnd(r, "save over a folder");
    EXPECT_EQ(r.iExit, 1);
    EXPECT_EQ(r.sErr, "Is a directory " + sFolder + "\n");
    EXPECT_TRUE(fs::is_directory(sFolder));
    EXPECT_EQ(ReadBytes(sFolder + "/inside.vb"), "kept");

    if (fs::exists("/dev/full")) {
        const tChildResult rFull = Save("/dev/full", std::string(100000, 'x'));
        ExpectCleanEnd(rFull, "save to /dev/full");
        EXPECT_EQ(rFull.iExit, 1);
        EXPECT_EQ(rFull.sErr, "No space left on device /dev/full\n");
    }
}

}  // namespace
}  // namespace nbx::test
