// The main window's editor commands: Go to line, the compile log's errors taking
// the caret to their place, zoom across both windows, recent files, the colour
// schemes, Find and Replace, undo and redo, the places of the windows kept in the
// settings, the docked Execution Window and Help.

#include "cRunFixture.h"
#include "workbench/cCodeEditor.h"
#include "workbench/cFindDialog.h"
#include "workbench/modMain.h"

#include <QDockWidget>
#include <QLineEdit>
#include <QSplitter>
#include <QTextBrowser>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

using namespace nbx;
using namespace nbx::test;

// Drives the main window through menu actions, shortcuts and direct calls, then reads the outcome
// from widgets found by object name. The inherited fixture supplies the windows, a folder for
// files and scripted dialogs, whose answers a test queues before it triggers the command that
// asks. Tests of kept settings give two windows in succession the same ini file in a temporary
// directory; the first must be gone before the second is made, so that the second starts from what
// was stored. The application palette is shared by all tests, so the colour test puts it back at
// its end.
class tst_editorWindow : public QObject, private cRunFixture {
    Q_OBJECT

    static QListWidget* LogList(frmNimbraComp& oWindow) { return oWindow.findChild<QListWidget*>("lstLog"); }
    // The name must match the object name the window gives its action; findChild returns null for
    // an unknown one.
    static QAction* Action(frmNimbraComp& oWindow, const char* sName) { return oWindow.findChild<QAction*>(sName); }
    static QStringList RecentEntries(frmNimbraComp& oWindow) {
        QStringList tEntries;
        // Separators carry no file and are left out; the closing "&Clear List" entry is an
        // ordinary action and stays in the result.
        for (QAction* oAction : oWindow.findChild<QMenu*>("mnuRecent")->actions())
            if (!oAction->isSeparator()) tEntries << oAction->text();
        return tEntries;
    }

private slots:
    // Tests close their last window and then go on with another; without this, Qt would ask the
    // application to quit at that point.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { Init(); }

    // The places and sizes of both windows and of every splitter come back at the
    // next start, as does the choice of a docked Execution Window.
    void windowStateComesBackAtTheNextStart() {
        // Declared before the QSettings that writes into it, so the settings object is destroyed
        // first, while its directory still exists.
        QTemporaryDir oSettingsDir;
        QSettings oSettings(oSettingsDir.filePath("nbx.ini"), QSettings::IniFormat);
        QList<int> tEditor;
        QList<int> tPanes;
        QSize oDebugSize;
        QSize oEditorSize;
        {
            auto oWindow = MakeWindow(&oSettings);
            Load(*oWindow, "print(\"a\")\r\n");
            oWindow->DebugRun();
            oWindow->resize(700, 500);
            frmDebug* oDebug = oWindow->DebugWindow();
            oDebug->resize(820, 540);
            // Lets the resizes and the layouts they cause take effect before the splitters are
            // set.
            QCoreApplication::processEvents();
            auto* splEditor = oWindow->findChild<QSplitter*>("splEditor");
            splEditor->setSizes({150, 250});
            // A splitter fits the requested sizes to the room it has, so the sizes it really took
            // are kept for the comparison, not 150 and 250.
            tEditor = splEditor->sizes();
            auto* splPanes = oDebug->findChild<QSplitter*>("splPanes");
            splPanes->setSizes({500, 300});
            tPanes = splPanes->sizes();
            oEditorSize = oWindow->size();
            oDebugSize = oDebug->size();
            // close() returns false when the window refuses, so this shows it really closed before
            // its successor is made.
            QVERIFY(oWindow->close());
        }
        auto oWindow = MakeWindow(&oSettings);
        QCoreApplication::processEvents();
        QCOMPARE(oWindow->size(), oEditorSize);
        QCOMPARE(oWindow->findChild<QSplitter*>("splEditor")->sizes(), tEditor);
        Load(*oWindow, "print(\"b\")\r\n");
        // The Execution Window comes with a run, so its size and panes can be compared only after
        // this.
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QCoreApplication::processEvents();
        QCOMPARE(oDebug->size(), oDebugSize);
        QCOMPARE(oDebug->findChild<QSplitter*>("splPanes")->sizes(), tPanes);
        QVERIFY(!oWindow->IsDebugDocked());
    }

