// The grammar explorer: FIRST, FOLLOW and nullable of the textbook's expression
// grammars, a state's items with their lookaheads, its table row and the shortest
// path to it, all worked out by hand (the Dragon Book's section 4.4 and 4.6);
// a conflicting grammar's cell with both actions; the automaton's DOT for a
// neighbourhood; and the dialect's own grammar during a walk: where the walk
// stands, what the table says there, and the tree that grows step by step.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "common/TextFile.h"
#include "grammar/GrammarParser.h"
#include "grammar/TableFile.h"
#include "grammar/Symbol.h"
#include "inspect/FrontEndModel.h"
#include "inspect/FrontEndViews.h"
#include "inspect/ParseForest.h"
#include "inspect/cGrammarExplorer.h"
#include "inspect/cParseStepper.h"
#include "tools/GrammarDot.h"

namespace nbx::test {
namespace {

// Rules 0-5: E ::= E '+' T | T; T ::= T '*' F | F; F ::= '(' E ')' | id.
const char* const kExpression =
    "%start <E>;\n"
    "token id = {letter}+;\n"
    "whitespace Blank = {whitespace}+;\n"
    "<E> ::= <E> '+' <T> | <T>;\n"
    "<T> ::= <T> '*' <F> | <F>;\n"
    "<F> ::= '(' <E> ')' | id;\n";

// The same language without left recursion (the book's grammar 4.28), with
// empty rules: E ::= T E2; E2 ::= '+' T E2 | ; T ::= F T2; T2 ::= '*' F T2 | ;
// F ::= '(' E ')' | id.
const char* const kExpressionLL =
    "%start <E>;\n"
    "token id = {letter}+;\n"
    "whitespace Blank = {whitespace}+;\n"
    "<E> ::= <T> <E2>;\n"
    "<E2> ::= '+' <T> <E2> | ;\n"
    "<T> ::= <F> <T2>;\n"
    "<T2> ::= '*' <F> <T2> | ;\n"
    "<F> ::= '(' <E> ')' | id;\n";

cGrammarExplorer MustExplore(const std::string& sSource) {
    cGrammarExplorer o;
    std::string sMessages;
    EXPECT_TRUE(o.Build(sSource, sMessages)) << sMessages;
    return o;
}

std::int32_t Symbol(const cGrammarExplorer& o, const std::string& sName) {
    for (std::int32_t s = 0; s < static_cast<std::int32_t>(o.Tables().symbols.size()); ++s)
        if (o.SymbolName(s) == sName) return s;
    ADD_FAILURE() << "no symbol " << sName;
    return -1;
}

// Names of a set, sorted by name so that the expectation needs no symbol numbers.
std::string Names(const cGrammarExplorer& o, const std::vector<std::int32_t>& tSymbols) {
    std::vector<std::string> t;
    for (const std::int32_t s : tSymbols) t.push_back(o.SymbolName(s));
    std::sort(t.begin(), t.end());
    std::string s;
    for (const std::string& x : t) s += (s.empty() ? "" : " ") + x;
    return s;
}

// The state a path of symbols leads to from state 0, -1 when it leads nowhere.
std::int32_t StateAfter(const cGrammarExplorer& o, const std::vector<std::string>& tPath) {
    std::int32_t s = 0;
    for (const std::string& sSymbol : tPath) {
        const std::int32_t lSymbol = Symbol(o, sSymbol);
        std::int32_t lNext = -1;
        for (const auto& [x, t] : o.Automaton().states[static_cast<std::size_t>(s)].edges)
            if (x == lSymbol) lNext = t;
        if (lNext < 0) return -1;
        s = lNext;
    }
    return s;
}

// A state's items, one per line: "kernel <E> ::= <T> • {'+' (EOF) ')'}", the
// lookaheads sorted by name; with a look-ahead, the selected ones marked "> ".
std::string ItemsText(const cGrammarExplorer& o, const tStateView& v) {
    std::string s;
    for (std::size_t i = 0; i < v.tItems.size(); ++i) {
        const tItemView& oItem = v.tItems[i];
        if (!v.tSelected.empty()) s += v.tSelected[i] ? "> " : "  ";
        s += std::string(oItem.bKernel ? "kernel " : "closure ") + oItem.Text() + " {" + Names(o, oItem.tLookaheads) + "}\n";
    }
    return s;
}

std::string RowText(const cGrammarExplorer& o, const std::vector<tTableCell>& tRow) {
    std::string s;
    for (const tTableCell& c : tRow) {
        s += (s.empty() ? "" : ", ") + o.SymbolName(c.lSymbol) + " ";
        for (std::size_t i = 0; i < c.tActions.size(); ++i)
            s += (i ? "/" : "") + o.ActionText(c.tActions[i]) + (c.tActions[i].bChosen ? "" : " (not chosen)");
    }
    return s;
}

std::string PathText(const cGrammarExplorer& o, const tStateView& v) {
    std::string s;
    for (const std::int32_t x : v.tPathSymbols) s += (s.empty() ? "" : " ") + o.SymbolName(x);
    return s;
}

TEST(GrammarSets, FirstFollowAndNullableOfTheTextbooksExpressionGrammars) {
    struct Case {
        const char* sGrammar;
        const char* sNonterminal;
        const char* sFirst;
        const char* sFollow;
        bool bNullable;
    };
    const Case tCases[] = {
        // Left-recursive: nothing is nullable, every level starts like a factor.
        {kExpression, "<E>", "'(' id", "')' '+' EOF", false},
        {kExpression, "<T>", "'(' id", "')' '*' '+' EOF", false},
        {kExpression, "<F>", "'(' id", "')' '*' '+' EOF", false},
        // The book's example 4.30 and 4.31: FIRST(E2) = {+, e}, FOLLOW(E) = FOLLOW(E2) = {), $}.
        {kExpressionLL, "<E>", "'(' id", "')' EOF", false},
        {kExpressionLL, "<E2>", "'+'", "')' EOF", true},
        {kExpressionLL, "<T>", "'(' id", "')' '+' EOF", false},
        {kExpressionLL, "<T2>", "'*'", "')' '+' EOF", true},
        {kExpressionLL, "<F>", "'(' id", "')' '*' '+' EOF", false},
    };
    for (const Case& c : tCases) {
        SCOPED_TRACE(c.sNonterminal);
        const cGrammarExplorer o = MustExplore(c.sGrammar);
        const std::int32_t s = Symbol(o, c.sNonterminal);
        ASSERT_GE(s, 0);
        const tGrammarSets& oSets = o.Sets();
        // (EOF) is how the explorer writes the end symbol; the sets read easier as EOF.
        std::string sFollow = Names(o, oSets.tFollow[static_cast<std::size_t>(s)]);
        const std::size_t lAt = sFollow.find("(EOF)");
        if (lAt != std::string::npos) sFollow.replace(lAt, 5, "EOF");
        EXPECT_EQ(Names(o, oSets.tFirst[static_cast<std::size_t>(s)]), c.sFirst);
        EXPECT_EQ(sFollow, c.sFollow);
        EXPECT_EQ(oSets.tNullable[static_cast<std::size_t>(s)], c.bNullable);
    }
    // FIRST of a row: T2 E2 is nullable and starts with '*' or '+'.
    const cGrammarExplorer o = MustExplore(kExpressionLL);
    bool bNullable = false;
    EXPECT_EQ(Names(o, o.Sets().FirstOf({Symbol(o, "<T2>"), Symbol(o, "<E2>")}, bNullable)), "'*' '+'");
    EXPECT_TRUE(bNullable);
    EXPECT_EQ(Names(o, o.Sets().FirstOf({Symbol(o, "<T2>"), Symbol(o, "<F>")}, bNullable)), "'(' '*' id");
    EXPECT_FALSE(bNullable);
}

TEST(GrammarExplorer, StateItemsLookaheadsRowAndPathOfTheExpressionGrammar) {
    const cGrammarExplorer o = MustExplore(kExpression);
    ASSERT_TRUE(o.IsClean());
    // The book's canonical LR(0) collection has 12 states; LALR merges none of them.
    EXPECT_EQ(o.StateCount(), 12);

    // State 0 is the closure of the start item.
    EXPECT_EQ(ItemsText(o, o.State(0)),
              "kernel (Start) ::= \u2022 <E> {(EOF)}\n"
              "closure <E> ::= \u2022 <E> '+' <T> {'+' (EOF)}\n"
              "closure <E> ::= \u2022 <T> {'+' (EOF)}\n"
              "closure <T> ::= \u2022 <T> '*' <F> {'*' '+' (EOF)}\n"
              "closure <T> ::= \u2022 <F> {'*' '+' (EOF)}\n"
              "closure <F> ::= \u2022 '(' <E> ')' {'*' '+' (EOF)}\n"
              "closure <F> ::= \u2022 id {'*' '+' (EOF)}\n");

    // After T (the book's I2): reached from state 0 and from '(' alike, so its
    // lookaheads are those of both places, ')' included.
    const std::int32_t lT = StateAfter(o, {"<T>"});
    ASSERT_GE(lT, 0);
    EXPECT_EQ(StateAfter(o, {"'('", "<T>"}), lT);
    const tStateView v = o.State(lT);
    EXPECT_EQ(ItemsText(o, v),
              "kernel <E> ::= <T> \u2022 {')' '+' (EOF)}\n"
              "kernel <T> ::= <T> \u2022 '*' <F> {')' '*' '+' (EOF)}\n");
    const std::int32_t lTimes = StateAfter(o, {"<T>", "'*'"});
    std::vector<tTableCell> tRow = v.tActions;
    std::sort(tRow.begin(), tRow.end(), [&](const tTableCell& a, const tTableCell& b) {
        return o.SymbolName(a.lSymbol) < o.SymbolName(b.lSymbol);
    });
    EXPECT_EQ(RowText(o, tRow), "')' reduce by rule 1 <E> ::= <T>, '*' shift to state " + std::to_string(lTimes) +
                                    ", '+' reduce by rule 1 <E> ::= <T>, (EOF) reduce by rule 1 <E> ::= <T>");
    EXPECT_TRUE(v.tGotos.empty());
    EXPECT_EQ(PathText(o, v), "<T>");
    EXPECT_EQ(v.tPathStates, (std::vector<std::int32_t>{0, lT}));

    // The book's I11, F ::= ( E ) •, is reached by a shortest path of three symbols.
    const std::int32_t lClose = StateAfter(o, {"'('", "<E>", "')'"});
    ASSERT_GE(lClose, 0);
    const tStateView vClose = o.State(lClose);
    EXPECT_EQ(PathText(o, vClose), "'(' <E> ')'");
    EXPECT_EQ(vClose.tPathStates.size(), 4u);
    EXPECT_EQ(vClose.tPathStates.back(), lClose);
    // State 0's GOTO row: E, T and F each go to a state of its own.
    EXPECT_EQ(RowText(o, o.State(0).tGotos), "<E> go to state " + std::to_string(StateAfter(o, {"<E>"})) +
                                                 ", <T> go to state " + std::to_string(lT) + ", <F> go to state " +
                                                 std::to_string(StateAfter(o, {"<F>"})));
    // The accepting state accepts on end of file.
    const std::int32_t lE = StateAfter(o, {"<E>"});
    EXPECT_EQ(o.CellText(lE, o.ColumnOf(Symbol(o, "(EOF)"))), "acc");
    EXPECT_EQ(o.CellText(lE, o.ColumnOf(Symbol(o, "'+'"))), "s" + std::to_string(StateAfter(o, {"<E>", "'+'"})));
    EXPECT_EQ(o.CellText(lE, o.ColumnOf(Symbol(o, "')'"))), "");
    EXPECT_EQ(o.CellText(0, o.ColumnOf(Symbol(o, "<T>"))), std::to_string(lT));
}

TEST(GrammarExplorer, TheTableHasAColumnPerTerminalThenPerNonterminal) {
    const cGrammarExplorer o = MustExplore(kExpression);
    std::string s;
    for (const std::int32_t x : o.Columns()) s += (s.empty() ? "" : " ") + o.SymbolName(x);
    // Terminals (by symbol index: end of file, then as the grammar defines them),
    // then the nonterminals; white space and the error symbol have no column.
    EXPECT_EQ(o.TerminalColumns(), 6);
    EXPECT_EQ(s.substr(0, s.find(" <")), "(EOF) id '+' '*' '(' ')'");
    EXPECT_EQ(s.substr(s.find(" <") + 1), "<E> <T> <F>");
    for (std::int32_t x = 0; x < static_cast<std::int32_t>(o.Tables().symbols.size()); ++x) {
        if (o.Tables().symbols[static_cast<std::size_t>(x)].kind == kSymbolWhitespace ||
            o.Tables().symbols[static_cast<std::size_t>(x)].kind == kSymbolError) {
            EXPECT_EQ(o.ColumnOf(x), -1) << o.SymbolName(x);
        }
    }
    EXPECT_TRUE(o.Cell(99, 0).empty());
    EXPECT_TRUE(o.Cell(0, 99).empty());
}

TEST(GrammarExplorer, TheLookaheadSelectsTheItemsItCanContinue) {
    const cGrammarExplorer o = MustExplore(kExpression);
    // In state 0 an id can only begin F ::= • id, and with it every item above it.
    EXPECT_EQ(ItemsText(o, o.State(0, Symbol(o, "id"))),
              "> kernel (Start) ::= \u2022 <E> {(EOF)}\n"
              "> closure <E> ::= \u2022 <E> '+' <T> {'+' (EOF)}\n"
              "> closure <E> ::= \u2022 <T> {'+' (EOF)}\n"
              "> closure <T> ::= \u2022 <T> '*' <F> {'*' '+' (EOF)}\n"
              "> closure <T> ::= \u2022 <F> {'*' '+' (EOF)}\n"
              "  closure <F> ::= \u2022 '(' <E> ')' {'*' '+' (EOF)}\n"
              "> closure <F> ::= \u2022 id {'*' '+' (EOF)}\n");
    // After T, '*' continues the product, '+' reduces the sum's operand; ')' would
    // reduce too; an id can come next with no item.
    const std::int32_t lT = StateAfter(o, {"<T>"});
    const auto marks = [&](const char* sSymbol) {
        std::string s;
        for (const bool b : o.State(lT, Symbol(o, sSymbol)).tSelected) s += b ? "x" : ".";
        return s;
    };
    EXPECT_EQ(marks("'*'"), ".x");
    EXPECT_EQ(marks("'+'"), "x.");
    EXPECT_EQ(marks("id"), "..");
    EXPECT_TRUE(o.State(lT).tSelected.empty());
}

TEST(GrammarExplorer, AConflictingCellHoldsBothActionsTheShiftChosen) {
    // "n + n + n" has two trees: after E + E, '+' may shift or reduce.
    cGrammarExplorer o;
    std::string sMessages;
    ASSERT_TRUE(o.Build("<E> ::= <E> '+' <E> | 'n';\n", sMessages, "sum.grm"));
    EXPECT_FALSE(o.IsClean());
    EXPECT_TRUE(o.HasTables());  // resolved, so that texts can be tried
    EXPECT_NE(sMessages.find("sum.grm:1: warning: LALR state"), std::string::npos) << sMessages;
    const std::int32_t lState = StateAfter(o, {"<E>", "'+'", "<E>"});
    ASSERT_GE(lState, 0);
    EXPECT_EQ(o.ConflictStates(), (std::vector<std::int32_t>{lState}));
    const std::int32_t lPlus = o.ColumnOf(Symbol(o, "'+'"));
    const std::int32_t lShift = StateAfter(o, {"<E>", "'+'"});
    EXPECT_EQ(o.CellText(lState, lPlus), "s" + std::to_string(lShift) + "/r0");
    const tStateView v = o.State(lState);
    EXPECT_EQ(RowText(o, v.tActions), "(EOF) reduce by rule 0 <E> ::= <E> '+' <E>, '+' shift to state " +
                                          std::to_string(lShift) +
                                          "/reduce by rule 0 <E> ::= <E> '+' <E> (not chosen)");
    EXPECT_TRUE(v.tActions.back().IsConflict());
    // Tried on "n + n + n" with the resolved table: the second '+' is shifted in
    // the conflicting cell, and that step alone says so.
    {
        const std::string sTable = ::testing::TempDir() + "/sum_resolved.cgt";
        std::string sError;
        ASSERT_TRUE(WriteTableFile(o.Tables(), sTable, sError)) << sError;
        GrammarParser oParser;
        ASSERT_TRUE(oParser.LoadCompiledGrammar(sTable));
        std::vector<ParseStep> tSteps;
        ASSERT_TRUE(ParseForView(oParser, "n+n+n", tSteps));
        const std::vector<std::string> tNotes = o.ResolvedStepNotes(tSteps);
        ASSERT_EQ(tNotes.size(), tSteps.size());
        std::vector<std::size_t> tNoted;
        for (std::size_t i = 0; i < tNotes.size(); ++i)
            if (!tNotes[i].empty()) tNoted.push_back(i);
        ASSERT_EQ(tNoted.size(), 1u);
        const ParseStep& oStep = tSteps[tNoted[0]];
        EXPECT_EQ(oStep.What, ParseStep::Kind::Shift);
        EXPECT_EQ(oStep.Stack.back().first, lState);
        EXPECT_EQ(oStep.Lookahead, "'+'");
        EXPECT_EQ(tNotes[tNoted[0]], "conflict resolved: shift over reduce by rule 0");
        // The shift over reduce makes the sum lean right: n + (n + n).
        EXPECT_EQ(tSteps.back().What, ParseStep::Kind::Accept);
    }
    // Refused, as a table file build refuses it: an error, the same states and cell.
    ASSERT_TRUE(o.Build("<E> ::= <E> '+' <E> | 'n';\n", sMessages, "sum.grm", false));
    EXPECT_FALSE(o.HasTables());
    EXPECT_NE(sMessages.find("sum.grm:1: error: LALR state"), std::string::npos) << sMessages;
    EXPECT_EQ(o.CellText(lState, lPlus), "s" + std::to_string(lShift) + "/r0");
    // A grammar that does not even read has no automaton.
    EXPECT_FALSE(o.Build("<E> ::= ;;\n", sMessages));
    EXPECT_FALSE(o.IsBuilt());
    EXPECT_EQ(o.StateCount(), 0);
    EXPECT_TRUE(o.State(0).tItems.empty());
}

// The explorer hands out the automaton's conflicts as data, each one's
// counterexample and the error catalogue, found once and kept until the next build.
TEST(GrammarExplorer, ConflictsCounterexamplesAndErrorStatesAsData) {
    cGrammarExplorer o;
    std::string sMessages;
    ASSERT_TRUE(o.Build("<E> ::= <E> '+' <E> | 'n';\n", sMessages, "sum.grm"));
    const std::int32_t lState = StateAfter(o, {"<E>", "'+'", "<E>"});
    ASSERT_EQ(o.Conflicts().size(), 1u);
    const LalrAutomaton::Conflict& c = o.Conflicts()[0];
    EXPECT_EQ(c.state, lState);
    EXPECT_EQ(c.lookahead, Symbol(o, "'+'"));
    ASSERT_EQ(c.actions.size(), 2u);
    EXPECT_EQ(c.chosen, 0);
    EXPECT_EQ(o.ActionText(cGrammarExplorer::CellAction(c.actions[0])),
              "shift to state " + std::to_string(StateAfter(o, {"<E>", "'+'"})));
    EXPECT_EQ(o.ActionText(cGrammarExplorer::CellAction(c.actions[1])), "reduce by rule 0 <E> ::= <E> '+' <E>");

    const Counterexample& x = o.ConflictExample(0);
    EXPECT_TRUE(x.unifying);
    EXPECT_EQ(CounterexampleFinder::InputText(o.Tables(), x), "<E> '+' <E> \u2022 '+' <E>");
    EXPECT_EQ(&o.ConflictExample(0), &x);  // kept, not searched again
    EXPECT_TRUE(o.ConflictExample(1).input.empty());

    // E ::= E '+' E resolved to the right: after "n" and after "n + n" an error can happen.
    const ErrorCatalogue& e = o.ErrorStates();
    const ErrorCatalogue oDirect = ErrorCatalogue::Build(o.Tables());
    ASSERT_EQ(e.entries.size(), oDirect.entries.size());
    for (std::size_t i = 0; i < e.entries.size(); ++i) {
        EXPECT_EQ(e.entries[i].state, oDirect.entries[i].state);
        EXPECT_EQ(e.entries[i].input, oDirect.entries[i].input);
        EXPECT_EQ(e.entries[i].expected, oDirect.entries[i].expected);
    }
    EXPECT_FALSE(e.entries.empty());
    EXPECT_EQ(e.entries.front().state, 0);

    // A new build forgets them.
    ASSERT_TRUE(o.Build("<E> ::= 'n';\n", sMessages, "one.grm"));
    EXPECT_TRUE(o.Conflicts().empty());
    EXPECT_TRUE(o.ConflictExample(0).input.empty());
    std::vector<int> tStates;
    for (const ErrorCatalogue::Entry& r : o.ErrorStates().entries) tStates.push_back(r.state);
    // State 0 expects n, state 1 (after n) expects the end.
    EXPECT_EQ(tStates, (std::vector<int>{0, StateAfter(o, {"n"})}));
    // Without tables there is no catalogue.
    EXPECT_FALSE(o.Build("<E> ::= ;;\n", sMessages));
    EXPECT_TRUE(o.ErrorStates().entries.empty());
}

TEST(GrammarExplorer, DotDrawsANeighbourhoodWithTheCurrentStateLit) {
    const cGrammarExplorer o = MustExplore(kExpression);
    const std::int32_t lT = StateAfter(o, {"<T>"});
    const std::int32_t lTimes = StateAfter(o, {"<T>", "'*'"});
    // Within one edge of T's state: state 0 and '(' state before it, T * after it.
    const std::int32_t lOpen = StateAfter(o, {"'('"});
    std::vector<std::int32_t> tNear{0, lT, lTimes, lOpen};
    std::sort(tNear.begin(), tNear.end());
    EXPECT_EQ(o.Neighbourhood(lT, 1), tNear);
    EXPECT_EQ(o.Neighbourhood(lT, 0), (std::vector<std::int32_t>{lT}));
    EXPECT_TRUE(o.Neighbourhood(99, 1).empty());
    EXPECT_EQ(o.Neighbourhood(0, 100).size(), 12u);
    // Cut to the nearest: the centre, then its neighbours by number.
    EXPECT_EQ(o.Neighbourhood(lT, 1, 2), (std::vector<std::int32_t>{0, lT}));
    EXPECT_EQ(o.Neighbourhood(lT, 1, 1), (std::vector<std::int32_t>{lT}));
    EXPECT_EQ(o.Neighbourhood(0, 100, 5).size(), 5u);

    const std::string sDot = o.Dot({lT, lT, 1, false});
    const std::string sT = std::to_string(lT);
    // The current state lit, its kernel items only; the edges between the states drawn.
    EXPECT_NE(sDot.find("  " + sT + " [label=\"State " + sT + "\\l<E> ::= <T> \u2022  {"), std::string::npos) << sDot;
    EXPECT_NE(sDot.find("fillcolor="), std::string::npos);
    EXPECT_NE(sDot.find("  0 -> " + sT + " [label=\"<T>\"];"), std::string::npos);
    EXPECT_NE(sDot.find("  " + sT + " -> " + std::to_string(lTimes) + " [label=\"'*'\"];"), std::string::npos);
    EXPECT_EQ(sDot.find("closure"), std::string::npos);
    EXPECT_EQ(sDot.find("<F> ::= \u2022 id"), std::string::npos);  // a closure item of state 0
    // State 0 has edges to states left out: it is dashed; no edge leads out of the drawing.
    EXPECT_NE(sDot.find("  0 [label=\"State 0\\l(Start) ::= \u2022 <E>  {(EOF)}\\l\", style=\"dashed\", id=\"state0\"];"),
              std::string::npos)
        << sDot;
    for (std::int32_t s = 0; s < o.StateCount(); ++s) {
        if (!std::binary_search(tNear.begin(), tNear.end(), s)) {
            EXPECT_EQ(sDot.find("-> " + std::to_string(s) + " "), std::string::npos) << s;
        }
    }
    // The whole automaton with all items is what nbxgram --dot lalr writes, with
    // each state's node named for a front end to find it in the drawing.
    const std::string sWhole = o.Dot({-1, -1, 1, true, -1});
    for (std::int32_t s = 0; s < o.StateCount(); ++s)
        EXPECT_NE(sWhole.find(", id=\"state" + std::to_string(s) + "\"];"), std::string::npos) << s;
    EXPECT_EQ(std::regex_replace(sWhole, std::regex(", id=\"state[0-9]+\""), ""), GrammarDot::Lalr(o.Tables(), o.Automaton()));
    // Long lookahead sets are counted instead: T * F is followed by four terminals.
    const std::string sShort = o.Dot({-1, -1, 1, true, 3});
    EXPECT_NE(sShort.find("<T> ::= <T> '*' <F> \u2022  {4 terminals}\\l"), std::string::npos) << sShort;
    EXPECT_NE(sShort.find("(Start) ::= \u2022 <E>  {(EOF)}\\l"), std::string::npos);
}


// The dialect's grammar, built from its source as the Grammar window builds it,
// and a text parsed with the table the build made of the same source.
const cGrammarExplorer& DialectExplorer() {
    static const cGrammarExplorer o = [] {
        cGrammarExplorer x;
        std::string sMessages;
        EXPECT_TRUE(x.Build(ReadTextFile(NBX_TEST_DATA_DIR "/nbx.grm"), sMessages, "nbx.grm")) << sMessages;
        EXPECT_TRUE(x.IsClean()) << sMessages;
        return x;
    }();
    return o;
}

std::vector<ParseStep> DialectSteps(const std::string& sText) {
    GrammarParser oParser;
    EXPECT_TRUE(oParser.LoadCompiledGrammar(NBX_TEST_DATA_DIR "/nbx.cgt"));
    std::vector<ParseStep> tSteps;
    ParseForView(oParser, sText, tSteps);
    return tSteps;
}

// At every point of a walk the explorer names the state on top of the stack,
// and the table cell of that state and the look-ahead holds the very action the
// engine takes next; among the items the look-ahead selects is one that leads to
// that action.
TEST(GrammarExplorer, TheWalkOfTheDialectStandsWhereTheTableSays) {
    const cGrammarExplorer& o = DialectExplorer();
    ASSERT_TRUE(o.IsBuilt());
    EXPECT_GT(o.StateCount(), 150);
    // Too many states to draw at once: a drawing holds the nearest, within the limit.
    EXPECT_GT(o.Neighbourhood(0, 5).size(), static_cast<std::size_t>(kDrawnStatesLimit));
    EXPECT_EQ(o.Neighbourhood(0, 5, kDrawnStatesLimit).size(), static_cast<std::size_t>(kDrawnStatesLimit));
    tDotRequest oNear{0, 0, 5, false};
    oNear.lMaxStates = kDrawnStatesLimit;
    const std::string sNear = o.Dot(oNear);
    std::size_t lDrawn = 0;
    for (std::size_t at = sNear.find("[label=\"State "); at != std::string::npos; at = sNear.find("[label=\"State ", at + 1)) ++lDrawn;
    EXPECT_EQ(lDrawn, static_cast<std::size_t>(kDrawnStatesLimit));
    cParseStepper oWalk(DialectSteps("x = 1 + 2 * 3\r\ny = (x - 1) / 2\r\n"));
    ASSERT_FALSE(oWalk.Steps().empty());
    // Before the first step: state 0, looking at x.
    tWalkPlace oPlace = o.WalkPlace(oWalk);
    EXPECT_EQ(oPlace.lState, 0);
    EXPECT_EQ(o.SymbolName(oPlace.lLookahead), "Identifier");
    EXPECT_EQ(oPlace.lColumn, o.ColumnOf(oPlace.lLookahead));
    std::size_t lChecked = 0;
    while (!oWalk.AtEnd()) {
        oPlace = o.WalkPlace(oWalk);
        const ParseStep& oNext = oWalk.Steps()[oWalk.Done()];
        SCOPED_TRACE("step " + std::to_string(oWalk.Done() + 1) + ": " + StepText(oNext));
        ASSERT_EQ(oPlace.lState, oNext.Stack.back().first);
        const std::vector<tCellAction>& tCell = o.Cell(oPlace.lState, oPlace.lColumn);
        ASSERT_EQ(tCell.size(), 1u);
        const tStateView v = o.State(oPlace.lState, oPlace.lLookahead);
        bool bLeads = false;
        for (std::size_t i = 0; i < v.tItems.size(); ++i) {
            const tItemView& oItem = v.tItems[i];
            if (!v.tSelected[i]) continue;
            const bool bComplete = oItem.lDot == static_cast<std::int32_t>(oItem.tRight.size());
            if (oNext.What == ParseStep::Kind::Shift)
                bLeads |= !bComplete && oItem.tRight[static_cast<std::size_t>(oItem.lDot)] == oNext.Lookahead;
            else if (oNext.What == ParseStep::Kind::Reduce)
                bLeads |= bComplete && oItem.lRule == oNext.Rule;
            else
                bLeads |= bComplete && oItem.lRule == o.StartRule();
        }
        EXPECT_TRUE(bLeads);
        switch (oNext.What) {
        case ParseStep::Kind::Shift:
            EXPECT_EQ(tCell[0], (tCellAction{tCellAction::eKind::Shift, oNext.State, true}));
            break;
        case ParseStep::Kind::Reduce:
            EXPECT_EQ(tCell[0], (tCellAction{tCellAction::eKind::Reduce, oNext.Rule, true}));
            break;
        default: EXPECT_EQ(tCell[0].eWhat, tCellAction::eKind::Accept); break;
        }
        ++lChecked;
        oWalk.Step();
    }
    EXPECT_EQ(lChecked, oWalk.Steps().size());
    EXPECT_EQ(oWalk.Steps().back().What, ParseStep::Kind::Accept);
    // After the accept the walk stands where it accepted, at the end of the text.
    oPlace = o.WalkPlace(oWalk);
    EXPECT_EQ(oPlace.lState, oWalk.Steps().back().Stack.back().first);
    EXPECT_EQ(o.SymbolName(oPlace.lLookahead), "(EOF)");

    // A syntax error stands on a cell with no action: x followed by x.
    cParseStepper oWrong(DialectSteps("x x\r\n"));
    oWrong.Continue();
    ASSERT_TRUE(IsErrorStep(oWrong.Steps().back()));
    oWrong.Restart();
    while (oWrong.Done() + 1 < oWrong.Steps().size()) oWrong.Step();
    oPlace = o.WalkPlace(oWrong);
    EXPECT_EQ(o.SymbolName(oPlace.lLookahead), "Identifier");
    EXPECT_TRUE(o.Cell(oPlace.lState, oPlace.lColumn).empty());
    const tStateView v = o.State(oPlace.lState, oPlace.lLookahead);
    EXPECT_TRUE(std::none_of(v.tSelected.begin(), v.tSelected.end(), [](bool b) { return b; }));
}

TEST(ParseForest, TheTreeGrowsWithEachReductionAndFoldsItsChains) {
    cParseStepper oWalk(DialectSteps("x = 1 + 2 * 3\r\n"));
    ASSERT_FALSE(oWalk.Steps().empty());
    EXPECT_EQ(WalkForest(oWalk, false).Text(), "");
    // The first reduction is the empty list of lines before x; then x is shifted.
    oWalk.Step();
    oWalk.Step();
    EXPECT_EQ(WalkForest(oWalk, false).Text(), "<Top Lines> ::= \nIdentifier \"x\"\n");
    // Up to the reduction of 2 * 3: only what is reduced so far, the stack a forest
    // of six trees, 1 and 2 * 3 not yet one sum.
    while (!oWalk.AtEnd() && (oWalk.Current() < 0 || oWalk.Steps()[static_cast<std::size_t>(oWalk.Current())].RuleText !=
                                                         "<Mult Expr> ::= <Mult Expr> '*' <Sign Expr>"))
        oWalk.Step();
    ASSERT_FALSE(oWalk.AtEnd());
    const tParseForest oFolded = WalkForest(oWalk, true);
    EXPECT_EQ(oFolded.Text(),
              "<Top Lines> ::= \n"
              "<Name> \u2026 Identifier \"x\"\n"
              "= \"=\"\n"
              "<Add Expr> \u2026 Integer \"1\"\n"
              "'+' \"+\"\n"
              "<Mult Expr> ::= <Mult Expr> '*' <Sign Expr>\n"
              "  <Mult Expr> \u2026 Integer \"2\"\n"
              "  '*' \"*\"\n"
              "  <Sign Expr> \u2026 Integer \"3\"\n");
    EXPECT_EQ(oFolded.tRoots.size(), oWalk.StackNodes().size());
    // Every node of a folded chain is shown by the chain's forest node; the chain's
    // bottom is the token, its top the nonterminal on the stack.
    const tForestNode& oOne = oFolded.tNodes[static_cast<std::size_t>(oFolded.tRoots[3])];
    EXPECT_EQ(oOne.Top(), oWalk.StackNodes()[3]);
    EXPECT_EQ(oWalk.Tree().Nodes()[static_cast<std::size_t>(oOne.Bottom())].TokenText, "1");
    EXPECT_EQ(oOne.tChain.size(), 10u);  // <Add Expr> down to <Integer Literal>, and the token
    for (const std::int32_t n : oOne.tChain) EXPECT_EQ(oFolded.tShownBy[static_cast<std::size_t>(n)], oFolded.tRoots[3]);
    // Unfolded, the same forest shows every node the steps made.
    const tParseForest oWhole = WalkForest(oWalk, false);
    EXPECT_EQ(oWhole.tNodes.size(), oWalk.Tree().Nodes().size());
    EXPECT_EQ(oFolded.tNodes.size(), 9u);

    // One step further the product becomes the next level up (the sum's right
    // operand reaches <Mod Expr> two reductions later); a step back takes it away.
    const std::size_t lBefore = oWhole.tNodes.size();
    oWalk.Step();
    EXPECT_EQ(WalkForest(oWalk, false).tNodes.size(), lBefore + 1);
    EXPECT_EQ(WalkForest(oWalk, true).Text(), oFolded.Text().substr(0, oFolded.Text().find("<Mult Expr> ::=")) +
                                                  "<IntDiv Expr> \u2026 <Mult Expr> ::= <Mult Expr> '*' <Sign Expr>\n"
                                                  "  <Mult Expr> \u2026 Integer \"2\"\n"
                                                  "  '*' \"*\"\n"
                                                  "  <Sign Expr> \u2026 Integer \"3\"\n");
    ASSERT_TRUE(oWalk.StepBack());
    EXPECT_EQ(WalkForest(oWalk, true).Text(), oFolded.Text());
}

TEST(ParseForest, TheFinishedTreeOfOnePlusTwoTimesThreeFolded) {
    cParseStepper oWalk(DialectSteps("x = 1 + 2 * 3\r\n"));
    oWalk.Continue();
    ASSERT_EQ(oWalk.Steps().back().What, ParseStep::Kind::Accept);
    const tParseForest oFolded = WalkForest(oWalk, true);
    EXPECT_EQ(oFolded.Text(),
              "<Program> \u2026 <Top Lines> ::= <Top Lines> <Top Line>\n"
              "  <Top Lines> ::= \n"
              "  <Top Line> \u2026 <Line> ::= <Simple Statement> <NL>\n"
              "    <Simple Statement> \u2026 <Assignment> ::= <Name> = <Expr>\n"
              "      <Name> \u2026 Identifier \"x\"\n"
              "      = \"=\"\n"
              "      <Expr> \u2026 <Add Expr> ::= <Add Expr> '+' <Mod Expr>\n"
              "        <Add Expr> \u2026 Integer \"1\"\n"
              "        '+' \"+\"\n"
              "        <Mod Expr> \u2026 <Mult Expr> ::= <Mult Expr> '*' <Sign Expr>\n"
              "          <Mult Expr> \u2026 Integer \"2\"\n"
              "          '*' \"*\"\n"
              "          <Sign Expr> \u2026 Integer \"3\"\n"
              "    <NL> \u2026 NewLine \"\\r\\n\"\n");
    // The expression alone: 7 nodes folded, where the tree has 38 (the 10 levels
    // from <Expr> to the sum, the operands 1 in 10 nodes, 2 * 3 in 3 + 7 + 1 + 6, and '+').
    const tParseForest oTree = WalkForest(oWalk, false);
    auto count = [](const tParseForest& o, const std::string& sTop) {
        // The nodes under the first node whose text starts with sTop, itself included.
        std::size_t lStart = 0;
        while (lStart < o.tNodes.size() && o.tNodes[lStart].sText.rfind(sTop, 0) != 0) ++lStart;
        if (lStart == o.tNodes.size()) return std::size_t{0};
        std::size_t lCount = 0;
        for (std::vector<std::int32_t> tWork{static_cast<std::int32_t>(lStart)}; !tWork.empty(); ++lCount) {
            const std::int32_t n = tWork.back();
            tWork.pop_back();
            for (const std::int32_t c : o.tNodes[static_cast<std::size_t>(n)].tChildren) tWork.push_back(c);
        }
        return lCount;
    };
    EXPECT_EQ(count(oFolded, "<Expr>"), 7u);
    EXPECT_EQ(count(oTree, "<Expr>"), 38u);
    EXPECT_EQ(oTree.tNodes.size(), oWalk.Tree().Nodes().size());
    // Unfolded, the finished forest is the parse tree itself (ParseTree::Text adds the spans).
    std::string sTree;
    for (const std::string& sLine : {std::string("<Program> ::= <Top Lines>\n"), std::string("  <Top Lines> ::= <Top Lines> <Top Line>\n")})
        sTree += sLine;
    EXPECT_EQ(oTree.Text().substr(0, sTree.size()), sTree);
    const std::string sWhole = oTree.Text();
    EXPECT_EQ(std::count(sWhole.begin(), sWhole.end(), '\n'), static_cast<std::ptrdiff_t>(oWalk.Tree().Nodes().size()));
}
}  // namespace
}  // namespace nbx::test
