/*
 * Turns a table file into typed entries, one record at a time, and typed entries back into such a
 * file. For reading, OpenFile takes all bytes into memory and checks the header; GetNextRecord
 * then decodes a record through ReadEntry into mtEntries, from which Entry, RetrieveNext and
 * TakeNext hand it out. For writing, Store gathers entries in the same mtEntries, and EndRecord
 * checks them before the first byte goes to mpFile. The byte-level helpers keep failures in two
 * flags, mbEof for reading and mbWriteFailed for writing, which stay set until a later OpenFile
 * resets them.
 */
#include "grammar/CGTReader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/Host.h"
#include "common/TextFile.h"

namespace nbx {

namespace {

constexpr std::uint8_t kRecordMarker = 0x4D;  // 'M'
constexpr std::uint8_t kTagEmpty = 0x45;      // 'E'
constexpr std::uint8_t kTagBoolean = 0x42;    // 'B'
constexpr std::uint8_t kTagByte = 0x62;       // 'b'
constexpr std::uint8_t kTagInteger = 0x49;    // 'I'
constexpr std::uint8_t kTagString = 0x53;     // 'S'
constexpr std::size_t kMaxFieldEntries = 32766;  // the count, kind included, is 16-bit signed

char16_t UpperAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

// Folds only a to z; every other unit must match exactly.
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return true;
}

// EndRecord asks this first because WriteEntry narrows numbers to 16 bits: 40000 would otherwise
// be written as -25536. A Long that fits is accepted and reads back as an Integer.
bool Writable(const EntryValue& v) {
    switch (v.GetType()) {
    case EntryValue::Type::Null: return false;
    case EntryValue::Type::Integer:
    case EntryValue::Type::Long: {
        const std::int32_t l = *v.AsNumber();
        return l >= INT16_MIN && l <= INT16_MAX;
    }
    default: return true;
    }
}

}  // namespace

CGTReader::CGTReader(Host* pHost) : mpHost(pHost) {}

CGTReader::~CGTReader() { CloseFile(); }

// Any mode other than a single W or w means reading. A file still open in this object is closed
// first.
bool CGTReader::OpenFile(const std::string& FileName, std::string_view Mode) {
    const bool bWrite = Mode.size() == 1 && (Mode[0] == 'W' || Mode[0] == 'w');
    mcMode = bWrite ? 'W' : 'R';
    CloseFile();

    if (bWrite) {
        // Cleared so that a stale errno from an earlier call is not reported as the reason.
        errno = 0;
        mpFile = std::fopen(FileName.c_str(), "wb");
        if (mpFile == nullptr) {
            msErrorDescription = errno != 0 ? std::strerror(errno) : "Cannot open file";
            mbFileOpen = false;
            return false;
        }
    } else {
        // The whole file, read at once: the reads below work on the bytes in memory.
        // Only a regular file of at most kMaxTableBytes is a table; a directory, a
        // FIFO, a device or an endless stream is refused before anything is read.
        std::string sBytes;
        if (!TryReadFileBytes(FileName, kMaxTableBytes, FileKinds::RegularOnly, sBytes, msErrorDescription)) {
            mbFileOpen = false;
            return false;
        }
        mtBytes.assign(sBytes.begin(), sBytes.end());
        mlReadPosition = 0;
    }
    // The flags must be set before the header is handled, since ReadByte and ReadString deliver
    // nothing while the file counts as closed or at its end.
    mbEof = false;
    mbWriteFailed = false;
    mbFileOpen = true;
    bool bResult = true;
    if (bWrite) {
        WriteString(kHeader);
    } else {
        // Anything longer than the header cannot match, so stop collecting there.
        const std::u16string sHeader = ReadString(kHeader.size() + 1);
        if (!EqualsIgnoringCase(sHeader, kHeader)) {
            CloseFile();
            msErrorDescription = "Invalid file";
            bResult = false;
        }
    }
    if (bResult) msErrorDescription.clear();
    return bResult;
}

// Does no harm when nothing is open, so OpenFile and the destructor call it freely. The entries of
// the last record stay readable afterwards.
void CGTReader::CloseFile() {
    if (mpFile != nullptr) {
        std::fclose(mpFile);
        mpFile = nullptr;
    }
    mtBytes.clear();
    mtBytes.shrink_to_fit();
    mlReadPosition = 0;
    mbFileOpen = false;
}

bool CGTReader::Eof() const { return !mbFileOpen || mbEof; }

// On failure bOut keeps its value, which is why callers start theirs at 0. Once the end is hit,
// each further read fails too.
bool CGTReader::ReadByte(std::uint8_t& bOut) {
    if (!mbFileOpen || mbEof || mlReadPosition >= mtBytes.size()) {
        mbEof = true;
        return false;
    }
    bOut = mtBytes[mlReadPosition++];
    return true;
}

