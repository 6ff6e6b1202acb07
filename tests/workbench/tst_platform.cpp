// The platform layers under the windows: the dialog routines and their Qt setup,
// the host's boxes and event pump, the output and list boxes, and the small helpers.

#include "cScriptedDialogs.h"
#include "workbench/cQtDialogs.h"
#include "workbench/cQtHost.h"
#include "workbench/cQtListBox.h"
#include "workbench/cQtOutputBox.h"
#include "workbench/modCommDialogs.h"
#include "workbench/modMain.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <thread>
#include <vector>

using namespace nbx;
using namespace nbx::test;

namespace {

// Calls PumpEvents until bDone says the awaited event was processed, counting the
// calls; the test itself processes no events, so only the pump can have done it. The
// deadline is only a guard against a hang, far beyond the pump's interval.
unsigned PumpUntil(cQtHost& oHost, const std::function<bool()>& bDone) {
    // Ten seconds in milliseconds. When the guard expires the loop simply ends, so a caller has to
    // check itself that the awaited event came.
    const QDeadlineTimer oGuard(10000);
    unsigned iCalls = 0;
    while (!bDone() && !oGuard.hasExpired()) {
        oHost.PumpEvents();
        ++iCalls;
        // Lets other threads run between calls without processing any Qt events, which would break
        // the proof that the pump did it.
        std::this_thread::yield();
    }
    // The condition is tested before each call, so the count includes the call that processed the
    // event and none after it.
    return iCalls;
}

// Each label and each pattern ends with a NUL, and one more NUL closes the list. Both labels and
// patterns are compared literally in the tests below, so a change here has to be carried over to
// them.
const QString kFilter = QStringLiteral("NBX File (*.vb)") + QChar(0) + "*.vb" + QChar(0) + "All Files (*.*)" +
                        QChar(0) + "*.*" + QChar(0) + QChar(0);

}  // namespace

