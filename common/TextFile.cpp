#include "common/TextFile.h"

#include "common/cError.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nbx {
namespace {

[[noreturn]] void RaiseFileError(const char* sSource, int iErrno, const std::string& sFile) {
    throw cError(kErrGeneral, sSource, std::generic_category().message(iErrno) + " " + sFile);
}

// Code points of bytes 0x80 to 0x9F in Windows-1252. The five bytes the code page
// leaves undefined map to the C1 control of the same number, as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& sOut, char32_t c) {
    if (c < 0x80) {
        sOut += static_cast<char>(c);
    } else if (c < 0x800) {
        sOut += static_cast<char>(0xC0 | (c >> 6));
        sOut += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        sOut += static_cast<char>(0xE0 | (c >> 12));
        sOut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        sOut += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// As ToCrLf, and a last line without an ending gets one.
std::string NormaliseLineEnds(std::string_view sText) {
    std::string sOut = ToCrLf(sText);
    if (!sText.empty() && sText.back() != '\r' && sText.back() != '\n') sOut += "\r\n";
    return sOut;
}

}  // namespace

namespace {

// The first c in [p, pEnd), or pEnd.
const char* NextOf(const char* p, const char* pEnd, char c) {
    if (p == pEnd) return pEnd;
    const auto* q = static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(pEnd - p)));
    return q ? q : pEnd;
}

// sText with every carriage return, carriage return + line feed and lone line
// feed replaced by sEnd. Whole runs between line ends are copied at once; only
// the line ends are looked at one by one.
std::string ReplaceLineEnds(std::string_view sText, std::string_view sEnd) {
    std::string sOut;
    sOut.reserve(sText.size() + sText.size() / 16 + 2);
    const char* p = sText.data();
    const char* const pEnd = p + sText.size();
    const char* pLf = NextOf(p, pEnd, '\n');
    const char* pCr = NextOf(p, pEnd, '\r');
    while (p < pEnd) {
        // The next line end: the nearer of the next line feed and the next carriage
        // return. Each is searched for again only once passed, so a text with one
        // kind alone is still read once.
        if (pLf != pEnd && pLf < p) pLf = NextOf(p, pEnd, '\n');
        if (pCr != pEnd && pCr < p) pCr = NextOf(p, pEnd, '\r');
        const char* q = pLf < pCr ? pLf : pCr;
        sOut.append(p, static_cast<std::size_t>(q - p));
        if (q == pEnd) break;
        sOut += sEnd;
        if (*q == '\r' && q + 1 < pEnd && q[1] == '\n') ++q;
        p = q + 1;
    }
    return sOut;
}

}  // namespace

std::string ToCrLf(std::string_view sText) { return ReplaceLineEnds(sText, "\r\n"); }

std::string ToLf(std::string_view sText) { return ReplaceLineEnds(sText, "\n"); }

bool HasCrLfLineEnds(std::string_view sText) {
    const char* p = sText.data();
    const char* const pEnd = p + sText.size();
    for (;;) {
        const auto* q = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(pEnd - p)));
        // No line feed may stand alone in the run before the carriage return.
        const char* const pRunEnd = q ? q : pEnd;
        if (std::memchr(p, '\n', static_cast<std::size_t>(pRunEnd - p)) != nullptr) return false;
        if (!q) return true;
        if (q + 1 == pEnd || q[1] != '\n') return false;
        p = q + 2;
    }
}

