/*
 * Checks how Stream hands out characters and binary values from its two kinds of source, a string
 * in memory and a file. Reads take from the front and share one position, so within a test each
 * expectation depends on the calls before it. OpenFile is given 2 to read a file as text and 1 to
 * read it as binary, and its last argument turns the byte order mark check on. Encoding,
 * StringType and StringForm steer later reads; since opening can set them, tests that need other
 * values assign them after OpenFile.
 */
#include "grammar/Stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RecordingHost.h"
#include "TempFile.h"
#include "common/cError.h"

namespace nbx {
namespace {

using test::Bytes;
using test::TempFile;

TEST(Stream, StringSourceTakesAndLooks) {
    Stream s;
    // A stream that was never given a source behaves as an empty string: reads return nothing
    // instead of failing.
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(s.Text(), u"");
    EXPECT_EQ(s.Read(5), u"");

    s.SetText(u"abc");
    EXPECT_FALSE(s.Done());
    EXPECT_EQ(s.Read(2), u"ab");
    EXPECT_EQ(s.Text(), u"c");
    // NextCharacter looks without taking, which the unchanged Text on the next line proves.
    EXPECT_EQ(s.NextCharacter(), u"c");
    EXPECT_EQ(s.Text(), u"c");
    EXPECT_EQ(s.Read(-3), u"");
    EXPECT_EQ(s.Read(5), u"c");
    EXPECT_TRUE(s.Done());
    EXPECT_TRUE(s.Eof());
    EXPECT_EQ(s.NextCharacter(), u"");
}

TEST(Stream, PutBackReturnsTakenCharactersOfAStringOnly) {
    Stream s;
    s.SetText(u"abcdef");
    EXPECT_EQ(s.Read(4), u"abcd");
    // Four characters are taken, so going back 2 leaves the position at 2 and the next three are
    // c, d, e.
    s.PutBack(2);
    EXPECT_EQ(s.Read(3), u"cde");
    s.PutBack(100);  // no further back than the start
    EXPECT_EQ(s.Read(2), u"ab");

    TempFile f;
    f.Write(Bytes{'x', 'y', 'z'});
    ASSERT_TRUE(s.OpenFile(f.Path(), 2, false));
    EXPECT_EQ(s.Read(2), u"xy");
    // The position does not move, so the next read asks for two characters and gets the one that
    // is left.
    s.PutBack(2);  // a file is read once
    EXPECT_EQ(s.Read(2), u"z");
}

TEST(Stream, ReadLineTakesEachLineEndOnce) {
    Stream s;
    s.SetText(u"one\r\ntwo\n\nthree\r\rfour\n\rfive");
    std::vector<std::u16string> t;
    while (!s.Done()) t.push_back(s.ReadLine());
    // Any pair of line-end characters is one line end, so no empty lines appear.
    EXPECT_EQ(t, (std::vector<std::u16string>{u"one", u"two", u"three", u"four", u"five"}));

    // Four line-end characters make two pairs: the first ends x and the second ends an empty line.
    s.SetText(u"x\r\n\r\ny");
    EXPECT_EQ(s.ReadLine(), u"x");
    EXPECT_EQ(s.ReadLine(), u"");  // the second CR LF is a line of its own
    EXPECT_EQ(s.ReadLine(), u"y");
}

TEST(Stream, ReadUntilDelimiter) {
    test::RecordingHost host;
    Stream s(&host);
    s.SetText(u"ab\rcd;ef");
    EXPECT_EQ(s.ReadUntil(u""), u"ab");  // empty means carriage return
    // The delimiter is taken but not returned, so this read starts at c, after the carriage
    // return.
    EXPECT_EQ(s.ReadUntil(u";x"), u"cd");  // only the first character counts
    EXPECT_GE(host.mlPumps, 4);
    EXPECT_EQ(s.ReadUntil(u"Q"), u"ef");  // up to the end when the delimiter never comes
    EXPECT_TRUE(s.Done());
}

TEST(Stream, DiscardWhiteSpace) {
    Stream s;
    // The no-break space U+00A0 counts as white space too. The space between x and y stays,
    // because discarding stops at the first other character.
    s.SetText(std::u16string(u" \t\r\n\v\f") + u'\u00A0' + u"x y");
    s.DiscardWhiteSpace();
    EXPECT_EQ(s.Text(), u"x y");
    s.DiscardWhiteSpace();
    EXPECT_EQ(s.Text(), u"x y");
}

TEST(Stream, FileByteOrderMarks) {
    struct Case {
        const char* sWhat;
        Bytes tBytes;
        bool bDetect;
        std::int32_t lEncoding, lStringType;
        std::u16string sFirst;  // NextCharacter after opening
    };
    // Encoding 1 puts the low byte first and 2 the high byte; StringType is the number of bytes in
    // a character. A recognised mark is skipped, so A comes first. Otherwise the mark's bytes stay
    // in the text, each read as the character of the same number, as 0xEF gives U+00EF.
    const Case tCases[] = {
        {"FF FE", {0xFF, 0xFE, 'A', 0}, true, 1, 2, u"A"},
        {"FE FF", {0xFE, 0xFF, 0, 'A'}, true, 2, 2, u"A"},
        {"UTF-8 mark is not detected", {0xEF, 0xBB, 0xBF, 'A'}, true, 1, 1, u"\u00EF"},
        {"detection off", {0xFF, 0xFE, 'A', 0}, false, 1, 1, u"\u00FF"},
        {"one-byte file", {0xFF}, true, 1, 1, u"\u00FF"},
    };
    for (const Case& c : tCases) {
        TempFile f(".txt");
        f.Write(c.tBytes);
        Stream s;
        ASSERT_TRUE(s.OpenFile(f.Path(), 2, c.bDetect)) << c.sWhat;
        EXPECT_EQ(s.Encoding, c.lEncoding) << c.sWhat;
        EXPECT_EQ(s.StringType, c.lStringType) << c.sWhat;
        EXPECT_EQ(s.StringForm, Stream::kStringNone) << c.sWhat;
        EXPECT_EQ(s.NextCharacter(), c.sFirst) << c.sWhat;
    }
}

TEST(Stream, FileSourceClosesWhenReadToTheEndAndIgnoresText) {
    TempFile f(".txt");
    f.Write({'a', 'b', 'c'});
    Stream s;
    // Opening the file replaces this string, and Text stays empty for a file source.
    s.SetText(u"ignored later");
    ASSERT_TRUE(s.OpenFile(f.Path(), 2, false));
    EXPECT_TRUE(s.IsFileOpen());
    EXPECT_EQ(s.Text(), u"");
    EXPECT_EQ(s.Read(2), u"ab");
    EXPECT_TRUE(s.IsFileOpen());
    EXPECT_EQ(s.Read(1), u"c");
    // Taking the last byte closes the file at once, with no further read needed to notice the end.
    EXPECT_FALSE(s.IsFileOpen());
    EXPECT_TRUE(s.Done());

    TempFile g(".txt");
    g.Write({'x'});
    ASSERT_TRUE(s.OpenFile(g.Path(), 2, false));
    s.CloseFile();
    // Closing does not turn the stream back into a string source, so text set now is never read.
    s.SetText(u"abc");
    EXPECT_EQ(s.Text(), u"");
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(s.Read(3), u"");

    Stream missing;
    missing.SetText(u"kept");
    // The folder does not exist, so the open fails, and a failed open must leave the earlier
    // source as it was.
    EXPECT_FALSE(missing.OpenFile(::testing::TempDir() + "nbx_no_such_dir/x.txt", 2, true));
    EXPECT_EQ(missing.Text(), u"kept");  // still a string source
    EXPECT_EQ(missing.SourceKind(), Stream::kSourceString);
}

// Opening a folder or an endless stream fails at once (the stream's size limit is
// a program's, 1 GiB, too much for a test: a folder and a FIFO without a writer stand
// for what it refuses).
TEST(Stream, AFolderOrAFifoWithoutAWriterDoesNotOpen) {
    Stream s;
    EXPECT_FALSE(s.OpenFile(::testing::TempDir(), 2, true));
    EXPECT_FALSE(s.IsFileOpen());
    const std::string sFifo = ::testing::TempDir() + "nbx_stream_fifo";
    ::unlink(sFifo.c_str());
    // mkfifo fails if the path exists, so a FIFO left by an aborted run is removed first.
    ASSERT_EQ(::mkfifo(sFifo.c_str(), 0644), 0);
    // An ordinary blocking open for reading would wait here for a writer and hang the test.
    EXPECT_FALSE(s.OpenFile(sFifo, 2, true));
    ::unlink(sFifo.c_str());
    EXPECT_TRUE(s.Done());
}

TEST(Stream, BinaryValuesInBothByteOrders) {
    struct Case {
        Bytes tBytes;
        std::int32_t lEncoding, lType;
        EntryValue vExpected;
    };
    // FE FF is 0xFFFE with the low byte first, so -2, and 0xFEFF with the high byte first, so
    // 65279 - 65536 = -257. A byte is unsigned and comes back as an Integer. An empty file gives 0
    // for a byte, and the unknown type 5 gives an empty value.
    const Case tCases[] = {
        {{0xFE, 0xFF}, 1, Stream::kTypeInteger, EntryValue::Integer(-2)},
        {{0xFE, 0xFF}, 2, Stream::kTypeInteger, EntryValue::Integer(-257)},
        {{0x01, 0x00, 0x00, 0x80}, 1, Stream::kTypeLong, EntryValue::Long(-2147483647)},
        {{0x01, 0x00, 0x00, 0x80}, 2, Stream::kTypeLong, EntryValue::Long(0x01000080)},
        {{0x34, 0x12}, 1, Stream::kTypeInteger, EntryValue::Integer(0x1234)},
        {{0xC8}, 1, Stream::kTypeByte, EntryValue::Integer(200)},
        {{}, 1, Stream::kTypeByte, EntryValue::Integer(0)},
        {{0x01}, 1, 5, EntryValue()},
    };
    for (const Case& c : tCases) {
        TempFile f(".bin");
        f.Write(c.tBytes);
        Stream s;
        ASSERT_TRUE(s.OpenFile(f.Path(), 1, false));
        s.Encoding = c.lEncoding;
        EXPECT_EQ(s.ReadValue(c.lType), c.vExpected) << c.lType << " enc " << c.lEncoding;
    }
}

TEST(Stream, BinaryStringsAndReadIn) {
    TempFile f(".bin");
    // counted "hi" (little-endian count), zero-terminated "ok", a 16-bit 7, one byte.
    f.Write({0x02, 0x00, 'h', 'i', 'o', 'k', 0x00, 0x07, 0x00, 0x41});
    Stream s;
    ASSERT_TRUE(s.OpenFile(f.Path(), 1, false));
    EXPECT_EQ(s.ReadValue(Stream::kTypeString), EntryValue::String(u""));  // the form OpenFile sets reads nothing
    s.StringForm = Stream::kStringCounted;
    std::vector<EntryValue> tValues = {EntryValue::String(u""), EntryValue(), EntryValue::Integer(0)};
    // ReadIn picks the type to read from what each element already holds, so the starting values
    // matter, not just their number.
    s.ReadIn(tValues);
    EXPECT_EQ(tValues[0], EntryValue::String(u"hi"));
    EXPECT_EQ(tValues[1], EntryValue());  // empty elements read nothing
    EXPECT_EQ(tValues[2], EntryValue::Integer(0x6B6F));  // "ok" as a 16-bit number
    s.StringForm = Stream::kStringZeroTerminated;
    EXPECT_EQ(s.ReadValue(Stream::kTypeString), EntryValue::String(u""));  // the 00 right away
    EXPECT_EQ(s.ReadValue(Stream::kTypeByte), EntryValue::Integer(7));
}

TEST(Stream, ValuesCutByTheEndOfDataAreErrors) {
    struct Case {
        Bytes tBytes;
        std::int32_t lType, lForm, lStringType;
    };
    // Data that stops partway through a value throws, unlike the byte read from an empty file,
    // which gives 0. In the last case a and 0 form one two-byte character, and b is half of the
    // next.
    const Case tCases[] = {
        {{0x01}, Stream::kTypeInteger, 1, 1},
        {{0x01, 0x02, 0x03}, Stream::kTypeLong, 1, 1},
        {{'a', 'b'}, Stream::kTypeString, Stream::kStringZeroTerminated, 1},
        {{'a', 0, 'b'}, Stream::kTypeString, Stream::kStringZeroTerminated, 2},
    };
    for (const Case& c : tCases) {
        TempFile f(".bin");
        f.Write(c.tBytes);
        Stream s;
        ASSERT_TRUE(s.OpenFile(f.Path(), 1, false));
        s.StringForm = c.lForm;
        s.StringType = c.lStringType;
        EXPECT_THROW(s.ReadValue(c.lType), cError) << c.lType;
    }
}

TEST(Stream, TextFileReadsStringsUpToZero) {
    TempFile f(".txt");
    f.Write({'a', 'b', 0, 'c'});
    Stream s;
    ASSERT_TRUE(s.OpenFile(f.Path(), 2, false));
    // A text file ignores the type asked for and returns a string. The zero ends the first one and
    // is dropped; the end of the file ends the second without an error.
    EXPECT_EQ(s.ReadValue(Stream::kTypeInteger), EntryValue::String(u"ab"));
    EXPECT_EQ(s.ReadValue(Stream::kTypeInteger), EntryValue::String(u"c"));
}

TEST(Stream, SixteenBitCharactersFromAFile) {
    TempFile f(".txt");
    // After the mark every character takes two bytes, low byte first: AC 20 is U+20AC, and the
    // four bytes of CR LF are one line end.
    f.Write({0xFF, 0xFE, 'h', 0, 0xAC, 0x20, '\r', 0, '\n', 0, 'x', 0});
    Stream s;
    ASSERT_TRUE(s.OpenFile(f.Path(), 2, true));
    EXPECT_EQ(s.ReadLine(), u"h\u20AC");
    EXPECT_EQ(s.ReadLine(), u"x");
    EXPECT_TRUE(s.Done());
}

}  // namespace
}  // namespace nbx
