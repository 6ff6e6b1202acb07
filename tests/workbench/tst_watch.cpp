// Watched runs in the Execution Window with the real compiler and machine:
// stepping by instruction and by line against a reference machine, step over
// and step out of a call, line and
// address breakpoints, Continue, Pause, Stop, Animate, the names of the stack
// cells, a run-time error left on screen, and the ties between source and listing.

#include "cRunFixture.h"
#include "compiler/cSourceMap.h"
#include "inspect/cDebugSession.h"
#include "vm/cVirtualMachine.h"
#include "workbench/cCodeEditor.h"
#include "inspect/cMachineWatch.h"
#include "inspect/cPresentation.h"

#include <QLabel>
#include <QPushButton>

using namespace nbx;
using namespace nbx::test;

namespace {

const QByteArray kCalls =
    "Dim total = 0\r\n"                  // 1
    "Function Twice(n)\r\n"              // 2
    "    Dim d\r\n"                      // 3
    "    d = n + n\r\n"                  // 4
    "    Twice = d\r\n"                  // 5
    "End Function\r\n"                   // 6
    "total = Twice(3)\r\n"               // 7
    "print(cstr(total))\r\n";            // 8

const QByteArray kLoop =
    "Dim i = 0, s = \"\"\r\n"            // 1
    "Function Sq(n)\r\n"                 // 2
    "    Sq = n * n\r\n"                 // 3
    "End Function\r\n"                   // 4
    "While i < 4\r\n"                    // 5
    "    i = i + 1\r\n"                  // 6
    "    s = s & cstr(Sq(i)) & \" \"\r\n"  // 7
    "Wend\r\n"                           // 8
    "print(s)\r\n";                      // 9

// A Function's own name stands for its result inside it, so recursion goes
// through a Sub's call statement.
const QByteArray kRecursion =
    "Dim product = 1\r\n"                 // 1
    "Sub Down(ByVal n)\r\n"               // 2
    "    Dim doubled\r\n"                 // 3
    "    doubled = n + n\r\n"             // 4
    "    If n > 1 Then\r\n"               // 5
    "        product = product * n\r\n"   // 6
    "        Down(n - 1)\r\n"             // 7
    "    Else\r\n"                        // 8
    "        print(cstr(product))\r\n"    // 9
    "    End If\r\n"                      // 10
    "End Sub\r\n"                         // 11
    "Down(3)\r\n";                        // 12

const QByteArray kBadCall =
    "Dim a = 1\r\n"                      // 1
    "Function Bad(x)\r\n"                // 2
    "    Bad = x + \"s\"\r\n"            // 3
    "End Function\r\n"                   // 4
    "print(\"before\")\r\n"              // 5
    "a = Bad(a)\r\n";                    // 6

const QByteArray kSubCall =
    "Dim n = 2\r\n"                      // 1
    "Sub Add(ByVal k)\r\n"               // 2
    "    print(\"in \" & cstr(k))\r\n"    // 3
    "    n = n + k\r\n"                  // 4
    "End Sub\r\n"                        // 5
    "Add(n)\r\n"                         // 6
    "print(cstr(n))\r\n";                // 7

const QByteArray kEndlessSub =
    "Sub Spin()\r\n"                     // 1
    "    While True\r\n"                 // 2
    "    Wend\r\n"                       // 3
    "End Sub\r\n"                        // 4
    "Spin()\r\n";                        // 5

const QByteArray kEndless = "Dim i = 0\r\nWhile True\r\n    i = i + 1\r\nWend\r\n";
const QByteArray kWhileCall =
    "Dim i = 0\r\n"              // 1
    "Function Sq(n)\r\n"         // 2
    "    Sq = n * n\r\n"         // 3
    "End Function\r\n"           // 4
    "While i < Sq(2)\r\n"        // 5
    "    i = i + 1\r\n"          // 6
    "Wend\r\n"                   // 7
    "print(i)\r\n";              // 8
const QByteArray kCounter = "Dim i = 0\r\nWhile True\r\n    i = i + 1\r\n    print(i)\r\nWend\r\n";

// The address of the first row mark of row lRow in a listing.
int RowMarkAddress(const QStringList& tListing, int lRow) {
    for (const QString& sLine : tListing)
        if (sLine.endsWith(QStringLiteral(": IROW row %1").arg(lRow))) return ListedAddress(sLine);
    return -1;
}

// The first line of the statement the instruction at lAddr belongs to, 0 for none.
int SourceLine(const cSourceMap& oMap, int lAddr) {
    const std::int32_t lStatement = oMap.StatementAt(lAddr);
    return lStatement == cSourceMap::kNoStatement ? 0 : oMap.Statement(lStatement).oSpan.lFirstLine;
}

}  // namespace

class tst_watch : public QObject, private cRunFixture {
    Q_OBJECT

    static int SelectedAddress(frmDebug* oDebug) {
        const QModelIndex oCurrent = Table(oDebug, "lstByteCode")->currentIndex();
        return oCurrent.isValid() ? oCurrent.siblingAtColumn(0).data(kRoleAddress).toInt() : -1;
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { Init(); }

    // Every step moves the listing's selection to the machine's program counter
    // and shows the stacks exactly as a machine stepped alongside has them.
    void stepInstructionFollowsTheMachine() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kCalls);
        oWindow->DebugStepInstruction();
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(oDebug && oDebug->IsWatching());
        QCOMPARE(Output(oDebug), QString());

