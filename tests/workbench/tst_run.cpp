// Run and the Execution Window with the real compiler, engine and machine: the
// log, the four listings, the output, run-time errors, Re-Run, Stop, and the
// guards that keep a second compilation or run from starting inside the first.

#include "cRunFixture.h"
#include "vm/cVirtualMachine.h"
#include "workbench/cCodeEditor.h"
#include "workbench/cQtOutputBox.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QScrollBar>
#include <functional>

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
        QCOMPARE(Log(*oWindow), (QStringList{"Compilation was ok!", "Run ended"}));
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(oDebug && oDebug->isVisible());
        QCOMPARE(oDebug->Status(), QStringLiteral("Run ended"));
        QCOMPARE(Output(oDebug), QStringLiteral("a\nb\nc\n"));
        QVERIFY(moDialogs->tBoxes.empty());

        // The four lists show the listings of this very program.
        cProgram oProgram(*moParser, moFolder->File("nbxres.vb").toStdString());
        LineList oLog;
        QVERIFY(oProgram.Compile(kThreeLines.toStdString(), oLog));
        LineList oByteCode, oSymbols;
        oProgram.GetByteCode()->Output(oByteCode);
        oProgram.GetSymbTable()->Output(0, oSymbols);
        cVirtualMachine oMachine;
        TextBuffer oOut;
        oMachine.Execute(*oProgram.GetByteCode(), oOut);
        QCOMPARE(Items(Table(oDebug, "lstByteCode")), ListingItems(oProgram));
        QCOMPARE(Items(List(oDebug, "lstSymbolTable")), Lines(oSymbols));
        QCOMPARE(Items(Table(oDebug, "lstAddr")), QStringList());
        QCOMPARE(Items(Table(oDebug, "lstVar")), StackItems(oMachine.GetStackVar()));
        // The columns of the tables: the machine's own listing has the same
        // addresses and mnemonics, and each row the line of its statement.
        const QAbstractItemModel* oCode = Table(oDebug, "lstByteCode")->model();
        QCOMPARE(oCode->columnCount(), 4);
        QCOMPARE(oCode->rowCount(), static_cast<int>(Lines(oByteCode).size()));
        for (int i = 0; i < oCode->rowCount(); ++i) {
            const QString sListing = Lines(oByteCode)[i];
            QCOMPARE(oCode->index(i, 0).data().toString(), sListing.left(5));
            QCOMPARE(oCode->index(i, 1).data().toString(), sListing.mid(7).section(' ', 0, 0));
        }
        QSet<QString> tLines;
        for (int i = 0; i < oCode->rowCount(); ++i) tLines << oCode->index(i, 3).data().toString();
        QCOMPARE(tLines, (QSet<QString>{"", "1", "2", "3", "4"}));  // each line has code; the start and end none
        const QAbstractItemModel* oVarModel = Table(oDebug, "lstVar")->model();
        QCOMPARE(oVarModel->columnCount(), 5);
        QCOMPARE(oVarModel->index(0, 1).data().toString(), QStringLiteral("x"));
        QCOMPARE(oVarModel->index(0, 2).data().toString(), QStringLiteral("integer"));
        QCOMPARE(oVarModel->index(0, 3).data().toString(), QStringLiteral("7"));
        QCOMPARE(oVarModel->index(0, 4).data().toString(), QStringLiteral("main"));
        QVERIFY(oMachine.GetStackVar().Count() > 0);  // the global x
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
        QCOMPARE(Log(*oWindow), (QStringList{"Compilation was ok!", "Run ended"}));
        QCOMPARE(Output(oFirst), QStringLiteral("again\n"));
        // A failing text after that: the log shows only its messages; the window
        // stays but shows nothing of the program before, and Re-Run waits.
        Load(*oWindow, kSyntaxError);
        oWindow->DebugRun();
        QVERIFY(!Log(*oWindow).contains("Compilation was ok!"));
        QCOMPARE(oWindow->DebugWindow(), oFirst);
        QVERIFY(oFirst->isVisible());
        QCOMPARE(Output(oFirst), QString());
        for (const char* sTable : {"lstByteCode", "lstVar", "lstAddr"}) QCOMPARE(Rows(Table(oFirst, sTable)), 0);
        QCOMPARE(List(oFirst, "lstSymbolTable")->count(), 0);
        QVERIFY2(oFirst->Status().contains(QLatin1String("did not compile")), qPrintable(oFirst->Status()));
        QVERIFY(!Button(oFirst, "btnRun")->isEnabled());
        Button(oFirst, "btnRun")->click();
        QCOMPARE(Output(oFirst), QString());
        // The stepping commands of the window wait too.
        oFirst->StepInstruction();
        QVERIFY(!oFirst->IsWatching());
        // A Run that compiles makes it whole again.
        Load(*oWindow, kThreeLines);
        oWindow->DebugRun();
        QVERIFY(Button(oFirst, "btnRun")->isEnabled());
        QCOMPARE(Output(oFirst), QStringLiteral("a\nb\nc\n"));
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

    // The error's box, and after it: the output up to the error, the stacks of
    // this machine at the error (not those of the program run before), the failing
    // instruction selected, and the error in the status line and the log.
    void runTimeErrorShowsTheBoxAndKeepsTheOutput() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kThreeLines);
        oWindow->DebugRun();
        Load(*oWindow, kMismatchOnRow4);
        oWindow->DebugRun();
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        const cShownBox& oBox = moDialogs->tBoxes.front();
        QCOMPARE(oBox.sText, QStringLiteral("Runtime Error: (1) Type Mismatch Line: 4"));
        QCOMPARE(oBox.sTitle, QStringLiteral("Attention"));
        QCOMPARE(oBox.eIconKind, eIcon::Error);
        frmDebug* oDebug = oWindow->DebugWindow();
        QCOMPARE(Output(oDebug), QStringLiteral("before\n"));
        QVERIFY(Rows(Table(oDebug, "lstByteCode")) > 0);
        QVERIFY(List(oDebug, "lstSymbolTable")->count() > 0);
        auto oProgram = Compile(kMismatchOnRow4);
        cVirtualMachine oRef;
        TextBuffer oOut;
        QVERIFY_THROWS_EXCEPTION(cError, oRef.Execute(*oProgram->GetByteCode(), oOut));
        QCOMPARE(Items(Table(oDebug, "lstVar")), StackItems(oRef.GetStackVar()));
        QCOMPARE(Items(Table(oDebug, "lstAddr")), StackItems(oRef.GetStackAddr()));
        QVERIFY(!CellNames(Table(oDebug, "lstVar")).contains(QStringLiteral("x = 7")));
        // Values as literals of the dialect, as every view writes them.
        QCOMPARE(CellNames(Table(oDebug, "lstVar")).mid(0, 2), (QStringList{"n = 1", "s = \"x\""}));
        const QModelIndex oFailing = Table(oDebug, "lstByteCode")->currentIndex();
        QCOMPARE(oFailing.siblingAtColumn(0).data(kRoleAddress).toInt(), oRef.GetPC());
        QCOMPARE(oFailing.siblingAtColumn(1).data().toString(), QStringLiteral("IBINOP"));
        QCOMPARE(oDebug->Status(), QStringLiteral("Runtime Error: (1) Type Mismatch Line: 4"));
        QCOMPARE(Log(*oWindow).mid(0, 2), (QStringList{"Compilation was ok!", "Runtime Error: (1) Type Mismatch Line: 4"}));
        QVERIFY(Log(*oWindow).value(2).startsWith(QStringLiteral("Hint: ")));  // advice under the error
        QCOMPARE(oWindow->Editor()->ErrorLine(), 4);
        // The log's line leads to the place after the mark has gone.
        oWindow->Editor()->MarkErrorLine(0);
        QVERIFY(oWindow->ShowLogPosition(1));
        QCOMPARE(oWindow->Editor()->CurrentLine(), 4);
        QVERIFY(oDebug->isVisible());
        QVERIFY(Button(oDebug, "btnRun")->isEnabled());
        QVERIFY(!Button(oDebug, "btnStop")->isEnabled());

        // Re-Run starts the same program from the beginning.
        QTest::mouseClick(Button(oDebug, "btnRun"), Qt::LeftButton);
        QCOMPARE(moDialogs->tBoxes.size(), size_t(2));
        QCOMPARE(moDialogs->tBoxes.back().sText, QStringLiteral("Runtime Error: (1) Type Mismatch Line: 4"));
        QCOMPARE(Output(oDebug), QStringLiteral("before\n"));
    }

    // A new run shows its listing from the top, wherever the last one was scrolled to.
    void aNewRunShowsTheListingFromTheTop() {
        auto oWindow = MakeWindow();
        Load(*oWindow, QByteArray("print(\"x\")\r\n").repeated(300));
        oWindow->DebugRun();
        QTableView* lstByteCode = Table(oWindow->DebugWindow(), "lstByteCode");
        lstByteCode->scrollToBottom();
        QVERIFY(lstByteCode->verticalScrollBar()->value() > 0);
        QTest::mouseClick(Button(oWindow->DebugWindow(), "btnRun"), Qt::LeftButton);
        QCOMPARE(lstByteCode->verticalScrollBar()->value(), 0);
        lstByteCode->scrollToBottom();
        oWindow->DebugRun();
        QCOMPARE(lstByteCode->verticalScrollBar()->value(), 0);
    }

    void reRunRunsTheSameProgramAgain() {
        auto oWindow = MakeWindow();
        Load(*oWindow, "Dim k = 0\r\nk = k + 1\r\nprint(cstr(k))\r\n");
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        // An edit of the text: Re-Run does not compile it again, and the status says
        // the panes show the text compiled last.
        oWindow->Editor()->setPlainText(QString::fromLatin1(kSyntaxError));
        QVERIFY2(oDebug->Status().endsWith(QStringLiteral("(the text changed since: the panes show the text compiled last)")),
                 qPrintable(oDebug->Status()));
        QTest::mouseClick(Button(oDebug, "btnRun"), Qt::LeftButton);
        QCOMPARE(Output(oDebug), QStringLiteral("1\n"));
        QVERIFY(Rows(Table(oDebug, "lstVar")) > 0);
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
        // All that was printed, or the last lines of it when there are many.
        QVERIFY2(sAtStop.endsWith(QStringLiteral("x\n")), qPrintable(sAtStop.right(40)));
        if (sAtStop.count(QChar('\n')) < cQtOutputBox::kMaxLines - 1)
            QVERIFY2(sAtStop.startsWith(QStringLiteral("first\nx\n")), qPrintable(sAtStop.left(40)));
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));  // "look"; a stop is no error
        QVERIFY(Log(*oWindow).constLast().startsWith(QStringLiteral("Stopped at line ")));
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
        QCOMPARE(Log(*oWindow), (QStringList{"Compilation was ok!", "Run ended"}));
        QCOMPARE(Output(oWindow->DebugWindow()), QStringLiteral("done\n"));
        // Once the run is over, Re-Run works again.
        moDialogs->fnOnBox = nullptr;
        Button(oWindow->DebugWindow(), "btnRun")->click();
        QCOMPARE(moDialogs->tBoxes.size(), size_t(2));
    }

    // A stop by the user is no error: no box, the stop in the log and the status
    // line, the machine shown where it stood.
    void stopEndsARunawayRun_data() {
        QTest::addColumn<QString>("sHow");
        QTest::addColumn<QString>("sTold");
        QTest::newRow("stop button") << "button" << "Stopped at line ";
        QTest::newRow("escape key") << "escape" << "Stopped at line ";
    }
    void stopEndsARunawayRun() {
        QFETCH(QString, sHow);
        QFETCH(QString, sTold);
        auto oWindow = MakeWindow();
        Load(*oWindow, kEndless);
        WhenRunning(*oWindow, [&] {
            frmDebug* oDebug = oWindow->DebugWindow();
            QVERIFY(oDebug->CanPause());
            if (sHow == "button") {
                QTest::mouseClick(Button(oDebug, "btnStop"), Qt::LeftButton);
            } else {
                QApplication::setActiveWindow(oDebug);
                QTest::keyClick(oDebug, Qt::Key_Escape);
            }
        });
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(moDialogs->tBoxes.empty());
        const QStringList tLog = Log(*oWindow);
        QCOMPARE(tLog.size(), 2);
        QVERIFY2(tLog[1].startsWith(sTold), qPrintable(tLog[1]));
        QCOMPARE(oDebug->Status(), tLog[1]);
        const int iLine = tLog[1].mid(sTold.size()).toInt();
        QVERIFY(iLine >= 2 && iLine <= 4);
        QCOMPARE(oWindow->Editor()->ErrorLine(), 0);
        QVERIFY(oWindow->ShowLogPosition(1));
        QCOMPARE(oWindow->Editor()->CurrentLine(), iLine);
        // The global i as the machine left it, and the instruction it stood on.
        const QStringList tCells = CellNames(Table(oDebug, "lstVar"));
        QVERIFY(!tCells.isEmpty() && tCells[0].startsWith(QStringLiteral("i = ")));
        QVERIFY(tCells[0].mid(4).toInt() > 0);
        QVERIFY(Table(oDebug, "lstByteCode")->currentIndex().isValid());
        QVERIFY(!oDebug->IsRunning());
        QVERIFY(oDebug->isVisible());
        QVERIFY(Button(oDebug, "btnRun")->isEnabled());
    }

    // A program that prints without end: the output pane keeps its last lines
    // only and says so above them, the window goes on answering (the stop below
    // comes through its event loop), and the next run starts with a whole pane.
    void endlessOutputIsBounded() {
        auto oWindow = MakeWindow();
        Load(*oWindow, "Dim i = 0\r\nWhile True\r\n    i = i + 1\r\n    print(i)\r\nWend\r\n");
        QLabel* lblOut = nullptr;
        auto* oTimer = new QTimer(oWindow.get());
        oTimer->setInterval(5);
        QObject::connect(oTimer, &QTimer::timeout, oTimer, [&] {
            frmDebug* oDebug = oWindow->DebugWindow();
            if (!oDebug || !oDebug->IsRunning()) return;
            lblOut = oDebug->findChild<QLabel*>("lblProgramOut");
            // Well past the bound, then stop.
            const QPlainTextEdit* txtOut = oDebug->findChild<QPlainTextEdit*>("txtOutput");
            if (txtOut->document()->firstBlock().text().toLongLong() > 3 * cQtOutputBox::kMaxLines) {
                oTimer->stop();
                oDebug->Stop();
            }
        });
        oTimer->start();
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(lblOut != nullptr);
        QVERIFY(Log(*oWindow).constLast().startsWith(QStringLiteral("Stopped at line ")));
        const QTextDocument* oDoc = oDebug->findChild<QPlainTextEdit*>("txtOutput")->document();
        QVERIFY(oDoc->blockCount() <= cQtOutputBox::kMaxLines);
        QVERIFY2(lblOut->text().contains(QStringLiteral("dropped")), qPrintable(lblOut->text()));
        // The kept lines follow each other up to the last one printed.
        qlonglong lPrev = oDoc->firstBlock().text().toLongLong();
        for (QTextBlock b = oDoc->firstBlock().next(); b.isValid() && !b.text().isEmpty(); b = b.next()) {
            QCOMPARE(b.text().toLongLong(), lPrev + 1);
            lPrev = b.text().toLongLong();
        }
        QVERIFY(lPrev > 3 * cQtOutputBox::kMaxLines);

        Load(*oWindow, kThreeLines);
        oWindow->DebugRun();
        QCOMPARE(Output(oDebug), QStringLiteral("a\nb\nc\n"));
        QCOMPARE(lblOut->text(), QStringLiteral("Program Output"));
    }

    void closingTheExecutionWindowStopsTheRun() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kEndless);
        WhenRunning(*oWindow, [&] { oWindow->DebugWindow()->close(); });
        oWindow->DebugRun();
        QVERIFY(moDialogs->tBoxes.empty());
        QVERIFY(Log(*oWindow).constLast().startsWith(QStringLiteral("Stopped at line ")));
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
        QVERIFY(moDialogs->tBoxes.empty());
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

    // The application ends with its editor window.
    void closingTheMainWindowClosesTheExecutionWindow() {
        auto oWindow = MakeWindow();
        Load(*oWindow, kThreeLines);
        oWindow->DebugRun();
        QVERIFY(oWindow->close());
        QVERIFY(!oWindow->DebugWindow()->isVisible());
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

    // The workbench loads its table as nbx does: a folder where the table should be,
    // or a table cut short, is refused, and a Run's log says why, naming the file.
    void unusableGrammarTablesAreReportedByRunWithTheReason() {
        const QString sTable = moFolder->File("nbx.cgt");
        QFile oTable(sTable);
        QVERIFY(oTable.open(QIODevice::ReadOnly));
        const QByteArray tBytes = oTable.readAll();
        oTable.close();
        const struct {
            const char* sWhat;
            std::function<void()> fDamage;
            QString sReason;
        } tCases[] = {
            {"a folder", [&] { QVERIFY(QFile::remove(sTable)); QVERIFY(QDir().mkdir(sTable)); }, "Is a directory"},
            {"cut short", [&] {
                 QVERIFY(QDir(sTable).removeRecursively() || QFile::remove(sTable));
                 QFile f(sTable);
                 QVERIFY(f.open(QIODevice::WriteOnly));
                 f.write(tBytes.left(tBytes.size() - 545));
             }, "a damaged grammar table: the table counts"},
        };
        for (const auto& c : tCases) {
            c.fDamage();
            moParser = std::make_unique<GrammarParser>(moEngineHost.get());
            QVERIFY2(!moParser->LoadCompiledGrammar(sTable.toStdString()), c.sWhat);
            auto oWindow = MakeWindow();
            Load(*oWindow, kThreeLines);
            oWindow->DebugRun();
            const QStringList tLog = Log(*oWindow);
            QVERIFY2(tLog.size() == 2, c.sWhat);
            QCOMPARE(tLog[0], QStringLiteral("NOT LOADED ERROR! Compiled Grammar Table not loaded"));
            QVERIFY2(tLog[1].startsWith("Cannot load the grammar table " + sTable + ": " + c.sReason),
                     qPrintable(tLog[1]));
            QVERIFY(oWindow->DebugWindow() == nullptr);
            QVERIFY(moDialogs->tBoxes.empty());
        }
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
        QCOMPARE(Log(*oWindow), (QStringList{"Compilation was ok!", "Run ended"}));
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
        oWindow->ToggleBreakpointAt(iBody);
        oWindow->DebugRun();
        oWindow->DebugContinue();
        for (int i = 0; i < 3; ++i) oWindow->DebugStepInstruction();
        QVERIFY(moDialogs->tBoxes.empty());
        QVERIFY(oDebug->IsWatching());
        QCOMPARE(oEditor->ExecutionLine(), iBody);
        QStringList tNames;
        tNames = CellNames(Table(oDebug, "lstVar"));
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
