/*
 * Checks that grammar table records are written and read back correctly, and that damaged files
 * give defined results. A writing test opens with mode W, sets the kind and stores entries in
 * either order, then calls EndRecord; closing or destroying the writer puts the bytes on disk, so
 * a reader is opened only afterwards. A reading test opens with mode R, calls GetNextRecord for
 * each record and takes its fields by index or one after another. Damaged files are built from raw
 * bytes placed after HeaderBytes().
 */
#include "grammar/CGTReader.h"

#include <gtest/gtest.h>

#include "RecordingHost.h"
#include "TempFile.h"

namespace nbx {
namespace {

using test::Bytes;
using test::Concat;
using test::HeaderBytes;
using test::RecordingHost;
using test::TempFile;

TEST(CGTReader, WritesTheDocumentedRecordBytes) {
    TempFile file;
    CGTReader writer;
    // The mode letter may be lower case; Mode() reports it as a capital.
    ASSERT_TRUE(writer.OpenFile(file.Path(), "w"));
    EXPECT_EQ(writer.Mode(), 'W');
    writer.SetRecordType(80);
    writer.Store({EntryValue::String(u"x"), EntryValue::Boolean(true)});
    EXPECT_TRUE(writer.EndRecord());
    EXPECT_EQ(writer.EntryCount(), 0);  // the record is cleared once written
    writer.CloseFile();

    // Compared as raw bytes and not through a reader, so an error shared by the writing and the
    // reading side cannot cancel itself out.
    const Bytes tRecord = {0x4D, 0x03, 0x00, 0x62, 0x50, 0x53, 0x78, 0x00, 0x00, 0x00, 0x42, 0x01};
    EXPECT_EQ(file.Read(), Concat(HeaderBytes(), tRecord));
    // 23 characters and a zero unit, two bytes each: 24 * 2 = 48. The truncation test at the end
    // counts from this size.
    EXPECT_EQ(HeaderBytes().size(), 48u);
}

TEST(CGTReader, ReadsBackEveryEntryType) {
    TempFile file;
    {
        CGTReader writer;
        ASSERT_TRUE(writer.OpenFile(file.Path(), "W"));
        writer.SetRecordType(68);
        writer.Store({EntryValue(), EntryValue::Boolean(false), EntryValue::Boolean(true), EntryValue::Byte(200),
                      EntryValue::Integer(-2), EntryValue::Long(32767), EntryValue::String(u""),
                      EntryValue::String(u"\u00e9\u20ac<>")});
        ASSERT_TRUE(writer.EndRecord());
        // EndRecord has emptied the entries, so this second record has a kind and nothing else.
        writer.SetRecordType(84);
        ASSERT_TRUE(writer.EndRecord());
    }  // destruction closes and flushes the file

    CGTReader reader;
    ASSERT_TRUE(reader.OpenFile(file.Path(), "r"));
    EXPECT_EQ(reader.Mode(), 'R');
    EXPECT_TRUE(reader.FileOpen());
    EXPECT_EQ(reader.ErrorDescription(), "");
    ASSERT_TRUE(reader.GetNextRecord());
    EXPECT_EQ(reader.RecordType(), 68);
    ASSERT_EQ(reader.EntryCount(), 8);
    const std::vector<EntryValue> tExpected = {
        EntryValue(),           EntryValue::Boolean(false), EntryValue::Boolean(true),
        EntryValue::Byte(200),  EntryValue::Integer(-2),    EntryValue::Integer(32767),  // longs come back 16-bit
        EntryValue::String(u""), EntryValue::String(u"\u00e9\u20ac<>")};
    // Reading by index does not move the position used by RetrieveNext: the loop after this one
    // still starts at the first entry.
    for (std::int16_t i = 0; i < 8; ++i) {
        EXPECT_EQ(reader.Entry(i), tExpected[static_cast<std::size_t>(i)]) << i;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_FALSE(reader.RetrieveDone());
        EXPECT_EQ(reader.RetrieveNext(), tExpected[i]) << i;
    }
    EXPECT_TRUE(reader.RetrieveDone());
    // The two ways of reading past the end differ: RetrieveNext gives an Empty value, while Entry
    // gives Null for an index below 0 or at the count.
    EXPECT_EQ(reader.RetrieveNext().GetType(), EntryValue::Type::Empty);
    EXPECT_TRUE(reader.Entry(-1).IsNull());
    EXPECT_TRUE(reader.Entry(8).IsNull());

    // A record of count 1 has a kind and no fields.
    ASSERT_TRUE(reader.GetNextRecord());
    EXPECT_EQ(reader.RecordType(), 84);
    EXPECT_EQ(reader.EntryCount(), 0);
    EXPECT_TRUE(reader.RetrieveDone());
    EXPECT_FALSE(reader.Eof());  // the last byte was read, but no read has failed yet
    EXPECT_FALSE(reader.GetNextRecord());
    EXPECT_TRUE(reader.Eof());
    // The failed read leaves the kind of the last good record in place.
    EXPECT_EQ(reader.RecordType(), 84);
}

TEST(CGTReader, HeaderChecks) {
    struct Case {
        const char* sWhat;
        Bytes tBytes;
        bool bOpens;
    };
    const Bytes tShortHeader = {'G', 0, 'O', 0};
    const Bytes tHeader = HeaderBytes();
    // Drops the last two bytes, the unit that ends the text. The file still opens, because the end
    // of the file ends the text as well.
    const Bytes tNoZeroUnit(tHeader.begin(), tHeader.end() - 2);
    // Letter case is ignored, but the text must match as a whole: a correct beginning followed by
    // more is refused.
    const Case tCases[] = {
        {"exact header", HeaderBytes(), true},
        {"lower case header", HeaderBytes(u"gold parser tables/v1.0"), true},
        {"other version", HeaderBytes(u"GOLD Parser Tables/v5.0"), false},
        {"longer text", HeaderBytes(u"GOLD Parser Tables/v1.0 and more"), false},
        {"empty file", Bytes{}, false},
        {"header cut short", tShortHeader, false},
        {"header without its zero unit", tNoZeroUnit, true},
    };
    for (const Case& c : tCases) {
        TempFile file;
        file.Write(c.tBytes);
        CGTReader reader;
        EXPECT_EQ(reader.OpenFile(file.Path(), "R"), c.bOpens) << c.sWhat;
        // A file refused for its header is not left open.
        EXPECT_EQ(reader.FileOpen(), c.bOpens) << c.sWhat;
        EXPECT_EQ(reader.ErrorDescription(), c.bOpens ? "" : "Invalid file") << c.sWhat;
        // False in each case, either because nothing follows the header or because no file is
        // open.
        EXPECT_FALSE(reader.GetNextRecord()) << c.sWhat;
    }
}

TEST(CGTReader, HeaderOnlyFileHasNoRecord) {
    TempFile file;
    file.Write(HeaderBytes());
    CGTReader reader;
    ASSERT_TRUE(reader.OpenFile(file.Path(), "R"));
    // Eof() becomes true only after a read has failed, not when the last byte has been used.
    EXPECT_FALSE(reader.Eof());
    EXPECT_FALSE(reader.GetNextRecord());
    EXPECT_TRUE(reader.Eof());
    EXPECT_FALSE(reader.GetNextRecord());
}

TEST(CGTReader, MissingFileGivesThePlatformText) {
    CGTReader reader;
    // The folder in the path does not exist, so the open fails before any header could be checked.
    // The wording belongs to the platform; the test asks only that it is there and is not the text
    // for a bad header.
    EXPECT_FALSE(reader.OpenFile(::testing::TempDir() + "nbx_no_such_dir/none.cgt", "R"));
    EXPECT_FALSE(reader.FileOpen());
    EXPECT_FALSE(reader.ErrorDescription().empty());
    EXPECT_NE(reader.ErrorDescription(), "Invalid file");
    EXPECT_FALSE(reader.GetNextRecord());
    // A later successful open clears the description.
    TempFile file;
    file.Write(HeaderBytes());
    EXPECT_TRUE(reader.OpenFile(file.Path(), "R"));
    EXPECT_EQ(reader.ErrorDescription(), "");
}

// A table is a regular file: a folder, a device or an endless stream is refused at
// once, with the system's words or these.
TEST(CGTReader, OnlyARegularFileIsRead) {
    CGTReader reader;
    EXPECT_FALSE(reader.OpenFile(::testing::TempDir(), "R"));
    EXPECT_EQ(reader.ErrorDescription(), "Is a directory");
    // This device supplies bytes without end, so the refusal must come from the kind of file and
    // not from reading it through.
    EXPECT_FALSE(reader.OpenFile("/dev/zero", "R"));
    EXPECT_EQ(reader.ErrorDescription(), "Not a regular file");
    EXPECT_FALSE(reader.FileOpen());
    EXPECT_FALSE(reader.GetNextRecord());
}

TEST(CGTReader, UnknownTagShowsOneBoxAndReadsEmpty) {
    TempFile file;
    // Kind 'I' with fields: integer 5, unknown tag 'X', integer 7.
    file.Write(Concat(HeaderBytes(), {0x4D, 0x04, 0x00, 0x62, 0x49, 0x49, 0x05, 0x00, 0x58, 0x49, 0x07, 0x00}));
    // Declared before the reader that holds its address, so it is destroyed after it.
    RecordingHost host;
    CGTReader reader(&host);
    ASSERT_TRUE(reader.OpenFile(file.Path(), "R"));
    ASSERT_TRUE(reader.GetNextRecord());
    EXPECT_EQ(host.mtBoxes, std::vector<std::string>{"Error on CGT read"});
    ASSERT_EQ(reader.EntryCount(), 3);
    EXPECT_EQ(reader.Entry(0), EntryValue::Integer(5));
    EXPECT_EQ(reader.Entry(1), EntryValue());
    EXPECT_EQ(reader.Entry(2), EntryValue::Integer(7));  // reading went on after the bad tag
    // A lower bound, since the exact number of pumps is not part of the rule.
    EXPECT_GE(host.mlPumps, 3);                          // events are pumped per stored entry
}

TEST(CGTReader, NonMarkerByteEndsReadingWithoutChangingTheKind) {
    TempFile file;
    file.Write(Concat(HeaderBytes(), {0x4D, 0x02, 0x00, 0x62, 0x54, 0x49, 0x01, 0x00, 0x00, 0x4D}));
    CGTReader reader;
    ASSERT_TRUE(reader.OpenFile(file.Path(), "R"));
    ASSERT_TRUE(reader.GetNextRecord());
    EXPECT_EQ(reader.RecordType(), 84);
    EXPECT_EQ(reader.EntryCount(), 1);
    // A false result here does not mean the end of the file: Eof() stays false. A loop over
    // records must therefore test this result and not Eof() alone. The kind stays at 84, but the
    // entries are cleared.
    EXPECT_FALSE(reader.GetNextRecord());
    EXPECT_EQ(reader.RecordType(), 84);
    EXPECT_EQ(reader.EntryCount(), 0);
    EXPECT_FALSE(reader.Eof());
}

TEST(CGTReader, ShortRecordReadsMissingFieldsAsEmpty) {
    TempFile file;
    // Announces four entries but the file ends after the first field's tag.
    file.Write(Concat(HeaderBytes(), {0x4D, 0x04, 0x00, 0x62, 0x43, 0x49}));
    CGTReader reader;
    ASSERT_TRUE(reader.OpenFile(file.Path(), "R"));
    // A record that is cut short still counts as read; only Eof() tells that the file ran out.
    ASSERT_TRUE(reader.GetNextRecord());
    EXPECT_EQ(reader.RecordType(), 67);
    // The tag of this field is there but its value is missing, so it reads as the integer 0. The
    // next field lacks even its tag and reads as Empty.
    EXPECT_EQ(reader.RetrieveNext(), EntryValue::Integer(0));
    EXPECT_EQ(reader.RetrieveNext(), EntryValue());
    EXPECT_TRUE(reader.Eof());
    EXPECT_FALSE(reader.GetNextRecord());
}

TEST(CGTReader, RecordsAreWrittenOnlyInWriteModeAndOnlyWhenTheFormatHoldsThem) {
    TempFile file;
    file.Write(HeaderBytes());
    CGTReader reader;
    ASSERT_TRUE(reader.OpenFile(file.Path(), "R"));
    reader.SetRecordType(80);
    // EndRecord needs write mode and GetNextRecord needs read mode. With no file open, both return
    // false.
    EXPECT_FALSE(reader.EndRecord());

    CGTReader closed;
    EXPECT_FALSE(closed.EndRecord());
    EXPECT_FALSE(closed.GetNextRecord());

    TempFile out;
    CGTReader writer;
    ASSERT_TRUE(writer.OpenFile(out.Path(), "W"));
    EXPECT_FALSE(writer.GetNextRecord());
    struct Case {
        const char* sWhat;
        std::int32_t lKind;
        EntryValue vEntry;
    };
    // The kind must fit into 0 to 255 and a long into -32768 to 32767; a null entry cannot be
    // stored in a file at all.
    const Case tCases[] = {
        {"kind above 255", 256, EntryValue::Integer(1)},
        {"negative kind", -1, EntryValue::Integer(1)},
        {"long above 16 bits", 76, EntryValue::Long(40000)},
        {"long below 16 bits", 76, EntryValue::Long(-40000)},
        {"null entry", 76, EntryValue::Null()},
    };
    for (const Case& c : tCases) {
        // Clearing first lets each case be judged by its own entry alone.
        writer.Clear();
        writer.SetRecordType(c.lKind);
        writer.Store({c.vEntry});
        EXPECT_FALSE(writer.EndRecord()) << c.sWhat;
    }
    writer.Clear();
    // The count in the file includes the kind: 32767 entries and the kind make 32768, one more
    // than a signed 16-bit number holds.
    writer.Store(std::vector<EntryValue>(32767, EntryValue::Integer(0)));
    writer.SetRecordType(76);
    EXPECT_FALSE(writer.EndRecord()) << "too many entries";
    writer.CloseFile();
    // A refused record leaves no partial bytes behind.
    EXPECT_EQ(out.Read(), HeaderBytes());  // nothing but the header was written
}

TEST(CGTReader, LargestRecordRoundTrips) {
    TempFile file;
    {
        CGTReader writer;
        ASSERT_TRUE(writer.OpenFile(file.Path(), "W"));
        std::vector<EntryValue> t;
        // 32766 entries and the kind make 32767, the largest count that fits. Each entry holds its
        // own index, so a shifted entry would show.
        for (int i = 0; i < 32766; ++i) t.push_back(EntryValue::Integer(static_cast<std::int16_t>(i)));
        writer.Store(t);
        writer.SetRecordType(76);
        ASSERT_TRUE(writer.EndRecord());
    }
    CGTReader reader;
    ASSERT_TRUE(reader.OpenFile(file.Path(), "R"));
    ASSERT_TRUE(reader.GetNextRecord());
    ASSERT_EQ(reader.EntryCount(), 32766);
    EXPECT_EQ(reader.Entry(32765), EntryValue::Integer(32765));
}

TEST(CGTReader, StringsOfEveryLengthAroundAWordReadBack) {
    // The reader looks for a string's terminator four units at a time: lengths
    // on both sides of that, units with a zero low or high byte (which are not the
    // terminator), and the string last in the file or followed by more entries.
    const std::u16string tCases[] = {u"",         u"a",         u"ab",          u"abc",        u"abcd",
                                     u"abcde",    u"abcdefgh",  u"abcdefghi",   u"\u0100",     u"a\u0100b\u0200c",
                                     u"\u0100\u0200\u0300\u0400\u0500", u"\u00ff\u0100\uff00\uffffxyz"};
    for (const std::u16string& sText : tCases) {
        for (const bool bLast : {true, false}) {
            TempFile file;
            {
                CGTReader writer;
                ASSERT_TRUE(writer.OpenFile(file.Path(), "W"));
                writer.SetRecordType(67);
                writer.Store({EntryValue::String(sText)});
                if (!bLast) writer.Store({EntryValue::Integer(7), EntryValue::String(u"tail")});
                ASSERT_TRUE(writer.EndRecord());
            }
            CGTReader reader;
            ASSERT_TRUE(reader.OpenFile(file.Path(), "R"));
            ASSERT_TRUE(reader.GetNextRecord());
            EXPECT_EQ(reader.TakeNext(), EntryValue::String(sText)) << sText.size() << (bLast ? " last" : "");
            // The entries after the string are read correctly only if the reader stopped exactly
            // behind the terminator.
            if (!bLast) {
                EXPECT_EQ(reader.TakeNext(), EntryValue::Integer(7));
                EXPECT_EQ(reader.TakeNext(), EntryValue::String(u"tail"));
            }
            EXPECT_TRUE(reader.RetrieveDone());
        }
    }
}

TEST(CGTReader, EveryTruncationOfAFileReadsWithoutFault) {
    TempFile full;
    {
        CGTReader writer;
        ASSERT_TRUE(writer.OpenFile(full.Path(), "W"));
        writer.SetRecordType(80);
        writer.Store({EntryValue::String(u"Name"), EntryValue::String(u"1"), EntryValue::Boolean(true),
                      EntryValue::Integer(3), EntryValue(), EntryValue::Byte(9)});
        ASSERT_TRUE(writer.EndRecord());
        writer.SetRecordType(84);
        writer.Store({EntryValue::Integer(1), EntryValue::Integer(2)});
        ASSERT_TRUE(writer.EndRecord());
    }
    const Bytes tAll = full.Read();
    // Runs up to and including the full size, so the undamaged file is checked too.
    for (std::size_t n = 0; n <= tAll.size(); ++n) {
        TempFile cut;
        cut.Write(Bytes(tAll.begin(), tAll.begin() + static_cast<std::ptrdiff_t>(n)));
        CGTReader reader;
        int iRecords = 0;
        if (reader.OpenFile(cut.Path(), "R")) {
            while (!reader.Eof() && reader.GetNextRecord()) ++iRecords;
        }
        // A record counts once its marker byte is there: a cut record still yields
        // its kind, with its missing fields empty. The first record takes 29 bytes.
        const int iExpected = (n > 48 ? 1 : 0) + (n > 48 + 29 ? 1 : 0);
        EXPECT_EQ(iRecords, iExpected) << n;
    }
}

}  // namespace
}  // namespace nbx