// Only the byte 1 is true; any other value, or a missing byte, is false.
bool CGTReader::ReadBoolean() {
    std::uint8_t b = 0;
    return ReadByte(b) && b == 1;
}

// The low byte comes first: FE FF gives 0xFFFE, which is -2. If either byte is missing the result
// is 0.
std::int16_t CGTReader::ReadInteger() {
    std::uint8_t lo = 0;
    std::uint8_t hi = 0;
    if (!ReadByte(lo) || !ReadByte(hi)) return 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

// lLimit caps what is returned, not what is consumed: the read position moves past the terminator
// even when the text is cut short.
std::u16string CGTReader::ReadString(std::size_t lLimit) {
    std::u16string s;
    // The common case, a terminated string: found and converted in one pass each.
    if (mbFileOpen && !mbEof) {
        const std::uint8_t* p = mtBytes.data();
        std::size_t lEnd = mlReadPosition;
        // Four units at a time while eight bytes remain: a unit is zero where its
        // lane of the word has no bit set (the classic test for a zero lane, exact
        // for "is there one"; the unit-wise loop below then finds it), whatever the
        // byte order.
        constexpr std::uint64_t kLow = 0x0001000100010001u, kHigh = 0x8000800080008000u;
        while (lEnd + 8 <= mtBytes.size()) {
            std::uint64_t w = 0;
            // The read position can be odd, so the word is copied out instead of being read
            // through a cast pointer.
            std::memcpy(&w, p + lEnd, 8);
            if (((w - kLow) & ~w & kHigh) != 0) break;
            lEnd += 8;
        }
        while (lEnd + 1 < mtBytes.size() && (p[lEnd] | p[lEnd + 1]) != 0) lEnd += 2;
        // A whole unit left at lEnd means the scan stopped on the terminator, not for lack of
        // bytes. With the position at 10 and the zero unit at 16, three units are taken and
        // reading resumes at 18.
        if (lEnd + 1 < mtBytes.size()) {
            const std::size_t lUnits = std::min((lEnd - mlReadPosition) / 2, lLimit);
            s.resize(lUnits);
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(s.data(), p + mlReadPosition, 2 * lUnits);
            } else {
                for (std::size_t i = 0; i < lUnits; ++i)
                    s[i] = static_cast<char16_t>(p[mlReadPosition + 2 * i] | (p[mlReadPosition + 2 * i + 1] << 8));
            }
            mlReadPosition = lEnd + 2;
            return s;
        }
    }
    // Reached without a terminator: the scan left the read position alone, so this loop returns
    // the units that remain, drops an odd last byte and lets ReadByte set mbEof.
    for (;;) {
        std::uint8_t lo = 0;
        std::uint8_t hi = 0;
        if (!ReadByte(lo) || !ReadByte(hi)) break;
        const auto c = static_cast<char16_t>(lo | (hi << 8));
        if (c == 0) break;
        if (s.size() < lLimit) s.push_back(c);
    }
    return s;
}

EntryValue CGTReader::ReadEntry() {
    std::uint8_t bTag = 0;
    if (!ReadByte(bTag)) return EntryValue();
    switch (bTag) {
    case kTagBoolean: return EntryValue::Boolean(ReadBoolean());
    case kTagInteger: return EntryValue::Integer(ReadInteger());
    case kTagString: return EntryValue::String(ReadString(SIZE_MAX));
    case kTagByte: {
        std::uint8_t b = 0;
        ReadByte(b);
        return EntryValue::Byte(b);
    }
    case kTagEmpty: return EntryValue();
    // Only the tag byte has been consumed here, so the byte after it is taken as the next tag.
    default:
        if (mpHost != nullptr) mpHost->MessageBox("Error on CGT read", kAppTitle);
        return EntryValue();
    }
}

// After the last record the marker read fails, which sets mbEof and returns false; a wrong marker
// byte also returns false, but is consumed.
bool CGTReader::GetNextRecord() {
    if (mcMode != 'R' || Eof()) return false;
    Clear();
    std::uint8_t bMarker = 0;
    if (!ReadByte(bMarker) || bMarker != kRecordMarker) return false;
    // The count includes the kind, so 4 means the kind and three fields. With 0 or a negative
    // count the kind is still read, but no field.
    const std::int16_t n = ReadInteger();
    mlRecordType = ReadEntry().ToNumber().value_or(0);
    // A truncated record stops at the end of the file; its missing fields then read
    // as empty through RetrieveNext.
    for (std::int32_t i = 1; i < n && !mbEof; ++i) {
        mtEntries.push_back(ReadEntry());
        if (mpHost != nullptr) mpHost->PumpEvents();
    }
    mlRetrievePosition = 0;
    return true;
}

