// The watch and the code map on hand-built bytecode: where instructions and rows
// lie, the names of cells through a call and while its arguments are prepared,
// pausing long runs, breakpoints, and code that fails or is missing.

#include "compiler/cSymbTable.h"
#include "vm/cByteCode.h"
#include "inspect/cCodeMap.h"
#include "inspect/cMachineWatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nbx::test {

namespace {

using tNames = std::vector<std::string>;

// g is the one global; f(p) has one local, loc, and returns p + p.
struct cCallProgram {
    std::shared_ptr<cByteCode> oCode = std::make_shared<cByteCode>();
    std::shared_ptr<cSymbTable> oSymbols = std::make_shared<cSymbTable>();
    std::int32_t lEntry = 0;

    cCallProgram() {
        oSymbols->AddVar("g", kSymVar, kAccPrivate);
        auto oF = oSymbols->AddFunc("f", kSymFunc, kAccPrivate);
        oF->oFuncInfos->oSymbTable->AddVar("f", kSymVar, kAccNone);
        oF->oFuncInfos->AddParam(1, "p");
        oF->oFuncInfos->oSymbTable->AddVar("p", kSymVar, kAccNone);
        oF->oFuncInfos->oSymbTable->AddVar("loc", kSymVar, kAccPrivate);
        oSymbols->AddFunc("print", kSymSub, kAccReserved)->oFuncInfos->lInstrPointer = -1;

        oCode->Add_INData(1, 1);            // 0
        oCode->Add_IJump(-1, 1);            // 2: over f
        lEntry = oCode->Count();            // 4
        oCode->Add_INData(1, 2);            //   IROW 2 at 4, INDATA at 6
        oCode->Add_IFetch(1, true, 2);      // 8
        oCode->Add_IFetch(1, true, 2);      // 11
        oCode->Add_IBinOp(kOpAdd, 2);       // 14
        oCode->Add_IStore(0, true, 2);      // 16
        oCode->Add_IReturn(2);              // 19
        oCode->SetIstroParam(Value(oCode->Count()), 2, 1);
        oCode->Add_IFrame(3);               // IROW 3 at 20, IFRAME at 22
        oCode->Add_INData(1, 3);            // 23
        oCode->Add_IConst(kTypeInteger, Value(std::int32_t{7}), 3);  // 25
        oCode->Add_IFCall(lEntry, 1, 3);    // 28
        oCode->Add_IStore(0, false, 3);     // 31
        oCode->Add_IEnd(3);                 // 34
        oF->oFuncInfos->lInstrPointer = lEntry;
    }
};

}  // namespace

