// A real table, cut at every length and with every byte flipped: loading and parsing
// it must never crash or hang, and every answer must be one of the engine's messages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ParseTrace.h"
#include "RecordingHost.h"
#include "grammar/CGTReader.h"

namespace nbx {
namespace {

const char* const kGrammar = R"(
%start <Lines>;
token Id = {letter}+;
token Num = {digit}+ | {digit}+ '.' {digit}+;
token NL = {cr}{lf} | {lf};
whitespace Sp = [ ]+;
comment-line Quote = "'";
comment-start Open = '/*';
comment-end Close = '*/';
<Lines> ::= <Line> <Lines> | ;
<Line> ::= Id '=' <E> NL;
<E> ::= <E> '+' <V> | <V>;
<V> ::= Id | Num | '(' <E> ')';
)";

const char* const kText = "a = (b + 1.5) ' note\r\n/* x /* y */ */c = d\r\n";

// Parses kText with a cap on calls; returns false if any answer is not a message.
bool ParsesWithMessagesOnly(const std::string& sPath, test::RecordingHost& host) {
    GrammarParser p(&host);
    p.LoadCompiledGrammar(sPath);
    p.OpenTextString(kText);
    for (int i = 0; i < 200; ++i) {
        const std::int32_t m = p.Parse();
        if (m < 1 || m > 10) return false;
        if (m >= GrammarParser::MessageAccept && m <= GrammarParser::MessageInternalError) break;
    }
    return true;
}

TEST(CorruptTable, BuiltTableRoundTripsThroughReaderAndWriter) {
    test::TempFile built;
    std::string sErrors;
    ASSERT_TRUE(BuildGrammarFile(kGrammar, built.Path(), sErrors)) << sErrors;
    test::TempFile copy;
    CGTReader reader;
    CGTReader writer;
    ASSERT_TRUE(reader.OpenFile(built.Path(), "R"));
    ASSERT_TRUE(writer.OpenFile(copy.Path(), "W"));
    int iRecords = 0;
    while (!reader.Eof() && reader.GetNextRecord()) {
        std::vector<EntryValue> t;
        while (!reader.RetrieveDone()) t.push_back(reader.RetrieveNext());
        writer.Store(t);
        writer.SetRecordType(reader.RecordType());
        ASSERT_TRUE(writer.EndRecord()) << iRecords;
        ++iRecords;
    }
    writer.CloseFile();
    EXPECT_GT(iRecords, 10);
    EXPECT_EQ(copy.Read(), built.Read());
}

TEST(CorruptTable, CutsAndFlippedBytesNeverBreakTheEngine) {
    test::TempFile good;
    std::string sErrors;
    ASSERT_TRUE(BuildGrammarFile(kGrammar, good.Path(), sErrors)) << sErrors;
    const test::Bytes tAll = good.Read();
    {
        GrammarParser p;
        ASSERT_TRUE(p.LoadCompiledGrammar(good.Path()));
        p.OpenTextString(kText);
        ASSERT_THAT(test::Trace(p), ::testing::EndsWith("accept"));
    }
    test::RecordingHost host;  // takes the "Error on CGT read" boxes
    test::TempFile bad;
    for (std::size_t n = 0; n < tAll.size(); ++n) {
        bad.Write(test::Bytes(tAll.begin(), tAll.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_TRUE(ParsesWithMessagesOnly(bad.Path(), host)) << "cut at " << n;
    }
    for (std::size_t n = 0; n < tAll.size(); ++n) {
        for (const std::uint8_t bMask : {0xFF, 0x01}) {
            test::Bytes t = tAll;
            t[n] ^= bMask;
            bad.Write(t);
            EXPECT_TRUE(ParsesWithMessagesOnly(bad.Path(), host)) << "byte " << n << " ^ " << int(bMask);
        }
    }
}

}  // namespace
}  // namespace nbx
