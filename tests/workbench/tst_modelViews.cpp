// The workbench draws the presentation model and nothing else: what learners saw
// go wrong when the windows kept state and rules of their own. A breakpoint of
// the file before, a watched run that froze the window, the program before shown
// as the current one, a status line that did not follow the run, Step Back by the
// wrong unit, and two words for one thing.

#include "cRunFixture.h"
#include "inspect/Decode.h"
#include "inspect/cMachineWatch.h"
#include "inspect/cPresentation.h"
#include "workbench/cCodeEditor.h"
#include "workbench/cFrontEndPanes.h"
#include "workbench/cLegend.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>

using namespace nbx;
using namespace nbx::test;

namespace {

const QByteArray kRunaway = "Sub R(ByVal n)\r\n    R(n + 1)\r\nEnd Sub\r\nR(1)\r\n";
const QByteArray kCounter = "Dim i = 0\r\nWhile True\r\n    i = i + 1\r\n    print(i)\r\nWend\r\n";
const QByteArray kSubCall =
    "Dim n = 2\r\n"                      // 1
    "Sub Add(ByVal k)\r\n"               // 2
    "    print(\"in \" & cstr(k))\r\n"    // 3
    "    n = n + k\r\n"                  // 4
    "End Sub\r\n"                        // 5
    "Add(n)\r\n"                         // 6
    "print(cstr(n))\r\n";                // 7
const QByteArray kDeep =
    "Dim depth = 0\r\n"              // 1
    "Sub Down(ByVal n)\r\n"          // 2
    "    If n > 0 Then\r\n"          // 3
    "        Down(n - 1)\r\n"        // 4
    "    Else\r\n"                   // 5
    "        depth = depth + 1\r\n"  // 6
    "    End If\r\n"                 // 7
    "End Sub\r\n"                    // 8
    "Down(2000)\r\n";                // 9

QAction* Action(QObject* oWindow, const char* sName) { return oWindow->findChild<QAction*>(sName); }
QLabel* Label(frmDebug* oDebug, const char* sName) { return oDebug->findChild<QLabel*>(sName); }

// The rows of the listing that carry a mark in front (a breakpoint, the program counter).
int MarkedRows(const QTableView* oTable) {
    int n = 0;
    for (int i = 0; i < Rows(oTable); ++i) n += oTable->model()->index(i, 0).data(Qt::DecorationRole).isValid();
    return n;
}

// Whether row iRow of a table is on screen.
bool RowShown(QTableView* oTable, int iRow) {
    const QRect oRect = oTable->visualRect(oTable->model()->index(iRow, 0));
    return oRect.isValid() && oTable->viewport()->rect().intersects(oRect);
}

}  // namespace

class tst_modelViews : public QObject, private cRunFixture {
    Q_OBJECT

