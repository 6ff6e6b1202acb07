// Damaged tables, written by hand: the engine must answer with a message, never
// crash, never loop. Each case changes one thing in a tiny sound table
// (<S> ::= id; symbols 0 EOF, 1 Error, 2 Whitespace, 3 id, 4 S) and lists the
// messages of parsing "ab".

#include <gtest/gtest.h>

#include <functional>

#include "HandTable.h"
#include "grammar/CGTReader.h"
#include "TempFile.h"
#include "grammar/GrammarParser.h"

namespace nbx {
namespace {

using test::HandTable;

// The list includes the message that ends the run, the first one from accept to internal error. A
// parse that loops is cut off by the cap and fails the comparison instead of hanging. The cycle
// tests raise the cap to 100000, so that the engine's own limit has to end the run.
std::string Messages(GrammarParser& p, int iCap = 40) {
    std::string s;
    for (int i = 0; i < iCap; ++i) {
        const std::int32_t m = p.Parse();
        if (!s.empty()) s += ' ';
        s += std::to_string(m);
        if (m >= GrammarParser::MessageAccept && m <= GrammarParser::MessageInternalError) break;
    }
    return s;
}

TEST(MalformedTable, EveryDamageEndsInAMessage) {
    // bLoads is the expected answer of LoadCompiledGrammar. Much of the damage passes the load and
    // shows up when the parse reaches it, so sMessages tells how far the parse got: 1 token read,
    // 2 reduction, 3 accept, 4 no grammar loaded, 5 lexical error, 6 syntax error, 8 internal
    // error.
    struct Case {
        const char* sWhat;
        std::function<void(HandTable&)> fDamage;
        bool bLoads;
        const char* sMessages;
    };
    // In the sound table tLalr[0][0] shifts id to state 1, tLalr[0][1] is the goto on S to state
    // 2, and tLalr[1][0] reduces by rule 0 at end of file. A bad target state is noticed one step
    // later: after a shift to state 7 the second token is still read (1 1 8), and after a goto to
    // state 7 the reduction is still reported (1 1 2 8). A missing goto stops the reduction before
    // it is reported (1 1 8).
    const Case tCases[] = {
        {"sound table", [](HandTable&) {}, true, "1 1 2 3"},
        {"no end-of-file symbol", [](HandTable& t) { t.tSymbols[0].iKind = 1; }, true, "8"},
        {"no error symbol", [](HandTable& t) { t.tSymbols[1].iKind = 1; }, true, "8"},
        {"goto code on a terminal", [](HandTable& t) { t.tLalr[0][0].iAction = 3; }, true, "1 8"},
        {"unknown action code", [](HandTable& t) { t.tLalr[0][0].iAction = 9; }, true, "1 8"},
        {"negative action code", [](HandTable& t) { t.tLalr[0][0].iAction = -2; }, true, "1 8"},
        {"shift to a negative state", [](HandTable& t) { t.tLalr[0][0].iValue = -5; }, true, "1 1 8"},
        {"goto to a negative state", [](HandTable& t) { t.tLalr[0][1].iValue = -5; }, true, "1 1 2 8"},
        {"missing goto", [](HandTable& t) { t.tLalr[0].pop_back(); }, true, "1 1 8"},
        {"shift to a missing state", [](HandTable& t) { t.tLalr[0][0].iValue = 7; }, true, "1 1 8"},
        {"goto to a missing state", [](HandTable& t) { t.tLalr[0][1].iValue = 7; }, true, "1 1 2 8"},
        {"reduce by a missing rule", [](HandTable& t) { t.tLalr[1][0].iValue = 5; }, true, "1 1 8"},
        {"rule longer than the stack", [](HandTable& t) { t.tRules[0].tBody = {3, 3, 3}; }, true, "1 1 8"},
        // In state 0 the stack holds only the start token, which a reduction must not take.
        {"state 0 reduces by a one-symbol rule", [](HandTable& t) { t.tLalr[0][0] = {3, 2, 0}; }, true, "1 8"},
        {"rule head names no symbol", [](HandTable& t) { t.tRules[0].iHead = 40; }, true, "1 1 8"},
        {"rule body names no symbol", [](HandTable& t) { t.tRules[0].tBody = {40}; }, true, "1 1 2 3"},
        {"action symbol out of range", [](HandTable& t) { t.tLalr[0][0].iSymbol = 40; }, true, "1 6"},
        {"initial LALR state out of range", [](HandTable& t) { t.iInitialLalr = 9; }, true, "1 8"},
        {"negative initial LALR state", [](HandTable& t) { t.iInitialLalr = -3; }, true, "1 8"},
        {"DFA edge to a missing state", [](HandTable& t) { t.tDfa[0].tEdges[0].iTarget = 9; }, true, "8"},
        {"DFA edge to a missing set", [](HandTable& t) { t.tDfa[0].tEdges[0].iSet = 7; }, true, "1 5"},
        {"initial DFA state out of range", [](HandTable& t) { t.iInitialDfa = 5; }, true, "8"},
        {"accept symbol out of range", [](HandTable& t) { t.tDfa[1].iAccept = 40; }, true, "8"},
        {"start symbol out of range", [](HandTable& t) { t.iStart = 40; }, false, "1 1 2 3"},
        // Counts larger than the records: the table is refused and nothing of it kept.
        {"empty symbol slot", [](HandTable& t) { t.iExtraSymbolSlots = 2; }, false, "4"},
        {"no LALR states", [](HandTable& t) { t.tLalr.clear(); }, true, "4"},
        {"no DFA states", [](HandTable& t) { t.tDfa.clear(); }, true, "4"},
    };
    for (const Case& c : tCases) {
        // Each case damages its own new table, so changes cannot add up.
        HandTable t = test::TinyTable();
        c.fDamage(t);
        test::TempFile f;
        ASSERT_TRUE(t.Write(f.Path())) << c.sWhat;
        GrammarParser p;
        // The parse is tried even after a refused load, because its messages show what was kept: a
        // start symbol out of range is refused but "ab" still parses to accept, while surplus
        // symbol slots leave no grammar (4).
        EXPECT_EQ(p.LoadCompiledGrammar(f.Path()), c.bLoads) << c.sWhat;
        p.OpenTextString("ab");
        EXPECT_EQ(Messages(p), c.sMessages) << c.sWhat;
    }
}

// An internal error says what the table lacks, in words the compile log shows.
TEST(MalformedTable, AnInternalErrorSaysWhatTheTableLacks) {
    struct Case {
        const char* sWhat;
        std::function<void(HandTable&)> fDamage;
        const char* sReason;
    };
    // The numbers in the reasons come from the tiny table: 3 LALR states, 3 DFA states, 1 rule,
    // symbol 3 for id and 4 for S. With the goto missing, the reduction by rule 0 takes id off the
    // stack, uncovers state 0 and finds no entry there for S; hence state 0, symbol 4 and rule 0.
    const Case tCases[] = {
        {"no end-of-file symbol", [](HandTable& t) { t.tSymbols[0].iKind = 1; }, "the grammar table has no end-of-file symbol"},
        {"unknown action code", [](HandTable& t) { t.tLalr[0][0].iAction = 9; },
         "LALR state 0 has the action code 9 on symbol 3, which is no action"},
        {"shift to a missing state", [](HandTable& t) { t.tLalr[0][0].iValue = 7; },
         "the parser reached LALR state 7, which the grammar table does not hold (it has 3)"},
        {"missing goto", [](HandTable& t) { t.tLalr[0].pop_back(); },
         "LALR state 0 has no goto on symbol 4 after a reduction by rule 0"},
        {"reduce by a missing rule", [](HandTable& t) { t.tLalr[1][0].iValue = 5; },
         "LALR state 1 reduces by rule 5, which the grammar table does not hold (it has 1)"},
        {"rule longer than the stack", [](HandTable& t) { t.tRules[0].tBody = {3, 3, 3}; },
         "rule 0 takes 3 symbols, more than the parse stack holds in LALR state 1"},
        {"DFA edge to a missing state", [](HandTable& t) { t.tDfa[0].tEdges[0].iTarget = 9; },
         "DFA state 0 moves to state 9, which the grammar table does not hold (it has 3)"},
        {"initial DFA state out of range", [](HandTable& t) { t.iInitialDfa = 5; },
         "the tokenizer's initial DFA state 5 is not in the grammar table (it has 3)"},
        {"accept symbol out of range", [](HandTable& t) { t.tDfa[1].iAccept = 40; },
         "a DFA state accepts a symbol the grammar table does not hold"},
    };
    for (const Case& c : tCases) {
        HandTable t = test::TinyTable();
        c.fDamage(t);
        test::TempFile f;
        ASSERT_TRUE(t.Write(f.Path())) << c.sWhat;
        GrammarParser p;
        // All of these tables must load, since an internal error can arise only in the parse.
        ASSERT_TRUE(p.LoadCompiledGrammar(f.Path())) << c.sWhat;
        p.OpenTextString("ab");
        const std::string sMessages = Messages(p);
        // Just the last message is compared here; all message numbers in play are single digits,
        // so one character is enough.
        EXPECT_EQ(sMessages.substr(sMessages.size() - 1), "8") << c.sWhat;
        EXPECT_EQ(p.InternalErrorReason(), c.sReason) << c.sWhat;
        // The next parse starts without it.
        p.OpenTextString("ab");
        // Opening a text already clears the reason, before any Parse(), so a caller has to fetch
        // it before starting again.
        EXPECT_EQ(p.InternalErrorReason(), "") << c.sWhat;
    }
}

// A table whose records do not match its counts is refused with a reason that names
// the file, and nothing of it is kept: a parse then says no grammar is loaded.
TEST(MalformedTable, ATableThatDoesNotMatchItsCountsIsRefusedWithTheReason) {
    using Fields = std::vector<EntryValue>;
    // Builds a damage function for the case list. Running it changes nothing yet: it installs
    // fEdit, which Write calls for each record, and fChange then acts on those of kind lKind. The
    // inner lambdas capture by value because they run after edit has returned.
    auto edit = [](std::int32_t lKind, std::function<void(Fields&)> fChange) {
        return [lKind, fChange](HandTable& t) {
            t.fEdit = [lKind, fChange](std::int32_t lRecord, Fields& tFields) {
                if (lRecord == lKind) fChange(tFields);
            };
        };
    };
    struct Case {
        const char* sWhat;
        std::function<void(HandTable&)> fDamage;
        const char* sReason;
    };
    // In a 'T' record the fields are the counts of symbols, sets, rules, DFA states and LALR
    // states, so f[3] and f[4] are the last two. In an 'R' or 'L' record f[0] is the entry's own
    // index; the last case renumbers state 1 to 0 that way, so state 0 arrives twice.
    const Case tCases[] = {
        {"a symbol the counts announce and no record fills", [](HandTable& t) { t.iExtraSymbolSlots = 1; },
         "a damaged grammar table: the table counts 6 symbols and the file holds 5 (symbol 5 is missing)"},
        {"a rule outside the counts", edit('R', [](Fields& f) { f[0] = EntryValue::Integer(7); }),
         "a damaged grammar table: rule 7 lies outside the 1 rules the table counts"},
        {"a negative count", edit('T', [](Fields& f) { f[3] = EntryValue::Integer(-1); }),
         "a damaged grammar table: a negative count of DFA states (-1)"},
        {"counts far beyond the file", edit('T', [](Fields& f) { f[4] = EntryValue::Integer(32767); }),
         "a damaged grammar table: its counts (5 symbols, 2 character sets, 1 rules, 3 DFA states, 32767 LALR states) "
         "need more records than the "},
        {"a state twice", [](HandTable& t) { t.tLalr[1] = t.tLalr[0]; t.fEdit = [](std::int32_t lKind, Fields& f) {
             if (lKind == 'L' && *f[0].AsNumber() == 1) f[0] = EntryValue::Integer(0); }; },
         "a damaged grammar table: LALR state 0 comes twice"},
    };
    for (const Case& c : tCases) {
        HandTable t = test::TinyTable();
        c.fDamage(t);
        test::TempFile f;
        ASSERT_TRUE(t.Write(f.Path())) << c.sWhat;
        GrammarParser p;
        EXPECT_FALSE(p.LoadCompiledGrammar(f.Path())) << c.sWhat;
        // Only the start of the error is compared, which lets the case with 32767 states leave out
        // the end of its text.
        EXPECT_EQ(p.LoadError().rfind(f.Path() + ": " + c.sReason, 0), 0u) << c.sWhat << "\n" << p.LoadError();
        EXPECT_EQ(p.SymbolTableCount(), 0) << c.sWhat;
        p.OpenTextString("ab");
        EXPECT_EQ(Messages(p), "4") << c.sWhat;
    }
    // Cut after each record but the last: refused every time, with the reason.
    test::TempFile good;
    ASSERT_TRUE(test::TinyTable().Write(good.Path()));
    const test::Bytes tAll = good.Read();
    std::vector<std::size_t> tEnds;  // where each record ends
    {
        // After each record the file size less the bytes still unread is the offset where that
        // record ends.
        CGTReader r;
        ASSERT_TRUE(r.OpenFile(good.Path(), "R"));
        while (r.GetNextRecord()) tEnds.push_back(tAll.size() - r.RemainingBytes());
    }
    ASSERT_GT(tEnds.size(), 10u);
    // The last offset must be the file's end; otherwise the reader stopped early and some cuts
    // would go untested.
    ASSERT_EQ(tEnds.back(), tAll.size());
    // A cut at the last offset would be the whole table, which loads.
    tEnds.pop_back();
    for (const std::size_t n : tEnds) {
        test::TempFile cut;
        // The cut falls between records, so each record left is whole and the refusal has to come
        // from the missing ones.
        cut.Write(test::Bytes(tAll.begin(), tAll.begin() + static_cast<std::ptrdiff_t>(n)));
        GrammarParser p;
        EXPECT_FALSE(p.LoadCompiledGrammar(cut.Path())) << "cut at " << n;
        EXPECT_EQ(p.LoadError().rfind(cut.Path() + ": ", 0), 0u) << n;
        p.OpenTextString("ab");
        EXPECT_EQ(Messages(p), "4") << "cut at " << n;
    }
    // The uncut file is the counterpart: it loads and leaves the error text empty.
    GrammarParser p;
    EXPECT_TRUE(p.LoadCompiledGrammar(good.Path()));
    EXPECT_EQ(p.LoadError(), "");
}

// Rules 0 <S> ::= <T>, 1 <T> ::= <S>, 2 <T> ::= id: the states send each unit
// reduction to the other, a cycle no sound table has.
HandTable CyclicTable() {
    // Reading "ab" shifts id to state 1, where rule 2 makes it <T> and leads to state 3. There
    // rule 0 makes <S> and leads to state 2, where rule 1 makes <T> and leads back to state 3. No
    // state holds an accept action, and the end-of-file lookahead is never consumed.
    HandTable t = test::TinyTable();
    t.tSymbols.push_back({u"T", 0});
    t.tRules = {{4, {5}}, {5, {4}}, {5, {3}}};
    t.tLalr = {{{3, 1, 1}, {4, 3, 2}, {5, 3, 3}}, {{0, 2, 2}}, {{0, 2, 1}}, {{0, 2, 0}}};
    return t;
}

TEST(MalformedTable, CyclicReductionsStop) {
    test::TempFile f;
    ASSERT_TRUE(CyclicTable().Write(f.Path()));
    GrammarParser p;
    ASSERT_TRUE(p.LoadCompiledGrammar(f.Path()));
    p.OpenTextString("ab");
    EXPECT_EQ(Messages(p), "1 1 2 8");  // <T> ::= id is reported, then the trimmed cycle stops

    // Without trimming, each turn of the cycle is reported as a 2. The stack keeps its depth, as
    // each of these rules takes one symbol and puts one back, so a limit on stack size alone would
    // not end the run.
    p.SetTrimReductions(false);
    p.OpenTextString("ab");
    std::string s = Messages(p, 100000);
    // Reported one by one, the cycle still ends, after a bounded run of reductions.
    ASSERT_GE(s.size(), 6u);
    EXPECT_EQ(s.substr(0, 4), "1 1 ");
    EXPECT_EQ(s.substr(s.size() - 2), " 8");
    // From the fifth character on, the first one that is neither 2 nor a space must be the last:
    // nothing but reductions comes before the 8. A run stopped by the cap would end in 2 and fail.
    EXPECT_EQ(s.find_first_not_of("2 ", 4), s.size() - 1);
}

// An empty rule whose goto returns to the same state would grow the stack forever.
TEST(MalformedTable, EndlessEmptyReductionsStop) {
    HandTable t = test::TinyTable();
    t.tRules = {{4, {}}};
    // In state 0 the lookahead id asks for a reduction by rule 0, which takes nothing off the
    // stack, and the goto on S leads back to state 0. Each round adds one entry while id is never
    // shifted.
    t.tLalr = {{{3, 2, 0}, {4, 3, 0}}};
    test::TempFile f;
    ASSERT_TRUE(t.Write(f.Path()));
    GrammarParser p;
    ASSERT_TRUE(p.LoadCompiledGrammar(f.Path()));
    p.SetTrimReductions(false);
    p.OpenTextString("ab");
    const std::string s = Messages(p, 100000);
    // The number of reductions before the stop is left open; what counts is that the engine ends
    // the run with an internal error before the cap does.
    EXPECT_EQ(s.substr(s.size() - 2), " 8");
}

}  // namespace
}  // namespace nbx
