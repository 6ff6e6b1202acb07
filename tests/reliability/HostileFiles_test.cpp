// Files that are not what they should be: damaged grammar tables handed to nbx,
// program files that are binary, badly encoded or unreadable, output to a full
// device, and saves that cannot be made. Every case must end with a clear error
// that names the path, and a failed save must leave the old file as it was.
// (Cuts of a table at every length and damage inside the engine's tables are
// the grammar tests' business; here the whole road through nbx is tried.)

#include <gtest/gtest.h>
#include <sys/stat.h>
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
         })},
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
    }
}

TEST_F(DamagedTables, MissingTableIsNamed) {
    const tChildResult r = RunNbx({"check", "--data-dir", mDir.Path(), "-"});
    ExpectCleanEnd(r, "missing table");
    EXPECT_EQ(r.iExit, 1);
    EXPECT_EQ(r.sErr, "nbx: cannot load the grammar table " + mDir.File("nbx.cgt") + ": No such file or directory\n");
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