// The class holds no fields: each test builds its own dialogs, widgets and host, so the tests do
// not depend on their order. A slot whose name ends in _data supplies the rows for the slot of the
// same name, which then runs once per row.
class tst_platform : public QObject {
    Q_OBJECT

private slots:
    void filterListIsSplitIntoPairs() {
        const auto tPairs = SplitFilterList(kFilter);
        QCOMPARE(tPairs.size(), size_t(2));
        QCOMPARE(tPairs[0], std::make_pair(QStringLiteral("NBX File (*.vb)"), QStringLiteral("*.vb")));
        QCOMPARE(tPairs[1], std::make_pair(QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")));
        QVERIFY(SplitFilterList(QString()).empty());
        // A label with no pattern after it yields no pair at all, rather than a pair with an empty
        // pattern.
        QCOMPARE(SplitFilterList(QStringLiteral("Lonely") + QChar(0)).size(), size_t(0));
    }

    // The scripted dialogs answer from a queue, one entry per call: the first gives a path, which
    // must keep its space, and the default entry acts as a cancelled dialog, which must come back
    // as an empty string.
    void openDialogPassesTheRequestAndTheResult() {
        cScriptedDialogs oDialogs;
        oDialogs.tFiles.push_back({QStringLiteral("/tmp/a b.vb"), 1});
        oDialogs.tFiles.push_back({});
        QCOMPARE(OpenFileDialog(oDialogs, nullptr, kFilter, "Pick", 0x81800, "/tmp"), QStringLiteral("/tmp/a b.vb"));
        QCOMPARE(OpenFileDialog(oDialogs, nullptr, kFilter, "Pick", 0x81800, "/tmp"), QString());
        // Taken after both calls, so that a request added later cannot move the one referred to.
        const cFileDialogRequest& oRequest = oDialogs.tFileRequests.front();
        QVERIFY(!oRequest.bSave);
        QCOMPARE(oRequest.sTitle, QStringLiteral("Pick"));
        QCOMPARE(oRequest.lFlags, 0x81800u);
        QCOMPARE(oRequest.sInitDir, QStringLiteral("/tmp"));
        QCOMPARE(oRequest.tFilters.size(), size_t(2));
    }

    // iIndexIn is the index the caller passes, iChosenFilter the one the dialog answers with, and
    // iIndexOut what the caller's variable must hold afterwards.
    void saveDialogFilterIndex_data() {
        QTest::addColumn<int>("iIndexIn");
        QTest::addColumn<QString>("sChosen");
        QTest::addColumn<int>("iChosenFilter");
        QTest::addColumn<int>("iIndexOut");
        QTest::newRow("first filter") << 0 << "/x/p.vb" << 1 << 1;
        QTest::newRow("second filter") << 1 << "/x/p" << 2 << 2;
        // The dialog still answers with filter 2, but the empty name decides: the index comes back
        // as 0.
        QTest::newRow("cancelled") << 2 << "" << 2 << 0;
    }
    void saveDialogFilterIndex() {
        QFETCH(int, iIndexIn);
        QFETCH(QString, sChosen);
        QFETCH(int, iChosenFilter);
        QFETCH(int, iIndexOut);
        cScriptedDialogs oDialogs;
        oDialogs.tFiles.push_back({sChosen, iChosenFilter});
        // SaveFileDialog changes this variable, so it gets a copy and iIndexIn stays as it was for
        // the check of the request.
        int iIndex = iIndexIn;
        QCOMPARE(SaveFileDialog(oDialogs, nullptr, kFilter, "Keep", 2, QString(), "prog", iIndex), sChosen);
        QCOMPARE(iIndex, iIndexOut);
        const cFileDialogRequest& oRequest = oDialogs.tFileRequests.front();
        QVERIFY(oRequest.bSave);
        // The request carries the index as it went in, not the one written back: in the second row
        // it holds 1 although the caller ends up with 2.
        QCOMPARE(oRequest.iFilterIndex, iIndexIn);
        QCOMPARE(oRequest.sDefault, QStringLiteral("prog"));
        QCOMPARE(oRequest.lFlags, 2u);
    }

    // The filter index of a request counts from 1, while iSelected counts from 0: index 2 selects
    // entry 1. Index 0 selects the first entry as well.
    void qtDialogSetup_data() {
        QTest::addColumn<bool>("bSave");
        QTest::addColumn<unsigned>("lFlags");
        QTest::addColumn<int>("iFilterIndex");
        QTest::addColumn<int>("eFileMode");
        QTest::addColumn<bool>("bConfirmOverwrite");
        QTest::addColumn<int>("iSelected");
        // Both open rows expect the overwrite option untouched although their flags lack the 2 of
        // the asking save rows; that flag matters only when saving.
        QTest::newRow("open, file must exist") << false << 0x81800u << 0 << int(QFileDialog::ExistingFile) << true << 0;
        QTest::newRow("open, any name") << false << 0u << 0 << int(QFileDialog::AnyFile) << true << 0;
        QTest::newRow("save, ask before overwriting") << true << 2u << 1 << int(QFileDialog::AnyFile) << true << 0;
        QTest::newRow("save, overwrite silently") << true << 0u << 2 << int(QFileDialog::AnyFile) << false << 1;
        // There are only two filters, so index 7 falls back to the first entry instead of pointing
        // past the list.
        QTest::newRow("save, index out of range") << true << 2u << 7 << int(QFileDialog::AnyFile) << true << 0;
    }
    void qtDialogSetup() {
        QFETCH(bool, bSave);
        QFETCH(unsigned, lFlags);
        QFETCH(int, iFilterIndex);
        QFETCH(int, eFileMode);
        QFETCH(bool, bConfirmOverwrite);
        QFETCH(int, iSelected);
        cFileDialogRequest oRequest;
        oRequest.bSave = bSave;
        oRequest.lFlags = lFlags;
        oRequest.iFilterIndex = iFilterIndex;
        oRequest.tFilters = SplitFilterList(kFilter);
        const cQtFileDialogSetup oSetup = QtFileDialogSetup(oRequest);
        QCOMPARE(oSetup.eAcceptMode, bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        QCOMPARE(int(oSetup.eFileMode), eFileMode);
        // Qt's option has the opposite sense of the column, hence the negation: the option being
        // set means that no question is asked.
        QCOMPARE(!oSetup.eOptions.testFlag(QFileDialog::DontConfirmOverwrite), bConfirmOverwrite);
        // "*.*" would hide names without a dot here, so every file is offered instead.
        QCOMPARE(oSetup.tNameFilters, QStringList({"NBX File (*.vb)", "All Files (*)"}));
        QCOMPARE(oSetup.iSelectedFilter, iSelected);
    }

    void hostBoxesGoThroughTheDialogs() {
        cScriptedDialogs oDialogs;
        QWidget oOwner;
        cQtHost oHost(oDialogs, &oOwner);
        // The host takes UTF-8: the two bytes C3 A9 must reach the dialog as the single character
        // U+00E9.
        oHost.MessageBox("h\xc3\xa9llo", "NimbraComp3");
        QCOMPARE(oDialogs.tBoxes.size(), size_t(1));
        QCOMPARE(oDialogs.tBoxes[0].sText, QStringLiteral("h\u00e9llo"));
        QCOMPARE(oDialogs.tBoxes[0].sTitle, QStringLiteral("NimbraComp3"));
        QCOMPARE(oDialogs.tBoxes[0].eIconKind, eIcon::None);
        QCOMPARE(oDialogs.tBoxes[0].oOwner, &oOwner);

        oDialogs.tInputs.push_back(QStringLiteral("\u00fcber"));
        // No value stands for a cancelled input box, which has to stay distinct from an empty text
        // the user confirmed.
        oDialogs.tInputs.push_back(std::nullopt);
        // The literal is split because b and e are hexadecimal digits: written in one piece, they
        // would be read as part of the escape before them.
        QCOMPARE(oHost.InputBox("Name?", "T"), std::optional<std::string>("\xc3\xbc" "ber"));
        QCOMPARE(oHost.InputBox("Name?", "T"), std::optional<std::string>());
        QCOMPARE(oDialogs.tInputBoxes[0].sText, QStringLiteral("Name?"));
        QCOMPARE(oDialogs.tInputBoxes[0].sTitle, QStringLiteral("T"));
    }

    void pumpProcessesPendingEventsOnceTheIntervalHasPassed() {
        QElapsedTimer oClock;
        // Started before the host exists, so an interval the host counts from its construction or
        // later cannot look shorter on this clock.
        oClock.start();
        cScriptedDialogs oDialogs;
        cQtHost oHost(oDialogs, nullptr);
        qint64 iFiredAfterMs = -1;
        // A zero timer fires only when events are processed, so the time it records is the time of
        // the pump's first real pass.
        QTimer::singleShot(0, [&] { iFiredAfterMs = oClock.elapsed(); });
        const unsigned iCalls = PumpUntil(oHost, [&] { return iFiredAfterMs >= 0; });
        QVERIFY(iFiredAfterMs >= 0);
        // Never before the interval, and only on a call that reads the clock.
        QVERIFY(iFiredAfterMs >= cQtHost::kPumpIntervalMs);
        // The event ran inside the last counted call, so iCalls is that call's number. This holds
        // only because nothing pumped this host before; an earlier call would shift the count.
        QCOMPARE(iCalls % cQtHost::kCallsPerClockCheck, 0u);
    }

    // A box with a short text is still wide enough for its title in a bold title
    // bar and the frame's buttons, the message box and the input box alike.
    void boxesAreWideEnoughForTheirTitle() {
        cQtDialogs oDialogs;
        const QString sTitle = QStringLiteral("NimbraComp3 NimbraComp3");
        int iWidth = 0;
        int iNeeded = 0;
        // Each box blocks its caller in an event loop of its own, so a timer running inside that
        // loop has to measure the box and close it.
        auto* oCloser = new QTimer(this);
        oCloser->setInterval(10);
        connect(oCloser, &QTimer::timeout, oCloser, [&] {
            auto* oBox = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Until the box is on screen its width is not settled, so the timer just tries again
            // at the next tick.
            if (!oBox || !oBox->isVisible()) return;
            QFont oBold = oBox->font();
            oBold.setBold(true);
            // The bold title plus three font heights for the frame's buttons: a title 200 pixels
            // wide in a font 16 high needs 200 + 3 * 16 = 248.
            iNeeded = QFontMetrics(oBold).horizontalAdvance(sTitle) + 3 * oBox->fontMetrics().height();
            iWidth = oBox->width();
            // Ends the box's loop and lets the blocked call return. The timer keeps running, ready
            // for the second box.
            oBox->reject();
        });
        oCloser->start();
        oDialogs.MessageBox(nullptr, QStringLiteral("Hi"), sTitle, eButtons::Ok, eIcon::None);
        QVERIFY(iNeeded > 0);
        QVERIFY2(iWidth >= iNeeded, qPrintable(QStringLiteral("%1 < %2").arg(iWidth).arg(iNeeded)));
        // Without this reset the input box could pass on the numbers measured from the message
        // box.
        iWidth = iNeeded = 0;
        QCOMPARE(oDialogs.InputBox(nullptr, QStringLiteral("?"), sTitle), std::optional<QString>());
        QVERIFY(iNeeded > 0);
        QVERIFY2(iWidth >= iNeeded, qPrintable(QStringLiteral("%1 < %2").arg(iWidth).arg(iNeeded)));
        // The timer's function refers to local variables, so it must not outlive them.
        delete oCloser;
    }

    void outputBoxWritesAtItsOwnCaret() {
        QPlainTextEdit oEdit;
        cQtOutputBox oBox(&oEdit);
        oEdit.setPlainText(QStringLiteral("old"));
        oBox.Clear();
        oBox.SetReadOnly(false);
        QVERIFY(!oEdit.isReadOnly());
        oBox.InsertAtCaret("one\r\n");
        oBox.Flush();
        QCOMPARE(oEdit.toPlainText(), QStringLiteral("one\n"));
        // The user clicks at the start of the box meanwhile.
        QTextCursor oUser(oEdit.document());
        // A new cursor stands at position 0, so text written at the widget's caret would land in
        // front of "one".
        oEdit.setTextCursor(oUser);
        oBox.InsertAtCaret("two\r\nthree\n");
        // A carriage return on its own counts as a line break too, and Text() gives it back as a
        // full CR LF pair.
        oBox.InsertAtCaret("x\ry");
        QCOMPARE(oBox.Text(), std::string("one\r\ntwo\r\nthree\r\nx\r\ny"));
        QCOMPARE(oEdit.toPlainText(), QStringLiteral("one\ntwo\nthree\nx\ny"));
        oBox.SetReadOnly(true);
        QVERIFY(oEdit.isReadOnly());
        // Read-only stops the user's typing, not the box's own writing. Clear() must also discard
        // text that was inserted but perhaps not yet handed to the widget, so "lost" may not turn
        // up later.
        oBox.InsertAtCaret("lost");
        oBox.Clear();
        oBox.InsertAtCaret("again");
        QCOMPARE(oBox.Text(), std::string("again"));
    }

    void outputBoxHandsOverEverythingItGathered() {
        QPlainTextEdit oEdit;
        std::string sExpected;
        {
            // Declared in an inner scope so that it is destroyed before the widget it writes to.
            cQtOutputBox oBox(&oEdit);
            oBox.Clear();
            // The 5000 lines have to fit within kMaxLines; otherwise the first ones would be
            // dropped and the comparison with the whole text would fail.
            for (int i = 0; i < 5000; ++i) {
                const std::string sLine = std::to_string(i) + " \xc3\xa4\r\n";
                oBox.InsertAtCaret(sLine);
                sExpected += sLine;
            }
            oBox.SetReadOnly(true);  // the end of a run
            // No Flush() was called: making the box read-only has to hand over everything by
            // itself.
            QCOMPARE(EditorTextToSource(oEdit.toPlainText()).toStdString(), sExpected);
            // Nothing follows that would flush this, so only the box's destruction can bring it
            // into the widget.
            oBox.InsertAtCaret("tail");
        }
        QCOMPARE(EditorTextToSource(oEdit.toPlainText()).toStdString(), sExpected + "tail");
        // characterCount() includes the separator that closes the last block, so the last caret
        // position is one less.
        QCOMPARE(oEdit.textCursor().position(), oEdit.document()->characterCount() - 1);
    }

    // An endless print keeps the box at its last kMaxLines lines, in order, and
    // tells its owner once lines were dropped; clearing tells it they are back.
    void outputBoxKeepsTheLastLinesOnly() {
        QPlainTextEdit oEdit;
        std::vector<bool> tTold;
        cQtOutputBox oBox(&oEdit);
        oBox.SetOnDropped([&](bool bDropped) { tTold.push_back(bDropped); });
        oBox.Clear();
        const int iLines = cQtOutputBox::kMaxLines * 3 + 7;
        // One line fewer than the limit, because the empty line holding the caret counts as well:
        // together they fill the box exactly and nothing is dropped.
        for (int i = 1; i <= cQtOutputBox::kMaxLines - 1; ++i) oBox.InsertAtCaret(std::to_string(i) + "\r\n");
        oBox.Flush();
        // The single entry shows that a flush that drops nothing does not tell the owner again.
        QCOMPARE(tTold, std::vector<bool>{false});  // all lines still there
        QCOMPARE(oEdit.document()->firstBlock().text(), QStringLiteral("1"));
        for (int i = cQtOutputBox::kMaxLines; i <= iLines; ++i) oBox.InsertAtCaret(std::to_string(i) + "\r\n");
        oBox.Flush();
        QVERIFY(tTold.size() >= 2);
        QCOMPARE(tTold.back(), true);
        const QTextDocument* oDoc = oEdit.document();
        QCOMPARE(oDoc->blockCount(), cQtOutputBox::kMaxLines);
        // The kept lines are the last ones, in order; the caret line is empty.
        QCOMPARE(oDoc->lastBlock().text(), QString());
        QCOMPARE(oDoc->lastBlock().previous().text(), QString::number(iLines));
        QCOMPARE(oDoc->firstBlock().text(), QString::number(iLines - cQtOutputBox::kMaxLines + 2));
        // An undo history would hold on to the dropped lines, so an endless print would still use
        // up memory.
        QVERIFY(!oDoc->isUndoAvailable());
        oBox.Clear();
        QCOMPARE(tTold.back(), false);
        QVERIFY(oEdit.toPlainText().isEmpty());
    }

    // A batch longer than the box (the box filled anew after a step back) leaves
    // the lines printing them one by one leaves, but the widget never gets the
    // lines it would drop at once: laying those out is what would hold the window.
    void outputBoxGetsOnlyTheLinesItKeeps() {
        QPlainTextEdit oEdit;
        std::vector<bool> tTold;
        cQtOutputBox oBox(&oEdit);
        oBox.SetOnDropped([&](bool bDropped) { tTold.push_back(bDropped); });
        oBox.Clear();
        // Puts an older line in the box, which the long batch has to push out.
        oBox.InsertAtCaret("before\r\n");
        oBox.Flush();
        int iAdded = 0;
        // Connected after the first flush, so only the batch is counted. The sum takes every
        // character inserted, including any removed again later, which the final text alone would
        // not reveal.
        connect(oEdit.document(), &QTextDocument::contentsChange, this,
                [&](int, int, int iCharsAdded) { iAdded += iCharsAdded; });
        const int iLines = cQtOutputBox::kMaxLines * 3 + 7;
        std::string sBatch;
        for (int i = 1; i <= iLines; ++i) sBatch += std::to_string(i) + "\r\n";
        oBox.InsertAtCaret(sBatch);
        // Without a line end this stays on the caret line, so the last block is "tail" here and
        // the count of kept numbers is the same as with an empty one.
        oBox.InsertAtCaret("tail");
        oBox.Flush();
        QCOMPARE(tTold.back(), true);
        const QTextDocument* oDoc = oEdit.document();
        QCOMPARE(oDoc->blockCount(), cQtOutputBox::kMaxLines);
        QCOMPARE(oDoc->lastBlock().text(), QStringLiteral("tail"));
        QCOMPARE(oDoc->lastBlock().previous().text(), QString::number(iLines));
        QCOMPARE(oDoc->firstBlock().text(), QString::number(iLines - cQtOutputBox::kMaxLines + 2));
        // The widget may receive no more than it ends up holding; inserting the whole batch and
        // trimming afterwards would add about three times as much.
        QVERIFY2(iAdded <= oDoc->characterCount(), qPrintable(QString::number(iAdded)));
        QCOMPARE(oEdit.textCursor().position(), oDoc->characterCount() - 1);
    }

    void hostHandsOverOutputBeforeTheUserLooks() {
        cScriptedDialogs oDialogs;
        cQtHost oHost(oDialogs, nullptr);
        int iCalls = 0;
        // Runs whenever the user is about to see the window: before each box, and when the pump
        // processes events.
        oHost.SetBeforeEvents([&iCalls] { ++iCalls; });
        oHost.MessageBox("m", "t");
        QCOMPARE(iCalls, 1);
        oDialogs.tInputs.push_back(QStringLiteral("x"));
        oHost.InputBox("p", "t");
        QCOMPARE(iCalls, 2);
        PumpUntil(oHost, [&iCalls] { return iCalls > 2; });
        // The loop stops after the first call that raises the count, so exactly 3 means that one
        // pass runs the function once.
        QCOMPARE(iCalls, 3);
    }

    void listBoxAppendsWithoutMovingSelectionOrScroll() {
        QListWidget oList;
        // Kept low so that fifty lines do not fit and there is a scroll position to preserve.
        oList.resize(200, 80);
        oList.show();
        cQtListBox oBox(&oList);
        for (int i = 0; i < 50; ++i) AddLine("line " + std::to_string(i), oBox);
        oList.setCurrentRow(3);
        // Set after the current row, since selecting a row may scroll the list itself.
        oList.verticalScrollBar()->setValue(2);
        AddLine("last \xe2\x82\xac", oBox);
        QCOMPARE(oList.count(), 51);
        QCOMPARE(oList.item(50)->text(), QStringLiteral("last \u20ac"));
        QCOMPARE(oList.item(0)->text(), QStringLiteral("line 0"));
        QCOMPARE(oList.currentRow(), 3);
        QCOMPARE(oList.verticalScrollBar()->value(), 2);
        oBox.Clear();
        QCOMPARE(oList.count(), 0);
    }

    void errorBox() {
        cScriptedDialogs oDialogs;
        ShowError(oDialogs, nullptr, QStringLiteral("Runtime Error: (1) Type Mismatch Line: 4"));
        QCOMPARE(oDialogs.tBoxes.size(), size_t(1));
        QCOMPARE(oDialogs.tBoxes[0].sText, QStringLiteral("Runtime Error: (1) Type Mismatch Line: 4"));
        QCOMPARE(oDialogs.tBoxes[0].sTitle, QStringLiteral("Attention"));
        QCOMPARE(oDialogs.tBoxes[0].eIconKind, eIcon::Error);
        QCOMPARE(oDialogs.tBoxes[0].eButtonSet, eButtons::Ok);
    }

    // The word must appear in capitals within a single argument, but may be part of a longer one.
    // The first entry is the program's own path and does not count, and an empty list must be
    // handled too.
    void debugRunWord_data() {
        QTest::addColumn<QStringList>("tCommandLine");
        QTest::addColumn<bool>("bDebug");
        const QString sProgram = QStringLiteral("/opt/nbx/nimbracomp3");
        QTest::newRow("nothing at all") << QStringList() << false;
        QTest::newRow("no arguments") << QStringList{sProgram} << false;
        QTest::newRow("the word") << QStringList{sProgram, "DEBUG"} << true;
        QTest::newRow("inside a path") << QStringList{sProgram, "/home/DEBUGGER/x.vb"} << true;
        QTest::newRow("among others") << QStringList{sProgram, "-a", "xDEBUGx", "b"} << true;
        QTest::newRow("mixed case") << QStringList{sProgram, "Debug"} << false;
        QTest::newRow("lower case") << QStringList{sProgram, "debug"} << false;
        QTest::newRow("split over two") << QStringList{sProgram, "DEB", "UG"} << false;
        QTest::newRow("only the program's own path") << QStringList{"/opt/DEBUG/nimbracomp3"} << false;
    }
    void debugRunWord() {
        QFETCH(QStringList, tCommandLine);
        QFETCH(bool, bDebug);
        QCOMPARE(IsDebugRun(tCommandLine), bDebug);
    }

    void lineEndConversions() {
        QCOMPARE(EditorTextToSource(QStringLiteral("a\nb\n")), QStringLiteral("a\r\nb\r\n"));
        // A CR LF pair becomes one line break, not two, and a lone CR becomes one as well.
        QCOMPARE(SourceToEditorText(QStringLiteral("a\r\nb\rc\n")), QStringLiteral("a\nb\nc\n"));
        QCOMPARE(SourceToEditorText(EditorTextToSource(QStringLiteral("x\n\ny"))), QStringLiteral("x\n\ny"));
    }

    void outputFontIsFixedWidth() {
        const QFont oFont = OutputFont();
        // Which branch is tested depends on the fonts installed on the machine running it.
        if (QFontDatabase::families().contains(QStringLiteral("Courier New"), Qt::CaseInsensitive)) {
            QCOMPARE(oFont.family(), QStringLiteral("Courier New"));
            QCOMPARE(oFont.pointSizeF(), 8.25);
        } else {
            QCOMPARE(oFont, QFontDatabase::systemFont(QFontDatabase::FixedFont));
        }
    }

    void shiftStateFollowsTheKeyboard() {
        QWidget oWidget;
        oWidget.show();
        QTest::keyPress(&oWidget, Qt::Key_Shift, Qt::ShiftModifier);
        QVERIFY(IsShiftDown());
        // The modifiers passed are those in force after the release, hence none; the test so also
        // leaves Shift up for whatever runs next.
        QTest::keyRelease(&oWidget, Qt::Key_Shift, Qt::NoModifier);
        QVERIFY(!IsShiftDown());
    }
};

// Supplies main() with the application object that the widgets need. The include after it brings
// in the generated meta-object code, which a Q_OBJECT class defined in a source file requires.
QTEST_MAIN(tst_platform)
#include "tst_platform.moc"
