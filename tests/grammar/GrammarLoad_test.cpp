// Loading table files into GrammarParser, and the facade's table and parameter reads.

#include <gtest/gtest.h>

#include "HandTable.h"
#include "RecordingHost.h"
#include "TempFile.h"
#include "grammar/GrammarParser.h"

namespace nbx {
namespace {

using test::HandTable;
using test::TempFile;
using test::TinyTable;

// The whole message sequence of a parse, up to accept or the first error (or a cap).
std::string Messages(GrammarParser& p, int iCap = 50) {
    // Each answer is added as a number and a space, and the last space is dropped at the end.
    // Message 3 (accept) or one from 4 to 8 ends the run, while token reads (1) and reductions (2)
    // let it go on. The cap keeps a parse that never finishes from hanging the test.
    std::string s;
    for (int i = 0; i < iCap; ++i) {
        const std::int32_t m = p.Parse();
        s += std::to_string(m) + " ";
        if (m == GrammarParser::MessageAccept || (m >= 4 && m <= 8)) break;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

TEST(GrammarLoad, LoadsATableInTheUsualOrder) {
    TempFile f;
    ASSERT_TRUE(TinyTable().Write(f.Path()));
    test::RecordingHost host;
    GrammarParser p(&host);
    ASSERT_TRUE(p.LoadCompiledGrammar(f.Path()));
    EXPECT_TRUE(host.mtBoxes.empty());
    // TinyTable writes 17 records: 3 leading ones, 2 sets, 5 symbols, 1 rule, 3 DFA states and 3
    // LALR states. The bound is lower than that, so the exact number of pumps is left open.
    EXPECT_GE(host.mlPumps, 11);  // at least once per record

    // Names are matched without regard to case. The table holds a boolean and a symbol index for
    // the last two parameters, and they are answered as text: "False", and "S" for index 4.
    EXPECT_EQ(p.Parameter("Name"), "Hand");
    EXPECT_EQ(p.Parameter("VERSION"), "1");
    EXPECT_EQ(p.Parameter("author"), "Tests");
    EXPECT_EQ(p.Parameter("About"), "A hand-written table");
    EXPECT_EQ(p.Parameter("Case Sensitive"), "False");
    EXPECT_EQ(p.Parameter("start symbol"), "S");
    EXPECT_EQ(p.Parameter("START SYMBOL"), "S");
    EXPECT_EQ(p.Parameter("Colour"), "");

    ASSERT_EQ(p.SymbolTableCount(), 5);
    EXPECT_EQ(p.SymbolTableEntry(3)->Name(), "id");
    EXPECT_EQ(p.SymbolTableEntry(3)->Kind(), kSymbolTerminal);
    EXPECT_EQ(p.SymbolTableEntry(3)->TableIndex(), 3);
    // The count itself is the first index out of range. Like -1 it gives a null pointer, so a
    // caller has to check before using the entry.
    EXPECT_EQ(p.SymbolTableEntry(p.SymbolTableCount()), nullptr);
    EXPECT_EQ(p.SymbolTableEntry(-1), nullptr);
    ASSERT_EQ(p.RuleTableCount(), 1);
    EXPECT_EQ(p.RuleTableEntry(0)->Text(), "<S> ::= id");
    EXPECT_EQ(p.RuleTableEntry(0)->RuleNonterminal(), p.SymbolTableEntry(4));  // shared, not copied
    EXPECT_EQ(p.RuleTableEntry(1), nullptr);

    p.OpenTextString("  abc ");
    // Blanks give no message. The two 1s are id and the end-of-file token, which is the lookahead
    // for the reduction by <S> ::= id (2); with S on the stack the same lookahead leads to accept
    // (3).
    EXPECT_EQ(Messages(p), "1 1 2 3");
    EXPECT_EQ(p.CurrentLineNumber(), 1);
    // Columns count from 1: all six characters have been read, so the position is one past the
    // last.
    EXPECT_EQ(p.CurrentColumnNumber(), 7);
}

TEST(GrammarLoad, LoadingTwiceGivesTheSameTables) {
    TempFile f;
    ASSERT_TRUE(TinyTable().Write(f.Path()));
    GrammarParser p;
    ASSERT_TRUE(p.LoadCompiledGrammar(f.Path()));
    ASSERT_TRUE(p.LoadCompiledGrammar(f.Path()));
    // A second load that added to the tables instead of replacing them would show 10 symbols and 2
    // rules.
    EXPECT_EQ(p.SymbolTableCount(), 5);
    EXPECT_EQ(p.RuleTableCount(), 1);
    p.OpenTextString("x");
    EXPECT_EQ(Messages(p), "1 1 2 3");
}

// A header alone or a damaged table after a good load: refused, and the grammar of
// the load before is not kept under the new file's name either.
TEST(GrammarLoad, ATableWithoutGrammarAfterAGoodLoadLeavesNoGrammar) {
    TempFile good;
    ASSERT_TRUE(TinyTable().Write(good.Path()));
    TempFile header;
    header.Write(test::HeaderBytes());
    HandTable tCut = TinyTable();
    // The counts now announce 6 symbols while 5 symbol records follow.
    tCut.iExtraSymbolSlots = 1;
    TempFile cut;
    ASSERT_TRUE(tCut.Write(cut.Path()));
    for (const TempFile* pBad : {&header, &cut}) {
        // A new parser for each bad file puts a good load directly before each bad one.
        GrammarParser p;
        ASSERT_TRUE(p.LoadCompiledGrammar(good.Path()));
        EXPECT_FALSE(p.LoadCompiledGrammar(pBad->Path()));
        // With start position 0, rfind can match at the front alone, so this checks that the error
        // begins with the file's path.
        EXPECT_EQ(p.LoadError().rfind(pBad->Path() + ": ", 0), 0u) << p.LoadError();
        EXPECT_EQ(p.SymbolTableCount(), 0);
        p.OpenTextString("x");
        EXPECT_EQ(p.Parse(), GrammarParser::MessageNotLoadedError);
    }
}

TEST(GrammarLoad, FailedLoads) {
    // One parser takes all three failures in turn, so the checks at the end show that none of them
    // left a table behind.
    GrammarParser p;
    EXPECT_FALSE(p.LoadCompiledGrammar(::testing::TempDir() + "nbx_missing_dir/none.cgt"));

    TempFile header;
    header.Write(test::HeaderBytes());
    EXPECT_FALSE(p.LoadCompiledGrammar(header.Path()));

    TempFile wrong;
    wrong.Write(test::HeaderBytes(u"Some other table"));
    EXPECT_FALSE(p.LoadCompiledGrammar(wrong.Path()));

    EXPECT_EQ(p.SymbolTableCount(), 0);
    p.OpenTextString("abc");
    EXPECT_EQ(p.Parse(), GrammarParser::MessageNotLoadedError);
}

TEST(GrammarLoad, UnknownRecordKindStopsTheLoad) {
    TempFile f;
    ASSERT_TRUE(TinyTable().Write(f.Path()));
    test::Bytes tBytes = f.Read();
    // An extra record of kind 'Z' after the table, then the tiny table's records again.
    const test::Bytes tExtra = {0x4D, 0x01, 0x00, 0x62, 'Z'};
    // The extra record follows a complete table, so all symbols are stored when the load meets it.
    // The load reports failure yet keeps them, unlike a table that does not match its counts,
    // which is dropped whole.
    tBytes.insert(tBytes.end(), tExtra.begin(), tExtra.end());
    f.Write(tBytes);
    GrammarParser p;
    EXPECT_FALSE(p.LoadCompiledGrammar(f.Path()));
    EXPECT_EQ(p.Parameter("START SYMBOL"), "S");  // what came before is kept
    EXPECT_EQ(p.SymbolTableCount(), 5);
}

TEST(GrammarLoad, DfaStateNotAcceptingIgnoresItsAcceptField) {
    HandTable t = TinyTable();
    t.tDfa[1].iAccept = -1;  // the identifier state stops accepting...
    t.tDfa[1].iIgnoredAccept = 3;  // ...though its accept field still names id
    t.bCaseSensitive = true;
    TempFile f;
    // The state's record carries a false accept flag together with accept symbol 3; the loader has
    // to go by the flag.
    ASSERT_TRUE(t.Write(f.Path()));
    GrammarParser p;
    ASSERT_TRUE(p.LoadCompiledGrammar(f.Path()));
    EXPECT_EQ(p.Parameter("CASE SENSITIVE"), "True");
    p.OpenTextString("ab");
    EXPECT_EQ(p.Parse(), GrammarParser::MessageTokenRead);
    // No state accepts on the way through "ab", so the error token holds one character, not the
    // whole run. It is first returned as a token read, and the next Parse() answers with the
    // lexical error.
    EXPECT_EQ(p.CurrentToken()->Kind(), kSymbolError);
    EXPECT_EQ(p.CurrentToken()->DataText(), "a");
    EXPECT_EQ(p.Parse(), GrammarParser::MessageLexicalError);
}

TEST(GrammarLoad, ClearForgetsTheGrammar) {
    TempFile f;
    ASSERT_TRUE(TinyTable().Write(f.Path()));
    GrammarParser p;
    ASSERT_TRUE(p.LoadCompiledGrammar(f.Path()));
    p.Clear();
    for (const char* s : {"NAME", "VERSION", "AUTHOR", "ABOUT", "START SYMBOL", "CASE SENSITIVE"}) {
        EXPECT_EQ(p.Parameter(s), "") << s;
    }
    EXPECT_EQ(p.SymbolTableCount(), 0);
    EXPECT_EQ(p.RuleTableCount(), 0);
    p.OpenTextString("abc");
    EXPECT_EQ(p.Parse(), GrammarParser::MessageNotLoadedError);
    EXPECT_EQ(p.Parse(), GrammarParser::MessageNotLoadedError);

    // A parser that never loaded anything answers like a cleared one, and trimming of reductions
    // is on from the start.
    GrammarParser fresh;
    EXPECT_EQ(fresh.SymbolTableCount(), 0);
    EXPECT_EQ(fresh.RuleTableCount(), 0);
    EXPECT_TRUE(fresh.TrimReductions());
    EXPECT_EQ(fresh.Parse(), GrammarParser::MessageNotLoadedError);
}

TEST(GrammarLoad, AboutBoxShowsTheTextTheProgramGives) {
    test::RecordingHost host;
    GrammarParser p(&host);
    p.ShowAboutWindow();  // the engine has no text of its own to show
    EXPECT_TRUE(host.mtBoxes.empty());
    p.SetAboutText("Grammar Parser Engine\r\n1.2.3");
    p.ShowAboutWindow();
    // Comparing the whole list also proves that the earlier call added no box.
    EXPECT_EQ(host.mtBoxes, std::vector<std::string>{"Grammar Parser Engine\r\n1.2.3"});
    // A grammar's own About parameter is another text.
    TempFile f;
    ASSERT_TRUE(TinyTable().Write(f.Path()));
    ASSERT_TRUE(p.LoadCompiledGrammar(f.Path()));
    EXPECT_EQ(p.Parameter("About"), "A hand-written table");
    p.ShowAboutWindow();
    // Loading a grammar must not replace the text given through SetAboutText.
    EXPECT_EQ(host.mtBoxes.back(), "Grammar Parser Engine\r\n1.2.3");
}

}  // namespace
}  // namespace nbx