    // Docked, the Execution Window lives in a dock of the editor window; the
    // choice is kept, and undocking gives it back its own window.
    void executionWindowAsADock() {
        QTemporaryDir oSettingsDir;
        QSettings oSettings(oSettingsDir.filePath("nbx.ini"), QSettings::IniFormat);
        {
            auto oWindow = MakeWindow(&oSettings);
            Load(*oWindow, "print(\"a\")\r\n");
            oWindow->DebugRun();
            // isWindow() is true for a top-level window: undocked is the starting state with fresh
            // settings.
            QVERIFY(oWindow->DebugWindow()->isWindow());
            Action(*oWindow, "mnuDockDebug")->trigger();
            QVERIFY(oWindow->IsDebugDocked());
            auto* dckDebug = oWindow->findChild<QDockWidget*>("dckDebug");
            QVERIFY(dckDebug && dckDebug->isVisible());
            // QCOMPARE needs both sides to have the same type, hence the cast to QWidget*.
            QCOMPARE(dckDebug->widget(), static_cast<QWidget*>(oWindow->DebugWindow()));
            QVERIFY(oWindow->DebugWindow()->isVisible());
            // The output of the run made before docking is still there: docking moves the window
            // and does not empty it.
            QCOMPARE(Output(oWindow->DebugWindow()), QStringLiteral("a\n"));
            QVERIFY(oWindow->close());
        }
        auto oWindow = MakeWindow(&oSettings);
        // The choice is known from the settings alone, before a run has made an Execution Window
        // to put in the dock.
        QVERIFY(oWindow->IsDebugDocked());
        Load(*oWindow, "print(\"b\")\r\n");
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QCOMPARE(oWindow->findChild<QDockWidget*>("dckDebug")->widget(), static_cast<QWidget*>(oDebug));
        QCOMPARE(Output(oDebug), QStringLiteral("b\n"));
        QVERIFY(oWindow->IsDebugDocked());
        oWindow->SetDebugDocked(false);
        QVERIFY(oWindow->DebugWindow()->isWindow());
        QVERIFY(oWindow->DebugWindow()->isVisible());
        // The dock itself still exists after undocking, so it can be looked up, but it is hidden.
        QVERIFY(!oWindow->findChild<QDockWidget*>("dckDebug")->isVisible());
    }

    // F1 shows the language reference that lies beside the program's data files.
    void helpShowsTheLanguageReference() {
        // Written before the window is made, so the reference is in place when F1 asks for it.
        moFolder->Write("language.md", "# The dialect\n\nA *reference*.\n");
        auto oWindow = MakeWindow();
        // Qt matches a window's shortcuts only while that window is active, so this has to come
        // before the simulated key.
        QApplication::setActiveWindow(oWindow.get());
        QTest::keyClick(oWindow->Editor(), Qt::Key_F1);
        auto* oDialog = oWindow->findChild<QDialog*>("dlgLanguage");
        QVERIFY(oDialog && oDialog->isVisible());
        const QString sShown = oDialog->findChild<QTextBrowser*>()->toPlainText();
        // The heading's text comes first without its "# "; on failure the text actually shown is
        // printed.
        QVERIFY2(sShown.startsWith(QStringLiteral("The dialect")), qPrintable(sShown));
        QVERIFY(!sShown.contains(QLatin1Char('#')));  // read as Markdown
        oDialog->close();
        Action(*oWindow, "mnuInstructions")->trigger();
        QVERIFY(oWindow->findChild<QDialog*>("dlgLegend"));
    }