// Clamped because repeated Store calls can exceed 16 bits: 32768 entries would otherwise count as
// -32768.
std::int16_t CGTReader::EntryCount() const {
    return static_cast<std::int16_t>(std::min<std::size_t>(mtEntries.size(), INT16_MAX));
}

EntryValue CGTReader::Entry(std::int16_t Index) const {
    if (Index < 0 || Index >= EntryCount()) return EntryValue::Null();
    return mtEntries[static_cast<std::size_t>(Index)];
}

EntryValue CGTReader::RetrieveNext() {
    if (RetrieveDone()) return EntryValue();
    return mtEntries[static_cast<std::size_t>(mlRetrievePosition++)];
}

// Shares its position with RetrieveNext. The moved-from entry keeps its slot, so EntryCount and
// later indexes do not shift.
EntryValue CGTReader::TakeNext() {
    if (RetrieveDone()) return EntryValue();
    return std::move(mtEntries[static_cast<std::size_t>(mlRetrievePosition++)]);
}

bool CGTReader::RetrieveDone() const { return mlRetrievePosition >= EntryCount(); }

// Appends, so several calls build up one record until EndRecord or Clear.
void CGTReader::Store(std::initializer_list<EntryValue> Variables) {
    mtEntries.insert(mtEntries.end(), Variables.begin(), Variables.end());
    if (mpHost != nullptr) mpHost->PumpEvents();
}

void CGTReader::Store(const std::vector<EntryValue>& Variables) {
    mtEntries.insert(mtEntries.end(), Variables.begin(), Variables.end());
    if (mpHost != nullptr) mpHost->PumpEvents();
}

// All checks come before the first write, so a refusal cannot leave half a record in the file.
// After a write error, by contrast, the entries are already cleared.
bool CGTReader::EndRecord() {
    if (mcMode != 'W' || !mbFileOpen) return false;
    if (mlRecordType < 0 || mlRecordType > 255 || mtEntries.size() > kMaxFieldEntries) return false;
    for (const EntryValue& v : mtEntries) {
        if (!Writable(v)) return false;
    }
    WriteByte(kRecordMarker);
    WriteInteger(static_cast<std::int16_t>(mtEntries.size() + 1));
    WriteEntry(EntryValue::Byte(static_cast<std::uint8_t>(mlRecordType)));
    for (const EntryValue& v : mtEntries) WriteEntry(v);
    Clear();
    // A full disk or a closed pipe must not pass for a written table.
    if (std::fflush(mpFile) != 0) mbWriteFailed = true;
    // Also false when an earlier record or the header failed to write, as the flag is not reset
    // between records.
    return !mbWriteFailed;
}

// Leaves the record kind alone, so it carries over to the next record unless SetRecordType changes
// it.
void CGTReader::Clear() {
    mtEntries.clear();
    mlRetrievePosition = 0;
}

void CGTReader::WriteByte(std::uint8_t bValue) {
    if (std::fputc(bValue, mpFile) == EOF) mbWriteFailed = true;
}

void CGTReader::WriteBoolean(bool bValue) { WriteByte(bValue ? 1 : 0); }

void CGTReader::WriteInteger(std::int16_t iValue) {
    const auto u = static_cast<std::uint16_t>(iValue);
    WriteByte(static_cast<std::uint8_t>(u & 0xFF));
    WriteByte(static_cast<std::uint8_t>(u >> 8));
}

void CGTReader::WriteString(std::u16string_view sValue) {
    for (const char16_t c : sValue) {
        WriteByte(static_cast<std::uint8_t>(c & 0xFF));
        WriteByte(static_cast<std::uint8_t>(c >> 8));
    }
    // Two zero bytes, the terminator ReadString looks for.
    WriteInteger(0);
}

void CGTReader::WriteEntry(const EntryValue& vValue) {
    switch (vValue.GetType()) {
    case EntryValue::Type::Empty:
    case EntryValue::Type::Null: WriteByte(kTagEmpty); break;
    case EntryValue::Type::Integer:
    case EntryValue::Type::Long:
        WriteByte(kTagInteger);
        // The cast loses nothing because EndRecord has passed each entry through Writable.
        WriteInteger(static_cast<std::int16_t>(*vValue.AsNumber()));
        break;
    case EntryValue::Type::String:
        WriteByte(kTagString);
        WriteString(*vValue.AsString());
        break;
    case EntryValue::Type::Boolean:
        WriteByte(kTagBoolean);
        WriteBoolean(*vValue.AsBoolean());
        break;
    case EntryValue::Type::Byte:
        WriteByte(kTagByte);
        WriteByte(static_cast<std::uint8_t>(*vValue.AsNumber()));
        break;
    }
}

}  // namespace nbx
