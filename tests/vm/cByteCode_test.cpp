/*
 * Checks how cByteCode lays out instructions as a flat run of Value cells, an opcode followed by
 * its operands, and how it lists them as text. The builders append cells and put an IROW mark in
 * front when the source row changes, so one call may add two cells more than the instruction
 * itself. Later changes go through SetData, which writes a raw cell, or SetIstroParam, which finds
 * an operand behind such marks. The tests therefore compare whole cell sequences, then growth of
 * the room, errors on bad addresses and the listing. Cells and ExpectNotPresent are the shared
 * helpers.
 */
#include "vm/cByteCode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/cError.h"
#include "VmTestUtil.h"

namespace nbx {
namespace {

using ::testing::ElementsAre;
using test::Listing;

// The cells of a store from 0 to Count()-1, as their text forms joined by ",".
std::string Cells(const cByteCode& c) {
    // Row marks are ordinary cells and appear here as "14," and the row. Room reserved beyond
    // Count() is left out.
    std::string s;
    for (std::int32_t i = 0; i < c.Count(); ++i) {
        if (i) s += ",";
        s += c.GetData(i).ToText();
    }
    return s;
}

// Passes only if f throws a cError with the general number, the given source and this fixed
// description. A different exception type is not caught here and fails the test in gtest itself.
void ExpectNotPresent(const std::function<void()>& f, const char* sSource) {
    try {
        f();
        ADD_FAILURE() << "no error from " << sSource;
    } catch (const cError& e) {
        EXPECT_EQ(e.Number(), kErrGeneral);
        EXPECT_EQ(e.Source(), sSource);
        EXPECT_EQ(e.Description(), "Instruction Not Present");
    }
}

// Floating operands are listed through their text form, so the expected lines hold only with a
// fixed separator.
class ByteCodeTest : public ::testing::Test {
protected:
    void SetUp() override { Value::SetDecimalSeparator('.'); }
    void TearDown() override { Value::ResetDecimalSeparator(); }
};

// The table is indexed by opcode and counts the opcode cell itself, so ICONST with two operands
// has length 3. Numbers outside the table give 0, which a walk through the code must not take as a
// step, or it would never move on.
TEST_F(ByteCodeTest, InstructionTableLengths) {
    const std::int32_t expected[] = {1, 3, 1, 3, 2, 2, 3, 3, 1, 1, 2, 1, 2, 2, 2, 2};
    static_assert(std::size(expected) == kOpCodeCount, "one expected length per opcode");
    for (std::int32_t op = 0; op < kOpCodeCount; ++op) EXPECT_EQ(cByteCode::IstroSize(op), expected[op]) << op;
    EXPECT_EQ(cByteCode::IstroSize(kOpCodeCount), 0);
    EXPECT_EQ(cByteCode::IstroSize(-1), 0);
}

TEST_F(ByteCodeTest, RowMarksAndCount) {
    cByteCode c;
    EXPECT_EQ(c.Count(), 0);
    c.Add_IConst(1, Value(7), 1);  // row 1: no mark before the first row change
    EXPECT_EQ(c.Count(), 3);
    c.Add_IConst(1, Value(8), 1);
    c.Add_IChop(5);
    c.Add_IChop(5);  // same row: one mark
    c.Add_IChop(1);  // back to an earlier row: a new mark
    c.Add_INOp();    // never marked
    c.Add_IEnd(9);
    // Read as instructions: two ICONST of three cells, mark 14,5, two ICHOP, mark 14,1, ICHOP, the
    // unmarked INOP, mark 14,9 and IEND.
    EXPECT_EQ(Cells(c), "1,1,7,1,1,8,14,5,8,8,14,1,8,0,14,9,11");
    EXPECT_EQ(c.Row(), 9);

    cByteCode d;
    // A new store already stands at row 1, so starting at row 5 costs a two-cell mark before the
    // three cells of ICONST.
    d.Add_IConst(1, Value(7), 5);
    EXPECT_EQ(d.Count(), 5);
}

// Every row given is 1, so no marks come in between and the cells are just the opcodes with their
// operands in order.
TEST_F(ByteCodeTest, EveryBuilderLaysOutItsCells) {
    cByteCode c;
    c.Add_INOp();
    c.Add_IConst(2, Value("s"), 1);
    c.Add_IFrame(1);
    c.Add_IFCall(40, 2, 1);
    c.Add_IPCall(3, 1);
    c.Add_INData(4, 1);
    c.Add_IStore(5, true, 1);
    c.Add_IFetch(6, false, 1);
    c.Add_IChop(1);
    c.Add_IReturn(1);
    c.Add_IJump(50, 1);
    c.Add_IEnd(1);
    c.Add_IBinOp(17, 1);
    c.Add_IUnOp(2, 1);
    c.Add_IPopJF(60, 1);
    EXPECT_EQ(Cells(c), "0,1,2,s,2,3,40,2,4,3,5,4,6,5,True,7,6,False,8,9,10,50,11,12,17,13,2,15,60");
    // Opcodes and integer operands are 32-bit; the parameter count is 16-bit.
    EXPECT_EQ(c.GetData(0).Kind(), eValueKind::Int32);
    // Cells 5 to 7 are the IFCALL: opcode, address 40 and parameter count 2.
    EXPECT_EQ(c.GetData(6).Kind(), eValueKind::Int32);
    EXPECT_EQ(c.GetData(7).Kind(), eValueKind::Int16);
}

// Callers note Count() before calling a builder and patch the operand later, as the machine tests
// do for forward jumps. A mark may have gone in at that address, so SetIstroParam skips it first:
// here the mark fills cells 2 and 3, IPOPJF sits at 4 and its operand at 5, which is lJump + 3.
TEST_F(ByteCodeTest, SetIstroParamStepsOverRowMarks) {
    cByteCode c;
    c.Add_INData(0, 1);
    const std::int32_t lJump = c.Count();
    c.Add_IPopJF(0, 4);  // preceded by IROW 4 at lJump
    ASSERT_EQ(c.GetData(lJump).AsInt32(), IROW);
    c.SetIstroParam(Value(99), lJump, 1);
    EXPECT_EQ(c.GetData(lJump + 3).AsInt32(), 99);
    EXPECT_EQ(c.GetData(lJump + 1).AsInt32(), 4);  // the mark is untouched

    const std::int32_t lConst = c.Count();
    c.Add_IConst(1, Value(1), 4);  // no mark
    c.SetIstroParam(Value(3), lConst, 2);
    EXPECT_EQ(c.GetData(lConst + 2).AsInt32(), 3);
}

// Size() is the highest usable index and not a number of cells, so a room of 100 holds 101 cells
// and only the 102nd makes it grow.
TEST_F(ByteCodeTest, RoomGrowsBy100AndKeepsCells) {
    cByteCode c;
    EXPECT_EQ(c.Size(), 100);
    for (int i = 0; i < 101; ++i) c.Add_INOp();
    EXPECT_EQ(c.Size(), 100);  // indices 0..100 fit
    c.SetData(Value(123), 100);
    c.Add_INOp();  // cell 101
    EXPECT_EQ(c.Size(), 200);
    EXPECT_EQ(c.Count(), 102);
    EXPECT_EQ(c.GetData(100), Value(123));
    EXPECT_EQ(c.GetData(0), Value(0));
    EXPECT_TRUE(c.GetData(150).IsEmpty());  // in the room, never written
    EXPECT_TRUE(c.GetData(200).IsEmpty());
    for (int i = 0; i < 250; ++i) c.Add_IConst(1, Value(i), 1);
    // 102 cells plus 250 times 3 make 852, so the last index is 851 and the room is rounded up to
    // 900.
    EXPECT_EQ(c.Size(), 900);
    EXPECT_EQ(c.GetData(102 + 3 * 249 + 2), Value(249));
}

// The bounds are those of the room, not of Count(): SetData may write at index 98 although only
// two cells are in use, and Count() stays 2. SetIstroParam reports its errors under the source
// name "cByteCode.SetDataWithDBInfo".
TEST_F(ByteCodeTest, AccessOutsideTheRoomFailsAndChangesNothing) {
    cByteCode c;
    c.Add_IJump(5, 1);
    ExpectNotPresent([&] { c.GetData(-1); }, "cByteCode.GetData");
    ExpectNotPresent([&] { c.GetData(101); }, "cByteCode.GetData");
    ExpectNotPresent([&] { c.SetData(Value(1), 101); }, "cByteCode.SetData");
    ExpectNotPresent([&] { c.SetData(Value(1), -1); }, "cByteCode.SetData");
    ExpectNotPresent([&] { c.SetIstroParam(Value(1), -1, 1); }, "cByteCode.SetDataWithDBInfo");
    ExpectNotPresent([&] { c.SetIstroParam(Value(1), 101, 1); }, "cByteCode.SetDataWithDBInfo");
    // The operand itself would lie outside the room.
    ExpectNotPresent([&] { c.SetIstroParam(Value(1), 100, 1); }, "cByteCode.SetDataWithDBInfo");
    // Row marks up to the end of the room: stepping over them leaves the room.
    for (std::int32_t i = 98; i <= 100; i += 2) c.SetData(Value(std::int32_t{IROW}), i);
    ExpectNotPresent([&] { c.SetIstroParam(Value(1), 98, 1); }, "cByteCode.SetDataWithDBInfo");
    EXPECT_EQ(Cells(c), "10,5");
    EXPECT_EQ(c.GetData(99), Value());
}

TEST_F(ByteCodeTest, ListingOfAHandBuiltProgram) {
    cByteCode c;
    c.Add_INData(1, 1);
    c.Add_IFrame(3);
    c.Add_INData(1, 3);
    c.Add_IConst(2, Value("hello world"), 3);
    c.Add_IPCall(0, 3);
    c.Add_IChop(3);
    c.Add_IFetch(0, false, 3);
    c.Add_IPopJF(20, 3);
    c.Add_IEnd(1);
    EXPECT_EQ(Cells(c), "5,1,14,3,2,5,1,1,2,hello world,4,0,8,7,0,False,15,20,14,1,11");
    // Each line starts with the address of the opcode cell, so the numbers advance by the
    // instruction length: the mark at 2 takes two cells and IFRAME follows at 4. The local flag is
    // stored as False but listed as 0.
    EXPECT_THAT(Listing(c), ElementsAre("00000: INDATA 1", "00002: IROW row:3", "00004: IFRAME",
                                        "00005: INDATA 1", "00007: ICONST type:2 value:hello world",
                                        "00010: IPCALL id:0", "00012: ICHOP", "00013: IFETCH offset:0 local:0",
                                        "00016: IPOPJF addr:20", "00018: IROW row:1", "00020: IEND"));
}

TEST_F(ByteCodeTest, ListingLineOfEveryInstruction) {
    cByteCode c;
    c.Add_INOp();
    c.Add_IConst(3, Value(true), 1);
    c.Add_IConst(4, Value(2.5), 1);
    c.Add_IFCall(40, 2, 1);
    c.Add_IStore(5, true, 1);
    c.Add_IReturn(1);
    c.Add_IJump(50, 1);
    c.Add_IBinOp(17, 1);
    c.Add_IUnOp(1, 1);
    c.Add_IPopJF(60, 1);
    EXPECT_THAT(Listing(c),
                ElementsAre("00000: INOP", "00001: ICONST type:3 value:True", "00004: ICONST type:4 value:2.5",
                            "00007: IFCALL addr:40 pars:2", "00010: ISTORE offset:5 local:1", "00013: IRETURN",
                            "00014: IJUMP 50", "00016: IBINOP opcode:17", "00018: IUNOP opcode:1",
                            "00020: IPOPJF addr:60"));
    // The listing is formed on request, so changing the separator changes the line for code that
    // is already built.
    Value::SetDecimalSeparator(',');
    EXPECT_EQ(c.OutputIndex(4), "00004: ICONST type:4 value:2,5");
}

TEST_F(ByteCodeTest, ListingEdgeCases) {
    cByteCode empty;
    LineList l;
    l.AddItem("stale");
    // Output clears the list before it fills it, so even an empty program removes the stale line.
    empty.Output(l);
    EXPECT_TRUE(l.Lines().empty());

    cByteCode c;
    for (int i = 0; i < 100000; ++i) c.Add_INOp();
    c.Add_IEnd(1);
    // Addresses are padded to at least five digits; a sixth is written out and not cut off.
    EXPECT_EQ(c.OutputIndex(100000), "100000: IEND");
    EXPECT_EQ(c.OutputIndex(7), "00007: INOP");
}

TEST_F(ByteCodeTest, UnknownOpcodeStopsTheListing) {
    cByteCode c;
    c.Add_IChop(1);
    c.Add_INOp();
    c.Add_IEnd(1);
    // kOpCodeCount is the first number after the last opcode, and it replaces the INOP at address
    // 1.
    c.SetData(Value(kOpCodeCount), 1);
    EXPECT_EQ(c.OutputIndex(1), "00001: ");  // never fails itself
    c.SetData(Value("x"), 2);
    EXPECT_EQ(c.OutputIndex(2), "00002: ");
    // Cell 2 is made valid again, so the unknown opcode in cell 1 is the only thing that can stop
    // the full listing.
    c.SetData(Value(std::int32_t{INOP}), 2);

    LineList l;
    try {
        c.Output(l);
        ADD_FAILURE() << "no error";
    } catch (const cError& e) {
        EXPECT_EQ(e.Number(), kErrGeneral);
        EXPECT_EQ(e.Source(), "cByteCode.Output");
        EXPECT_EQ(e.Description(), "Unknown Instruction");
    }
    // The lines made before the error stay in the list, including the bare address of the bad
    // cell, which shows where the listing stopped.
    EXPECT_THAT(l.Lines(), ElementsAre("00000: ICHOP", "00001: "));

    // A floating opcode cell is no opcode either.
    c.SetData(Value(8.0), 1);
    EXPECT_THROW(c.Output(l), cError);
}

}  // namespace
}  // namespace nbx
