// Run and the Execution Window with the real compiler, engine and machine: the
// log, the four listings, the output, run-time errors, Re-Run, Stop, and the
// guards that keep a second compilation or run from starting inside the first.

#include "cRunFixture.h"
#include "vm/cVirtualMachine.h"
#include "workbench/cCodeEditor.h"
#include "workbench/cStackCellDelegate.h"

#include <QPushButton>

using namespace nbx;
using namespace nbx::test;

namespace {

const QByteArray kThreeLines = "Dim x = 7\r\nprint(\"a\")\r\nprint(\"b\")\r\nprint(\"c\")\r\n";
const QByteArray kMismatchOnRow4 = "print(\"before\")\r\nDim n = 1\r\nDim s = \"x\"\r\nn = n + s\r\nprint(\"after\")\r\n";
const QByteArray kEndless = "Dim i = 0\r\nWhile True\r\n    i = i + 1\r\nWend\r\n";
const QByteArray kSyntaxError = "print(\"a\"\r\n";

}  // namespace

class tst_run : public QObject, private cRunFixture {
    Q_OBJECT

    static QPushButton* Button(frmDebug* oDebug, const char* sName) { return oDebug->findChild<QPushButton*>(sName); }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { Init(); }

    void failingProgramOnlyLogs() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kSyntaxError);
        oWindow->findChild<QAction*>("mnuRun")->trigger();
        const QStringList tLog = Log(*oWindow);
        QVERIFY(!tLog.isEmpty());
        QVERIFY(!tLog.contains("Compilation was ok!"));
        QVERIFY(oWindow->DebugWindow() == nullptr);
        QVERIFY(moDialogs->tBoxes.empty());
        // The log holds what the compiler says about the text, line for line.
        LineList oExpected;
        cProgram oProgram(*moParser, moFolder->File("nbxres.vb").toStdString());
        QVERIFY(!oProgram.Compile(kSyntaxError.toStdString(), oExpected));
        QCOMPARE(tLog, Lines(oExpected));
    }

    void goodProgramFillsTheWindow() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kThreeLines);
        oWindow->DebugRun();
        QCOMPARE(Log(*oWindow), QStringList{"Compilation was ok!"});
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(oDebug && oDebug->isVisible());
        QCOMPARE(Output(oDebug), QStringLiteral("a\nb\nc\n"));
        QVERIFY(moDialogs->tBoxes.empty());

        // The four lists show the listings of this very program.
        cProgram oProgram(*moParser, moFolder->File("nbxres.vb").toStdString());
        LineList oLog;
        QVERIFY(oProgram.Compile(kThreeLines.toStdString(), oLog));
        LineList oByteCode, oSymbols, oAddr, oVar;
        oProgram.GetByteCode()->Output(oByteCode);
        oProgram.GetSymbTable()->Output(0, oSymbols);
        cVirtualMachine oMachine;
        TextBuffer oOut;
        oMachine.Execute(*oProgram.GetByteCode(), oOut);
        oMachine.GetStackAddr().Output(oAddr);
        oMachine.GetStackVar().Output(oVar);
        QCOMPARE(Items(List(oDebug, "lstByteCode")), Lines(oByteCode));
        QCOMPARE(Items(List(oDebug, "lstSymbolTable")), Lines(oSymbols));
        QCOMPARE(Items(List(oDebug, "lstAddr")), QStringList());
        QCOMPARE(Items(List(oDebug, "lstVar")), Lines(oVar));
        QVERIFY(!Lines(oVar).isEmpty());  // the global x
        QVERIFY(Lines(oSymbols).join('\n').contains("x", Qt::CaseInsensitive));
        QVERIFY(oDebug->findChild<QPlainTextEdit*>("txtOutput")->isReadOnly());
        QVERIFY(!Button(oDebug, "btnStop")->isEnabled());
        QVERIFY(Button(oDebug, "btnRun")->isEnabled());
    }

    void runTwiceReusesTheWindowAndEmptiesTheLog() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kThreeLines);
        oWindow->DebugRun();
        frmDebug* oFirst = oWindow->DebugWindow();
        Load(*oWindow, "print(\"again\")\r\n");
        oWindow->DebugRun();
        QCOMPARE(oWindow->DebugWindow(), oFirst);
        QCOMPARE(Log(*oWindow), QStringList{"Compilation was ok!"});
        QCOMPARE(Output(oFirst), QStringLiteral("again\n"));
        // A failing text after that: the log shows only its messages, the window stays.
        Load(*oWindow, kSyntaxError);
        oWindow->DebugRun();
        QVERIFY(!Log(*oWindow).contains("Compilation was ok!"));
        QCOMPARE(Output(oFirst), QStringLiteral("again\n"));
    }

    void runLeavesTheFileAndItsStateAlone() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kThreeLines);
        oWindow->DebugRun();
        QVERIFY(!oWindow->IsChanged());
        oWindow->findChild<QPlainTextEdit*>("txtProgram")->appendPlainText("print(\"d\")");
        oWindow->DebugRun();
        QVERIFY(oWindow->IsChanged());
        QCOMPARE(moFolder->Read("prog.vb"), kThreeLines);
        QCOMPARE(Output(oWindow->DebugWindow()), QStringLiteral("a\nb\nc\nd\n"));
    }

    void runTimeErrorShowsTheBoxAndKeepsTheOutput() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kMismatchOnRow4);
        oWindow->DebugRun();
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        const cShownBox& oBox = moDialogs->tBoxes.front();
        QCOMPARE(oBox.sText, QStringLiteral("Runtime Error: (1) Type Mismatch Line: 4"));
        QCOMPARE(oBox.sTitle, QStringLiteral("Attention"));
        QCOMPARE(oBox.eIconKind, eIcon::Error);
        frmDebug* oDebug = oWindow->DebugWindow();
        QCOMPARE(Output(oDebug), QStringLiteral("before\n"));
        QVERIFY(List(oDebug, "lstByteCode")->count() > 0);
        QVERIFY(List(oDebug, "lstSymbolTable")->count() > 0);
        QCOMPARE(List(oDebug, "lstVar")->count(), 0);  // not refreshed after an error
        QVERIFY(oDebug->isVisible());
        QVERIFY(Button(oDebug, "btnRun")->isEnabled());
        QVERIFY(!Button(oDebug, "btnStop")->isEnabled());

        // Re-Run starts the same program from the beginning.
        QTest::mouseClick(Button(oDebug, "btnRun"), Qt::LeftButton);
        QCOMPARE(moDialogs->tBoxes.size(), size_t(2));
        QCOMPARE(moDialogs->tBoxes.back().sText, QStringLiteral("Runtime Error: (1) Type Mismatch Line: 4"));
        QCOMPARE(Output(oDebug), QStringLiteral("before\n"));
    }

    void reRunRunsTheSameProgramAgain() {
        auto oWindow = MakeWindow();
        Load(*oWindow, "Dim k = 0\r\nk = k + 1\r\nprint(cstr(k))\r\n");
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        Load(*oWindow, kSyntaxError);  // the editor changes; Re-Run does not recompile
        QTest::mouseClick(Button(oDebug, "btnRun"), Qt::LeftButton);
        QCOMPARE(Output(oDebug), QStringLiteral("1\n"));
        QVERIFY(List(oDebug, "lstVar")->count() > 0);
        QVERIFY(moDialogs->tBoxes.empty());
    }

    void builtInBoxesGoThroughTheDialogs() {
        auto oWindow = MakeWindow();
        Load(*oWindow, "msgbox(\"hello\")\r\nprint(inputbox(\"Name?\"))\r\nprint(\"[\" & inputbox(\"Again?\") & \"]\")\r\n");
        moDialogs->tInputs.push_back(QStringLiteral("Ann"));
        moDialogs->tInputs.push_back(std::nullopt);
        oWindow->DebugRun();
        QCOMPARE(moDialogs->iUnexpected, 0);
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        QCOMPARE(moDialogs->tBoxes[0].sText, QStringLiteral("hello"));
        QCOMPARE(moDialogs->tBoxes[0].sTitle, QStringLiteral("NimbraComp3"));
        QCOMPARE(moDialogs->tBoxes[0].eIconKind, eIcon::None);
        QCOMPARE(moDialogs->tInputBoxes.size(), size_t(2));
        QCOMPARE(moDialogs->tInputBoxes[0].sText, QStringLiteral("Name?"));
        QCOMPARE(moDialogs->tInputBoxes[0].sTitle, QStringLiteral("NimbraComp3"));
        QCOMPARE(Output(oWindow->DebugWindow()), QStringLiteral("Ann\n[]\n"));
    }

    // What was printed is on screen when a box opens and while a long run goes on.
    void outputIsVisibleDuringTheRun() {
        auto oWindow = MakeWindow();
        Load(*oWindow, "print(\"first\")\r\nmsgbox(\"look\")\r\nDim i = 0\r\nWhile True\r\n    print(\"x\")\r\nWend\r\n");
        QString sAtBox;
        moDialogs->fnOnBox = [&](const cShownBox& oBox) {
            if (oBox.sText == "look") sAtBox = Output(oWindow->DebugWindow());
        };
        QString sAtStop;
        WhenRunning(*oWindow, [&] {
            sAtStop = Output(oWindow->DebugWindow());
            oWindow->DebugWindow()->Stop();
        });
        oWindow->DebugRun();
        QCOMPARE(sAtBox, QStringLiteral("first\n"));
        QVERIFY2(sAtStop.startsWith(QStringLiteral("first\nx\n")), qPrintable(sAtStop.left(40)));
        QVERIFY(moDialogs->tBoxes.back().sText.startsWith("Runtime Error: (12)"));
        // Everything printed before the stop is there in the end.
        QVERIFY(Output(oWindow->DebugWindow()).size() >= sAtStop.size());
        QVERIFY(Output(oWindow->DebugWindow()).endsWith(QStringLiteral("x\n")));
    }

    // While a run waits in a box, Run and Re-Run must not start anything.
    void noSecondRunInsideARun() {
        auto oWindow = MakeWindow();
        Load(*oWindow, "msgbox(\"wait\")\r\nprint(\"done\")\r\n");
        int iNested = 0;
        moDialogs->fnOnBox = [&](const cShownBox&) {
            if (++iNested > 1) return;
            oWindow->findChild<QAction*>("mnuRun")->trigger();
            Button(oWindow->DebugWindow(), "btnRun")->click();
            QVERIFY(!Button(oWindow->DebugWindow(), "btnRun")->isEnabled());
            QVERIFY(Button(oWindow->DebugWindow(), "btnStop")->isEnabled());
        };
        oWindow->DebugRun();
        QCOMPARE(iNested, 1);
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        QCOMPARE(Log(*oWindow), QStringList{"Compilation was ok!"});
        QCOMPARE(Output(oWindow->DebugWindow()), QStringLiteral("done\n"));
        // Once the run is over, Re-Run works again.
        moDialogs->fnOnBox = nullptr;
        Button(oWindow->DebugWindow(), "btnRun")->click();
        QCOMPARE(moDialogs->tBoxes.size(), size_t(2));
    }

    void stopEndsARunawayRun_data() {
        QTest::addColumn<QString>("sHow");
        QTest::newRow("stop button") << "button";
        QTest::newRow("escape key") << "escape";
    }
    void stopEndsARunawayRun() {
        QFETCH(QString, sHow);
        auto oWindow = MakeWindow();
        Load(*oWindow, kEndless);
        WhenRunning(*oWindow, [&] {
            frmDebug* oDebug = oWindow->DebugWindow();
            if (sHow == "button") {
                QTest::mouseClick(Button(oDebug, "btnStop"), Qt::LeftButton);
            } else {
                QApplication::setActiveWindow(oDebug);
                QTest::keyClick(oDebug, Qt::Key_Escape);
            }
        });
        oWindow->DebugRun();
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        QVERIFY2(moDialogs->tBoxes[0].sText.startsWith("Runtime Error: (12) Run stopped by request Line: "),
                 qPrintable(moDialogs->tBoxes[0].sText));
        QVERIFY(!oWindow->DebugWindow()->IsRunning());
        QVERIFY(oWindow->DebugWindow()->isVisible());
    }

    void closingTheExecutionWindowStopsTheRun() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kEndless);
        WhenRunning(*oWindow, [&] { oWindow->DebugWindow()->close(); });
        oWindow->DebugRun();
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        QVERIFY(moDialogs->tBoxes[0].sText.startsWith("Runtime Error: (12)"));
        QVERIFY(!oWindow->DebugWindow()->isVisible());
        // The next Run opens a fresh window.
        Load(*oWindow, kThreeLines);
        oWindow->DebugRun();
        QVERIFY(oWindow->DebugWindow()->isVisible());
        QCOMPARE(Output(oWindow->DebugWindow()), QStringLiteral("a\nb\nc\n"));
    }

    void closingTheMainWindowStopsTheRunFirst() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kEndless);
        WhenRunning(*oWindow, [&] { QVERIFY(!oWindow->close()); });
        oWindow->DebugRun();
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        QVERIFY(moDialogs->tBoxes[0].sText.startsWith("Runtime Error: (12)"));
        QVERIFY(!oWindow->isVisible());
        QVERIFY(!oWindow->IsHooked());
    }

    void exitClosesBothWindows() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kThreeLines);
        oWindow->DebugRun();
        QVERIFY(oWindow->DebugWindow()->isVisible());
        oWindow->findChild<QAction*>("mnuExit")->trigger();
        QVERIFY(!oWindow->DebugWindow()->isVisible());
        QVERIFY(!oWindow->isVisible());
    }

    void closingTheMainWindowLeavesTheExecutionWindowOpen() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kThreeLines);
        oWindow->DebugRun();
        QVERIFY(oWindow->close());
        QVERIFY(oWindow->DebugWindow()->isVisible());
    }

    void missingGrammarTablesAreReportedByRun() {
        QVERIFY(QFile::remove(moFolder->File("nbx.cgt")));
        moParser = std::make_unique<GrammarParser>(moEngineHost.get());
        QVERIFY(!moParser->LoadCompiledGrammar(moFolder->File("nbx.cgt").toStdString()));
        auto oWindow = MakeWindow();
        Load(*oWindow, kThreeLines);
        oWindow->DebugRun();
        QVERIFY(!Log(*oWindow).isEmpty());
        QVERIFY(!Log(*oWindow).contains("Compilation was ok!"));
        QVERIFY(oWindow->DebugWindow() == nullptr);
    }

    // Runs the delivered start.txt and keeps pictures of both windows for a person
    // to look at.
    void screenshotsOfStartTxt() {
        const QString sStart = QDir(QStringLiteral(NBX_BIN_DIR)).filePath("start.txt");
        QVERIFY(QFile::exists(sStart));
        QFile::remove(moFolder->File("start.txt"));
        QVERIFY(QFile::copy(sStart, moFolder->File("start.txt")));
        auto oWindow = MakeWindow();
        QCOMPARE(oWindow->FileName(), moFolder->File("start.txt"));
        oWindow->DebugRun();
        QCOMPARE(Log(*oWindow), QStringList{"Compilation was ok!"});
        QVERIFY(moDialogs->tBoxes.empty());
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(!Output(oDebug).isEmpty());

        QVERIFY(QDir().mkpath(QStringLiteral(NBX_SCREENSHOT_DIR)));
        const QDir oShots(QStringLiteral(NBX_SCREENSHOT_DIR));
        QVERIFY(oWindow->grab().save(oShots.filePath("main-window.png")));
        QVERIFY(oDebug->grab().save(oShots.filePath("execution-window.png")));

        // Stepping through a call: a breakpoint in Square's body, the second call
        // reached, a few instructions into it.
        cCodeEditor* oEditor = oWindow->Editor();
        const int iBody = oEditor->document()->find(QStringLiteral("Square = n * n")).blockNumber() + 1;
        QVERIFY(iBody > 1);
        oEditor->ToggleBreakpoint(iBody);
        oWindow->DebugRun();
        oWindow->DebugContinue();
        for (int i = 0; i < 3; ++i) oWindow->DebugStepInstruction();
        QVERIFY(moDialogs->tBoxes.empty());
        QVERIFY(oDebug->IsWatching());
        QCOMPARE(oEditor->ExecutionLine(), iBody);
        QStringList tNames;
        const QListWidget* oVar = List(oDebug, "lstVar");
        for (int i = 0; i < oVar->count(); ++i) tNames << oVar->item(i)->data(kRoleCellName).toString();
        QVERIFY2(tNames.contains(QStringLiteral("n = 2")), qPrintable(tNames.join('|')));
        oDebug->resize(760, 520);
        oWindow->resize(640, 560);
        QCoreApplication::processEvents();
        QVERIFY(oWindow->grab().save(oShots.filePath("main-window-stepping.png")));
        QVERIFY(oDebug->grab().save(oShots.filePath("execution-window-stepping.png")));
    }
};

QTEST_MAIN(tst_run)
#include "tst_run.moc"
