/*
 * Reads characters, lines and typed values from a string or from a file held whole in memory. The
 * reading methods all end in ReadChars, which moves the position only when bDiscard is true and
 * returns fewer characters at the end of the data without an error; the methods above it decide
 * whether a short read is a failure. For a file, StringType sets how many bytes make a character
 * and Encoding their order, and OpenFile can set both from a byte order mark.
 */
#include "grammar/Stream.h"

#include <algorithm>

#include "common/Host.h"
#include "common/TextFile.h"
#include "common/cError.h"

namespace nbx {

namespace {

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;

[[noreturn]] void ThrowPastEnd() {
    throw cError(kErrGeneral, "Stream.ReadValue", "Invalid procedure call or argument");
}

bool IsLineEnd(const std::u16string& c) { return c.size() == 1 && (c[0] == kCR || c[0] == kLF); }

}  // namespace

Stream::~Stream() { CloseFile(); }

std::u16string Stream::Text() const {
    if (mlSourceKind != kSourceString) return std::u16string();
    return msText.substr(mlTextPos);
}

void Stream::SetText(std::u16string sText) {
    if (mlSourceKind != kSourceString) return;
    msText = std::move(sText);
    mlTextPos = 0;
}

// A failed open leaves the source kind as it was, but by then the previous file is closed and
// mlFileType has changed.
bool Stream::OpenFile(const std::string& FileName, std::int32_t FileType, bool DetectEncodingFromByteOrderMarks) {
    CloseFile();
    mlFileType = FileType;
    // The whole file is read at once; the stream then walks it by position, which
    // keeps looking ahead and taking characters cheap. A directory, a read error or a
    // file past the limit of a program's size fails the open.
    std::string sBytes, sReason;
    if (!TryReadFileBytes(FileName, kMaxProgramBytes, FileKinds::Streams, sBytes, sReason)) {
        mbFileOpen = false;
        return false;
    }
    msFileBytes = std::move(sBytes);
    mlFilePos = 0;
    mbFileOpen = true;
    mlSourceKind = kSourceFile;
    // Until the caller sets another form, ReadValue in file type 1 gives an empty string for
    // kTypeString and reads nothing.
    StringForm = kStringNone;
    if (FileType != 2 || msFileBytes.size() <= 1 || !DetectEncodingFromByteOrderMarks) return true;

    const auto b0 = static_cast<std::uint8_t>(msFileBytes[0]);
    const auto b1 = static_cast<std::uint8_t>(msFileBytes[1]);
    // After FE FF the high byte comes first: ReadBytes swaps the next bytes 00 41, which gives
    // 0x0041. Starting at position 2 keeps the mark out of the text.
    if (b0 == 0xFE && b1 == 0xFF) {
        Encoding = 2;
        StringType = 2;
        mlFilePos = 2;
    } else if (b0 == 0xFF && b1 == 0xFE) {
        Encoding = 1;
        StringType = 2;
        mlFilePos = 2;
    } else {
        StringType = 1;
    }
    return true;
}

void Stream::CloseFile() {
    if (mbFileOpen && mlSourceKind == kSourceFile) {
        mbFileOpen = false;
        msFileBytes.clear();
        msFileBytes.shrink_to_fit();
        mlFilePos = 0;
    }
}

std::size_t Stream::RemainingBytes() const {
    if (!mbFileOpen) return 0;
    return msFileBytes.size() - std::min(mlFilePos, msFileBytes.size());
}

bool Stream::Done() const {
    if (mlSourceKind == kSourceString) return mlTextPos >= msText.size();
    return !mbFileOpen || RemainingBytes() == 0;
}

void Stream::ReadChars(std::u16string& sOut, std::int32_t Length, bool bDiscard) {
    const std::size_t n = Length > 0 ? static_cast<std::size_t>(Length) : 0;
    if (mlSourceKind == kSourceFile) {
        if (!mbFileOpen) return;
        const std::size_t lRemaining = RemainingBytes();
        const std::size_t lTake = std::min(n, lRemaining);
        for (std::size_t i = 0; i < lTake; ++i) {
            // A byte of the 8-bit code page; its character code is the byte.
            sOut.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(msFileBytes[mlFilePos + i])));
        }
        if (bDiscard) {
            mlFilePos += lTake;
            // CloseFile drops the bytes, so it must come after the copy to sOut. With 5 bytes
            // left, a Length of 5 closes the file and a Length of 4 does not.
            if (n >= lRemaining) CloseFile();  // everything taken: Done is true at once
        }
        return;
    }
    const std::size_t lRest = msText.size() - std::min(mlTextPos, msText.size());
    const std::size_t lTake = std::min(n, lRest);
    sOut.append(msText, mlTextPos, lTake);
    if (bDiscard) mlTextPos += lTake;
}

