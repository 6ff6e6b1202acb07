/*
 * Checks the compiler's name tables and the errors raised around them. A symbol table holds the
 * names of one scope; the entry of a procedure carries a cFuncInfos with its parameters, its start
 * address and a further symbol table for its inner scope, which is why a listing of the outer
 * table descends into the inner ones. cResSymbols takes such an entry and turns a reserved name
 * into the code of a built-in. A name that is already taken is refused with a null result, while a
 * full table, an unusable reserved entry and a compile error arrive as a cError, whose fields the
 * tests compare after catching it.
 */
#include "compiler/cSymbTable.h"

#include "common/cError.h"
#include "compiler/cCompilerError.h"
#include "compiler/cResSymbols.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace nbx {
namespace {

using ::testing::ElementsAre;

// Variables, constants and procedures share one set of names, so a constant or function is refused
// when a variable has its name in another case. A refusal gives null and leaves the count as it
// was.
TEST(cSymbTable, AddRefusesEmptyMissingAndNamesEqualApartFromCase) {
    cSymbTable t;
    ASSERT_NE(t.AddVar("total", kSymVar, kAccPrivate), nullptr);
    EXPECT_EQ(t.AddVar("Total", kSymVar, kAccPrivate), nullptr);
    EXPECT_EQ(t.AddVar("TOTAL", kSymConst, kAccPublic), nullptr);
    EXPECT_EQ(t.AddFunc("toTal", kSymFunc, kAccPublic), nullptr);
    EXPECT_EQ(t.AddVar("", kSymVar, kAccPrivate), nullptr);
    EXPECT_EQ(t.Add(nullptr), nullptr);
    EXPECT_EQ(t.Count(), 1);
    // A refused procedure entry does not leave its scope behind anywhere.
    EXPECT_EQ(t.Item(1)->oFuncInfos, nullptr);
    // Items are numbered from 1, so with a single entry both 2 and 0 are out of range and give
    // null.
    EXPECT_EQ(t.Item(2), nullptr);
    EXPECT_EQ(t.Item(0), nullptr);
}

TEST(cSymbTable, SearchIgnoresCaseUnlessAskedAndFindsTheFirst) {
    cSymbTable t;
    auto a = t.AddVar("Alpha", kSymVar, kAccPrivate);
    auto b = t.AddFunc("Beta", kSymSub, kAccPublic);
    // The second argument asks for an exact match of case. The result is compared as a pointer: it
    // must be the stored entry itself, not an equal copy.
    EXPECT_EQ(t.Search("alpha", false), a);
    EXPECT_EQ(t.Search("BETA", false), b);
    EXPECT_EQ(t.Search("alpha", true), nullptr);
    EXPECT_EQ(t.Search("Alpha", true), a);
    EXPECT_EQ(t.Search("gamma", false), nullptr);
    EXPECT_EQ(t.Search("", false), nullptr);
}

TEST(cSymbTable, SlotsCountOnlyVariablesAndConstants) {
    cSymbTable t;
    EXPECT_EQ(t.GetVarIndex("absent"), -1);  // no storage at all
    t.AddFunc("print", kSymSub, kAccReserved);
    EXPECT_EQ(t.GetVarIndex("absent"), -1);
    t.AddVar("a", kSymVar, kAccPrivate);
    t.AddFunc("f", kSymFunc, kAccPublic);
    t.AddVar("K", kSymConst, kAccPublic);
    t.AddFunc("s", kSymSub, kAccPrivate);
    t.AddVar("b", kSymVar, kAccPublic);
    // Procedures are passed over in the numbering: print, f and s take no slot, so a, K and b get
    // 0, 1 and 2 although they are the second, fourth and sixth entries.
    EXPECT_EQ(t.GetVarIndex("A"), 0);
    EXPECT_EQ(t.GetVarIndex("k"), 1);
    EXPECT_EQ(t.GetVarIndex("B"), 2);
    // A name without storage, present or not, gives the storage count minus 1.
    EXPECT_EQ(t.GetVarIndex("f"), 2);
    // Three names have storage here, so a name without any gives 3 - 1 = 2, the same as b. The
    // result alone does not tell whether a name has a slot; a caller must know that beforehand.
    EXPECT_EQ(t.GetVarIndex("nothing"), 2);
    EXPECT_EQ(t.CountType(kSymVar), 2);
    EXPECT_EQ(t.CountType(kSymConst), 1);
    EXPECT_EQ(t.CountType(kSymFunc), 1);
    EXPECT_EQ(t.CountType(kSymSub), 2);
    EXPECT_EQ(t.CountType(0), 0);
    EXPECT_EQ(t.Count(), 6);
}

TEST(cSymbTable, ScopeOfMoreThan32767NamesIsAnError) {
    cSymbTable t;
    for (int i = 0; i < cSymbTable::kMaxEntries; ++i) ASSERT_NE(t.AddVar("v" + std::to_string(i), kSymVar, 2), nullptr);
    EXPECT_EQ(t.Count(), 32767);
    // All entries are variables, so slots equal positions, and the last of 32767 names has slot
    // 32766.
    EXPECT_EQ(t.GetVarIndex("v32766"), 32766);
    // A repeated name is still refused quietly; only a genuinely new entry overflows.
    EXPECT_EQ(t.AddVar("V0", kSymVar, 2), nullptr);
    try {
        // FAIL() returns from the test, so the count below is reached only after the error was
        // raised.
        t.AddVar("one_more", kSymVar, 2);
        FAIL() << "no error raised";
    } catch (const cError& e) {
        EXPECT_EQ(e.Number(), kErrGeneral);
        EXPECT_EQ(e.Source(), "cSymbTable.Add");
    }
    // The error comes before anything is stored, so the full table is unchanged.
    EXPECT_EQ(t.Count(), 32767);
}

// Unlike a symbol table, the parameter list does not refuse a repeated name: both x entries stay,
// each with its own modifier. The inner scope exists, empty, from construction on, so callers can
// add to it at once.
TEST(cFuncInfos, ParametersKeepOrderAndRepeatedNames) {
    cFuncInfos fi;
    ASSERT_NE(fi.oSymbTable, nullptr);
    EXPECT_EQ(fi.oSymbTable->Count(), 0);
    EXPECT_EQ(fi.lInstrPointer, 0);
    auto p1 = fi.AddParam(kParmByVal, "x");
    auto p2 = fi.AddParam(kParmNone, "x");
    auto p3 = fi.Add(std::make_shared<cFuncParam>(cFuncParam{kParmByRef, "y"}));
    ASSERT_EQ(fi.oCollParams.size(), 3u);
    EXPECT_EQ(fi.oCollParams[0], p1);
    EXPECT_EQ(fi.oCollParams[1], p2);
    EXPECT_EQ(fi.oCollParams[2], p3);
    EXPECT_EQ(p1->iParmMod, kParmByVal);
    EXPECT_EQ(p2->sParmName, "x");
    EXPECT_EQ(p3->iParmMod, kParmByRef);
}

TEST(cSymbTable, ListingOfAProcedureAndItsScope) {
    cSymbTable g;
    g.AddFunc("print", kSymSub, kAccReserved)->oFuncInfos->lInstrPointer = -1;
    g.AddVar("Count", kSymConst, kAccPublic);
    auto twice = g.AddFunc("Twice", kSymFunc, kAccPublic);
    twice->oFuncInfos->lInstrPointer = 40;
    // Names need to be unique only within one table, so the function's scope can hold a variable
    // with the function's own name.
    twice->oFuncInfos->oSymbTable->AddVar("Twice", kSymVar, kAccNone);
    twice->oFuncInfos->oSymbTable->AddVar("n", kSymVar, kAccNone);
    twice->oFuncInfos->oSymbTable->AddVar("t", kSymVar, kAccPrivate);
    auto odd = std::make_shared<cSymbTableEl>();  // kind 0 and level 0 list no words
    odd->sName = "odd";
    odd->iAccMod = kAccNone;
    g.Add(odd);

    LineList lst;
    // A listing with indent 0 clears the list first, so this line must be gone from the result.
    lst.AddItem("stale line");
    g.Output(0, lst);
    // The numbers are positions from 0 over all entries, not variable slots: Count is listed as
    // 00001 but would have slot 0, because print has no storage. An entry without a kind keeps the
    // space after the missing word, hence the two spaces before odd.
    EXPECT_THAT(lst.Lines(), ElementsAre("+ 00000 [RESERVED] Sub print addr:-1",
                                         "+ 00001 [PUBLIC] Const Count",
                                         "+ 00002 [PUBLIC] Func Twice addr:40",
                                         "+----- 00000 Var Twice",
                                         "+----- 00001 Var n",
                                         "+----- 00002 [PRIVATE] Var t",
                                         "+ 00003  odd"));

    // An indented listing appends without clearing.
    twice->oFuncInfos->oSymbTable->Output(5, lst);
    // The 7 lines of the full listing stay and the 3 names of the inner scope follow, which makes
    // 10.
    EXPECT_EQ(lst.Lines().size(), 10u);
    EXPECT_EQ(lst.Lines()[9], "+----- 00002 [PRIVATE] Var t");

    cSymbTable empty;
    empty.Output(0, lst);
    // Even an empty table clears the list when the indent is 0.
    EXPECT_TRUE(lst.Lines().empty());
}

TEST(cResSymbols, MapsTheSixNamesInAnyCase) {
    const struct {
        const char* sName;
        std::int32_t iCode;
    } tCases[] = {{"print", kFnPrint}, {"MsgBox", kFnMsgBox}, {"CLNG", kFnCLng},
                  {"cStr", kFnCStr},   {"InputBox", kFnInputBox}, {"Rnd", kFnRnd}};
    cResSymbols r;
    for (const auto& c : tCases) {
        // Only the name and the access level are set, so these two must be enough to find the
        // code; the kind plays no part.
        cSymbTableEl el;
        el.sName = c.sName;
        el.iAccMod = kAccReserved;
        EXPECT_EQ(r.GetPFuncCode(el), c.iCode) << c.sName;
    }
}

// A known name is not enough without the reserved level, and the level is not enough without a
// known name. The whole name has to match: printer begins with print and is still unknown.
TEST(cResSymbols, RefusesUnreservedAndUnknownEntries) {
    cResSymbols r;
    const struct {
        const char* sName;
        std::int32_t iAccMod;
        const char* sDescription;
    } tCases[] = {
        {"print", kAccPublic, "This is not a Reserved Symbol"},
        {"print", kAccNone, "This is not a Reserved Symbol"},
        {"printer", kAccReserved, "Unknown Reserved Symbol"},
        {"", kAccReserved, "Unknown Reserved Symbol"},
    };
    for (const auto& c : tCases) {
        cSymbTableEl el;
        el.sName = c.sName;
        el.iAccMod = c.iAccMod;
        try {
            r.GetPFuncCode(el);
            // Unlike FAIL(), this records the failure and lets the remaining cases run.
            ADD_FAILURE() << c.sName << " accepted";
        } catch (const cError& e) {
            EXPECT_EQ(e.Number(), kErrGeneral);
            EXPECT_EQ(e.Source(), "cPFunc.GetPFuncCode");
            EXPECT_EQ(e.Description(), c.sDescription) << c.sName;
        }
    }
}

TEST(cCompilerError, TextsOfTheTwelveErrors) {
    // The index is the error number. The blanks at 0 and 13 stand for the numbers just outside the
    // range 1 to 12, which give an empty text instead of an error.
    const char* tTexts[] = {"",
                            "Assignment To Constant Not Permitted",
                            "Assignment To Function/Sub Not Permitted",
                            "Constant Must Have a Value",
                            "Variable/Function Already Defined",
                            "Ambiguous Name Detected",
                            "Variable/Function Not Defined",
                            "Not Implemented Yet",
                            "Sub Cannot Return a Value",
                            "Cannot Use 'Reserved' Word",
                            "Access Modifiers Not Allower Here",
                            "Cannot Redefine Reserved Words",
                            "Wrong Number of Parameters",
                            ""};
    cCompilerError ce;
    for (int i = 0; i <= 13; ++i) EXPECT_EQ(ce.ErrToString(i), tTexts[i]) << i;
    EXPECT_EQ(ce.ErrToString(-1), "");
}

// Only the error number is in hexadecimal; line and column stay decimal. Error 26 is 1 * 16 + 10,
// so 1A, and as it has no text, the spaces on both sides of the text meet before "Line:".
TEST(cCompilerError, DescriptionCarriesHexNumberLineAndColumn) {
    const struct {
        std::int32_t iErr, lRow, lCol;
        const char* sDescription;
    } tCases[] = {
        {6, 12, 5, "(6) Variable/Function Not Defined Line: 12 Col: 5"},
        {10, 1, 1, "(A) Access Modifiers Not Allower Here Line: 1 Col: 1"},
        {11, 300, 17, "(B) Cannot Redefine Reserved Words Line: 300 Col: 17"},
        {12, 7, 40, "(C) Wrong Number of Parameters Line: 7 Col: 40"},
        {26, 2, 3, "(1A)  Line: 2 Col: 3"},
    };
    cCompilerError ce;
    for (const auto& c : tCases) {
        try {
            ce.RaiseError(c.iErr, c.lRow, c.lCol);
            ADD_FAILURE() << "no error raised";
        } catch (const cError& e) {
            EXPECT_EQ(e.Number(), kErrGeneral);
            EXPECT_EQ(e.Source(), "");
            EXPECT_EQ(e.Description(), c.sDescription);
        }
    }
}

}  // namespace
}  // namespace nbx