namespace {

bool WriteAll(int fd, std::string_view sText) {
    while (!sText.empty()) {
        const ssize_t n = ::write(fd, sText.data(), sText.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        sText.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes straight into the file: used for targets that are not regular files
// (devices, pipes), which cannot be replaced by a rename.
void WriteInPlace(const std::string& sFile, std::string_view sText) {
    const int fd = ::open(sFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) RaiseFileError("modMain.WriteTextFile", errno, sFile);
    if (!WriteAll(fd, sText)) {
        const int iErr = errno;
        ::close(fd);
        RaiseFileError("modMain.WriteTextFile", iErr, sFile);
    }
    if (::close(fd) != 0) RaiseFileError("modMain.WriteTextFile", errno, sFile);
}

}  // namespace

bool IsValidUtf8(std::string_view sBytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(sBytes.data());
    const std::size_t n = sBytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;  // continuation byte without a lead, or C0/C1/F5..FF
        }
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and code points beyond Unicode.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view sBytes) {
    std::string sOut;
    sOut.reserve(sBytes.size() + sBytes.size() / 4);
    for (const char ch : sBytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            sOut += ch;
        else if (c < 0xA0)
            AppendUtf8(sOut, kCp1252High[c - 0x80]);
        else
            AppendUtf8(sOut, c);
    }
    return sOut;
}

std::string DecodeTextFileBytes(std::string_view sBytes) {
    if (IsValidUtf8(sBytes)) {
        if (sBytes.substr(0, 3) == "\xEF\xBB\xBF") sBytes.remove_prefix(3);
        return NormaliseLineEnds(sBytes);
    }
    return NormaliseLineEnds(Windows1252ToUtf8(sBytes));
}

std::string TooLargeReason(std::size_t lLimit) {
    std::string sSize;
    if (lLimit % (std::size_t{1} << 30) == 0) sSize = std::to_string(lLimit >> 30) + " GiB";
    else if (lLimit % (std::size_t{1} << 20) == 0) sSize = std::to_string(lLimit >> 20) + " MiB";
    else sSize = std::to_string(lLimit) + " bytes";
    return "File too large (the limit is " + sSize + ")";
}

namespace {

// Reads the rest of fd onto the end of sBytes, never past lLimit bytes in all.
bool AppendDescriptorBytes(int fd, std::size_t lLimit, std::string& sBytes, std::string& sReason) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            sReason = std::generic_category().message(EISDIR);
            return false;
        }
        // Room for the whole of a regular file at once; the reads below still decide
        // how much there is.
        if (S_ISREG(st.st_mode) && st.st_size > 0) {
            if (static_cast<std::uint64_t>(st.st_size) > lLimit) {
                sReason = TooLargeReason(lLimit);
                return false;
            }
            sBytes.reserve(static_cast<std::size_t>(st.st_size));
        }
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            sReason = std::generic_category().message(errno);
            sBytes = std::string();
            return false;
        }
        const auto lGot = static_cast<std::size_t>(n);
        if (lGot > lLimit - sBytes.size()) {
            sReason = TooLargeReason(lLimit);
            sBytes = std::string();
            return false;
        }
        // Grown by doubling, but never past the limit, so an endless stream costs at
        // most the limit (and the copy of one growth) before it is refused.
        if (sBytes.size() + lGot > sBytes.capacity())
            sBytes.reserve(std::min(lLimit, std::max(sBytes.capacity() * 2, sBytes.size() + lGot)));
        sBytes.append(buf, lGot);
    }
    return true;
}

}  // namespace

bool TryReadDescriptorBytes(int fd, std::size_t lLimit, std::string& sBytes, std::string& sReason) {
    sBytes.clear();
    return AppendDescriptorBytes(fd, lLimit, sBytes, sReason);
}

bool TryReadFileBytes(const std::string& sFile, std::size_t lLimit, FileKinds eKinds, std::string& sBytes,
                      std::string& sReason) {
    sBytes.clear();
    // Not blocking on the open: a FIFO that no writer holds would wait for one.
    const int fd = ::open(sFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        sReason = std::generic_category().message(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        sReason = std::generic_category().message(errno);
        ::close(fd);
        return false;
    }
    if (S_ISDIR(st.st_mode) || (eKinds == FileKinds::RegularOnly && !S_ISREG(st.st_mode))) {
        sReason = S_ISDIR(st.st_mode) ? std::generic_category().message(EISDIR) : std::string("Not a regular file");
        ::close(fd);
        return false;
    }
    // A FIFO that no process holds open for writing would read as empty (or, opened
    // blocking, wait for a writer forever): it is refused. One that has a writer is
    // read as standard input is.
    if (S_ISFIFO(st.st_mode)) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 0) {
            sReason = "No process writes to this FIFO";
            ::close(fd);
            return false;
        }
        if (n == 1) sBytes.push_back(c);
    }
    // Reads block again, as they do on standard input.
    const int iFlags = ::fcntl(fd, F_GETFL);
    if (iFlags >= 0) ::fcntl(fd, F_SETFL, iFlags & ~O_NONBLOCK);
    const bool bOk = AppendDescriptorBytes(fd, lLimit, sBytes, sReason);
    ::close(fd);
    return bOk;
}