std::u16string Stream::Read(std::int32_t Length) {
    std::u16string s;
    ReadChars(s, Length, true);
    return s;
}

void Stream::ReadAppend(std::u16string& sOut, std::int32_t Length) { ReadChars(sOut, Length, true); }

void Stream::PutBack(std::size_t Count) {
    if (mlSourceKind != kSourceString) return;
    // Going back stops at the start of the text: from position 3, a Count of 5 leads to 0.
    mlTextPos -= std::min(Count, std::min(mlTextPos, msText.size()));
}

// A string source gives one UTF-16 unit whatever StringType says. With two-byte characters in a
// file, no bytes left gives an empty result, but a single leftover byte raises an error, even when
// only looking ahead.
std::u16string Stream::ReadChar(bool bDiscard) {
    std::u16string s;
    if (mlSourceKind == kSourceString || StringType == 1) {
        ReadChars(s, 1, bDiscard);
    } else if (StringType == 2) {
        const ByteBuffer b = ReadBytes(2, bDiscard);
        if (b.Count == 0) return s;
        if (b.Count < 2) ThrowPastEnd();
        s.push_back(static_cast<char16_t>(b.Bytes[0] | (b.Bytes[1] << 8)));
    }
    return s;
}

// The buffer always holds the least significant byte first. Its Count is the number
// of bytes actually read, so callers can tell a value cut off by the end of the data.
Stream::ByteBuffer Stream::ReadBytes(std::int32_t Count, bool bDiscard) {
    ByteBuffer b;
    if (Count <= 0) return b;
    if (Count > 16) Count = 16;
    std::u16string s;
    ReadChars(s, Count, bDiscard);
    b.Count = static_cast<std::int16_t>(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // With Encoding 2 the first byte read is the most significant: 00 00 01 02 is stored as 02
        // 01 00 00. A short read then fills from the top, so Count must be checked before the
        // value is used.
        const std::size_t lAt = Encoding == 2 ? static_cast<std::size_t>(Count) - 1 - i : i;
        b.Bytes[lAt] = static_cast<std::uint8_t>(s[i] & 0xFF);
    }
    return b;
}

std::u16string Stream::NextCharacter() { return ReadChar(false); }

std::u16string Stream::ReadLine() {
    std::u16string sLine;
    while (!Done()) {
        const std::u16string c = ReadChar(true);
        if (c.empty()) break;  // a character width the stream cannot read
        if (IsLineEnd(c)) {
            // A line end character directly behind the first is taken with it, so that CR LF ends
            // one line, not two.
            if (IsLineEnd(ReadChar(false))) ReadChar(true);
            break;
        }
        sLine += c;
    }
    return sLine;
}

std::u16string Stream::ReadUntil(std::u16string_view EndChar) {
    // Only the first character of EndChar counts. The delimiter is consumed but not returned, and
    // data that ends without it gives what was collected.
    const char16_t cDelimiter = EndChar.empty() ? kCR : EndChar[0];
    std::u16string sOut;
    while (!Done()) {
        const std::u16string c = Read(1);
        if (c.empty()) break;
        if (c[0] == cDelimiter) break;
        sOut += c;
        if (mpHost != nullptr) mpHost->PumpEvents();
    }
    return sOut;
}

