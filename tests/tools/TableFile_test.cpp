// Built tables in table files: round trip through the engine's writer and its strict read,
// record layout, determinism, no file at all when the grammar has errors, and the dump.
// The strictness cases of the read itself are in tests/grammar/TableFile_test.cpp.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "Build.h"
#include "TempFiles.h"
#include "grammar/CGTReader.h"
#include "grammar/TableFile.h"
#include "tools/TableDumper.h"

namespace nbx::test {
namespace {

// The grammar behind the round trip, record order and determinism tests. It mixes character sets,
// tokens with several alternatives, a blank that can continue a line, two comment lines,
// left-recursive lists and an empty rule, so every kind of table has real content to write and
// compare.
const char* const kMiniDialect =
    "%name 'Mini'; %version '0.1'; %author 'Tests'; %about 'A small BASIC';\n"
    "%case-sensitive false; %start <Program>;\n"
    "set StrChar = {any} - [\"] - {cr} - {lf};\n"
    "token Identifier = {letter} ({alnum} | '_')*;\n"
    "token Integer = {digit}+ | '&H' {hexdigit}+ | '&O' [0-7]+;\n"
    "token Real = {digit}+ '.' {digit}+ ([e] [+-]? {digit}+)? | {digit}+ [e] [+-]? {digit}+;\n"
    "token String = '\"' ({StrChar} | '\"\"')* '\"';\n"
    "token NewLine = {cr} {lf} | {cr} | {lf};\n"
    "whitespace Blank = [ \\t]+ | [ \\t]* '_' [ \\t]* ({cr} {lf} | {cr} | {lf});\n"
    "comment-line Quote = \"'\";\n"
    "comment-line Rem = 'Rem';\n"
    "<Program> ::= <Lines>;\n"
    "<Lines> ::= <Lines> <Line> | ;\n"
    "<Line> ::= <Stmt> NewLine | NewLine;\n"
    "<Stmt> ::= 'Dim' Identifier '=' <Expr> | Identifier '=' <Expr> | 'Print' <Expr>\n"
    "         | 'If' <Expr> 'Then' NewLine <Lines> 'End' 'If';\n"
    "<Expr> ::= <Expr> '+' <Term> | <Expr> '&' <Term> | <Term>;\n"
    "<Term> ::= Identifier | Integer | Real | String | '(' <Expr> ')';\n";

GrammarTables BuildMini() { return MustBuild(kMiniDialect); }

// Equality covers all of what was built against what was read. The checks on name, case flag and
// start symbol pin concrete values as well, because equality alone would also hold if a setting
// had been lost before the write.
TEST(TableFile, RoundTripThroughTheReaderGivesTheSameTables) {
    const GrammarTables built = BuildMini();
    const std::string path = ScratchPath("mini.cgt");
    std::string error;
    ASSERT_TRUE(WriteTableFile(built, path, error)) << error;
    GrammarTables read;
    ASSERT_TRUE(ReadTableFile(path, read, error)) << error;
    EXPECT_TRUE(read == built);
    EXPECT_EQ(read.name, "Mini");
    EXPECT_FALSE(read.caseSensitive);
    EXPECT_EQ(read.symbols[static_cast<std::size_t>(read.startSymbol)].name, "Program");
    // A successful write must leave no sibling with the suffix .tmp next to the table.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// Checks the file twice: the header as raw bytes, then the records through CGTReader, which shows
// their order and counts without the strict read in between.
TEST(TableFile, RecordsComeInLoaderOrderWithTheAnnouncedCounts) {
    const GrammarTables built = BuildMini();
    const std::string path = ScratchPath("mini.cgt");
    std::string error;
    ASSERT_TRUE(WriteTableFile(built, path, error)) << error;

    const std::string bytes = ReadBytes(path);
    std::string header;
    // Each character is followed by a zero byte, as UTF-16 little endian stores ASCII, and two
    // more zeros end the text. 23 characters give 46 bytes plus 2, so the first record starts at
    // offset 48, the number used in later tests.
    for (char c : std::string("GOLD Parser Tables/v1.0")) { header += c; header += '\0'; }
    header += std::string(2, '\0');
    ASSERT_GE(bytes.size(), header.size());
    EXPECT_EQ(bytes.substr(0, header.size()), header);

    CGTReader reader;
    ASSERT_TRUE(reader.OpenFile(path, "R"));
    std::string kinds;
    std::vector<int> counts;
    while (reader.GetNextRecord()) {
        const char kind = static_cast<char>(reader.RecordType());
        // A run of records of one kind adds a single letter. A kind that came back after another
        // one would add its letter again, so the final string proves both the order and that the
        // kinds are not interleaved.
        if (kinds.empty() || kinds.back() != kind) kinds += kind;
        // Entries are numbered after the kind byte, so entry 0 is already the first count. A
        // second record of kind T would push five more numbers and fail the comparison below.
        if (kind == 'T')
            for (int i = 0; i < 5; ++i) counts.push_back(*reader.Entry(static_cast<std::int16_t>(i)).AsNumber());
        if (kind == 'S' || kind == 'R' || kind == 'D' || kind == 'L' || kind == 'C') {
            EXPECT_EQ(reader.Entry(0).GetType(), EntryValue::Type::Integer);
        }
    }
    // The loop ends whenever GetNextRecord returns false; this makes sure that it stopped at the
    // end of the file and not at a record in the middle.
    EXPECT_TRUE(reader.Eof());
    EXPECT_EQ(kinds, "PTICSRDL");
    EXPECT_EQ(counts, (std::vector<int>{static_cast<int>(built.symbols.size()), static_cast<int>(built.charSets.size()),
                                        static_cast<int>(built.rules.size()), static_cast<int>(built.dfaStates.size()),
                                        static_cast<int>(built.lalrStates.size())}));
}

// Spells out the encoding byte by byte. The entry count is 16 bits, low byte first, and includes
// the kind. Each entry starts with a tag: 62 for a byte, 53 for a zero-terminated 16-bit text, 42
// for a boolean, 49 for a 16-bit integer. The length 24 must be passed to the string, since the
// zeros inside would otherwise end it early.
TEST(TableFile, ParametersRecordHasTheExactBytes) {
    const GrammarTables t = MustBuild("%name 'x'; %case-sensitive true;\n<S> ::= 'a';\n");
    const std::string path = ScratchPath("p.cgt");
    std::string error;
    ASSERT_TRUE(WriteTableFile(t, path, error)) << error;
    const std::string bytes = ReadBytes(path);
    // marker, 7 entries, kind 'P', "x", "", "", "", True, start symbol 3 (EOF, Error, a, S)
    const std::string expected("\x4D\x07\x00" "\x62\x50" "\x53\x78\x00\x00\x00" "\x53\x00\x00" "\x53\x00\x00"
                               "\x53\x00\x00" "\x42\x01" "\x49\x03\x00", 24);
    // 48 is the length of the file header. The size check comes first because substr throws when
    // its start lies beyond the end.
    ASSERT_GE(bytes.size(), 48 + expected.size());
    EXPECT_EQ(bytes.substr(48, expected.size()), expected);
    // Ties the 3 in the expected bytes to the symbol it stands for, so a change in symbol
    // numbering is told apart from a change in encoding.
    EXPECT_EQ(t.symbols[3].name, "S");
}

TEST(TableFile, TheSameSourceGivesByteIdenticalFiles) {
    const std::string a = ScratchPath("a.cgt"), b = ScratchPath("b.cgt"), c = ScratchPath("c.cgt");
    std::string errors;
    ASSERT_TRUE(BuildGrammarFile(kMiniDialect, a, errors)) << errors;
    ASSERT_TRUE(BuildGrammarFile(kMiniDialect, b, errors)) << errors;
    // Comments and layout do not change the output either.
    const std::string reformatted = std::string("# a comment\n\n") + kMiniDialect + "\n# trailing\n";
    ASSERT_TRUE(BuildGrammarFile(reformatted, c, errors)) << errors;
    const std::string bytes = ReadBytes(a);
    // ReadBytes gives an empty string for a file it cannot open, and two empty strings are equal.
    // The size check keeps the comparisons below from passing that way.
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes, ReadBytes(b));
    EXPECT_EQ(bytes, ReadBytes(c));
}

TEST(TableFile, NoFileIsWrittenWhenTheGrammarHasErrors) {
    const std::string fresh = ScratchPath("fresh.cgt");
    // The scratch directory outlives a run, so a file left by an earlier one has to go before its
    // absence can mean anything.
    std::filesystem::remove(fresh);
    std::string errors;
    // The rule is ambiguous: after n + n, another + could be shifted or the sum reduced first.
    // That is the conflict the message must name.
    EXPECT_FALSE(BuildGrammarFile("<E> ::= <E> '+' <E> | 'n';", fresh, errors));
    EXPECT_NE(errors.find("conflict"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(fresh));

    // An existing table stays as it was.
    const std::string existing = ScratchPath("existing.cgt");
    WriteBytes(existing, "previous contents");
    // The range runs backwards from z to a, so the build fails before the old contents may be
    // touched.
    EXPECT_FALSE(BuildGrammarFile("token A = [z-a];", existing, errors));
    EXPECT_EQ(ReadBytes(existing), "previous contents");
}

TEST(TableFile, WriteFailureIsReported) {
    std::string errors;
    // ScratchPath creates the directory of the test but not the subdirectories named in the leaf.
    // The grammar itself is valid, so the failure can only come from writing.
    const std::string path = ScratchPath("no/such/dir/out.cgt");
    EXPECT_FALSE(BuildGrammarFile("<S> ::= 'a';", path, errors));
    EXPECT_NE(errors.find("cannot write"), std::string::npos) << errors;
}

// Damages a good file in memory and writes each variant to one scratch file, first by cutting it
// at every length, then by changing or adding single bytes.
TEST(TableFile, ReadRefusesBrokenFilesAndEveryTruncation) {
    const GrammarTables built = MustBuild(
        "whitespace Blank = ' ';\n"
        "<S> ::= '(' <S> ')' | 'x' | ;\n");
    const std::string good = ScratchPath("good.cgt");
    std::string error;
    ASSERT_TRUE(WriteTableFile(built, good, error)) << error;
    const std::string bytes = ReadBytes(good);

    const std::string cut = ScratchPath("cut.cgt");
    GrammarTables read;
    // Every prefix: the reader refuses it and the dump prints what there is, without crashing.
    for (std::size_t len = 0; len < bytes.size(); ++len) {
        WriteBytes(cut, bytes.substr(0, len));
        EXPECT_FALSE(ReadTableFile(cut, read, error)) << "prefix of " << len << " bytes";
        std::ostringstream out, diag;
        std::string dumpError;
        TableDumper::Dump(cut, out, diag, dumpError);
    }

    // The error field is a part of the expected message, not the whole of it.
    struct Case { std::string bytes; const char* error; };
    std::string unknownKind = bytes;
    // Past the 48 header bytes come the marker, two count bytes and the tag of the kind entry, so
    // the kind itself is at offset 4 of the record.
    unknownKind.replace(48 + 4, 1, "Z");  // kind byte of the first record
    std::string wrongHeader = bytes;
    wrongHeader[0] = 'X';
    // The extra byte in the last case stands where another record would begin, so it is checked as
    // a marker.
    const Case cases[] = {
        {unknownKind, "unknown record kind"},
        {wrongHeader, "Invalid file"},
        {bytes + "\x01", "not the record marker"},
    };
    for (const Case& c : cases) {
        WriteBytes(cut, c.bytes);
        EXPECT_FALSE(ReadTableFile(cut, read, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// The dump goes on where the strict read would stop. 90 is the code of 'Z', the entry with the
// unknown tag prints as (empty), and symbols 9 and 7 print as question marks because the file has
// no symbols at all.
TEST(TableFile, DumpShowsOddRecordsInsteadOfRefusingThem) {
    std::string bytes;
    for (char c : std::string("GOLD Parser Tables/v1.0")) { bytes += c; bytes += '\0'; }
    // The literals below are split after each \x00 because a hex escape takes every hex digit that
    // follows: \x00 directly before b or E would become one different escape. Their lengths are
    // passed explicitly on account of the zeros.
    bytes += std::string(2, '\0');
    // A record of unknown kind 'Z' whose first entry has the unknown tag 'X'.
    bytes += std::string("M\x03\x00" "bZ" "X" "I\x05\x00", 9);
    // A rule naming a symbol that does not exist.
    bytes += std::string("M\x05\x00" "bR" "I\x00\x00" "I\x09\x00" "E" "I\x07\x00", 15);
    const std::string path = ScratchPath("odd.cgt");
    WriteBytes(path, bytes);
    std::ostringstream out, diag;
    std::string error;
    ASSERT_TRUE(TableDumper::Dump(path, out, diag, error)) << error;
    // The odd tag is reported on the diagnostic stream, although Dump itself returns true.
    EXPECT_EQ(diag.str(), "nbxgram: Error on CGT read\n");
    EXPECT_EQ(out.str(),
              "Unknown records\n"
              "  kind 90: (empty) 5\n"
              "\n"
              "Rules\n"
              "  0  <?> ::= ?\n");
}

// Pins the full text of a dump, including the space after ::= in the empty rule. The LALR part can
// be followed by hand for the input (): state 0 shifts to 1, rule 2 reduces nothing to <S> and
// goes to 4, the closing parenthesis shifts to 5, rule 0 reduces and goes to 3, which accepts.
TEST(TableFile, DumpShowsTheWholeTableReadably) {
    const GrammarTables t = MustBuild(
        "%name 'Tiny'; %version '1';\n"
        "whitespace Blank = ' ';\n"
        "<S> ::= '(' <S> ')' | 'x' | ;\n");
    const std::string path = ScratchPath("tiny.cgt");
    std::string error;
    ASSERT_TRUE(WriteTableFile(t, path, error)) << error;
    std::ostringstream out, diag;
    ASSERT_TRUE(TableDumper::Dump(path, out, diag, error)) << error;
    EXPECT_EQ(diag.str(), "");
    EXPECT_EQ(out.str(),
              "Parameters\n"
              "  Name            \"Tiny\"\n"
              "  Version         \"1\"\n"
              "  Author          \"\"\n"
              "  About           \"\"\n"
              "  Case Sensitive  True\n"
              "  Start Symbol    6 <S>\n"
              "\n"
              "Table counts\n"
              "  symbols 7, character sets 4, rules 3, DFA states 5, LALR states 6\n"
              "\n"
              "Initial states\n"
              "  DFA 0, LALR 0\n"
              "\n"
              "Character sets\n"
              "  0  [ ]\n"
              "  1  [(]\n"
              "  2  [)]\n"
              "  3  [x]\n"
              "\n"
              "Symbols\n"
              "  0  end of file  (EOF)\n"
              "  1  error  (Error)\n"
              "  2  whitespace  (Blank)\n"
              "  3  terminal  '('\n"
              "  4  terminal  ')'\n"
              "  5  terminal  x\n"
              "  6  nonterminal  <S>\n"
              "\n"
              "Rules\n"
              "  0  <S> ::= '(' <S> ')'\n"
              "  1  <S> ::= x\n"
              "  2  <S> ::= \n"
              "\n"
              "DFA states\n"
              "  State 0\n"
              "    set 0 [ ] -> 1\n"
              "    set 1 [(] -> 2\n"
              "    set 2 [)] -> 3\n"
              "    set 3 [x] -> 4\n"
              "  State 1  accepts (Blank)\n"
              "  State 2  accepts '('\n"
              "  State 3  accepts ')'\n"
              "  State 4  accepts x\n"
              "\n"
              "LALR states\n"
              "  State 0\n"
              "    (EOF)  reduce 2 <S> ::= \n"
              "    '('  shift 1\n"
              "    x  shift 2\n"
              "    <S>  goto 3\n"
              "  State 1\n"
              "    '('  shift 1\n"
              "    ')'  reduce 2 <S> ::= \n"
              "    x  shift 2\n"
              "    <S>  goto 4\n"
              "  State 2\n"
              "    (EOF)  reduce 1 <S> ::= x\n"
              "    ')'  reduce 1 <S> ::= x\n"
              "  State 3\n"
              "    (EOF)  accept\n"
              "  State 4\n"
              "    ')'  shift 5\n"
              "  State 5\n"
              "    (EOF)  reduce 0 <S> ::= '(' <S> ')'\n"
              "    ')'  reduce 0 <S> ::= '(' <S> ')'\n");
}

}  // namespace
}  // namespace nbx::test
