#pragma once
// The character source of the grammar engine: a string held in memory, or a file
// read byte by byte (each byte a character of the 8-bit code page, optionally
// 16-bit units after a byte-order mark). Beyond taking characters it offers lines,
// reads up to a delimiter, white-space skipping and typed binary values.
//
// A string source keeps the whole text and an offset to the unread rest, so taking
// characters never copies what is left. Once a file has been opened the stream stays
// a file source: Text is ignored and reads "" from then on.

#include <cstdint>
#include <string>
#include <vector>

#include "grammar/EntryValue.h"

namespace nbx {

class Host;

class Stream {
public:
    enum SourceKinds : std::int32_t { kSourceString = 1, kSourceFile = 2 };
    enum StringForms : std::int32_t { kStringZeroTerminated = 1, kStringNone = 2, kStringCounted = 3 };
    // Type numbers for ReadValue and ReadIn.
    enum ValueTypes : std::int32_t { kTypeInteger = 2, kTypeLong = 3, kTypeString = 8, kTypeByte = 17 };

    explicit Stream(Host* pHost = nullptr) : mpHost(pHost) {}
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void SetHost(Host* pHost) { mpHost = pHost; }

    std::u16string Text() const;
    void SetText(std::u16string sText);

    std::int32_t Encoding = 1;    // 1 least significant byte first, 2 most significant first
    std::int32_t StringType = 1;  // characters in a file: 1 one byte, 2 two bytes
    std::int32_t StringForm = kStringZeroTerminated;

    bool IsFileOpen() const { return mbFileOpen; }
    std::int32_t FileType() const { return mlFileType; }
    std::int32_t SourceKind() const { return mlSourceKind; }

    // FileType 1 binary data, 2 text. Failures are swallowed; the result tells.
    bool OpenFile(const std::string& FileName, std::int32_t FileType, bool DetectEncodingFromByteOrderMarks);
    void CloseFile();
    bool Done() const;
    bool Eof() const { return Done(); }

    std::u16string Read(std::int32_t Length);
    // Appends up to Length characters to sOut; the tokenizer's way of filling its buffer.
    void ReadAppend(std::u16string& sOut, std::int32_t Length);
    // Gives the last Count characters taken from a string source back, to be read
    // again; for a tokenizer that took more than it looked at. Nothing for a file.
    void PutBack(std::size_t Count);
    std::u16string NextCharacter();
    std::u16string ReadLine();
    std::u16string ReadUntil(std::u16string_view EndChar);
    void DiscardWhiteSpace();
    // Throws cError for a number or terminated string that runs past the end of data.
    EntryValue ReadValue(std::int32_t DataType);
    void ReadIn(std::vector<EntryValue>& Values);

private:
    struct ByteBuffer {
        std::int16_t Count = 0;
        std::uint8_t Bytes[16] = {};
    };

    void ReadChars(std::u16string& sOut, std::int32_t Length, bool bDiscard);
    std::u16string ReadChar(bool bDiscard);
    ByteBuffer ReadBytes(std::int32_t Count, bool bDiscard);
    std::size_t RemainingBytes() const;

    Host* mpHost;
    std::string msFileBytes;  // the open file's contents
    std::size_t mlFilePos = 0;
    bool mbFileOpen = false;
    std::int32_t mlFileType = 2;
    std::u16string msText;
    std::size_t mlTextPos = 0;
    std::int32_t mlSourceKind = kSourceString;
};

}  // namespace nbx