    void goToLineAsksForTheLine_data() {
        // An optional keeps a cancelled box (no value) apart from a text that was entered.
        QTest::addColumn<std::optional<QString>>("sAnswer");
        QTest::addColumn<int>("iLine");
        // Blanks around the number are accepted.
        QTest::newRow("a line") << std::optional<QString>(" 3 ") << 3;
        // A number past the end goes to the last line: 50 becomes 5.
        QTest::newRow("past the end") << std::optional<QString>("50") << 5;
        QTest::newRow("not a number") << std::optional<QString>("three") << 1;
        QTest::newRow("zero") << std::optional<QString>("0") << 1;
        QTest::newRow("cancelled") << std::optional<QString>() << 1;
    }
    void goToLineAsksForTheLine() {
        QFETCH(std::optional<QString>, sAnswer);
        QFETCH(int, iLine);
        auto oWindow = MakeWindow();
        Load(*oWindow, "a\r\nb\r\nc\r\nd\r\n");
        oWindow->Editor()->GoToLine(1);
        // The box is answered while keyClick is still running, so the answer has to be queued
        // first.
        moDialogs->tInputs.push_back(sAnswer);
        QApplication::setActiveWindow(oWindow.get());
        QTest::keyClick(oWindow->Editor(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(moDialogs->tInputBoxes.size(), size_t(1));
        QCOMPARE(moDialogs->tInputBoxes[0].sTitle, QStringLiteral("Go to Line"));
        // The file's last line break leaves an empty fifth line.
        QCOMPARE(moDialogs->tInputBoxes[0].sText, QStringLiteral("Line number (1 - 5):"));
        QCOMPARE(oWindow->Editor()->CurrentLine(), iLine);
    }

    // A double-click on a compile-log line puts the caret at the line and column it
    // names and marks the line; the lines a syntax error adds below its first one
    // lead to the same place.
    void compileErrorsLeadToTheirPlace_data() {
        QTest::addColumn<QByteArray>("sProgram");
        QTest::addColumn<int>("iLogLine");
        QTest::addColumn<int>("iLine");
        QTest::addColumn<int>("iColumn");
        // In "x = y + 1" column 7 is the plus sign, just behind the y; columns count from 1.
        QTest::newRow("compile error") << QByteArray("Dim x = 1\r\nx = y + 1\r\n") << 0 << 2 << 7;
        QTest::newRow("syntax error") << QByteArray("Dim x = 1\r\n\r\nx = (1 + \r\n") << 0 << 3 << 10;
        QTest::newRow("syntax error, the line below") << QByteArray("Dim x = 1\r\n\r\nx = (1 + \r\n") << 1 << 3 << 10;
        // Without a column the caret goes to column 1, even though the line is indented and the
        // offending character lies further right.
        QTest::newRow("lexical error, no column") << QByteArray("Dim x = 1\r\n  x = 1 # 2\r\n") << 0 << 2 << 1;
    }
    void compileErrorsLeadToTheirPlace() {
        QFETCH(QByteArray, sProgram);
        QFETCH(int, iLogLine);
        QFETCH(int, iLine);
        QFETCH(int, iColumn);
        auto oWindow = MakeWindow();
        Load(*oWindow, sProgram);
        oWindow->DebugRun();
        QListWidget* lstLog = LogList(*oWindow);
        // Makes sure the item exists before item() is used below, which returns null past the end.
        QVERIFY(lstLog->count() > iLogLine);
        // A program that does not compile opens no Execution Window.
        QVERIFY(oWindow->DebugWindow() == nullptr);
        // Takes the caret away from the expected lines, 2 and 3, so that only the double-click can
        // have brought it there.
        oWindow->Editor()->GoToLine(1);
        QListWidgetItem* oItem = lstLog->item(iLogLine);
        // visualItemRect gives viewport coordinates, which is why the clicks go to the viewport
        // and not to the list itself.
        const QPoint oAt = lstLog->visualItemRect(oItem).center();
        // The view takes a double-click on the item its press went to.
        QTest::mouseClick(lstLog->viewport(), Qt::LeftButton, {}, oAt);
        QTest::mouseDClick(lstLog->viewport(), Qt::LeftButton, {}, oAt);
        QCOMPARE(oWindow->Editor()->CurrentLine(), iLine);
        QCOMPARE(oWindow->Editor()->CurrentColumn(), iColumn);
        QCOMPARE(oWindow->Editor()->ErrorLine(), iLine);
        // The next Run clears the mark.
        Load(*oWindow, "print(\"ok\")\r\n");
        oWindow->DebugRun();
        // 0 means that no line is marked.
        QCOMPARE(oWindow->Editor()->ErrorLine(), 0);
        QVERIFY(!oWindow->ShowLogPosition(0));  // "Compilation was ok!" names no place
    }

    // Ctrl+plus and Ctrl+minus reach every pane of both windows, from either.
    void zoomReachesEveryPane() {
        auto oWindow = MakeWindow();
        Load(*oWindow, "print(\"z\")\r\n");
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        // The order matters below: tBase.front() is the editor's size and tBase.back() that of
        // txtOutput.
        const QList<QWidget*> tPanes = {oWindow->Editor(),          LogList(*oWindow),
                                        Table(oDebug, "lstByteCode"), List(oDebug, "lstSymbolTable"),
                                        Table(oDebug, "lstAddr"),     Table(oDebug, "lstVar"),
                                        oDebug->findChild<QPlainTextEdit*>("txtOutput")};
        QList<qreal> tBase;
        // Taken before any zoom. The panes need not share one size, so each is compared with its
        // own start.
        for (QWidget* oPane : tPanes) tBase << oPane->font().pointSizeF();
        // Reads the fonts afresh at each call, in the order of tPanes.
        auto sizes = [&] {
            QList<qreal> tSizes;
            for (QWidget* oPane : tPanes) tSizes << oPane->font().pointSizeF();
            return tSizes;
        };
        // The sizes expected after a zoom of dBy steps, one point for each step: a pane that began
        // at 10 is expected at 12 for shifted(2).
        auto shifted = [&](qreal dBy) {
            QList<qreal> tSizes;
            for (qreal d : tBase) tSizes << d + dBy;
            return tSizes;
        };
        QApplication::setActiveWindow(oWindow.get());
        QTest::keyClick(oWindow->Editor(), Qt::Key_Plus, Qt::ControlModifier);
        // The equals key zooms in just as plus does, so the two presses together make 2 steps.
        QTest::keyClick(oWindow->Editor(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(sizes(), shifted(2));
        QApplication::setActiveWindow(oDebug);
        // Pressed in the Execution Window, the key must change the editor window's panes too: 2 -
        // 1 leaves 1.
        QTest::keyClick(Table(oDebug, "lstVar"), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(sizes(), shifted(1));
        QCOMPARE(oWindow->Zoom(), 1);
        // A window made anew takes the zoom over; reset goes back to the design fonts.
        oDebug->close();
        // From here the window is fetched anew; oDebug and the pointers in tPanes belong to the
        // one just closed, so sizes() is not used again.
        oWindow->DebugRun();
        QCOMPARE(oWindow->DebugWindow()->findChild<QPlainTextEdit*>("txtOutput")->font().pointSizeF(), tBase.back() + 1);
        oWindow->ZoomReset();
        // Compares the whole font, not just its size, so a reset must bring back family and style
        // as well.
        QCOMPARE(oWindow->DebugWindow()->findChild<QPlainTextEdit*>("txtOutput")->font(), OutputFont());
        QCOMPARE(oWindow->Editor()->font().pointSizeF(), tBase.front());
    }

    // The recent files go in the settings given, newest first, and come back in a
    // window made later; a file that has gone leaves the list when chosen.
    void recentFilesAreKept() {
        QTemporaryDir oSettingsDir;
        QSettings oSettings(oSettingsDir.filePath("nbx.ini"), QSettings::IniFormat);
        moFolder->Write("one.vb", "print(1)\r\n");
        moFolder->Write("two.vb", "print(2)\r\n");
        auto oWindow = MakeWindow(&oSettings);
        QCOMPARE(oWindow->RecentFiles(), QStringList());
        // With an empty list there is nothing to clear.
        QVERIFY(!Action(*oWindow, "mnuClearRecent")->isEnabled());
        moDialogs->tFiles.push_back({moFolder->File("one.vb"), 1});
        oWindow->FileOpen();
        moDialogs->tFiles.push_back({moFolder->File("two.vb"), 1});
        oWindow->FileOpen();
        // The name is given without an extension; the list expects "three.vb", so saving adds it.
        // A file saved under a new name counts as recent, like an opened one.
        moDialogs->tFiles.push_back({moFolder->File("three"), 1});
        oWindow->FileSaveAs();
        const QStringList tExpected = {moFolder->File("three.vb"), moFolder->File("two.vb"), moFolder->File("one.vb")};
        QCOMPARE(oWindow->RecentFiles(), tExpected);
        // The menu numbers the files from 1, with the digit as the access key, and ends with the
        // entry that clears the list.
        QCOMPARE(RecentEntries(*oWindow),
                 (QStringList{"&1 " + tExpected[0], "&2 " + tExpected[1], "&3 " + tExpected[2], "&Clear List"}));
        // The list is in the settings while the window is still open; it does not wait for the
        // close.
        QCOMPARE(oSettings.value("RecentFiles").toStringList(), tExpected);

        // The first window is destroyed here, so the next one can know the files only from the
        // settings.
        oWindow.reset();
        auto oLater = MakeWindow(&oSettings);
        QCOMPARE(oLater->RecentFiles(), tExpected);
        // Choosing one opens it and moves it to the front.
        oLater->findChild<QMenu*>("mnuRecent")->actions()[2]->trigger();
        // The action triggered had index 2, the third and oldest entry, which is one.vb.
        QCOMPARE(oLater->FileName(), moFolder->File("one.vb"));
        QCOMPARE(oLater->SourceText(), QStringLiteral("print(1)\r\n"));
        QCOMPARE(oLater->RecentFiles().front(), moFolder->File("one.vb"));
        // A file that is gone: the error box, and it leaves the list.
        QVERIFY(QFile::remove(moFolder->File("two.vb")));
        // Drops the boxes recorded so far, so the count of 1 below belongs to the missing file
        // alone.
        moDialogs->Forget();
        oLater->OpenRecent(moFolder->File("two.vb"));
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        QCOMPARE(moDialogs->tBoxes[0].sTitle, QStringLiteral("Attention"));
        QVERIFY(!oLater->RecentFiles().contains(moFolder->File("two.vb")));
        // The failed attempt leaves the file that was open in place.
        QCOMPARE(oLater->FileName(), moFolder->File("one.vb"));
        // Changed text asks first; Cancel keeps everything.
        oLater->Editor()->insertPlainText(QStringLiteral("x"));
        // The answer to the question about unsaved text, queued before OpenRecent asks it.
        moDialogs->tAnswers.push_back(eAnswer::Cancel);
        oLater->OpenRecent(moFolder->File("three.vb"));
        QCOMPARE(oLater->FileName(), moFolder->File("one.vb"));
        QVERIFY(oLater->IsChanged());
        Action(*oLater, "mnuClearRecent")->trigger();
        QCOMPARE(oLater->RecentFiles(), QStringList());
        // Clearing empties the stored list too, not just the menu.
        QCOMPARE(oSettings.value("RecentFiles").toStringList(), QStringList());
    }

    void recentFilesKeepAtMostEight() {
        QTemporaryDir oSettingsDir;
        QSettings oSettings(oSettingsDir.filePath("nbx.ini"), QSettings::IniFormat);
        auto oWindow = MakeWindow(&oSettings);
        for (int i = 0; i < 10; ++i) {
            const QString sName = QStringLiteral("f%1.vb").arg(i);
            // The file has to exist, since FileOpen reads it.
            moFolder->Write(sName, "");
            moDialogs->tFiles.push_back({moFolder->File(sName), 1});
            oWindow->FileOpen();
        }
        // Opening one again moves it up without a second entry.
        moDialogs->tFiles.push_back({moFolder->File("f5.vb"), 1});
        oWindow->FileOpen();
        QStringList tExpected{moFolder->File("f5.vb")};
        // Ten files were opened, so f0 and f1 dropped out and f9 to f2 remained. Opening f5 again
        // moves it to the front, and the other seven keep their order: 1 + 7 = 8.
        for (const int i : {9, 8, 7, 6, 4, 3, 2}) tExpected << moFolder->File(QStringLiteral("f%1.vb").arg(i));
        QCOMPARE(oWindow->RecentFiles(), tExpected);
    }

    void coloursFollowTheChosenScheme() {
        QTemporaryDir oSettingsDir;
        QSettings oSettings(oSettingsDir.filePath("nbx.ini"), QSettings::IniFormat);
        // The palette belongs to the whole application; this copy serves for the comparisons and
        // for putting it back at the end.
        const QPalette oDesktop = QApplication::palette();
        // The checks below take a light desktop for granted, so the test stops here on a dark one.
        QVERIFY(!cColourScheme::IsDark(oDesktop));
        auto oWindow = MakeWindow(&oSettings);
        Load(*oWindow, "print(\"c\")\r\n");
        oWindow->DebugRun();
        QCOMPARE(oWindow->Scheme(), eScheme::Desktop);
        QVERIFY(Action(*oWindow, "mnuSchemeDesktop")->isChecked());
        // Following a light desktop means using the light scheme's colours.
        QCOMPARE(oWindow->Editor()->Scheme().cBase, cColourScheme::Light().cBase);

        Action(*oWindow, "mnuSchemeDark")->trigger();
        QVERIFY(cColourScheme::IsDark(QApplication::palette()));
        // Two things have to change together: the widget's palette and the colours the editor uses
        // for the text, checked next by the keyword colour.
        QCOMPARE(oWindow->Editor()->palette().color(QPalette::Base), cColourScheme::Dark().cBase);
        QCOMPARE(oWindow->Editor()->Scheme().cKeyword, cColourScheme::Dark().cKeyword);
        QVERIFY(Action(*oWindow, "mnuSchemeDark")->isChecked());
        QVERIFY(!oWindow->IsChanged());  // colouring is no change of the text
        // Stored at the moment of choosing, as a word and not as a number.
        QCOMPARE(oSettings.value("ColourScheme").toString(), QStringLiteral("dark"));

        // A window made later starts dark; closing the last one gives the desktop
        // its palette back.
        oWindow.reset();
        QCOMPARE(QApplication::palette(), oDesktop);
        oWindow = MakeWindow(&oSettings);
        QCOMPARE(oWindow->Scheme(), eScheme::Dark);
        QVERIFY(cColourScheme::IsDark(QApplication::palette()));
        Action(*oWindow, "mnuSchemeDesktop")->trigger();
        QCOMPARE(QApplication::palette(), oDesktop);
        QCOMPARE(oWindow->Editor()->Scheme().cBase, cColourScheme::Light().cBase);
        // Must come before the palette is swapped below: the end of the last window gives the
        // desktop its palette back, which would undo the swap.
        oWindow.reset();

        // On a dark desktop, following it means the dark scheme on the desktop's
        // own palette.
        const QPalette oDarkDesktop = cColourScheme::PaletteFor(eScheme::Dark, oDesktop);
        // Stands in for a dark desktop, since the test cannot change the real one.
        QApplication::setPalette(oDarkDesktop);
        // Made without the settings, which still belong to the earlier windows, so it starts by
        // following the desktop.
        auto oOnDark = MakeWindow();
        QCOMPARE(oOnDark->Editor()->Scheme().cBase, cColourScheme::Dark().cBase);
        QCOMPARE(QApplication::palette(), oDarkDesktop);
        // An explicit choice wins over the desktop: light colours although the desktop is dark.
        oOnDark->SetScheme(eScheme::Light);
        QVERIFY(!cColourScheme::IsDark(QApplication::palette()));
        oOnDark.reset();
        // What comes back is the palette in force when this window was made, not the light one
        // from the start of the test.
        QCOMPARE(QApplication::palette(), oDarkDesktop);
        QApplication::setPalette(oDesktop);
    }

    void findAndReplaceFromTheKeyboard() {
        auto oWindow = MakeWindow();
        Load(*oWindow, "Dim cost = 1\r\ncost = cost + 2\r\nprint(cstr(cost))\r\n");
        cCodeEditor* oEditor = oWindow->Editor();
        // The selected word becomes the text to find.
        QTextCursor oCursor(oEditor->document());
        // Positions 4 to 8 of "Dim cost = 1" span the word "cost".
        oCursor.setPosition(4);
        oCursor.setPosition(8, QTextCursor::KeepAnchor);
        oEditor->setTextCursor(oCursor);
        QApplication::setActiveWindow(oWindow.get());
        QTest::keyClick(oEditor, Qt::Key_F, Qt::ControlModifier);
        cFindDialog* oFind = oWindow->FindDialog();
        QVERIFY(oFind && oFind->isVisible());
        QVERIFY(!oFind->IsReplaceShown());
        QCOMPARE(oFind->findChild<QLineEdit*>("txtFind")->text(), QStringLiteral("cost"));
        QVERIFY(oFind->FindNext());
        QCOMPARE(oEditor->CurrentLine(), 2);
        // F3 finds on from the editor.
        QApplication::setActiveWindow(oWindow.get());
        QTest::keyClick(oEditor, Qt::Key_F3);
        // "cost + 2" occurs once and marks the third match. toPlainText has one character for each
        // line break, as the document does, so its index can be compared with a cursor position.
        QCOMPARE(oEditor->textCursor().selectionStart(), oEditor->toPlainText().indexOf("cost + 2"));

        QApplication::setActiveWindow(oWindow.get());
        QTest::keyClick(oEditor, Qt::Key_H, Qt::ControlModifier);
        // The same dialog object as before, now with its replace part shown.
        QVERIFY(oFind->IsReplaceShown());
        oFind->findChild<QLineEdit*>("txtReplace")->setText(QStringLiteral("price"));
        QCOMPARE(oFind->ReplaceAll(), 4);
        QCOMPARE(oFind->Status(), QStringLiteral("4 replaced"));
        // The line breaks are still CR LF after the replacement.
        QCOMPARE(oWindow->SourceText(), QStringLiteral("Dim price = 1\r\nprice = price + 2\r\nprint(cstr(price))\r\n"));
        QVERIFY(oWindow->IsChanged());
        oFind->findChild<QLineEdit*>("txtFind")->setText(QStringLiteral("nowhere"));
        // A search without a match returns false and reports the text it looked for in the status.
        QVERIFY(!oFind->FindNext());
        QCOMPARE(oFind->Status(), QStringLiteral("\"nowhere\" not found"));

        // Undo and Redo in the Edit menu.
        QVERIFY(Action(*oWindow, "mnuUndo")->isEnabled());
        Action(*oWindow, "mnuUndo")->trigger();
        // One Undo takes back all four replacements, so they form a single step.
        QCOMPARE(oWindow->SourceText(), QStringLiteral("Dim cost = 1\r\ncost = cost + 2\r\nprint(cstr(cost))\r\n"));
        QVERIFY(Action(*oWindow, "mnuRedo")->isEnabled());
        Action(*oWindow, "mnuRedo")->trigger();
        QVERIFY(oWindow->SourceText().startsWith(QStringLiteral("Dim price")));
    }
};

// Supplies main(): it creates the QApplication and runs the private slots as tests, with
// initTestCase once at the start and init before each test.
QTEST_MAIN(tst_editorWindow)
#include "tst_editorWindow.moc"