    // Carries out fnAction once, inside the next command of the Execution Window,
    // as soon as fnReady says so; after a generous time without, it pauses the
    // run so that the test fails instead of hanging.
    void WhenReady(frmNimbraComp& oWindow, std::function<bool()> fnReady, std::function<void()> fnAction,
                   bool& bReady) {
        auto* oTimer = new QTimer(&oWindow);
        oTimer->setInterval(5);
        auto oSince = std::make_shared<QElapsedTimer>();
        oSince->start();
        QObject::connect(oTimer, &QTimer::timeout, oTimer, [=, &oWindow, &bReady] {
            if (oWindow.DebugWindow() == nullptr || !oWindow.DebugWindow()->IsRunning()) return;
            const bool bNow = fnReady();
            if (!bNow && oSince->elapsed() < 60000) return;
            oTimer->stop();
            oTimer->deleteLater();
            bReady = bNow;
            if (bNow) fnAction();
            else oWindow.DebugPause();
        });
        oTimer->start();
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { Init(); }

    // A breakpoint belongs to the text it was set in: another file opened takes it
    // away, from the gutter and from the run, and Clear All Breakpoints clears
    // those of the lines and of the instructions alike.
    void aBreakpointGoesWithItsFile() {
        auto oWindow = MakeWindow();
        QFile oExample(QStringLiteral(NBX_SOURCE_DIR "/examples/procedures.vb"));
        QVERIFY(oExample.open(QIODevice::ReadOnly));
        moFolder->Write("procedures.vb", oExample.readAll());
        QVERIFY(oWindow->LoadFile(moFolder->File("procedures.vb")));
        oWindow->Editor()->GoToLine(36);
        Action(oWindow.get(), "mnuToggleBreakpoint")->trigger();
        QCOMPARE(oWindow->Editor()->Breakpoints(), (std::set<std::int32_t>{36}));
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QCOMPARE(oDebug->Status(), QStringLiteral("Stopped at a breakpoint on line 36"));

        QByteArray sForty;
        for (int i = 1; i <= 40; ++i) sForty += "print(" + QByteArray::number(i) + ")\r\n";
        moFolder->Write("forty.vb", sForty);
        QVERIFY(oWindow->LoadFile(moFolder->File("forty.vb")));
        QVERIFY(oWindow->Editor()->Breakpoints().empty());
        QVERIFY(oWindow->Model().LineBreakpoints().empty());
        Action(oWindow.get(), "mnuRun")->trigger();
        QCOMPARE(oDebug->Status(), QStringLiteral("Run ended"));
        QVERIFY(!oDebug->IsWatching());
        QCOMPARE(Output(oDebug).count('\n'), 40);

        // Both kinds of breakpoint, then Clear All Breakpoints: the run stops nowhere.
        oWindow->Editor()->GoToLine(20);
        Action(oWindow.get(), "mnuToggleBreakpoint")->trigger();
        QVERIFY(oDebug->ToggleAddressBreakpoint(oWindow->Model().Listing().at(3).lAddress));
        QCOMPARE(MarkedRows(Table(oDebug, "lstByteCode")), 1);
        Action(oWindow.get(), "mnuClearBreakpoints")->trigger();
        QVERIFY(oWindow->Editor()->Breakpoints().empty());
        QVERIFY(oDebug->AddressBreakpoints().empty());
        QCOMPARE(MarkedRows(Table(oDebug, "lstByteCode")), 0);
        Action(oWindow.get(), "mnuRun")->trigger();
        QCOMPARE(oDebug->Status(), QStringLiteral("Run ended"));
        QVERIFY(moDialogs->tBoxes.empty());
    }

    // A watched Continue of a recursion without end: the window answers all the
    // way (the stack tables grow from the event pump, Pause reaches the run), and
    // a stop a hundred thousand cells deep costs the rows on screen, not the stack.
    void aDeepWatchedRunKeepsTheWindowAnswering() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kRunaway);
        Action(oWindow.get(), "mnuStepLine")->trigger();
        frmDebug* oDebug = oWindow->DebugWindow();
        QTableView* lstVar = Table(oDebug, "lstVar");
        const QString sRegistersBefore = Label(oDebug, "lblRegisters")->text();
        QString sStatusWhileRunning;
        QString sRegistersWhileRunning;
        bool bDeep = false;
        WhenReady(
            *oWindow, [&] { return Rows(lstVar) >= 100000; },
            [&] {
                sStatusWhileRunning = oDebug->Status();
                sRegistersWhileRunning = Label(oDebug, "lblRegisters")->text();
                QApplication::setActiveWindow(oWindow.get());
                QTest::keyClick(oWindow->Editor(), Qt::Key_F7);
            },
            bDeep);
        const auto* oVarModel = static_cast<const cStackModel*>(lstVar->model());
        const std::int64_t lFetchedBefore = oVarModel->Fetched();
        Action(oWindow.get(), "mnuContinue")->trigger();
        QVERIFY2(bDeep, "the stack table did not follow the run");
        QVERIFY2(sStatusWhileRunning.startsWith(QStringLiteral("Running")), qPrintable(sStatusWhileRunning));
        QVERIFY(sRegistersWhileRunning != sRegistersBefore);
        const tMachineView v = oWindow->Model().Machine();
        QVERIFY(v.lVarCount >= 100000);
        QCOMPARE(Rows(lstVar), v.lVarCount);
        QCOMPARE(oWindow->Model().Status().eState, eRunState::Paused);
        QCOMPARE(oDebug->Status(), QString::fromStdString(oWindow->Model().Status().sText));
        QVERIFY(oDebug->Status().startsWith(QStringLiteral("Paused ")));
        QVERIFY(oDebug->IsWatching());
        // The current frame is on screen, and only rows near the screen were read.
        QVERIFY(RowShown(lstVar, v.lFrameVarFrom));
        const std::int64_t lFetched = oVarModel->Fetched() - lFetchedBefore;
        QVERIFY2(lFetched < 100 * cStackModel::kWindow, qPrintable(QString::number(lFetched)));
        // A step there costs the same.
        const std::int64_t lBeforeStep = oVarModel->Fetched();
        Action(oWindow.get(), "mnuStepIstro")->trigger();
        QCoreApplication::processEvents();
        QVERIFY2(oVarModel->Fetched() - lBeforeStep < 10 * cStackModel::kWindow,
                 qPrintable(QString::number(oVarModel->Fetched() - lBeforeStep)));
        // On to the end of the stack: the error, its innermost frame on screen.
        Action(oWindow.get(), "mnuContinue")->trigger();
        QCOMPARE(oDebug->Status(), QStringLiteral("Runtime Error: (1C) Out of stack space Line: 2"));
        QCOMPARE(moDialogs->tBoxes.size(), std::size_t{1});
        const tMachineView e = oWindow->Model().Machine();
        QVERIFY(RowShown(lstVar, e.lFrameVarFrom));
        QCOMPARE(lstVar->model()->index(e.lFrameVarFrom, 1).data().toString(), QStringLiteral("R"));
    }

    // New and Open show nothing of the program before; an edit says the panes
    // show the text compiled last and turns the links to the listing off.
    void anotherTextLeavesNothingOfTheLast() {
        auto oWindow = MakeWindow();
        QByteArray sText;
        for (int i = 1; i <= 20; ++i) sText += "print(" + QByteArray::number(i) + ")\r\n";
        moFolder->Write("first.vb", sText);
        QVERIFY(oWindow->LoadFile(moFolder->File("first.vb")));
        oWindow->Editor()->ToggleBreakpoint(18);
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QCOMPARE(oDebug->windowTitle(), QStringLiteral("Execution Window - first.vb"));
        QVERIFY(Rows(Table(oDebug, "lstByteCode")) > 0);
        QVERIFY(oDebug->FrontEnd()->TokensView()->model()->rowCount() > 0);

        // Lines inserted at the top: the status says so, line 15 selects nothing.
        QTextCursor oTop(oWindow->Editor()->document());
        oTop.insertText(QStringLiteral("' one\n' two\n' three\n"));
        QVERIFY2(oDebug->Status().endsWith(QStringLiteral("(the text changed since: the panes show the text compiled last)")),
                 qPrintable(oDebug->Status()));
        oWindow->Editor()->GoToLine(15);
        QVERIFY(Table(oDebug, "lstByteCode")->selectionModel()->selectedRows().isEmpty());
        oWindow->DebugCompile();
        oWindow->Editor()->GoToLine(14);
        oWindow->Editor()->GoToLine(15);
        QVERIFY(!Table(oDebug, "lstByteCode")->selectionModel()->selectedRows().isEmpty());

        const auto checkEmpty = [&](const QString& sTitle) {
            QCOMPARE(oDebug->windowTitle(), sTitle);
            QCOMPARE(oDebug->Status(), QStringLiteral("No program compiled: Run compiles the text"));
            for (const char* sTable : {"lstByteCode", "lstVar", "lstAddr"}) QCOMPARE(Rows(Table(oDebug, sTable)), 0);
            QCOMPARE(List(oDebug, "lstSymbolTable")->count(), 0);
            QCOMPARE(Output(oDebug), QString());
            QVERIFY(!Label(oDebug, "lblRegisters")->isVisible());
            QCOMPARE(oDebug->FrontEnd()->TokensView()->model()->rowCount(), 0);
            QCOMPARE(oWindow->Editor()->ExecutionLine(), 0);
            QVERIFY(oWindow->Editor()->Breakpoints().empty());
        };
        oWindow->DebugRun();
        QVERIFY(oDebug->IsWatching());
        moDialogs->tAnswers.push_back(eAnswer::No);
        Action(oWindow.get(), "mnuNew")->trigger();
        checkEmpty(QStringLiteral("Execution Window - Untitled"));
        moFolder->Write("second.vb", "print(\"second\")\r\n");
        oWindow->DebugRun();
        QVERIFY(oWindow->LoadFile(moFolder->File("second.vb")));
        checkEmpty(QStringLiteral("Execution Window - second.vb"));
    }

    // The status line and the registers follow a run while it goes on, a pause
    // says where it paused, a breakpoint says it stopped there.
    void theStatusFollowsTheRun() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kCounter);
        oWindow->ToggleBreakpointAt(4);
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QCOMPARE(oDebug->Status(), QStringLiteral("Stopped at a breakpoint on line 4"));
        QCOMPARE(Label(oDebug, "lblRegisters")->text(), QString::fromStdString(oWindow->Model().Machine().sRegisters));
        const QString sBreakpoint = oDebug->Status();
        Action(oWindow.get(), "mnuClearBreakpoints")->trigger();
        const int iPCRow = Table(oDebug, "lstByteCode")->currentIndex().row();
        QString sStatus;
        int iOutputLines = 0;
        bool bPrinted = false;
        WhenReady(
            *oWindow, [&] { return Output(oDebug).count('\n') > 2000 && oDebug->Status() != sBreakpoint; },
            [&] {
                sStatus = oDebug->Status();
                iOutputLines = Output(oDebug).count('\n');
                oWindow->findChild<QAction*>("mnuPause")->trigger();
            },
            bPrinted);
        Action(oWindow.get(), "mnuContinue")->trigger();
        QVERIFY2(bPrinted, "the output pane did not follow the run");
        QVERIFY2(sStatus.startsWith(QStringLiteral("Running, at line ")), qPrintable(sStatus));
        QVERIFY(iOutputLines > 2000);
        const tStatus oPaused = oWindow->Model().Status();
        QCOMPARE(oPaused.eState, eRunState::Paused);
        QCOMPARE(oDebug->Status(), QStringLiteral("Paused at line %1").arg(oPaused.lLine));
        QCOMPARE(Log(*oWindow).constLast(), oDebug->Status());
        QCOMPARE(Label(oDebug, "lblRegisters")->text(), QString::fromStdString(oWindow->Model().Machine().sRegisters));
        QCOMPARE(Table(oDebug, "lstByteCode")->currentIndex().row(), oWindow->Model().Machine().lListingRow);
        QVERIFY(iPCRow >= 0);
    }

    // Step Back goes back by the unit of the last step, and its menu item and
    // toolbar button say which.
    void stepBackSaysItsUnit() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kSubCall);
        for (int i = 0; i < 3; ++i) Action(oWindow.get(), "mnuStepLine")->trigger();
        frmDebug* oDebug = oWindow->DebugWindow();
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 6);
        QAction* mnuBack = Action(oWindow.get(), "mnuStepBack");
        QAction* actBack = Action(oDebug, "actStepBack");
        QCOMPARE(mnuBack->text(), QStringLiteral("Step &Back (line)"));
        QVERIFY2(actBack->toolTip().startsWith(QStringLiteral("Step Back (line)")), qPrintable(actBack->toolTip()));
        Action(oWindow.get(), "mnuStepLine")->trigger();
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 3);
        const std::int64_t lAtThree = oDebug->Session()->Steps();
        Action(oWindow.get(), "mnuStepIstro")->trigger();
        QCOMPARE(mnuBack->text(), QStringLiteral("Step &Back (instruction)"));
        QVERIFY(actBack->toolTip().startsWith(QStringLiteral("Step Back (instruction)")));
        mnuBack->trigger();
        QCOMPARE(oDebug->Session()->Steps(), lAtThree);
        QCOMPARE(mnuBack->text(), QStringLiteral("Step &Back (line)"));
        mnuBack->trigger();  // the Step Line from line 6, whole
        QCOMPARE(oWindow->Editor()->ExecutionLine(), 6);
        QCOMPARE(oDebug->Status(), QStringLiteral("At line 6"));
    }

    // One word for one thing, the model's: the frames "main" and "new frame", the
    // type names of TypeName in the stack tables and in the Legend; both stacks
    // bottom first.
    void theModelsWordsEverywhere() {
        auto oWindow = MakeWindow();
        Load(*oWindow, "Dim g = 0\r\nFunction F(n)\r\n    F = n\r\nEnd Function\r\ng = F(2)\r\n");
        Action(oWindow.get(), "mnuStepIstro")->trigger();
        frmDebug* oDebug = oWindow->DebugWindow();
        QTableView* lstVar = Table(oDebug, "lstVar");
        QTableView* lstAddr = Table(oDebug, "lstAddr");
        // Up to the moment the call's frame is open and its argument not yet passed.
        const auto frames = [](const QTableView* oTable) {
            QStringList t;
            for (int i = 0; i < Rows(oTable); ++i) t << oTable->model()->index(i, 4).data().toString();
            return t;
        };
        for (int i = 0; i < 200 && !frames(lstVar).contains(QStringLiteral("new frame")); ++i)
            Action(oWindow.get(), "mnuStepIstro")->trigger();
        QCOMPARE(frames(lstVar).value(0), QStringLiteral("main"));
        QVERIFY2(frames(lstVar).contains(QStringLiteral("new frame")), qPrintable(frames(lstVar).join('|')));
        QVERIFY2(frames(lstAddr).contains(QStringLiteral("new frame")), qPrintable(frames(lstAddr).join('|')));
        // The result cell the frame opened with holds a value of type 0.
        const int iResult = static_cast<int>(frames(lstVar).indexOf(QStringLiteral("new frame")));
        QCOMPARE(lstVar->model()->index(iResult, 2).data().toString(), QString::fromStdString(TypeName(0)));
        // Bottom first: row i is cell i.
        for (const QTableView* oTable : {lstVar, lstAddr})
            for (int i = 0; i < Rows(oTable); ++i) QCOMPARE(oTable->model()->index(i, 0).data(kRoleAddress).toInt(), i);

        QTest::mouseClick(oDebug->findChild<QPushButton*>("btnLegend"), Qt::LeftButton);
        auto* tblTypes = oDebug->findChild<QTableWidget*>("tblTypes");
        QVERIFY(tblTypes);
        for (int i = 0; i < tblTypes->rowCount(); ++i)
            QCOMPARE(tblTypes->item(i, 1)->text(), QString::fromStdString(TypeName(i)));
        auto* tblInstructions = oDebug->findChild<QTableWidget*>("tblInstructions");
        QCOMPARE(tblInstructions->rowCount(), kOpCodeCount);
    }

    // After a stop deep in a recursion both stack tables show the current frame.
    void theStacksShowTheCurrentFrame() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kDeep);
        oWindow->ToggleBreakpointAt(6);
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QCOMPARE(oDebug->Status(), QStringLiteral("Stopped at a breakpoint on line 6"));
        const tMachineView v = oWindow->Model().Machine();
        QVERIFY(v.lFrameVarFrom > 4000);
        QVERIFY(RowShown(Table(oDebug, "lstVar"), v.lFrameVarFrom));
        QVERIFY(RowShown(Table(oDebug, "lstAddr"), v.lFrameAddrFrom));
        QVERIFY(!RowShown(Table(oDebug, "lstVar"), 0));
        QCOMPARE(Table(oDebug, "lstVar")->model()->index(v.lFrameVarFrom, 4).data().toString(), QStringLiteral("Down"));
    }
};

QTEST_MAIN(tst_modelViews)
#include "tst_modelViews.moc"
