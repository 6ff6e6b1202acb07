// The table model's small classes: sets, symbol and rule texts, arrays and stacks.

#include <gtest/gtest.h>

#include "RecordingHost.h"
#include "grammar/FAState.h"
#include "grammar/LRActionTable.h"
#include "grammar/NumberSet.h"
#include "grammar/ObjectArray.h"
#include "grammar/Reduction.h"
#include "grammar/Rule.h"
#include "grammar/Symbol.h"
#include "grammar/TokenStack.h"

namespace nbx {
namespace {

// Reads the members in stored order, so comparing the result checks sorting and duplicates as well
// as content.
std::vector<std::int16_t> Members(const NumberSet& s) {
    std::vector<std::int16_t> t;
    for (std::int32_t i = 0; i < s.Count(); ++i) t.push_back(s.Member(i));
    return t;
}

TEST(NumberSet, KeepsDistinctMembersInAscendingOrder) {
    NumberSet s;
    for (char c : std::string("cabca")) s.Add(c);
    EXPECT_EQ(Members(s), (std::vector<std::int16_t>{'a', 'b', 'c'}));
    EXPECT_FALSE(s.HasMember('d'));
    EXPECT_TRUE(s.HasMember('b'));
    // An index out of range reads as 0, which is also a possible member, so callers must go by
    // Count to tell the two apart.
    EXPECT_EQ(s.Member(3), 0);
    EXPECT_EQ(s.Member(-1), 0);

    // Code units above 0x7FFF are negative numbers and still sort and match.
    NumberSet w;
    // The cast turns 0xFFFF into -1 and 0x8000 into -32768, so both sort before 'a' (97), while
    // 0x7FFF stays the largest. Five adds leave four members because 0x61 comes twice.
    for (int i : {0xFFFF, 0x61, 0x8000, 0x7FFF, 0x61}) w.Add(static_cast<std::int16_t>(i));
    EXPECT_EQ(Members(w), (std::vector<std::int16_t>{-32768, -1, 'a', 0x7FFF}));
    EXPECT_TRUE(w.HasMember(static_cast<std::int16_t>(0xFFFF)));
    // 0 and -32767 fall in gaps between stored members, so the search has to miss between two
    // neighbours, not just past the ends.
    EXPECT_FALSE(w.HasMember(0));
    EXPECT_FALSE(w.HasMember(-32767));

    NumberSet e;
    EXPECT_FALSE(e.HasMember(0));
    w.Clear();
    EXPECT_EQ(w.Count(), 0);
}

TEST(NumberSet, AddUnitsMatchesAddingOneByOne) {
    // Unsorted with repeats and units above 0x7FFF, sorted, a repeat at the end of
    // an ascending run, units ascending as unsigned numbers but not as signed ones,
    // one unit; into a fresh set and into one that already has members: the same
    // set as Add one unit at a time.
    const std::u16string tCases[] = {u"cabca\uFFFF\u8000a", u"abcdefgh", u"", u"zz\u7FFFa", u"abcc",
                                     u"a\u7FFF\u8000\uFFFF", u"q"};
    // Add serves as the reference. In the sixth case the units rise as unsigned numbers, but as
    // signed ones they run 97, 32767, -32768, -1, so appending them in the given order would break
    // the sorting that lookups and Member rely on.
    for (const std::u16string& sUnits : tCases) {
        for (const bool bFresh : {true, false}) {
            NumberSet oBulk, oOne;
            // With 'b' already present, "abcdefgh" must put 'a' before it and must not store 'b'
            // twice, which plain appending would get wrong.
            if (!bFresh) {
                oBulk.Add('b');
                oOne.Add('b');
            }
            oBulk.AddUnits(sUnits);
            for (const char16_t c : sUnits) oOne.Add(static_cast<std::int16_t>(c));
            EXPECT_EQ(Members(oBulk), Members(oOne)) << (bFresh ? "fresh set" : "set with members");
        }
    }
}

TEST(Symbol, TextByKind) {
    struct Case {
        const char* sName;
        std::int32_t lKind;
        const char* sText;
    };
    // The kind picks the wrapping: angle brackets for a nonterminal, none for a terminal,
    // parentheses for the other kinds here. Inside a terminal each special character is quoted on
    // its own, so "<>" becomes '<''>', and a lone quote is doubled; letters, dots and underscores
    // stay bare.
    const Case tCases[] = {
        {"<>", kSymbolTerminal, "'<''>'"},
        {"If", kSymbolTerminal, "If"},
        {"Stmt", kSymbolNonterminal, "<Stmt>"},
        {"EOF", kSymbolEnd, "(EOF)"},
        {"Error", kSymbolError, "(Error)"},
        {"Blank", kSymbolWhitespace, "(Blank)"},
        {"'", kSymbolTerminal, "''"},
        {"a|b-c+d*e?f(g)h[i]j{k}l!m\"n", kSymbolTerminal, "a'|'b'-'c'+'d'*'e'?'f'('g')'h'['i']'j'{'k'}'l'!'m'\"'n"},
        {"x.y_z", kSymbolTerminal, "x.y_z"},
    };
    for (const Case& c : tCases) EXPECT_EQ(Symbol(c.sName, c.lKind, 0).Text(), c.sText) << c.sName;
    const Symbol fresh;
    // A symbol not yet placed in a table has index -1, since 0 is a real slot.
    EXPECT_EQ(fresh.TableIndex(), -1);
    EXPECT_EQ(fresh.Kind(), 0);
    EXPECT_EQ(fresh.Name(), "");
}

TEST(Rule, TextAndTrimmability) {
    auto list = std::make_shared<Symbol>("List", kSymbolNonterminal, 5);
    auto item = std::make_shared<Symbol>("Item", kSymbolNonterminal, 6);
    auto comma = std::make_shared<Symbol>(",", kSymbolTerminal, 2);
    auto lt = std::make_shared<Symbol>("<", kSymbolTerminal, 3);

    // An empty body is legal; the text then keeps the space after the arrow.
    Rule empty(0, list);
    EXPECT_EQ(empty.Text(), "<List> ::= ");
    EXPECT_EQ(empty.SymbolCount(), 0);
    EXPECT_FALSE(empty.ContainsOneNonterminal());
    EXPECT_EQ(empty.Symbols(0), nullptr);

    Rule many(1, list);
    many.AddSymbol(item);
    many.AddSymbol(comma);
    many.AddSymbol(lt);
    many.AddSymbol(list);
    // Body symbols are written with their own Text, which is why '<' is quoted and the comma is
    // not.
    EXPECT_EQ(many.Text(), "<List> ::= <Item> , '<' <List>");
    EXPECT_EQ(many.SymbolCount(), 4);
    EXPECT_EQ(many.Symbols(2), lt);
    EXPECT_EQ(many.Symbols(4), nullptr);
    EXPECT_EQ(many.TableIndex(), 1);
    EXPECT_FALSE(many.ContainsOneNonterminal());

    // Only a body of exactly one symbol, and that a nonterminal, counts as a unit rule, the kind a
    // parser can trim; one terminal does not.
    Rule unit(2, list);
    unit.AddSymbol(item);
    EXPECT_TRUE(unit.ContainsOneNonterminal());
    Rule terminal(3, list);
    terminal.AddSymbol(comma);
    EXPECT_FALSE(terminal.ContainsOneNonterminal());
    Rule broken(4, nullptr);  // a table that names missing symbols
    broken.AddSymbol(nullptr);
    EXPECT_FALSE(broken.ContainsOneNonterminal());
    EXPECT_EQ(broken.Text(), "<> ::= ");
}

TEST(ObjectArray, SlotsOutOfRangeAreEmptyAndIgnored) {
    ObjectArray<Symbol> a;
    a.ReDimension(2);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.Member(0), nullptr);
    auto s = std::make_shared<Symbol>("A", 1, 0);
    a.SetMember(1, s);
    // Writing to a slot outside the range is dropped and does not grow the array; ReDimension and
    // Add are the ways to grow it.
    a.SetMember(2, s);
    a.SetMember(-1, s);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.Member(1), s);
    EXPECT_EQ(a.Member(2), nullptr);
    EXPECT_EQ(a.Member(-1), nullptr);
    a.ReDimension(3);
    EXPECT_EQ(a.Member(1), s);  // growing keeps what is there
    // Add appends after the last slot even though slot 2 is still empty, so the count goes from 3
    // to 4.
    a.Add(s);
    EXPECT_EQ(a.Count(), 4);
    a.ReDimension(1);
    EXPECT_EQ(a.Member(1), nullptr);
    // A negative size is taken as 0.
    a.ReDimension(-5);
    EXPECT_EQ(a.Count(), 0);

