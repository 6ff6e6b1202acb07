// Tab and Shift+Tab in the main window's editor: block indent and outdent through
// the keyboard hook, driven by real key events.

#include "cProgramFolder.h"
#include "cScriptedDialogs.h"
#include "workbench/frmNimbraComp.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QtTest>

#include <memory>

using namespace nbx;
using namespace nbx::test;

namespace {

// Names the key actions a data row can ask for. Strike turns each one into real events, so a new
// value needs a case there too.
enum eStroke { kTab, kShiftTab, kCtrlTab, kHeldTab, kTabTwice };

}  // namespace

// Lets QTest store the enum in a data column and QFETCH read it back. It has to stand at global
// scope, before the first use of eStroke as a column type.
Q_DECLARE_METATYPE(eStroke)

class tst_tabKeys : public QObject {
    Q_OBJECT

private:
    // Each window gets a pointer to this object. The windows are locals of the test functions, so
    // they are gone before it is.
    cScriptedDialogs moDialogs;
    cProgramFolder moFolder;

    // The caller owns the window, which dies at the end of its test. With bDebugRun true the
    // window runs without the keyboard hook. Activating the window matters because a widget
    // reports focus only inside the active window.
    std::unique_ptr<frmNimbraComp> MakeWindow(bool bDebugRun) {
        cWorkbenchSetup oSetup;
        oSetup.oDialogs = &moDialogs;
        oSetup.sProgramFolder = moFolder.Path();
        oSetup.bDebugRun = bDebugRun;
        auto oWindow = std::make_unique<frmNimbraComp>(oSetup);
        oWindow->show();
        QApplication::setActiveWindow(oWindow.get());
        return oWindow;
    }
    // The lookup goes by object name, so renaming txtProgram in the window makes this return null.
    static QPlainTextEdit* Editor(frmNimbraComp& oWindow) {
        return oWindow.findChild<QPlainTextEdit*>(QStringLiteral("txtProgram"));
    }
    // Puts sText into the editor, selects [iStart, iEnd) and gives it the focus.
    static void Prepare(frmNimbraComp& oWindow, const QString& sText, int iStart, int iEnd) {
        QPlainTextEdit* oEditor = Editor(oWindow);
        oEditor->setPlainText(sText);
        QTextCursor oCursor(oEditor->document());
        oCursor.setPosition(iStart);
        // KeepAnchor leaves the anchor at iStart and moves only the caret. When iStart equals iEnd
        // the result is a bare caret with no selection.
        oCursor.setPosition(iEnd, QTextCursor::KeepAnchor);
        // oCursor is independent of the editor's own cursor, so the selection takes effect only
        // once it is handed over here.
        oEditor->setTextCursor(oCursor);
        oEditor->setFocus();
    }
    static void Strike(QWidget* oTarget, eStroke eKey) {
        switch (eKey) {
            case kTab: QTest::keyClick(oTarget, Qt::Key_Tab); break;
            // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, not as Key_Tab.
            case kShiftTab: QTest::keyClick(oTarget, Qt::Key_Backtab, Qt::ShiftModifier); break;
            case kCtrlTab: QTest::keyClick(oTarget, Qt::Key_Tab, Qt::ControlModifier); break;
            case kTabTwice:
                QTest::keyClick(oTarget, Qt::Key_Tab);
                QTest::keyClick(oTarget, Qt::Key_Tab);
                break;
            case kHeldTab: {
                // What the system sends while the key is held: a press marked as a repeat.
                QKeyEvent oRepeat(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), true);
                // sendEvent delivers at once and does not take ownership, so the event can live on
                // the stack. keyClick offers no way to set the repeat flag.
                QApplication::sendEvent(oTarget, &oRepeat);
                break;
            }
        }
    }