        auto oProgram = Compile(kCalls);
        QVERIFY(oProgram);
        cVirtualMachine oRef;
        TextBuffer oOut;
        oRef.StepExecute(*oProgram->GetByteCode(), oOut);
        int iSteps = 0;
        int iDeepest = 0;
        for (bool bGoesOn = true; bGoesOn; ++iSteps) {
            QCOMPARE(SelectedAddress(oDebug), oRef.GetPC());
            QCOMPARE(Items(Table(oDebug, "lstVar")), StackItems(oRef.GetStackVar()));
            QCOMPARE(Items(Table(oDebug, "lstAddr")), StackItems(oRef.GetStackAddr()));
            QCOMPARE(oDebug->findChild<QLabel*>("lblRegisters")->text(),
                     QStringLiteral("PC %1  BP %2  Line %3")
                         .arg(oRef.GetPC())
                         .arg(oRef.GetBP())
                         .arg(SourceLine(*oProgram->GetSourceMap(), oRef.GetPC())));
            iDeepest = std::max(iDeepest, oRef.GetBP());
            bGoesOn = oRef.ExecuteNextIstro();
            oWindow->DebugStepInstruction();
        }
        QVERIFY(iDeepest > 0);  // the run went through the call
        QCOMPARE(iSteps, static_cast<int>(oDebug->Watch()->Steps()));
        QVERIFY(oDebug->Watch()->HasEnded());
        QVERIFY(!oDebug->IsWatching());
        QCOMPARE(Output(oDebug), QStringLiteral("6\n"));
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 0);
        QVERIFY(moDialogs->tBoxes.empty());
    }

    // A new run stands before the program's first statement (the code at address
    // 0 belongs to none). Step line follows the statements: a While's condition on the While line
    // after each pass, a call entering on the body's first statement, End
    // Function only when it runs, back into the calling statement, and no line
    // once the run has ended.
    void stepLineFollowsTheSource_data() {
        QTest::addColumn<QByteArray>("sSource");
        QTest::addColumn<QList<int>>("tLines");
        QTest::addColumn<QString>("sOutput");
        QTest::newRow("call") << kCalls << QList<int>{0, 1, 7, 4, 5, 6, 7, 8, 0} << "6\n";
        const QList<int> tPass{6, 7, 3, 4, 7, 8, 5};
        QList<int> tLoop{0, 1, 5};
        for (int i = 0; i < 4; ++i) tLoop << tPass;
        tLoop << 9 << 0;
        QTest::newRow("while") << kLoop << tLoop << "1 4 9 16 \n";
    }
    void stepLineFollowsTheSource() {
        QFETCH(QByteArray, sSource);
        QFETCH(QList<int>, tLines);
        QFETCH(QString, sOutput);
        auto oWindow = MakeWindow();
        Load(*oWindow, sSource);
        oWindow->DebugStepLine();
        frmDebug* oDebug = oWindow->DebugWindow();
        QList<int> tSeen{oWindow->Editor()->ExecutionLine()};
        while (oDebug->IsWatching() && tSeen.size() < 80) {
            oWindow->DebugStepLine();
            tSeen << oWindow->Editor()->ExecutionLine();
            // The status line tells the line the editor marks.
            if (oDebug->IsWatching())
                QVERIFY(oDebug->findChild<QLabel*>("lblRegisters")->text().endsWith(
                    QStringLiteral("Line %1").arg(tSeen.constLast())));
        }
        QCOMPARE(tSeen, tLines);
        QCOMPARE(Output(oDebug), sOutput);
    }

    // The Byte Code table shows each instruction decoded (operators, constants
    // with their types) and its line.
    void byteCodeShowsDecodedOperands() {
        auto oWindow = MakeWindow();
        Load(*oWindow, "Dim s = \"Hello\"\r\ns = s & \" world\"\r\nprint(s)\r\n");
        oWindow->DebugRun();
        const QTableView* lstByteCode = Table(oWindow->DebugWindow(), "lstByteCode");
        const QAbstractItemModel* oCode = lstByteCode->model();
        QMap<QString, QString> tTipOf;  // decoded instruction -> tooltip
        for (int i = 0; i < oCode->rowCount(); ++i)
            tTipOf[oCode->index(i, 1).data().toString() + ' ' + oCode->index(i, 2).data().toString()] =
                oCode->index(i, 2).data(Qt::ToolTipRole).toString();
        QVERIFY(tTipOf.contains(QStringLiteral("IBINOP &")));
        QVERIFY(tTipOf.contains(QStringLiteral("ICONST \"Hello\" (string)")));
        // The tooltip names the instruction whole and the line of its statement.
        QVERIFY2(tTipOf.value(QStringLiteral("IBINOP &")).endsWith(QStringLiteral(": IBINOP &\nline 2 of the program")),
                 qPrintable(tTipOf.value(QStringLiteral("IBINOP &"))));
        QVERIFY(tTipOf.value(QStringLiteral("ICONST \"Hello\" (string)")).endsWith(QStringLiteral("line 1 of the program")));
    }

    // The classic mistakes get a line of advice under the unchanged error text.
    void hintsUnderTheErrors_data() {
        QTest::addColumn<QByteArray>("sSource");
        QTest::addColumn<QString>("sError");
        QTest::addColumn<QStringList>("tHintHas");
        QTest::newRow("function calls itself") << QByteArray("Function F(n)\r\n    F = F(n - 1) + 1\r\nEnd Function\r\nprint(cstr(F(3)))\r\n")
                                               << "(7)" << QStringList{"Hint: ", "Sub"};
        QTest::newRow("undefined name") << QByteArray("Dim total = 1\r\nprint(cstr(totl))\r\n") << "(6)"
                                        << QStringList{"Hint: ", "totl", "total"};
        QTest::newRow("mismatch in a plain run") << kBadCall << "Type Mismatch" << QStringList{"Hint: ", "cstr", "clng"};
    }
    void hintsUnderTheErrors() {
        QFETCH(QByteArray, sSource);
        QFETCH(QString, sError);
        QFETCH(QStringList, tHintHas);
        auto oWindow = MakeWindow();
        Load(*oWindow, sSource);
        oWindow->DebugRun();
        const QStringList tLog = Log(*oWindow);
        QVERIFY2(tLog.size() >= 2, qPrintable(tLog.join('|')));
        QVERIFY2(tLog.value(tLog.size() - 2).contains(sError), qPrintable(tLog.join('|')));
        for (const QString& sPart : tHintHas) QVERIFY2(tLog.constLast().contains(sPart), qPrintable(tLog.constLast()));
    }

    // A hint is long: the log wraps it at its own width, so it is read whole, and
    // a double-click on it still goes to the error's line.
    void longLogLinesWrap() {
        auto oWindow = MakeWindow();
        oWindow->resize(300, 500);
        Load(*oWindow, "Dim total = 1\r\nprint(cstr(totl))\r\n");
        oWindow->DebugRun();
        auto* lstLog = oWindow->findChild<QListWidget*>("lstLog");
        QCoreApplication::processEvents();
        QVERIFY(lstLog->count() >= 2);
        QListWidgetItem* oHint = lstLog->item(lstLog->count() - 1);
        QVERIFY(oHint->text().startsWith(QStringLiteral("Hint: ")));
        const QRect oHintRect = lstLog->visualItemRect(oHint);
        const QRect oErrorRect = lstLog->visualItemRect(lstLog->item(lstLog->count() - 2));
        const int iLineHeight = lstLog->fontMetrics().height();
        QVERIFY(lstLog->fontMetrics().horizontalAdvance(oHint->text()) > lstLog->viewport()->width());
        QVERIFY2(oHintRect.height() >= 2 * iLineHeight, qPrintable(QString::number(oHintRect.height())));
        QVERIFY(oHintRect.right() <= lstLog->viewport()->width());
        QVERIFY(oErrorRect.bottom() < oHintRect.top());
        oWindow->Editor()->GoToLine(1);
        lstLog->scrollToItem(oHint);
        const QPoint oAt = lstLog->visualItemRect(oHint).center();
        // The view takes a double-click on the item its press went to.
        QTest::mouseClick(lstLog->viewport(), Qt::LeftButton, {}, oAt);
        QTest::mouseDClick(lstLog->viewport(), Qt::LeftButton, {}, oAt);
        QCOMPARE(oWindow->Editor()->CurrentLine(), 2);
    }

    // Step back retraces the steps exactly: program counter, stacks and output
    // as they were, back to the start.
    void stepBackRetracesTheRun() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kCalls);
        oWindow->DebugStepInstruction();
        frmDebug* oDebug = oWindow->DebugWindow();
        QList<QStringList> tSeen;
        auto state = [&] {
            return QStringList{oDebug->findChild<QLabel*>("lblRegisters")->text(), Output(oDebug)} +
                   Items(Table(oDebug, "lstVar")) + Items(Table(oDebug, "lstAddr"));
        };
        // Far enough to be inside the call.
        for (int i = 0; i < 20; ++i) {
            tSeen << state();
            oWindow->DebugStepInstruction();
        }
        QVERIFY(oDebug->Watch()->Depth() > 0);
        for (int i = 19; i >= 0; --i) {
            oWindow->findChild<QAction*>("mnuStepBack")->trigger();
            QCOMPARE(state(), tSeen[i]);
        }
        QCOMPARE(oDebug->Watch()->Steps(), 0);
        QVERIFY(oDebug->IsWatching());
    }

    // Step Over runs the call on line 6 whole: the next stop is line 7 in the main
    // program with the Sub's output printed and its assignment done. Step Line on
    // the same program goes through the Sub's lines instead.
    void stepOverRunsACallWhole_data() {
        QTest::addColumn<QString>("sAction");
        QTest::addColumn<QList<int>>("tLines");
        QTest::newRow("step over") << "mnuStepOver" << QList<int>{0, 1, 6, 7, 0};
        QTest::newRow("step line") << "mnuStepLine" << QList<int>{0, 1, 6, 3, 4, 5, 6, 7, 0};
    }
    void stepOverRunsACallWhole() {
        QFETCH(QString, sAction);
        QFETCH(QList<int>, tLines);
        auto oWindow = MakeWindow();
        Load(*oWindow, kSubCall);
        QAction* mnuStep = oWindow->findChild<QAction*>(sAction);
        QVERIFY(mnuStep);
        mnuStep->trigger();
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(oDebug && oDebug->IsWatching());
        QList<int> tSeen{oWindow->Editor()->ExecutionLine()};
        while (oDebug->IsWatching() && tSeen.size() < 20) {
            const bool bOnCall = tSeen.constLast() == 6 && oDebug->Session()->Depth() == 0;
            mnuStep->trigger();
            tSeen << oWindow->Editor()->ExecutionLine();
            if (bOnCall && sAction == QLatin1String("mnuStepOver")) {
                QCOMPARE(oDebug->Session()->Depth(), 0);
                QCOMPARE(Output(oDebug), QStringLiteral("in 2\n"));
                QVERIFY(CellNames(Table(oDebug, "lstVar")).contains(QStringLiteral("n = 4")));
                QVERIFY(oDebug->findChild<QLabel*>("lblRegisters")->text().endsWith(QStringLiteral("Line 7")));
            }
        }
        QCOMPARE(tSeen, tLines);
        QCOMPARE(Output(oDebug), QStringLiteral("in 2\n4\n"));
        QCOMPARE(Log(*oWindow).constLast(), QStringLiteral("Run ended"));
    }

    // Step Out inside the Sub returns into the calling statement on line 6, the
    // rest of the Sub done; from there Step Over goes on in the main program.
    void stepOutReturnsToTheCaller() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kSubCall);
        for (int i = 0; i < 4; ++i) oWindow->findChild<QAction*>("mnuStepLine")->trigger();
        frmDebug* oDebug = oWindow->DebugWindow();
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 3);
        QCOMPARE(oDebug->Session()->Depth(), 1);
        QCOMPARE(Output(oDebug), QString());

        oWindow->findChild<QAction*>("mnuStepOut")->trigger();
        QVERIFY(oDebug->IsWatching());
        QCOMPARE(oDebug->Session()->Depth(), 0);
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 6);
        QCOMPARE(Output(oDebug), QStringLiteral("in 2\n"));
        QVERIFY(CellNames(Table(oDebug, "lstVar")).contains(QStringLiteral("n = 4")));
        QVERIFY(oDebug->Watch()->CurrentFrame() == nullptr);  // no call's frame is marked any more
        QCOMPARE(SelectedAddress(oDebug), oDebug->Session()->PC());

        oWindow->findChild<QAction*>("mnuStepOver")->trigger();
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 7);
        QCOMPARE(Output(oDebug), QStringLiteral("in 2\n"));
    }

    // The keys reach the commands from the editor and from the Execution Window
    // alike: Shift+F10 steps over, F10 steps into the call, Ctrl+Shift+F10 out.
    void stepKeysWorkInBothWindows() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kSubCall);
        QApplication::setActiveWindow(oWindow.get());
        for (int i = 0; i < 3; ++i) QTest::keyClick(oWindow->Editor(), Qt::Key_F10, Qt::ShiftModifier);
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(oDebug && oDebug->IsWatching());
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 6);
        QTest::keyClick(oWindow->Editor(), Qt::Key_F10);
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 3);
        QCOMPARE(oDebug->Session()->Depth(), 1);

        QApplication::setActiveWindow(oDebug->window());
        QTest::keyClick(Table(oDebug, "lstByteCode"), Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(oDebug->Session()->Depth(), 0);
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 6);
        QCOMPARE(Output(oDebug), QStringLiteral("in 2\n"));
    }

    // The main program has no call to return from: Step Out runs on to the end,
    // or to a breakpoint, and the status line says why it went so far.
    void stepOutOfTheMainProgram_data() {
        QTest::addColumn<int>("iBreakpoint");
        QTest::addColumn<int>("iStopLine");
        QTest::addColumn<QString>("sOutput");
        QTest::addColumn<QString>("sStatus");
        QTest::newRow("to the end") << 0 << 0 << "in 2\n4\n"
                                    << "Run ended: Step Out in the main program has no call to return from";
        QTest::newRow("to a breakpoint")
            << 7 << 7 << "in 2\n"
            << "No call to return from in the main program: Step Out ran on to the breakpoint on line 7";
    }
    void stepOutOfTheMainProgram() {
        QFETCH(int, iBreakpoint);
        QFETCH(int, iStopLine);
        QFETCH(QString, sOutput);
        QFETCH(QString, sStatus);
        auto oWindow = MakeWindow();
        Load(*oWindow, kSubCall);
        if (iBreakpoint != 0) oWindow->ToggleBreakpointAt(iBreakpoint);
        oWindow->findChild<QAction*>("mnuStepLine")->trigger();
        oWindow->findChild<QAction*>("mnuStepLine")->trigger();
        frmDebug* oDebug = oWindow->DebugWindow();
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 1);

        oWindow->findChild<QAction*>("mnuStepOut")->trigger();
        QCOMPARE(oDebug->IsWatching(), iStopLine != 0);
        QCOMPARE(oWindow->Editor()->ExecutionLine(), iStopLine);
        QCOMPARE(Output(oDebug), sOutput);
        QCOMPARE(oDebug->Status(), sStatus);
        QVERIFY(moDialogs->tBoxes.empty());
    }

    // While a step goes on (here a step out of an endless Sub) neither step
    // command can start another; Pause hands the run back inside the Sub.
    void stepOverAndOutWaitForTheRunningStep() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kEndlessSub);
        for (int i = 0; i < 3; ++i) oWindow->findChild<QAction*>("mnuStepLine")->trigger();
        frmDebug* oDebug = oWindow->DebugWindow();
        QCOMPARE(oDebug->Session()->Depth(), 1);
        const QStringList tCommands{"mnuStepOver", "mnuStepOut", "actStepOver", "actStepOut"};
        QStringList tEnabledWhileRunning;
        WhenRunning(*oWindow, [&] {
            for (const QString& sName : tCommands) {
                QAction* oAction = oWindow->findChild<QAction*>(sName);
                if (!oAction) oAction = oDebug->findChild<QAction*>(sName);
                if (!oAction || oAction->isEnabled()) tEnabledWhileRunning << sName;
            }
            oWindow->findChild<QAction*>("mnuPause")->trigger();
        });
        oWindow->findChild<QAction*>("mnuStepOut")->trigger();
        QCOMPARE(tEnabledWhileRunning, QStringList());
        QVERIFY(oDebug->IsWatching());
        QCOMPARE(oDebug->Session()->Depth(), 1);
        QVERIFY(oWindow->findChild<QAction*>("mnuStepOut")->isEnabled());
        QVERIFY(oDebug->findChild<QAction*>("actStepOver")->isEnabled());
    }

    void lineBreakpointStopsAtTheRowsFirstInstruction_data() {
        QTest::addColumn<int>("iLine");
        QTest::addColumn<QString>("sProcedure");
        QTest::newRow("inside the procedure") << 4 << "Twice";
        QTest::newRow("main code") << 8 << "";
    }
    void lineBreakpointStopsAtTheRowsFirstInstruction() {
        QFETCH(int, iLine);
        QFETCH(QString, sProcedure);
        auto oWindow = MakeWindow();
        Load(*oWindow, kCalls);
        oWindow->Editor()->GoToLine(iLine);
        oWindow->findChild<QAction*>("mnuToggleBreakpoint")->trigger();
        QCOMPARE(oWindow->Editor()->Breakpoints(), (std::set<std::int32_t>{iLine}));
        oWindow->findChild<QAction*>("mnuRun")->trigger();

        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(oDebug->IsWatching());
        const QStringList tListing = Items(Table(oDebug, "lstByteCode"));
        QCOMPARE(oDebug->Watch()->Machine().GetPC(), RowMarkAddress(tListing, iLine));
        QCOMPARE(SelectedAddress(oDebug), RowMarkAddress(tListing, iLine));
        QCOMPARE(oWindow->Editor()->ExecutionLine(), iLine);
        QCOMPARE(Output(oDebug), QString());
        const cMachineWatch::tFrame* oFrame = oDebug->Watch()->CurrentFrame();
        QCOMPARE(oFrame && oFrame->oProc ? QString::fromStdString(oFrame->oProc->sName) : QString(), sProcedure);
        QCOMPARE(Log(*oWindow), QStringList{"Compilation was ok!"});
        // Continue runs to the end: no second stop on that row.
        oWindow->DebugContinue();
        QVERIFY(!oDebug->IsWatching());
        QCOMPARE(Output(oDebug), QStringLiteral("6\n"));
    }

    // A breakpoint in a loop stops once per pass; Continue from the last stop ends
    // with the output and stacks of a plain run.
    void continueFromABreakpointEndsAsRunDoes() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kLoop);
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(!oDebug->IsWatching());
        const QString sOutput = Output(oDebug);
        const QStringList tVar = Items(Table(oDebug, "lstVar"));
        QCOMPARE(sOutput, QStringLiteral("1 4 9 16 \n"));

        oWindow->ToggleBreakpointAt(3);
        oWindow->DebugRun();
        QStringList tSeen;
        while (oDebug->IsWatching()) {
            QCOMPARE(oWindow->Editor()->ExecutionLine(), 3);
            tSeen << CellNames(Table(oDebug, "lstVar")).filter(QStringLiteral("n = "));
            oWindow->DebugContinue();
        }
        QCOMPARE(tSeen, (QStringList{"n = 1", "n = 2", "n = 3", "n = 4"}));
        QCOMPARE(Output(oDebug), sOutput);
        QCOMPARE(Items(Table(oDebug, "lstVar")), tVar);
        QCOMPARE(Rows(Table(oDebug, "lstAddr")), 0);
        QVERIFY(moDialogs->tBoxes.empty());
    }

    // The output box of a watched run gets each printed character once: the box is
    // brought up to date before every box of the program (and every event pump), and
    // only what was printed since goes in. Throwing the box away and filling it
    // anew each time costs the whole output again at every pump, which grows until
    // the window stops answering.
    void watchedRunHandsTheBoxOnlyNewOutput() {
        auto oWindow = MakeWindow();
        Load(*oWindow,
             "Dim i = 0\r\n"
             "While i < 40\r\n"
             "    i = i + 1\r\n"
             "    print(\"line \" & cstr(i))\r\n"
             "    msgbox(\"next\")\r\n"
             "Wend\r\n");
        oWindow->ToggleBreakpointAt(1);
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(oDebug->IsWatching());
        int iAdded = 0;
        int iRemoved = 0;
        connect(oDebug->findChild<QPlainTextEdit*>("txtOutput")->document(), &QTextDocument::contentsChange, this,
                [&](int, int iCharsRemoved, int iCharsAdded) {
                    iAdded += iCharsAdded;
                    iRemoved += iCharsRemoved;
                });
        oWindow->DebugContinue();
        QVERIFY(!oDebug->IsWatching());
        QCOMPARE(moDialogs->tBoxes.size(), std::size_t{40});
        QString sExpected;
        for (int i = 1; i <= 40; ++i) sExpected += QStringLiteral("line %1\n").arg(i);
        QCOMPARE(Output(oDebug), sExpected);
        QCOMPARE(iRemoved, 0);
        QCOMPARE(iAdded, sExpected.size());
    }

    // Three frames of a recursion: each carries the result cell and the parameter
    // of its own call; the innermost is marked as the current frame.
    void namesOfARecursionsFrames() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kRecursion);
        oWindow->ToggleBreakpointAt(9);
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(oDebug->IsWatching());
        const QTableView* lstVar = Table(oDebug, "lstVar");
        const QTableView* lstAddr = Table(oDebug, "lstAddr");
        const QStringList tNames = CellNames(lstVar);
        QCOMPARE(tNames, (QStringList{"product = 6", "Down = 0", "n = 3", "doubled = 6", "Down = 0", "n = 2",
                                      "doubled = 4", "Down = 0", "n = 1", "doubled = 2"}));
        QStringList tFrames;
        for (int i = 0; i < 3; ++i) tFrames << "caller's BP" << "Down frame" << "return addr";
        QCOMPARE(CellNames(lstAddr), tFrames);
        // Each frame's base on the address stack is where its result cell lies.
        const cStack& oAddr = oDebug->Watch()->Machine().GetStackAddr();
        QList<int> tBases;
        for (int i = 1; i < oAddr.Count(); i += 3) tBases << oAddr.Element(i).vValue.AsInt32();
        QCOMPARE(tBases, (QList<int>{1, 4, 7}));
        // The innermost frame, from the base pointer up, is marked; the base cell is bold.
        const int iBP = oDebug->Watch()->Machine().GetBP();
        QCOMPARE(iBP, 7);
        const QAbstractItemModel* oVar = lstVar->model();
        for (int i = 0; i < Rows(lstVar); ++i) {
            QCOMPARE(oVar->index(i, 3).data(Qt::BackgroundRole).isValid(), i >= iBP);
            QCOMPARE(oVar->index(i, 3).data(Qt::FontRole).value<QFont>().bold(), i == iBP);
        }
        for (int i = 0; i < Rows(lstAddr); ++i)
            QCOMPARE(lstAddr->model()->index(i, 0).data(Qt::BackgroundRole).isValid(), i >= 6);
        // Each cell names the call whose frame holds it.
        QStringList tFrameColumn;
        for (int i = 0; i < Rows(lstVar); ++i) tFrameColumn << oVar->index(i, 4).data().toString();
        QCOMPARE(tFrameColumn, (QStringList{"main", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                                            "Down"}));
        // Back out of the frames, the names go with them.
        oWindow->DebugContinue();
        QCOMPARE(Output(oDebug), QStringLiteral("6\n"));
        QCOMPARE(CellNames(lstVar), QStringList{"product = 6"});
        QCOMPARE(Rows(lstAddr), 0);
    }

    // A run-time error leaves the run as it stood: stacks, registers, the failing
    // instruction; the box says what the plain run would say.
    void runTimeErrorStaysOnScreen() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kBadCall);
        oWindow->DebugContinue();
        frmDebug* oDebug = oWindow->DebugWindow();
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        QCOMPARE(moDialogs->tBoxes[0].sText, QStringLiteral("Runtime Error: (1) Type Mismatch Line: 3"));
        QCOMPARE(moDialogs->tBoxes[0].eIconKind, eIcon::Error);

        auto oProgram = Compile(kBadCall);
        cVirtualMachine oRef;
        TextBuffer oOut;
        oRef.StepExecute(*oProgram->GetByteCode(), oOut);
        QVERIFY_THROWS_EXCEPTION(cError, [&] { while (oRef.ExecuteNextIstro()) {} }());
        QCOMPARE(Items(Table(oDebug, "lstVar")), StackItems(oRef.GetStackVar()));
        QCOMPARE(Items(Table(oDebug, "lstAddr")), StackItems(oRef.GetStackAddr()));
        QCOMPARE(SelectedAddress(oDebug), oRef.GetPC());
        QCOMPARE(Table(oDebug, "lstByteCode")->currentIndex().siblingAtColumn(1).data().toString(), QStringLiteral("IBINOP"));
        // The end stays in the window and in the log.
        QCOMPARE(oDebug->Status(), QStringLiteral("Runtime Error: (1) Type Mismatch Line: 3"));
        // The error's text unchanged, then advice naming the types that met.
        const QStringList tLog = Log(*oWindow);
        QCOMPARE(tLog.value(tLog.size() - 2), QStringLiteral("Runtime Error: (1) Type Mismatch Line: 3"));
        QVERIFY2(tLog.constLast().startsWith(QStringLiteral("Hint: ")) &&
                     tLog.constLast().contains(QStringLiteral("(integer & string)")) &&
                     tLog.constLast().contains(QStringLiteral("cstr")),
                 qPrintable(tLog.constLast()));
        QCOMPARE(CellNames(Table(oDebug, "lstVar")).filter(QStringLiteral("x = ")), QStringList{"x = 1"});
        QCOMPARE(Output(oDebug), QStringLiteral("before\n"));
        QCOMPARE(oWindow->Editor()->ErrorLine(), 3);
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 3);
        QVERIFY(!oDebug->IsWatching());
        QVERIFY(!oDebug->findChild<QPushButton*>("btnStop")->isEnabled());

        // The next step starts the program anew.
        oWindow->DebugStepInstruction();
        QVERIFY(oDebug->IsWatching());
        QCOMPARE(oDebug->Watch()->Machine().GetPC(), 0);
        QCOMPARE(Output(oDebug), QString());
        QCOMPARE(oWindow->Editor()->ErrorLine(), 0);  // the new compilation cleared the mark
    }

    // A run-time error of a plain run (F5) shows what stepping to it shows: the
    // same cells with their names and frames in both stacks, the same line marked,
    // the same advice under the error in the log.
    void plainRunShowsWhatSteppingShows() {
        const auto view = [&](bool bPlain) {
            auto oWindow = MakeWindow();
            Load(*oWindow, kBadCall);
            if (bPlain) oWindow->DebugRun();
            else oWindow->DebugContinue();
            frmDebug* oDebug = oWindow->DebugWindow();
            QStringList t;
            for (const char* sStack : {"lstVar", "lstAddr"}) {
                const QAbstractItemModel* oModel = Table(oDebug, sStack)->model();
                for (int i = 0; i < oModel->rowCount(); ++i) {
                    QStringList tRow;
                    for (int c = 0; c < oModel->columnCount(); ++c) tRow << oModel->index(i, c).data().toString();
                    t << QString::fromLatin1(sStack) + ": " + tRow.join(QStringLiteral(" | "));
                }
            }
            t << oDebug->Status() << oDebug->findChild<QLabel*>("lblRegisters")->text();
            t << QStringLiteral("error line %1, execution line %2")
                     .arg(oWindow->Editor()->ErrorLine())
                     .arg(oWindow->Editor()->ExecutionLine());
            t << Log(*oWindow).filter(QStringLiteral("Hint: "));
            return t;
        };
        const QStringList tPlain = view(true);
        const QStringList tStepped = view(false);
        QCOMPARE(tPlain, tStepped);
        QVERIFY2(tPlain.contains(QStringLiteral("lstVar: 00002 | x | integer | 1 | Bad")), qPrintable(tPlain.join('\n')));
        QVERIFY2(tPlain.contains(QStringLiteral("lstAddr: 00001 | Bad frame | integer | 1 | Bad")), qPrintable(tPlain.join('\n')));
        QVERIFY(tPlain.contains(QStringLiteral("error line 3, execution line 3")));
        QCOMPARE(tPlain.filter(QStringLiteral("Hint: ")).size(), 1);
        QVERIFY(tPlain.filter(QStringLiteral("Hint: ")).constFirst().contains(QStringLiteral("(integer & string)")));
    }

    void pauseAndStopAWatchedRun() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kEndless);
        bool bPauseEnabled = false;
        WhenRunning(*oWindow, [&] {
            bPauseEnabled = oWindow->findChild<QAction*>("mnuPause")->isEnabled();
            QVERIFY(!oWindow->DebugWindow()->findChild<QPushButton*>("btnRun")->isEnabled());
            oWindow->findChild<QAction*>("mnuPause")->trigger();
        });
        oWindow->DebugContinue();
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(bPauseEnabled);
        QVERIFY(oDebug->IsWatching());
        QVERIFY(!oDebug->IsRunning());
        QVERIFY(oDebug->Watch()->Steps() > cMachineWatch::kCheckEvery);
        QVERIFY(moDialogs->tBoxes.empty());
        QVERIFY(oDebug->findChild<QPushButton*>("btnStop")->isEnabled());
        // It goes on from where it paused.
        const std::int64_t lSteps = oDebug->Watch()->Steps();
        oWindow->DebugStepInstruction();
        QCOMPARE(oDebug->Watch()->Steps(), lSteps + 1);

        WhenRunning(*oWindow, [&] { QTest::mouseClick(oDebug->findChild<QPushButton*>("btnStop"), Qt::LeftButton); });
        oWindow->DebugContinue();
        QVERIFY(!oDebug->IsWatching());
        QCOMPARE(oDebug->Model().Status().eState, eRunState::Stopped);
        QVERIFY(moDialogs->tBoxes.empty());  // a stop is no error
        QVERIFY(Log(*oWindow).constLast().startsWith(QStringLiteral("Stopped at line ")));
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 0);
        QVERIFY(!oDebug->findChild<QPushButton*>("btnStop")->isEnabled());

        // Closing the window ends a watched run that is going on.
        WhenRunning(*oWindow, [&] { oDebug->close(); });
        oWindow->DebugContinue();
        QVERIFY(!oDebug->isVisible());
        QVERIFY(!oDebug->IsWatching());
    }

    // Pause in a plain run turns it into a watched run at the instruction it
    // reached: the panes show the machine there, the output printed so far stays
    // (once), Step Line goes on in the loop, Back goes back, and Continue runs on
    // until the next pause.
    void pauseTurnsAPlainRunIntoAWatchedOne() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kCounter);
        WhenRunning(*oWindow, [&] { oWindow->findChild<QAction*>("mnuPause")->trigger(); });
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(moDialogs->tBoxes.empty());
        QVERIFY(oDebug->IsWatching());
        QVERIFY(!oDebug->IsRunning());
        const cDebugSession* oRun = oDebug->Session();
        QVERIFY(oRun != nullptr);
        QVERIFY(oRun->Steps() > 0);
        QCOMPARE(oRun->ReplayedSteps(), std::int64_t{0});  // the session took the machine as it stood
        QVERIFY(oRun->Line() >= 2 && oRun->Line() <= 5);
        QCOMPARE(Log(*oWindow).constLast(), QStringLiteral("Paused at line %1").arg(oRun->Line()));
        QCOMPARE(oWindow->Editor()->ExecutionLine(), oRun->Line());
        QVERIFY(oDebug->findChild<QPushButton*>("btnStop")->isEnabled());
        const auto CheckPanes = [&] {
            // The output is the run's own, each number once, up to the last printed.
            const QStringList tOut = Output(oDebug).split(QChar('\n'), Qt::SkipEmptyParts);
            QVERIFY(!tOut.isEmpty());
            for (int k = 1; k < tOut.size(); ++k) QCOMPARE(tOut[k].toLongLong(), tOut[k - 1].toLongLong() + 1);
            QVERIFY(QString::fromStdString(oRun->Output()).remove(QChar('\r')).endsWith(tOut.join(QChar('\n')) + "\n"));
            // i as the machine holds it: the last number printed, or one more
            // when it stands between the increment and the print.
            const QString sI = CellNames(Table(oDebug, "lstVar")).value(0);
            QVERIFY2(sI.startsWith(QStringLiteral("i = ")), qPrintable(sI));
            const qlonglong lI = sI.mid(4).toLongLong();
            QVERIFY2(lI == tOut.constLast().toLongLong() || lI == tOut.constLast().toLongLong() + 1, qPrintable(sI));
            QCOMPARE(oRun->VarCells().at(0).sValue, std::to_string(lI));
            // The instruction it stands on is the listing's current one.
            QCOMPARE(ListedAddress(Items(Table(oDebug, "lstByteCode")).value(
                         Table(oDebug, "lstByteCode")->currentIndex().row())),
                     oRun->PC());
        };
        CheckPanes();

        const std::int64_t lSteps = oRun->Steps();
        oWindow->DebugStepLine();
        QVERIFY(oRun->Steps() > lSteps);
        QVERIFY(oRun->Line() >= 2 && oRun->Line() <= 5);
        QCOMPARE(oWindow->Editor()->ExecutionLine(), oRun->Line());
        CheckPanes();
        const std::int64_t lAfterLine = oRun->Steps();
        // Back undoes the Step Line by its own unit: to where the pause stood.
        oWindow->DebugStepBack();
        QCOMPARE(oRun->Steps(), lSteps);
        QVERIFY(oRun->ReplayedSteps() > 0);
        CheckPanes();

        WhenRunning(*oWindow, [&] { oDebug->Pause(); });
        oWindow->DebugContinue();
        QVERIFY(oDebug->IsWatching());
        QVERIFY(oRun->Steps() > lAfterLine + cDebugSession::kCheckEvery);
        CheckPanes();
        QVERIFY(moDialogs->tBoxes.empty());
        oWindow->DebugStop();
        QVERIFY(!oDebug->IsWatching());
        QVERIFY(Log(*oWindow).constLast().startsWith(QStringLiteral("Stopped at line ")));
    }

    // The Debug menu's Stop ends a plain run as the window's Stop button does;
    // Pause is there too.
    void stopFromTheMenuEndsAPlainRun() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kEndless);
        bool bPauseEnabled = false;
        bool bStopEnabled = false;
        WhenRunning(*oWindow, [&] {
            bPauseEnabled = oWindow->findChild<QAction*>("mnuPause")->isEnabled();
            bStopEnabled = oWindow->findChild<QAction*>("mnuStop")->isEnabled();
            oWindow->findChild<QAction*>("mnuStop")->trigger();
        });
        oWindow->DebugRun();
        QVERIFY(bPauseEnabled);
        QVERIFY(bStopEnabled);
        QVERIFY(moDialogs->tBoxes.empty());
        QVERIFY(Log(*oWindow).constLast().startsWith(QStringLiteral("Stopped at line ")));
        QVERIFY(!oWindow->findChild<QAction*>("mnuStop")->isEnabled());
        QCOMPARE(oWindow->Model().Status().eState, eRunState::Stopped);
    }

    void animateRunsToTheEndOrToABreakpoint() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kCalls);
        oWindow->DebugAnimate();
        frmDebug* oDebug = oWindow->DebugWindow();
        oDebug->SetSpeed(frmDebug::kMaxSpeed);
        QVERIFY(oDebug->IsAnimating());
        QVERIFY(oDebug->AnimationInterval() < 10);
        QTRY_VERIFY_WITH_TIMEOUT(!oDebug->IsWatching(), 20000);
        QVERIFY(!oDebug->IsAnimating());
        QCOMPARE(Output(oDebug), QStringLiteral("6\n"));

        oWindow->ToggleBreakpointAt(5);
        oWindow->DebugAnimate();
        QTRY_VERIFY_WITH_TIMEOUT(!oDebug->IsAnimating(), 20000);
        QVERIFY(oDebug->IsWatching());
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 5);

        // Pause stops an animation; slow speeds step slowly.
        oDebug->SetSpeed(frmDebug::kMinSpeed);
        QCOMPARE(oDebug->AnimationInterval(), 1000);
        oWindow->DebugAnimate();
        QVERIFY(oDebug->IsAnimating());
        oWindow->DebugPause();
        QVERIFY(!oDebug->IsAnimating());
        QVERIFY(oDebug->IsWatching());
    }

    void addressBreakpoints() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kCalls);
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QTableView* lstByteCode = Table(oDebug, "lstByteCode");
        const QAbstractItemModel* oCode = lstByteCode->model();
        const QStringList tListing = Items(lstByteCode);
        const int iLine = static_cast<int>(tListing.indexOf(QRegularExpression(QStringLiteral(".*IRETURN$"))));
        QVERIFY(iLine > 0);
        const int iReturn = ListedAddress(tListing[iLine]);
        // F9 on the selected instruction.
        lstByteCode->setCurrentIndex(oCode->index(iLine, 0));
        lstByteCode->setFocus();
        QApplication::setActiveWindow(oDebug);
        QTest::keyClick(lstByteCode, Qt::Key_F9);
        QCOMPARE(oDebug->AddressBreakpoints(), (std::set<std::int32_t>{iReturn}));
        QVERIFY(oCode->index(iLine, 0).data(Qt::DecorationRole).isValid());
        // Only the start of an instruction takes one.
        QVERIFY(!oDebug->ToggleAddressBreakpoint(ListedAddress(tListing[1]) + 1));
        QVERIFY(!oDebug->ToggleAddressBreakpoint(100000));

        QTest::mouseClick(oDebug->findChild<QPushButton*>("btnRun"), Qt::LeftButton);
        QVERIFY(oDebug->IsWatching());
        QCOMPARE(oDebug->Watch()->Machine().GetPC(), iReturn);
        QCOMPARE(CellNames(Table(oDebug, "lstVar")).filter(QStringLiteral("d = ")), QStringList{"d = 6"});
        oDebug->Continue();
        QVERIFY(!oDebug->IsWatching());

        // A new compilation drops them with the program they belonged to.
        oWindow->DebugRun();
        QVERIFY(oDebug->AddressBreakpoints().empty());
        QVERIFY(!oDebug->IsWatching());
        QVERIFY(!oCode->index(iLine, 0).data(Qt::DecorationRole).isValid());
    }

    // Selecting an instruction marks its statement from its first token to its
    // last; moving the caret selects the instructions of the statements on the
    // caret's line. A While's condition is the While line's, the final IEND and
    // the jump over a Function are on no line.
    void sourceAndListingAreTied() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kWhileCall);
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QTableView* lstByteCode = Table(oDebug, "lstByteCode");
        const QAbstractItemModel* oCode = lstByteCode->model();
        const QStringList tListing = Items(lstByteCode);
        const auto Mnemonic = [&](int iRow) { return tListing[iRow].section(QChar(' '), 1, 1); };
        // The listing rows of an instruction, in order.
        const auto RowsOf = [&](const QString& sMnemonic) {
            QList<int> t;
            for (int i = 0; i < tListing.size(); ++i)
                if (Mnemonic(i) == sMnemonic) t << i;
            return t;
        };
        QVERIFY(RowsOf("IPOPJF").size() == 1 && RowsOf("IJUMP").size() >= 2 && RowsOf("IEND").size() == 1);
        struct tClick {
            int iRow;
            int iTiedLine;
            QString sTiedText;
        };
        for (const tClick& c : {tClick{RowsOf("IPOPJF")[0], 5, "While i < Sq(2)"},
                                tClick{RowsOf("IJUMP").constLast(), 7, "Wend"},
                                tClick{RowsOf("IJUMP").constFirst(), 0, ""},
                                tClick{RowsOf("IBINOP")[0], 3, "Sq = n * n"},
                                tClick{RowsOf("IRETURN")[0], 4, "End Function"},
                                tClick{RowsOf("IEND")[0], 0, ""}}) {
            lstByteCode->scrollTo(oCode->index(c.iRow, 1));
            QTest::mouseClick(lstByteCode->viewport(), Qt::LeftButton, {},
                              lstByteCode->visualRect(oCode->index(c.iRow, 1)).center());
            QCOMPARE(oWindow->Editor()->TiedLine(), c.iTiedLine);
            QCOMPARE(oWindow->Editor()->TiedText(), c.sTiedText);
        }
        for (const int iLine : {5, 7, 2, 3, 6}) {
            oWindow->Editor()->GoToLine(iLine);
            QStringList tSelected;
            QList<int> tRows;
            for (const QModelIndex& oRow : lstByteCode->selectionModel()->selectedRows()) tRows << oRow.row();
            std::sort(tRows.begin(), tRows.end());
            for (const int i : tRows) tSelected << Mnemonic(i);
            switch (iLine) {
                case 5:
                    QVERIFY2(tSelected.contains("IFCALL") && tSelected.contains("IPOPJF"), qPrintable(tSelected.join(' ')));
                    break;
                case 7: QVERIFY2(tSelected.contains("IJUMP") && !tSelected.contains("IPOPJF"), qPrintable(tSelected.join(' '))); break;
                case 2: QVERIFY(tSelected.isEmpty()); break;  // the header makes no code of its own
                default: QVERIFY(tSelected.contains("ISTORE") && !tSelected.contains("IPOPJF")); break;
            }
        }
    }

private:
};

QTEST_MAIN(tst_watch)
#include "tst_watch.moc"