TEST(MachineWatchTest, CodeMapOfAProgram) {
    const cCallProgram o;
    const cCodeMap oMap(*o.oCode);
    const std::vector<std::int32_t> tAddresses = {0, 2, 4, 6, 8, 11, 14, 16, 19, 20, 22, 23, 25, 28, 31, 34};
    EXPECT_EQ(oMap.Count(), static_cast<std::int32_t>(tAddresses.size()));
    for (std::size_t i = 0; i < tAddresses.size(); ++i) {
        EXPECT_EQ(oMap.AddressAt(static_cast<std::int32_t>(i)), tAddresses[i]);
        EXPECT_EQ(oMap.LineOf(tAddresses[i]), static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(oMap.LineOf(9), -1);  // an operand cell
    EXPECT_EQ(oMap.AddressAt(-1), -1);
    EXPECT_EQ(oMap.AddressAt(oMap.Count()), -1);
    // Rows: 1 up to the first mark, an operand cell shares its instruction's row.
    EXPECT_EQ(oMap.RowOf(0), 1);
    EXPECT_EQ(oMap.RowOf(3), 1);
    EXPECT_EQ(oMap.RowOf(4), 2);
    EXPECT_EQ(oMap.RowOf(9), 2);
    EXPECT_EQ(oMap.RowOf(35), 0);
    EXPECT_EQ(oMap.RowOf(-5), 0);
    EXPECT_EQ(oMap.LinesOfRow(2), (std::vector<std::int32_t>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(oMap.LinesOfRow(9), std::vector<std::int32_t>());
    EXPECT_EQ(oMap.RowStarts(2), std::vector<std::int32_t>{4});
    EXPECT_EQ(oMap.RowStarts(1), std::vector<std::int32_t>{0});
    EXPECT_FALSE(oMap.IsRowStart(6));
    // An entry starts a run of its row; one that is no instruction is ignored.
    const cCodeMap oWithEntries(*o.oCode, {6, 9, -1, 500});
    EXPECT_EQ(oWithEntries.RowStarts(2), (std::vector<std::int32_t>{4, 6}));
    EXPECT_FALSE(oWithEntries.IsRowStart(9));
}

// The listing stops at a cell that holds no opcode; so does the map.
TEST(MachineWatchTest, CodeMapStopsWhereTheListingDoes) {
    cByteCode oCode;
    oCode.Add_INOp();
    oCode.Add_IConst(kTypeString, Value("s"), 1);
    oCode.Add_INOp();
    oCode.SetData(Value("junk"), 4);
    oCode.Add_IEnd(1);
    const cCodeMap oMap(oCode);
    EXPECT_EQ(oMap.Count(), 2);
    EXPECT_EQ(oMap.LineOf(5), -1);
    EXPECT_EQ(oMap.RowOf(5), 0);
    EXPECT_EQ(cCodeMap().Count(), 0);
}

// The names of the cells as the call goes on: the frame is nameless while its
// argument is prepared, takes f's names at the call, and is gone after it.
TEST(MachineWatchTest, NamesThroughACall) {
    const cCallProgram o;
    cMachineWatch oWatch(o.oCode, o.oSymbols, nullptr);
    TextBuffer oOut;
    oWatch.Start(oOut);
    EXPECT_EQ(oWatch.VarNames(), tNames());
    auto stepTo = [&](std::int32_t lPC) {
        for (int i = 0; i < 100 && oWatch.Machine().GetPC() != lPC; ++i)
            EXPECT_EQ(oWatch.StepInstruction(), cMachineWatch::eHalt::Step);
        EXPECT_EQ(oWatch.Machine().GetPC(), lPC);
    };
    stepTo(28);  // IFRAME, INDATA 1 and the argument done
    EXPECT_EQ(oWatch.VarNames(), (tNames{"g", "", ""}));
    EXPECT_EQ(oWatch.AddrNames(), (tNames{"caller's BP", "new frame"}));
    EXPECT_TRUE(oWatch.CurrentFrame() == nullptr);
    EXPECT_EQ(oWatch.Frames().size(), size_t(1));
    stepTo(8);  // inside f, its local reserved
    EXPECT_EQ(oWatch.VarNames(), (tNames{"g", "f", "p", "loc"}));
    EXPECT_EQ(oWatch.AddrNames(), (tNames{"caller's BP", "f frame", "return addr"}));
    EXPECT_TRUE(oWatch.CurrentFrame() && oWatch.CurrentFrame()->oProc);
    EXPECT_EQ(oWatch.CurrentFrame()->oProc->sName, std::string("f"));
    EXPECT_EQ(oWatch.CurrentFrame()->lBase, 1);
    stepTo(14);  // two temporaries above the frame stay nameless
    EXPECT_EQ(oWatch.VarNames(), (tNames{"g", "f", "p", "loc", "", ""}));
    stepTo(31);  // back: the result on top has no name
    EXPECT_EQ(oWatch.VarNames(), (tNames{"g", ""}));
    EXPECT_TRUE(oWatch.Frames().empty());
    EXPECT_EQ(oWatch.Continue(), cMachineWatch::eHalt::End);
    EXPECT_EQ(oWatch.VarNames(), tNames{"g"});
    EXPECT_EQ(oWatch.Machine().GetStackVar().Element(0).vValue.AsInt32(), 14);
    EXPECT_EQ(oWatch.StepInstruction(), cMachineWatch::eHalt::End);  // stays ended
}

// A breakpoint stops before its instruction; the next command leaves it.
TEST(MachineWatchTest, BreakpointsStopBeforeTheInstruction) {
    const cCallProgram o;
    cMachineWatch oWatch(o.oCode, o.oSymbols, nullptr);
    TextBuffer oOut;
    oWatch.Start(oOut);
    oWatch.SetAddressBreakpoints({0, 31});
    EXPECT_EQ(oWatch.Continue(), cMachineWatch::eHalt::Breakpoint);
    EXPECT_EQ(oWatch.Steps(), 0);
    EXPECT_EQ(oWatch.Continue(), cMachineWatch::eHalt::Breakpoint);
    EXPECT_EQ(oWatch.Machine().GetPC(), 31);
    // Row 2 starts at its mark, where the call lands.
    oWatch.SetAddressBreakpoints({});
    oWatch.SetRowBreakpoints({2});
    oWatch.Start(oOut);
    EXPECT_EQ(oWatch.Continue(), cMachineWatch::eHalt::Breakpoint);
    EXPECT_EQ(oWatch.Machine().GetPC(), 4);
    EXPECT_EQ(oWatch.Frames().size(), size_t(1));
    EXPECT_EQ(oWatch.Continue(), cMachineWatch::eHalt::End);
    EXPECT_TRUE(oWatch.IsBreakpoint(4));
    EXPECT_FALSE(oWatch.IsBreakpoint(6));
    EXPECT_FALSE(oWatch.IsBreakpoint(8));
}

TEST(MachineWatchTest, StepLineStopsWhereTheRowChanges) {
    const cCallProgram o;
    cMachineWatch oWatch(o.oCode, o.oSymbols, nullptr);
    TextBuffer oOut;
    oWatch.Start(oOut);
    std::vector<std::int32_t> tStops;
    for (int i = 0; i < 10 && !oWatch.IsFinished(); ++i) {
        const cMachineWatch::eHalt eHalt = oWatch.StepLine();
        tStops.push_back(oWatch.Machine().GetPC());
        if (eHalt == cMachineWatch::eHalt::End) break;
        EXPECT_EQ(eHalt, cMachineWatch::eHalt::Row);
    }
    // row 1 -> the IROW of row 3, f's entry on its row mark (row 2), back in
    // row 3 behind the call, the end.
    EXPECT_EQ(tStops, (std::vector<std::int32_t>{20, 4, 31, 34}));
}

// A run that does not end is paused by the keep-going check, and goes on.
TEST(MachineWatchTest, LongRunsAskToGoOn) {
    auto oCode = std::make_shared<cByteCode>();
    oCode->Add_IJump(0, 1);
    cMachineWatch oWatch(oCode, std::make_shared<cSymbTable>(), nullptr);
    TextBuffer oOut;
    oWatch.Start(oOut);
    int iAsked = 0;
    auto fnTwice = [&iAsked] { return ++iAsked < 2; };
    EXPECT_EQ(oWatch.Continue(fnTwice), cMachineWatch::eHalt::Paused);
    EXPECT_EQ(oWatch.Steps(), 2 * cMachineWatch::kCheckEvery);
    EXPECT_EQ(oWatch.StepLine([] { return false; }), cMachineWatch::eHalt::Paused);
    EXPECT_EQ(oWatch.Steps(), 3 * cMachineWatch::kCheckEvery);
    EXPECT_FALSE(oWatch.IsFinished());
}

TEST(MachineWatchTest, FaultsEndTheRunWithAnError) {
    struct tCase {
        const char* sName;
        int iCase;
        std::string sDescription;
    };
    for (const tCase& c : {tCase{"unknown opcode", 0, "Unknown Instruction"}, tCase{"return without a call", 1, ""},
                           tCase{"jump out of the code", 2, ""}, tCase{"no program", 3, "No Program"}}) {
        SCOPED_TRACE(c.sName);
        auto oCode = std::make_shared<cByteCode>();
        if (c.iCase == 0) oCode->SetData(Value(std::int32_t{99}), 0);
        if (c.iCase == 1) oCode->Add_IReturn(1);
        if (c.iCase == 2) oCode->Add_IJump(5000, 1);
        cMachineWatch oWatch(c.iCase == 3 ? nullptr : oCode, nullptr, nullptr);
        TextBuffer oOut;
        oWatch.Start(oOut);
        cMachineWatch::eHalt eHalt = oWatch.StepInstruction();
        if (eHalt == cMachineWatch::eHalt::Step) eHalt = oWatch.StepInstruction();
        EXPECT_EQ(eHalt, cMachineWatch::eHalt::Error);
        ASSERT_TRUE(oWatch.Failure().has_value());
        if (!c.sDescription.empty()) {
            EXPECT_EQ(oWatch.Failure()->Description(), c.sDescription);
        }
        EXPECT_TRUE(oWatch.IsFinished());
        EXPECT_FALSE(oWatch.HasEnded());
        EXPECT_EQ(oWatch.Continue(), cMachineWatch::eHalt::Error);
        EXPECT_TRUE(oWatch.VarNames().empty());
        EXPECT_TRUE(oWatch.AddrNames().empty());
    }
}

TEST(MachineWatchTest, OnlyIEnd) {
    auto oCode = std::make_shared<cByteCode>();
    oCode->Add_IEnd(1);
    cMachineWatch oWatch(oCode, std::make_shared<cSymbTable>(), nullptr);
    TextBuffer oOut;
    oWatch.Start(oOut);
    EXPECT_EQ(oWatch.StepInstruction(), cMachineWatch::eHalt::End);
    EXPECT_TRUE(oWatch.HasEnded());
    EXPECT_EQ(oWatch.Steps(), 1);
    EXPECT_EQ(oWatch.Machine().GetStackVar().Count(), 0);
    EXPECT_EQ(oWatch.Machine().GetStackAddr().Count(), 0);
}

}  // namespace nbx::test