    test::RecordingHost host;
    a.Add(s);
    // Pop on the plain array removes nothing: it reports through the host's message box and the
    // count stays at 1.
    a.Pop(&host);
    EXPECT_EQ(host.mtBoxes, std::vector<std::string>{"Pop on ObjectArray"});
    EXPECT_EQ(a.Count(), 1);
}

TEST(FAState, AcceptSymbolAndEdges) {
    FAState st;
    EXPECT_EQ(st.AcceptSymbol(), -1);
    st.SetAcceptSymbol(7);
    EXPECT_EQ(st.AcceptSymbol(), 7);
    // Symbol 0 is a real accept symbol, so code must test for -1, not for zero, to find a state
    // that does not accept.
    st.SetAcceptSymbol(0);
    EXPECT_EQ(st.AcceptSymbol(), 0);
    st.SetAcceptSymbol(-1);
    EXPECT_EQ(st.AcceptSymbol(), -1);

    auto set = std::make_shared<NumberSet>();
    // The arguments are the set, the target state and the set's table index; the edge holds the
    // shared set itself along with that index.
    st.AddEdge(set, 3, 1);
    st.AddEdge(set, 2, 1);  // edges are kept as given, never merged
    ASSERT_EQ(st.EdgeCount(), 2);
    EXPECT_EQ(st.Edge(0)->Target, 3);
    EXPECT_EQ(st.Edge(1)->Target, 2);
    EXPECT_EQ(st.Edge(1)->Characters, set);
    EXPECT_EQ(st.Edge(1)->SetIndex, 1);
    EXPECT_EQ(st.Edge(2), nullptr);
}