void Stream::DiscardWhiteSpace() {
    while (!Done()) {
        const std::u16string c = NextCharacter();
        if (c.empty()) return;
        const char16_t u = c[0];
        // The range 9 to 13 includes CR and LF, so this also crosses line ends; 160 is the
        // no-break space.
        if (!(u == u' ' || (u >= 9 && u <= 13) || u == 160)) return;
        ReadChar(true);
    }
}

EntryValue Stream::ReadValue(std::int32_t DataType) {
    // Outside file type 1 the requested type is ignored and the text up to the next NUL is the
    // value. The string must hold that one NUL, because an empty one would make ReadUntil stop at
    // CR.
    if (mlFileType != 1) return EntryValue::String(ReadUntil(std::u16string(1, u'\0')));
    switch (DataType) {
    case kTypeInteger: {
        const ByteBuffer b = ReadBytes(2, true);
        if (b.Count < 2) ThrowPastEnd();
        return EntryValue::Integer(static_cast<std::int16_t>(static_cast<std::uint16_t>(b.Bytes[0] | (b.Bytes[1] << 8))));
    }
    case kTypeLong: {
        const ByteBuffer b = ReadBytes(4, true);
        if (b.Count < 4) ThrowPastEnd();
        // Widening first keeps a top byte of 0x80 or more from being shifted into the sign bit of
        // an int. FE FF FF FF gives 0xFFFFFFFE, returned as -2.
        const std::uint32_t u = static_cast<std::uint32_t>(b.Bytes[0]) | (static_cast<std::uint32_t>(b.Bytes[1]) << 8) |
                                (static_cast<std::uint32_t>(b.Bytes[2]) << 16) |
                                (static_cast<std::uint32_t>(b.Bytes[3]) << 24);
        return EntryValue::Long(static_cast<std::int32_t>(u));
    }
    case kTypeByte: {
        const std::u16string c = Read(1);
        // Unlike the wider numbers, a byte missing at the end of the data reads as 0 and raises no
        // error.
        return EntryValue::Integer(c.empty() ? std::int16_t{0} : static_cast<std::int16_t>(c[0]));
    }
    case kTypeString: {
        std::u16string s;
        if (StringForm == kStringCounted) {
            const std::int16_t iCount = *ReadValue(kTypeInteger).AsNumber();
            // The count is in characters, so 3 takes six bytes when a character has two. A count
            // of zero or less gives an empty string, and data that ends early a shorter one.
            for (std::int16_t i = 0; i < iCount && !Done(); ++i) s += ReadChar(true);
        } else if (StringForm == kStringZeroTerminated) {
            for (;;) {
                if (Done()) ThrowPastEnd();  // the terminator never came
                const std::u16string c = ReadChar(true);
                if (c.empty()) ThrowPastEnd();
                if (c[0] == 0) break;
                s += c;
            }
        }
        return EntryValue::String(std::move(s));
    }
    default: return EntryValue();
    }
}

// The type an entry holds on arrival picks what is read, and the result then replaces the entry.
// In file type 1 a Byte entry comes back as Integer, so passing the same vector again would read
// two bytes for it.
void Stream::ReadIn(std::vector<EntryValue>& Values) {
    for (EntryValue& v : Values) {
        std::int32_t lType = 0;
        switch (v.GetType()) {
        case EntryValue::Type::Empty: continue;  // stays empty and reads nothing
        case EntryValue::Type::Null: lType = 1; break;
        case EntryValue::Type::Boolean: lType = 11; break;
        case EntryValue::Type::Byte: lType = kTypeByte; break;
        case EntryValue::Type::Integer: lType = kTypeInteger; break;
        case EntryValue::Type::Long: lType = kTypeLong; break;
        case EntryValue::Type::String: lType = kTypeString; break;
        }
        v = ReadValue(lType);
    }
}

}  // namespace nbx