private slots:
    void initTestCase() {
        // Every test destroys its window, and closing the last one would otherwise ask the
        // application to quit between tests.
        QApplication::setQuitOnLastWindowClosed(false);
        moFolder.Write("start.txt", "");
    }

    void editorKeys_data() {
        QTest::addColumn<QString>("sText");
        QTest::addColumn<int>("iStart");
        QTest::addColumn<int>("iEnd");
        QTest::addColumn<eStroke>("eKey");
        QTest::addColumn<QString>("sExpected");
        QTest::addColumn<int>("iCaret");

        QTest::newRow("tab, nothing selected") << "abc" << 1 << 1 << kTab << "a\tbc" << 2;
        // The selection covers "bc", "def" and "g". One tab goes in at its start and one after
        // each of the two line ends inside it, so the caret moves from 9 to 12.
        QTest::newRow("tab, mid-line over three lines")
            << "abc\ndef\nghi" << 1 << 9 << kTab << "a\tbc\n\tdef\n\tghi" << 12;
        // The line end at position 7 is selected, so "ghi" gets a tab although none of its
        // characters are: 8 + 2 = 10.
        QTest::newRow("tab, selection ends with a line end")
            << "abc\ndef\nghi" << 4 << 8 << kTab << "abc\n\tdef\n\tghi" << 10;
        QTest::newRow("tab, whole lines") << "abc\ndef" << 0 << 7 << kTab << "\tabc\n\tdef" << 9;
        // The first Tab leaves a bare caret at 9, the end of the text, so the second types a
        // single tab there.
        QTest::newRow("tab twice: the block is no longer selected")
            << "abc\ndef" << 0 << 7 << kTabTwice << "\tabc\n\tdef\t" << 10;
        QTest::newRow("ctrl+tab indents like tab") << "abc\ndef\nghi" << 1 << 9 << kCtrlTab
                                                   << "a\tbc\n\tdef\n\tghi" << 12;
        // A tab is removed only directly after a selected line end. The first line has none before
        // it and keeps its tab: 14 - 2 = 12.
        QTest::newRow("shift+tab, the tab at the start stays")
            << "\tabc\n\tdef\n\tghi" << 0 << 14 << kShiftTab << "\tabc\ndef\nghi" << 12;
        QTest::newRow("shift+tab removes one tab per line end only")
            << "a\tb\n\t\tc\n\td" << 0 << 10 << kShiftTab << "a\tb\n\tc\nd" << 8;
        QTest::newRow("shift+tab, tab inside a line stays") << "a\tb" << 0 << 3 << kShiftTab << "a\tb" << 3;
        QTest::newRow("held tab: repeats reach the editor as typed")
            << "abc\ndef" << 0 << 7 << kHeldTab << "\t" << 1;
    }
    void editorKeys() {
        QFETCH(QString, sText);
        QFETCH(int, iStart);
        QFETCH(int, iEnd);
        QFETCH(eStroke, eKey);
        QFETCH(QString, sExpected);
        QFETCH(int, iCaret);
        auto oWindow = MakeWindow(false);
        QPlainTextEdit* oEditor = Editor(*oWindow);
        Prepare(*oWindow, sText, iStart, iEnd);
        // Focus can arrive late, so this runs the event loop until it is there. A key struck
        // earlier could miss the hook's condition.
        QTRY_VERIFY(oWindow->HasEditorFocus());

        Strike(oEditor, eKey);
        QCOMPARE(oEditor->toPlainText(), sExpected);
        QCOMPARE(oEditor->textCursor().position(), iCaret);
        QVERIFY(!oEditor->textCursor().hasSelection());
        QVERIFY(oEditor->hasFocus());  // the key never moved the focus
    }

    void shiftTabWithoutSelectionIsSwallowed_data() {
        QTest::addColumn<bool>("bDebugRun");
        QTest::newRow("hooked: swallowed") << false;
        QTest::newRow("without the hook: the key moves the focus") << true;
    }
    void shiftTabWithoutSelectionIsSwallowed() {
        QFETCH(bool, bDebugRun);
        auto oWindow = MakeWindow(bDebugRun);
        QPlainTextEdit* oEditor = Editor(*oWindow);
        Prepare(*oWindow, QStringLiteral("\tabc"), 1, 1);
        QTRY_VERIFY(oEditor->hasFocus());
        QTest::keyClick(oEditor, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(oEditor->toPlainText(), QStringLiteral("\tabc"));
        // One comparison serves both rows: focus must stay with the hook (false) and leave without
        // it (true).
        QCOMPARE(oEditor->hasFocus(), !bDebugRun);
    }

    void tabMarksTheTextChanged() {
        moFolder.Write("start.txt", "abc");
        auto oWindow = MakeWindow(false);
        // Puts back the empty file from initTestCase, so tests that run later start from the same
        // state.
        moFolder.Write("start.txt", "");
        QPlainTextEdit* oEditor = Editor(*oWindow);
        // Focus is set directly because Prepare would replace the text, and this test needs it
        // untouched.
        oEditor->setFocus();
        QTRY_VERIFY(oWindow->HasEditorFocus());
        QVERIFY(!oWindow->IsChanged());
        QTest::keyClick(oEditor, Qt::Key_Backtab, Qt::ShiftModifier);  // nothing selected: no change
        QVERIFY(!oWindow->IsChanged());
        QTest::keyClick(oEditor, Qt::Key_Tab);
        QVERIFY(oWindow->IsChanged());
    }

    void tabOnTheLogGoesOn() {
        auto oWindow = MakeWindow(false);
        auto* oLog = oWindow->findChild<QListWidget*>(QStringLiteral("lstLog"));
        // The block stays selected in the editor, so a Tab wrongly handled there would show up in
        // the final text comparison.
        Prepare(*oWindow, QStringLiteral("abc\ndef"), 0, 7);
        QTRY_VERIFY(oWindow->HasEditorFocus());
        oLog->setFocus();
        QTRY_VERIFY(oLog->hasFocus());
        QVERIFY(!oWindow->HasEditorFocus());
        QTest::keyClick(oLog, Qt::Key_Tab);
        QVERIFY(!oLog->hasFocus());  // the window moved the focus on as usual
        QCOMPARE(Editor(*oWindow)->toPlainText(), QStringLiteral("abc\ndef"));
    }

    void withoutTheHookTheEditorTypesItsOwnTab() {
        auto oWindow = MakeWindow(true);
        Prepare(*oWindow, QStringLiteral("abc\ndef"), 0, 7);
        QTRY_VERIFY(Editor(*oWindow)->hasFocus());
        // The plain editor replaces the selected seven characters with one tab, the same result as
        // the held-tab row.
        QTest::keyClick(Editor(*oWindow), Qt::Key_Tab);
        QCOMPARE(Editor(*oWindow)->toPlainText(), QStringLiteral("\t"));
    }
};

QTEST_MAIN(tst_tabKeys)
#include "tst_tabKeys.moc"
