#pragma once
// Reads and writes compiled grammar table files, one record at a time.
//
// A file is a header (the text "GOLD Parser Tables/v1.0" in UTF-16LE with a zero
// unit) followed by records. A record is the byte 'M', a 16-bit entry count, the
// record-kind entry and count-1 field entries; each entry is a tag byte ('E' empty,
// 'B' Boolean, 'b' byte, 'I' 16-bit integer, 'S' zero-terminated UTF-16LE string)
// and its value. Numbers are little-endian.
//
// Reading: OpenFile(name, "R"), then GetNextRecord while Eof() is false, then
// CloseFile. Eof() follows the rule of binary file reads: it turns true only after a
// read could not be satisfied, so the last record is handed out before Eof() is true.
// Writing: OpenFile(name, "W") (an existing file is truncated), then per record
// SetRecordType, Store and EndRecord.
//
// The end-of-file test is called Eof() because EOF is a macro of the C library.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/EntryValue.h"

namespace nbx {

class Host;

class CGTReader {
public:
    static constexpr std::u16string_view kHeader = u"GOLD Parser Tables/v1.0";

    // The host receives the "Error on CGT read" box and an event pump per Store.
    explicit CGTReader(Host* pHost = nullptr);
    ~CGTReader();
    CGTReader(const CGTReader&) = delete;
    CGTReader& operator=(const CGTReader&) = delete;

    void SetHost(Host* pHost) { mpHost = pHost; }

    bool OpenFile(const std::string& FileName, std::string_view Mode);
    void CloseFile();
    bool Eof() const;
    bool FileOpen() const { return mbFileOpen; }
    // Reading: the bytes of the file not read yet.
    std::size_t RemainingBytes() const { return mtBytes.size() - std::min(mlReadPosition, mtBytes.size()); }
    // 'R', 'W', or '\0' while no OpenFile has set it.
    char Mode() const { return mcMode; }

    bool GetNextRecord();
    std::int32_t RecordType() const { return mlRecordType; }
    void SetRecordType(std::int32_t lType) { mlRecordType = lType; }

    std::int16_t EntryCount() const;
    EntryValue Entry(std::int16_t Index) const;  // Null when out of range
    EntryValue RetrieveNext();                    // empty once all are handed out
    // RetrieveNext for a reader that looks at each entry once: the entry is moved
    // out, not copied (a character set's text runs to many thousand units), so that
    // Entry may afterwards read a string entry as empty.
    EntryValue TakeNext();
    bool RetrieveDone() const;

    void Store(std::initializer_list<EntryValue> Variables);
    void Store(const std::vector<EntryValue>& Variables);

    // Writes the current record. Refuses (false, nothing written, entries kept) a
    // record the format cannot hold: a kind outside 0..255, more than 32,766 entries,
    // a Null entry or an integer outside the 16-bit range.
    bool EndRecord();
    void Clear();

    const std::string& ErrorDescription() const { return msErrorDescription; }

private:
    bool ReadByte(std::uint8_t& bOut);
    bool ReadBoolean();
    std::int16_t ReadInteger();
    std::u16string ReadString(std::size_t lLimit);
    EntryValue ReadEntry();

    void WriteByte(std::uint8_t bValue);
    void WriteBoolean(bool bValue);
    void WriteInteger(std::int16_t iValue);
    void WriteString(std::u16string_view sValue);
    void WriteEntry(const EntryValue& vValue);

    Host* mpHost;
    std::FILE* mpFile = nullptr;  // writing only
    // Reading: the whole file, read at once; a byte at a time through the C library
    // was most of the cost of loading a table.
    std::vector<std::uint8_t> mtBytes;
    std::size_t mlReadPosition = 0;
    bool mbFileOpen = false;
    bool mbEof = false;
    bool mbWriteFailed = false;
    char mcMode = '\0';
    std::vector<EntryValue> mtEntries;
    std::int32_t mlRetrievePosition = 0;
    std::int32_t mlRecordType = 0;
    std::string msErrorDescription;
};

}  // namespace nbx