std::string ReadTextFile(const std::string& sFile, std::size_t lLimit, eLineEnds* pLineEnds) {
    std::string sBytes, sReason;
    if (!TryReadFileBytes(sFile, lLimit, FileKinds::Streams, sBytes, sReason))
        throw cError(kErrGeneral, "modMain.ReadTextFile", sReason + " " + sFile);
    if (pLineEnds) *pLineEnds = LineEndsOf(sBytes);
    return DecodeTextFileBytes(sBytes);
}

eLineEnds LineEndsOf(std::string_view sText) {
    const std::size_t i = sText.find_first_of("\r\n");
    if (i == std::string_view::npos) return kPlatformLineEnds;
    if (sText[i] == '\n') return eLineEnds::Lf;
    return i + 1 < sText.size() && sText[i + 1] == '\n' ? eLineEnds::CrLf : eLineEnds::Cr;
}

std::string WithLineEnds(std::string_view sText, eLineEnds eEnds) {
    switch (eEnds) {
        case eLineEnds::CrLf: return ToCrLf(sText);
        case eLineEnds::Cr: return ReplaceLineEnds(sText, "\r");
        case eLineEnds::Lf: break;
    }
    return ToLf(sText);
}

void WriteTextFile(const std::string& sFile, std::string_view sText) {
    struct stat st {};
    const bool bExists = ::stat(sFile.c_str(), &st) == 0;
    if (bExists && !S_ISREG(st.st_mode)) {
        WriteInPlace(sFile, sText);
        return;
    }
    // Through a symbolic link the file it points at is replaced, not the link.
    std::string sTarget = sFile;
    if (bExists) {
        if (char* sReal = ::realpath(sFile.c_str(), nullptr)) {
            sTarget = sReal;
            std::free(sReal);
        }
    }

    // Write a sibling file first and rename it over the target, so the old content
    // survives a full disk or any other failure half-way.
    std::string sTemp = sTarget + ".nbxsave-XXXXXX";
    const int fd = ::mkstemp(sTemp.data());
    if (fd < 0) {
        // A folder that refuses new files may still hold a writable file, but writing
        // over it in place is not safe: a save cut short (a full disk, a size limit,
        // a signal) would leave part new text and part old. The save is refused and
        // the file left as it is.
        if (bExists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            throw cError(kErrGeneral, "modMain.WriteTextFile",
                         std::generic_category().message(errno) +
                             " (a safe save writes a new file beside this one, and its folder refuses it) " + sFile);
        }
        RaiseFileError("modMain.WriteTextFile", errno, sFile);
    }
    auto fail = [&](int iErr) {
        ::close(fd);
        ::unlink(sTemp.c_str());
        RaiseFileError("modMain.WriteTextFile", iErr, sFile);
    };
    if (!WriteAll(fd, sText)) fail(errno);
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) fail(errno);
    mode_t mode;
    if (bExists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int iErr = errno;
        ::unlink(sTemp.c_str());
        RaiseFileError("modMain.WriteTextFile", iErr, sFile);
    }
    if (::rename(sTemp.c_str(), sTarget.c_str()) != 0) {
        const int iErr = errno;
        ::unlink(sTemp.c_str());
        RaiseFileError("modMain.WriteTextFile", iErr, sFile);
    }
}

}  // namespace nbx
