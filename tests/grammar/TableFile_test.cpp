// The table file as plain values: the writer, the builder's strict read and the
// engine's lenient one, which share a decoder and differ only where the strictness
// option says.

#include "grammar/TableFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "HandTable.h"
#include "RecordingHost.h"
#include "TempFile.h"
#include "grammar/GrammarParser.h"

namespace nbx {
namespace {

using test::HandTable;
using test::TempFile;
using test::TinyTable;

// The tiny grammar of HandTable.h as values, with a name and a set beyond ASCII.
GrammarTables TinyValues() {
    GrammarTables t;
    // The two bytes C3 A9 are é in UTF-8, while the character sets below hold the same letter as
    // one UTF-16 unit.
    t.name = "Tiny \xC3\xA9";
    t.version = "2";
    t.author = "Tests";
    t.about = "<S> ::= id";
    t.caseSensitive = false;
    // An index into symbols, where 4 is S. Rules, DFA states and LALR states refer to symbols by
    // the same index.
    t.startSymbol = 4;
    t.symbols = {{"EOF", kSymbolEnd}, {"Error", kSymbolError}, {"Whitespace", kSymbolWhitespace},
                 {"id", kSymbolTerminal}, {"S", kSymbolNonterminal}};
    t.charSets = {u"abcdefghijklmnopqrstuvwxyz\u00e9", u" "};
    t.rules = {{4, {3}}};
    // Each state is its accept symbol, with -1 for none, and its edges as character set and target
    // state. State 0 goes to 1 on a letter and to 2 on a space; state 1 accepts id and loops on
    // letters, and state 2 accepts white space.
    t.dfaStates = {{-1, {{0, 1}, {1, 2}}}, {3, {{0, 1}}}, {2, {{1, 2}}}};
    // Each action is symbol, kind and target. State 0 shifts id to state 1 and goes to state 2 on
    // S; state 1 reduces by rule 0 at the end of input, and state 2 accepts there.
    t.lalrStates = {{{3, kActionShift, 1}, {4, kActionGoto, 2}},
                    {{0, kActionReduce, 0}},
                    {{0, kActionAccept, 0}}};
    return t;
}

TEST(TableFile, WrittenTablesReadBackStrictlyAndLoadIntoTheEngine) {
    const GrammarTables t = TinyValues();
    TempFile f;
    std::string sError;
    ASSERT_TRUE(WriteTableFile(t, f.Path(), sError)) << sError;
    // A finished write must leave no temporary file next to the table.
    EXPECT_FALSE(std::filesystem::exists(f.Path() + ".tmp"));

    GrammarTables read;
    ASSERT_TRUE(ReadTableFile(f.Path(), read, sError)) << sError;
    EXPECT_TRUE(read == t);

    GrammarParser p;
    ASSERT_TRUE(p.LoadCompiledGrammar(f.Path()));
    EXPECT_EQ(p.Parameter("Name"), "Tiny \xC3\xA9");
    EXPECT_EQ(p.Parameter("Start Symbol"), "S");
    EXPECT_EQ(p.RuleTableEntry(0)->Text(), "<S> ::= id");
    // The leading space is dropped as white space, so the first token reported is the id. Its é
    // letters match only if set 0 came through the file with its last character intact.
    p.OpenTextString(" \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(p.Parse(), GrammarParser::MessageTokenRead);
    EXPECT_EQ(p.CurrentToken()->DataText(), "\xC3\xA9t\xC3\xA9");
}

TEST(TableFile, WriteRefusesWhatTheFormatCannotHoldAndKeepsTheOldFile) {
    GrammarTables t = TinyValues();
    // The largest value that fits is 32767.
    t.rules[0].symbols = {40000};  // not a 16-bit integer
    TempFile f;
    // The target gets known contents first, so the test can tell a refused write from one that had
    // already truncated the file.
    f.Write(test::Bytes{'o', 'l', 'd'});
    std::string sError;
    EXPECT_FALSE(WriteTableFile(t, f.Path(), sError));
    EXPECT_NE(sError.find("cannot hold"), std::string::npos) << sError;
    EXPECT_EQ(f.Read(), (test::Bytes{'o', 'l', 'd'}));
    EXPECT_FALSE(std::filesystem::exists(f.Path() + ".tmp"));
}

// Each case damages one record of the tiny table in a way the builder never writes.
// The strict read refuses it with a reason; the engine loads what it can.
TEST(TableFile, StrictReadRefusesWhatTheEngineStillLoads) {
    using Fields = std::vector<EntryValue>;
    // An empty sStrictError means that the strict read must succeed.
    struct Case {
        const char* sWhat;
        std::function<void(HandTable&)> fDamage;
        const char* sStrictError;
        bool bEngineLoads;
        const char* sEngineParse;  // messages of parsing "ab", when the engine loads
    };
    // Turns a change of fields into a damage function. That function installs a hook which applies
    // the change to each record it is handed of kind lKind, so an edit of 'S' can touch several
    // symbols. The lambdas capture by value because they run long after edit has returned.
    auto edit = [](std::int32_t lKind, std::function<void(Fields&)> fChange) {
        return [lKind, fChange](HandTable& t) {
            t.fEdit = [lKind, fChange](std::int32_t lRecord, Fields& tFields) {
                if (lRecord == lKind) fChange(tFields);
            };
        };
    };
    // The messages 1 1 2 3 are id read, end of input read, the rule reduced, and accept. Where the
    // engine still loads, the damage is a wrong number type, an empty field or a dropped reserved
    // field, and the parse must come out the same as for the sound table. Counts and indexes that
    // do not fit the records stop both reads: symbols 0 to 4 have records, so one extra slot
    // leaves 5 unfilled, and with a single rule index 7 is out of range.
    const Case tCases[] = {
        {"sound table", [](HandTable&) {}, "", true, "1 1 2 3"},
        {"a byte where an integer belongs", edit('S', [](Fields& f) { f[2] = EntryValue::Byte(static_cast<std::uint8_t>(*f[2].AsNumber())); }),
         "record 'S': bad or missing kind", true, "1 1 2 3"},
        {"an integer where the case flag belongs", edit('P', [](Fields& f) { f[4] = EntryValue::Integer(0); }),
         "record 'P': bad or missing case flag", true, "1 1 2 3"},
        {"an empty accept field in a state that does not accept", edit('D', [](Fields& f) { if (!*f[1].AsBoolean()) f[2] = EntryValue(); }),
         "record 'D': bad or missing accept symbol", true, "1 1 2 3"},
        {"no reserved field after a symbol", edit('S', [](Fields& f) { f.pop_back(); }),
         "record 'S': bad or missing reserved field", true, "1 1 2 3"},
        {"no reserved field after an action", edit('L', [](Fields& f) { f.pop_back(); }),
         "record 'L': bad or missing reserved field", true, "1 1 2 3"},
        {"a slot the counts announce but no record fills", [](HandTable& t) { t.iExtraSymbolSlots = 1; },
         "symbol 5 is missing", false, ""},
        {"a rule index outside the counts", edit('R', [](Fields& f) { f[0] = EntryValue::Integer(7); }),
         "rule index out of range", false, ""},
        {"a negative count", edit('T', [](Fields& f) { f[0] = EntryValue::Integer(-1); }),
         "negative table count", false, ""},
        {"counts far beyond the file", edit('T', [](Fields& f) { f[2] = EntryValue::Integer(32767); }),
         "the table counts more records than the rest of the file can hold", false, ""},
        // Refused by both: the engine's lenient fields still want something that stands for a number.
        {"text where a number belongs", edit('I', [](Fields& f) { f[0] = EntryValue::String(u"zero"); }),
         "record 'I': bad or missing initial DFA state", false, ""},
    };
    for (const Case& c : tCases) {
        HandTable t = TinyTable();
        c.fDamage(t);
        TempFile f;
        ASSERT_TRUE(t.Write(f.Path())) << c.sWhat;

        GrammarTables read;
        std::string sError;
        EXPECT_EQ(ReadTableFile(f.Path(), read, sError), *c.sStrictError == '\0') << c.sWhat;
        // Also checks that a successful read leaves the error text empty.
        EXPECT_EQ(sError, c.sStrictError) << c.sWhat;

        GrammarParser p;
        EXPECT_EQ(p.LoadCompiledGrammar(f.Path()), c.bEngineLoads) << c.sWhat;
        if (!c.bEngineLoads) continue;
        p.OpenTextString("ab");
        std::string sMessages;
        // The cap ends the loop if a damaged table makes the parser repeat itself without reaching
        // accept or an error.
        for (int i = 0; i < 20; ++i) {
            const std::int32_t m = p.Parse();
            sMessages += (sMessages.empty() ? "" : " ") + std::to_string(m);
            if (m >= GrammarParser::MessageAccept && m <= GrammarParser::MessageInternalError) break;
        }
        EXPECT_EQ(sMessages, c.sEngineParse) << c.sWhat;
    }
}

// Damage to the file's structure ends both reads, a record cut short by the end of
// the file included.
TEST(TableFile, StructuralDamage) {
    TempFile good;
    ASSERT_TRUE(TinyTable().Write(good.Path()));
    const test::Bytes tGood = good.Read();
    struct Case {
        const char* sWhat;
        test::Bytes tBytes;
        const char* sStrictError;
        bool bEngineLoads;
    };
    // Dropping one byte leaves the last record incomplete while all records before it stay whole.
    test::Bytes tCut(tGood.begin(), tGood.end() - 1);
    // The first case appends a record whose only field is its kind, 'Z', which is 90 in ASCII and
    // so the number in the message. The header alone is a valid start, and the read fails only at
    // the end, when no counts have come.
    const Case tCases[] = {
        {"unknown record kind", test::Concat(tGood, {0x4D, 0x01, 0x00, 0x62, 'Z'}), "unknown record kind 90", false},
        {"no record marker", test::Concat(tGood, {0x01}), "a byte that should start a record is not the record marker", false},
        {"last record cut short", tCut, "the file ends inside a record", false},
        {"header only", test::HeaderBytes(), "no table counts record", false},
        {"wrong header", test::HeaderBytes(u"Some other table"), "Invalid file", false},
    };
    for (const Case& c : tCases) {
        TempFile f;
        f.Write(c.tBytes);
        GrammarTables read;
        std::string sError;
        EXPECT_FALSE(ReadTableFile(f.Path(), read, sError)) << c.sWhat;
        EXPECT_EQ(sError, c.sStrictError) << c.sWhat;
        GrammarParser p;
        EXPECT_EQ(p.LoadCompiledGrammar(f.Path()), c.bEngineLoads) << c.sWhat;
    }
}

TEST(TableFile, RecordOrderMattersOnlyToTheStrictRead) {
    // The initial states moved before the parameters and counts: the engine takes
    // them as they come.
    TempFile good;
    ASSERT_TRUE(TinyTable().Write(good.Path()));
    test::Bytes tBytes = good.Read();
    const test::Bytes tInitial = {0x4D, 0x03, 0x00, 0x62, 'I', 0x49, 0x00, 0x00, 0x49, 0x00, 0x00};
    // Finds the record by its exact bytes; the assertion below stops the test if the tiny table's
    // initial states ever change and nothing matches.
    const auto it = std::search(tBytes.begin(), tBytes.end(), tInitial.begin(), tInitial.end());
    ASSERT_NE(it, tBytes.end());
    tBytes.erase(it, it + static_cast<std::ptrdiff_t>(tInitial.size()));
    // The erase invalidated iterators into tBytes, so the place is worked out again from begin.
    // Right after the header the record comes before the counts, which the strict read needs
    // first.
    tBytes.insert(tBytes.begin() + static_cast<std::ptrdiff_t>(test::HeaderBytes().size()), tInitial.begin(), tInitial.end());
    TempFile f;
    f.Write(tBytes);
    GrammarTables read;
    std::string sError;
    EXPECT_FALSE(ReadTableFile(f.Path(), read, sError));
    EXPECT_EQ(sError, "a table record comes before the table counts");
    GrammarParser p;
    EXPECT_TRUE(p.LoadCompiledGrammar(f.Path()));
    p.OpenTextString("ab");
    // A token read from state 0 shows that the early record did not upset the tables loaded after
    // it.
    EXPECT_EQ(p.Parse(), GrammarParser::MessageTokenRead);
}

TEST(TableFile, TheEngineReadHandsTheHostItsBoxesAndPumps) {
    HandTable t = TinyTable();
    TempFile f;
    ASSERT_TRUE(t.Write(f.Path()));
    test::Bytes tBytes = f.Read();
    // Appended after a complete table, so it is the last record the reader meets, and a second one
    // for the initial states.
    tBytes.insert(tBytes.end(), {0x4D, 0x02, 0x00, 0x62, 'I', 'X'});  // a field with an unknown tag
    f.Write(tBytes);
    test::RecordingHost host;
    TableFileReader oReader(TableStrictness::Lenient, &host);
    ASSERT_TRUE(oReader.Open(f.Path()));
    TableRecord r, last;
    int iRecords = 0;
    TableFileReader::Result eResult;
    while ((eResult = oReader.Next(r)) == TableFileReader::Result::Record) {
        ++iRecords;
        // Kept apart from r, so the checks below do not depend on what the final call, which
        // returns End, does to its argument.
        last = r;
    }
    EXPECT_EQ(eResult, TableFileReader::Result::End);
    EXPECT_EQ(iRecords, 1 + 1 + 1 + 2 + 5 + 1 + 3 + 3 + 1);  // P T I, sets, symbols, rule, DFA, LALR, extra
    EXPECT_EQ(last.lKind, kRecordInitialStates);  // the unknown tag reads as empty, so as 0
    EXPECT_EQ(last.lInitialDFAState, 0);
    // Exactly one box: the sound records show none, and the unknown tag is reported once without
    // ending the read.
    EXPECT_EQ(host.mtBoxes, std::vector<std::string>{"Error on CGT read"});
    EXPECT_GT(host.mlPumps, 0);
}

}  // namespace
}  // namespace nbx
