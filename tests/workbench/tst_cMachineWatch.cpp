// The watch and the code map on hand-built bytecode: where instructions and rows
// lie, the names of cells through a call and while its arguments are prepared,
// pausing long runs, breakpoints, and code that fails or is missing.

#include "compiler/cSymbTable.h"
#include "vm/cByteCode.h"
#include "workbench/cCodeMap.h"
#include "workbench/cMachineWatch.h"

#include <QtTest>

using namespace nbx;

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

class tst_cMachineWatch : public QObject {
    Q_OBJECT

private slots:
    void codeMapOfAProgram() {
        const cCallProgram o;
        const cCodeMap oMap(*o.oCode);
        const std::vector<std::int32_t> tAddresses = {0, 2, 4, 6, 8, 11, 14, 16, 19, 20, 22, 23, 25, 28, 31, 34};
        QCOMPARE(oMap.Count(), static_cast<std::int32_t>(tAddresses.size()));
        for (std::size_t i = 0; i < tAddresses.size(); ++i) {
            QCOMPARE(oMap.AddressAt(static_cast<std::int32_t>(i)), tAddresses[i]);
            QCOMPARE(oMap.LineOf(tAddresses[i]), static_cast<std::int32_t>(i));
        }
        QCOMPARE(oMap.LineOf(9), -1);  // an operand cell
        QCOMPARE(oMap.AddressAt(-1), -1);
        QCOMPARE(oMap.AddressAt(oMap.Count()), -1);
        // Rows: 1 up to the first mark, an operand cell shares its instruction's row.
        QCOMPARE(oMap.RowOf(0), 1);
        QCOMPARE(oMap.RowOf(3), 1);
        QCOMPARE(oMap.RowOf(4), 2);
        QCOMPARE(oMap.RowOf(9), 2);
        QCOMPARE(oMap.RowOf(35), 0);
        QCOMPARE(oMap.RowOf(-5), 0);
        QCOMPARE(oMap.LinesOfRow(2), (std::vector<std::int32_t>{2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(oMap.LinesOfRow(9), std::vector<std::int32_t>());
        QCOMPARE(oMap.RowStarts(2), std::vector<std::int32_t>{4});
        QCOMPARE(oMap.RowStarts(1), std::vector<std::int32_t>{0});
        QVERIFY(!oMap.IsRowStart(6));
        // An entry starts a run of its row; one that is no instruction is ignored.
        const cCodeMap oWithEntries(*o.oCode, {6, 9, -1, 500});
        QCOMPARE(oWithEntries.RowStarts(2), (std::vector<std::int32_t>{4, 6}));
        QVERIFY(!oWithEntries.IsRowStart(9));
    }

    // The listing stops at a cell that holds no opcode; so does the map.
    void codeMapStopsWhereTheListingDoes() {
        cByteCode oCode;
        oCode.Add_INOp();
        oCode.Add_IConst(kTypeString, Value("s"), 1);
        oCode.Add_INOp();
        oCode.SetData(Value("junk"), 4);
        oCode.Add_IEnd(1);
        const cCodeMap oMap(oCode);
        QCOMPARE(oMap.Count(), 2);
        QCOMPARE(oMap.LineOf(5), -1);
        QCOMPARE(oMap.RowOf(5), 0);
        QCOMPARE(cCodeMap().Count(), 0);
    }

    // The names of the cells as the call goes on: the frame is nameless while its
    // argument is prepared, takes f's names at the call, and is gone after it.
    void namesThroughACall() {
        const cCallProgram o;
        cMachineWatch oWatch(o.oCode, o.oSymbols, nullptr);
        TextBuffer oOut;
        oWatch.Start(oOut);
        QCOMPARE(oWatch.VarNames(), tNames());
        auto stepTo = [&](std::int32_t lPC) {
            for (int i = 0; i < 100 && oWatch.Machine().GetPC() != lPC; ++i)
                QCOMPARE(oWatch.StepInstruction(), cMachineWatch::eHalt::Step);
            QCOMPARE(oWatch.Machine().GetPC(), lPC);
        };
        stepTo(28);  // IFRAME, INDATA 1 and the argument done
        QCOMPARE(oWatch.VarNames(), (tNames{"g", "", ""}));
        QCOMPARE(oWatch.AddrNames(), (tNames{"caller's BP", "new frame"}));
        QVERIFY(oWatch.CurrentFrame() == nullptr);
        QCOMPARE(oWatch.Frames().size(), size_t(1));
        stepTo(8);  // inside f, its local reserved
        QCOMPARE(oWatch.VarNames(), (tNames{"g", "f", "p", "loc"}));
        QCOMPARE(oWatch.AddrNames(), (tNames{"caller's BP", "f frame", "return addr"}));
        QVERIFY(oWatch.CurrentFrame() && oWatch.CurrentFrame()->oProc);
        QCOMPARE(oWatch.CurrentFrame()->oProc->sName, std::string("f"));
        QCOMPARE(oWatch.CurrentFrame()->lBase, 1);
        stepTo(14);  // two temporaries above the frame stay nameless
        QCOMPARE(oWatch.VarNames(), (tNames{"g", "f", "p", "loc", "", ""}));
        stepTo(31);  // back: the result on top has no name
        QCOMPARE(oWatch.VarNames(), (tNames{"g", ""}));
        QVERIFY(oWatch.Frames().empty());
        QCOMPARE(oWatch.Continue(), cMachineWatch::eHalt::End);
        QCOMPARE(oWatch.VarNames(), tNames{"g"});
        QCOMPARE(oWatch.Machine().GetStackVar().Element(0).vValue.AsInt32(), 14);
        QCOMPARE(oWatch.StepInstruction(), cMachineWatch::eHalt::End);  // stays ended
    }

    // A breakpoint stops before its instruction; the next command leaves it.
    void breakpointsStopBeforeTheInstruction() {
        const cCallProgram o;
        cMachineWatch oWatch(o.oCode, o.oSymbols, nullptr);
        TextBuffer oOut;
        oWatch.Start(oOut);
        oWatch.SetAddressBreakpoints({0, 31});
        QCOMPARE(oWatch.Continue(), cMachineWatch::eHalt::Breakpoint);
        QCOMPARE(oWatch.Steps(), 0);
        QCOMPARE(oWatch.Continue(), cMachineWatch::eHalt::Breakpoint);
        QCOMPARE(oWatch.Machine().GetPC(), 31);
        // Row 2 starts at its mark, where the call lands.
        oWatch.SetAddressBreakpoints({});
        oWatch.SetRowBreakpoints({2});
        oWatch.Start(oOut);
        QCOMPARE(oWatch.Continue(), cMachineWatch::eHalt::Breakpoint);
        QCOMPARE(oWatch.Machine().GetPC(), 4);
        QCOMPARE(oWatch.Frames().size(), size_t(1));
        QCOMPARE(oWatch.Continue(), cMachineWatch::eHalt::End);
        QVERIFY(oWatch.IsBreakpoint(4));
        QVERIFY(!oWatch.IsBreakpoint(6));
        QVERIFY(!oWatch.IsBreakpoint(8));
    }

    void stepLineStopsWhereTheRowChanges() {
        const cCallProgram o;
        cMachineWatch oWatch(o.oCode, o.oSymbols, nullptr);
        TextBuffer oOut;
        oWatch.Start(oOut);
        QList<std::int32_t> tStops;
        for (int i = 0; i < 10 && !oWatch.IsFinished(); ++i) {
            const cMachineWatch::eHalt eHalt = oWatch.StepLine();
            tStops << oWatch.Machine().GetPC();
            if (eHalt == cMachineWatch::eHalt::End) break;
            QCOMPARE(eHalt, cMachineWatch::eHalt::Row);
        }
        // row 1 -> the IROW of row 3, f's entry on its row mark (row 2), back in
        // row 3 behind the call, the end.
        QCOMPARE(tStops, (QList<std::int32_t>{20, 4, 31, 34}));
    }

    // A run that does not end is paused by the keep-going check, and goes on.
    void longRunsAskToGoOn() {
        auto oCode = std::make_shared<cByteCode>();
        oCode->Add_IJump(0, 1);
        cMachineWatch oWatch(oCode, std::make_shared<cSymbTable>(), nullptr);
        TextBuffer oOut;
        oWatch.Start(oOut);
        int iAsked = 0;
        auto fnTwice = [&iAsked] { return ++iAsked < 2; };
        QCOMPARE(oWatch.Continue(fnTwice), cMachineWatch::eHalt::Paused);
        QCOMPARE(oWatch.Steps(), 2 * cMachineWatch::kCheckEvery);
        QCOMPARE(oWatch.StepLine([] { return false; }), cMachineWatch::eHalt::Paused);
        QCOMPARE(oWatch.Steps(), 3 * cMachineWatch::kCheckEvery);
        QVERIFY(!oWatch.IsFinished());
    }

    void faultsEndTheRunWithAnError_data() {
        QTest::addColumn<int>("iCase");
        QTest::addColumn<QString>("sDescription");
        QTest::newRow("unknown opcode") << 0 << "Unknown Instruction";
        QTest::newRow("return without a call") << 1 << "";
        QTest::newRow("jump out of the code") << 2 << "";
        QTest::newRow("no program") << 3 << "No Program";
    }
    void faultsEndTheRunWithAnError() {
        QFETCH(int, iCase);
        QFETCH(QString, sDescription);
        auto oCode = std::make_shared<cByteCode>();
        if (iCase == 0) oCode->SetData(Value(std::int32_t{99}), 0);
        if (iCase == 1) oCode->Add_IReturn(1);
        if (iCase == 2) oCode->Add_IJump(5000, 1);
        cMachineWatch oWatch(iCase == 3 ? nullptr : oCode, nullptr, nullptr);
        TextBuffer oOut;
        oWatch.Start(oOut);
        cMachineWatch::eHalt eHalt = oWatch.StepInstruction();
        if (eHalt == cMachineWatch::eHalt::Step) eHalt = oWatch.StepInstruction();
        QCOMPARE(eHalt, cMachineWatch::eHalt::Error);
        QVERIFY(oWatch.Failure().has_value());
        if (!sDescription.isEmpty()) QCOMPARE(QString::fromStdString(oWatch.Failure()->Description()), sDescription);
        QVERIFY(oWatch.IsFinished());
        QVERIFY(!oWatch.HasEnded());
        QCOMPARE(oWatch.Continue(), cMachineWatch::eHalt::Error);
        QVERIFY(oWatch.VarNames().empty());
        QVERIFY(oWatch.AddrNames().empty());
    }

    void onlyIEnd() {
        auto oCode = std::make_shared<cByteCode>();
        oCode->Add_IEnd(1);
        cMachineWatch oWatch(oCode, std::make_shared<cSymbTable>(), nullptr);
        TextBuffer oOut;
        oWatch.Start(oOut);
        QCOMPARE(oWatch.StepInstruction(), cMachineWatch::eHalt::End);
        QVERIFY(oWatch.HasEnded());
        QCOMPARE(oWatch.Steps(), 1);
        QCOMPARE(oWatch.Machine().GetStackVar().Count(), 0);
        QCOMPARE(oWatch.Machine().GetStackAddr().Count(), 0);
    }
};

QTEST_MAIN(tst_cMachineWatch)
#include "tst_cMachineWatch.moc"