TEST(LRActionTable, FindsTheFirstActionForASymbol) {
    auto a = std::make_shared<Symbol>("a", kSymbolTerminal, 3);
    auto b = std::make_shared<Symbol>("b", kSymbolTerminal, 4);
    LRActionTable t;
    t.AddItem(nullptr, kActionShift, 9);  // a damaged slot matches nothing, not even -1
    t.AddItem(b, kActionShift, 1);
    t.AddItem(a, kActionReduce, 2);
    t.AddItem(a, kActionShift, 3);
    EXPECT_EQ(t.Count(), 4);
    // The lookup takes a symbol's table index and returns a position in this list, to be passed to
    // Item. Symbol 3 is listed at positions 2 and 3, and the earlier one, the reduce, wins.
    EXPECT_EQ(t.ActionIndexForSymbol(3), 2);
    EXPECT_EQ(t.ActionIndexForSymbol(4), 1);
    EXPECT_EQ(t.ActionIndexForSymbol(5), -1);
    EXPECT_EQ(t.ActionIndexForSymbol(-1), -1);
    EXPECT_EQ(t.Item(2)->Value, 2);
    EXPECT_EQ(t.Item(2)->Action, kActionReduce);
    EXPECT_EQ(t.Item(2)->SymbolIndex(), 3);
    EXPECT_EQ(t.Item(0)->SymbolIndex(), -1);
    EXPECT_EQ(t.Item(4), nullptr);
    EXPECT_EQ(t.Item(-1), nullptr);
}

TEST(TokenStack, PushPopAndOutOfRangeReads) {
    TokenStack s;
    // Popping an empty stack gives null, so callers must check the result.
    EXPECT_EQ(s.Pop(), nullptr);
    EXPECT_EQ(s.Top(), nullptr);
    auto t1 = std::make_shared<Token>();
    auto t2 = std::make_shared<Token>();
    s.Push(t1);
    s.Push(t2);
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Top(), t2);
    EXPECT_EQ(s.Member(0), t1);
    EXPECT_EQ(s.Member(2), nullptr);
    // Member 0 is the bottom of the stack. Both entries are now t2, and the write to position 5 is
    // ignored, so one Pop leaves a count of 1.
    s.SetMember(0, t2);
    s.SetMember(5, t1);
    EXPECT_EQ(s.Member(0), t2);
    EXPECT_EQ(s.Pop(), t2);
    EXPECT_EQ(s.Count(), 1);
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
}

TEST(Token, DataHoldsTextOrObject) {
    auto sym = std::make_shared<Symbol>("id", kSymbolTerminal, 3);
    Token t(sym, Token::DataValue(std::u16string(u"caf\u00e9")));
    // Text is kept as UTF-16 and converted to UTF-8 on reading: the single unit 0x00E9 becomes the
    // two bytes C3 A9.
    EXPECT_EQ(t.DataText(), "caf\xC3\xA9");
    EXPECT_EQ(t.DataUtf16(), u"caf\u00e9");
    EXPECT_EQ(t.DataObject(), nullptr);
    EXPECT_EQ(t.Kind(), kSymbolTerminal);
    EXPECT_EQ(t.Name(), "id");
    EXPECT_EQ(t.TableIndex(), 3);

    auto r = std::make_shared<Reduction>(nullptr, 2);
    // Setting an object replaces the text, so a token holds one or the other; the reader that does
    // not fit gives null or an empty string.
    t.SetData(std::shared_ptr<ParseObject>(r));
    EXPECT_EQ(t.DataObject(), r);
    EXPECT_EQ(t.DataText(), "");
    // The constructor's count creates the token slots up front, so the valid indexes are 0 and 1.
    EXPECT_EQ(r->TokenCount(), 2);
    EXPECT_EQ(r->Tokens(2), nullptr);
    EXPECT_EQ(r->Tag(), 0);

    const Token bare;
    EXPECT_TRUE(bare.DataIsEmpty());
    // Without a symbol the token answers -1 for the kind, unlike a default Symbol, whose kind is
    // 0.
    EXPECT_EQ(bare.Kind(), -1);
    EXPECT_EQ(bare.TableIndex(), -1);
    EXPECT_EQ(bare.Text(), "");
}

}  // namespace
}  // namespace nbx
