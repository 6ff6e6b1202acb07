// The main window: start-up, the file commands with their prompts and dialogs,
// captions, the menus, the Edit commands and the splitter.

#include "cProgramFolder.h"
#include "cScriptedDialogs.h"
#include "workbench/cCodeEditor.h"
#include "workbench/frmNimbraComp.h"

#include <QClipboard>
#include <QListWidget>
#include <QSplitter>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QtTest>

#include <memory>

using namespace nbx;
using namespace nbx::test;

// Drives the main window through its file, edit and menu commands with scripted dialogs and a
// folder of its own for each test. A test first queues the answers that the dialogs will give,
// then runs a command, then compares the boxes and file requests recorded, the window's state and
// the bytes on disk. Answers must be queued before the command and in the order in which it asks.
// Loading start.txt or failing to find it happens while the window is built, so files are written
// before that. The declaration below lets the answer type be used in a data table.
Q_DECLARE_METATYPE(nbx::eAnswer)

namespace {

// Compared with the box text as a whole, so a change of wording in the window has to be made here
// too.
const QString kPrompt = QStringLiteral("Current file has changed, save it now?");

}  // namespace

class tst_frmNimbraComp : public QObject {
    Q_OBJECT

private:
    // The window gets a plain pointer to the dialogs. Windows are local to the tests and are gone
    // before init() replaces these two.
    std::unique_ptr<cScriptedDialogs> moDialogs;
    std::unique_ptr<cProgramFolder> moFolder;

    // Builds and shows a window on the test's folder without naming any files, so it looks for
    // start.txt. If a test has not written one, the window has already shown one error box when
    // this returns; such tests count that box or call Forget() first.
    std::unique_ptr<frmNimbraComp> MakeWindow(bool bDebugRun = false) {
        cWorkbenchSetup oSetup;
        oSetup.oDialogs = moDialogs.get();
        oSetup.sProgramFolder = moFolder->Path();
        oSetup.bDebugRun = bDebugRun;
        auto oWindow = std::make_unique<frmNimbraComp>(oSetup);
        oWindow->show();
        return oWindow;
    }
    // Null if no such editor exists; the callers use the result without a check.
    static QPlainTextEdit* Editor(frmNimbraComp& oWindow) {
        return oWindow.findChild<QPlainTextEdit*>(QStringLiteral("txtProgram"));
    }
    // The caption without the place of the modified mark.
    static QString Caption(const frmNimbraComp& oWindow) {
        // windowTitle() returns the text as it was set, with the placeholder still in it, whether
        // or not the mark is showing.
        QString sTitle = oWindow.windowTitle();
        return sTitle.remove(QStringLiteral("[*]"));
    }
    static QListWidget* Log(frmNimbraComp& oWindow) { return oWindow.findChild<QListWidget*>(QStringLiteral("lstLog")); }
    // Inserts at the end as an edit, which marks the document as changed. Replacing the whole text
    // with setPlainText would clear that state, and the tests of the prompt would not see a
    // change.
    static void Type(frmNimbraComp& oWindow, const QString& sText) {
        QPlainTextEdit* oEditor = Editor(oWindow);
        oEditor->moveCursor(QTextCursor::End);
        oEditor->insertPlainText(sText);
    }

private slots:
    // Some tests close their window and go on. Without this, closing the last one would ask the
    // application to quit.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // Runs before each test function and again before each data row, so no answers, recorded boxes
    // or files carry over.
    void init() {
        moDialogs = std::make_unique<cScriptedDialogs>();
        moFolder = std::make_unique<cProgramFolder>();
    }

    void startUpLoadsStartTxt() {
        // The last line has no line end on purpose: loading adds one, which the source text below
        // shows.
        moFolder->Write("start.txt", "first\r\nsecond");
        auto oWindow = MakeWindow();
        const QString sPath = moFolder->File("start.txt");
        QCOMPARE(Caption(*oWindow), sPath);
        QCOMPARE(oWindow->FileName(), sPath);
        QCOMPARE(oWindow->SourceText(), QStringLiteral("first\r\nsecond\r\n"));
        QVERIFY(!oWindow->IsChanged());
        QVERIFY(moDialogs->tBoxes.empty());
        QVERIFY(oWindow->IsHooked());

        // Save without Save As writes back to start.txt.
        Type(*oWindow, "third");
        QVERIFY(oWindow->IsChanged());
        oWindow->FileSave();
        QVERIFY(moDialogs->tFileRequests.empty());
        // "third" lands on a line of its own after the added line end. Saving adds nothing after
        // it, so the file ends without a line end.
        QCOMPARE(moFolder->Read("start.txt"), QByteArray("first\r\nsecond\r\nthird"));
        QVERIFY(!oWindow->IsChanged());
        QCOMPARE(oWindow->FileName(), sPath);
    }

    void startUpWithoutStartTxt() {
        auto oWindow = MakeWindow();
        // Just one box, shown while the window was being built.
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        const cShownBox& oBox = moDialogs->tBoxes.front();
        QCOMPARE(oBox.sTitle, QStringLiteral("Attention"));
        QCOMPARE(oBox.eIconKind, eIcon::Error);
        QCOMPARE(oBox.eButtonSet, eButtons::Ok);
        // The message is a reason, a space and the full path. Only the path is compared, because
        // the reason's wording may depend on the system.
        QVERIFY2(oBox.sText.endsWith(' ' + moFolder->File("start.txt")), qPrintable(oBox.sText));
        QVERIFY(oBox.sText.size() > moFolder->File("start.txt").size() + 1);  // a reason comes first
        QCOMPARE(Caption(*oWindow), QStringLiteral("NewFile"));
        QCOMPARE(oWindow->FileName(), QStringLiteral("NewFile"));
        QCOMPARE(Editor(*oWindow)->toPlainText(), QString());
        QVERIFY(!oWindow->IsChanged());
    }

    // nimbracomp3 FILE...: a double click or "open with" names the files.
    void startUpOpensTheCommandLineFiles() {
        moFolder->Write("start.txt", "tour");
        moFolder->Write("a.vb", "print 1\r\n");
        moFolder->Write("b.vb", "print 2\r\n");
        moFolder->Write("c.vb", "print 3\r\n");
        cWorkbenchSetup oSetup;
        oSetup.oDialogs = moDialogs.get();
        oSetup.sProgramFolder = moFolder->Path();
        // The second file does not exist: it is not listed; the others are, by full path.
        const QString sRelative = QDir::current().relativeFilePath(moFolder->File("c.vb"));
        // The third path is relative to the current directory, while the recent files are expected
        // with full paths. The order given is kept: a, c, b, with the missing file left out.
        oSetup.tFiles = {moFolder->File("a.vb"), moFolder->File("gone.vb"), sRelative, moFolder->File("b.vb")};
        // Built directly because MakeWindow has no way to pass files.
        frmNimbraComp oWindow(oSetup);
        // The first file named is loaded in place of start.txt, which exists here with other text.
        QCOMPARE(oWindow.FileName(), moFolder->File("a.vb"));
        QCOMPARE(oWindow.SourceText(), QStringLiteral("print 1\r\n"));
        QVERIFY(!oWindow.IsChanged());
        // The missing second file brings no message. A first file that cannot be read does, as
        // startUpWithAnUnreadableCommandLineFile checks.
        QVERIFY(moDialogs->tBoxes.empty());
        QCOMPARE(oWindow.RecentFiles(), QStringList({moFolder->File("a.vb"), moFolder->File("c.vb"), moFolder->File("b.vb")}));
    }

    // A save writes the line ends the file was read with; a new file gets LF.
    void saveKeepsTheLineEnds_data() {
        QTest::addColumn<QByteArray>("tBytes");  // the file as it was, or empty for a new one
        QTest::addColumn<QByteArray>("tSaved");  // after "x" is typed at the end and it is saved
        // A line end at the end of the file puts the typed "x" on a new last line, so the bytes
        // read stay as they were and one letter follows.
        QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArray("a\nb\nx");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\nx");
        QTest::newRow("CR") << QByteArray("a\rb\r") << QByteArray("a\rb\rx");
        // "a" has no line end to copy. Loading adds one, the "x" goes after it, and saving writes
        // it as LF.
        QTest::newRow("one line") << QByteArray("a") << QByteArray("a\nx");
        // Nothing is loaded in this row; the test types the line break itself, as "\nx".
        QTest::newRow("new file") << QByteArray() << QByteArray("\nx");
    }
    void saveKeepsTheLineEnds() {
        QFETCH(QByteArray, tBytes);
        QFETCH(QByteArray, tSaved);
        // start.txt uses CR LF, so a new file that wrongly took over the line ends of the text
        // before it would show in the "new file" row.
        moFolder->Write("start.txt", "tour\r\n");
        auto oWindow = MakeWindow();
        const QString sPath = moFolder->File("prog.vb");
        if (tBytes.isEmpty()) {
            oWindow->FileNew();
            // A new text has no file yet, so the Save below asks for one and takes this answer.
            // The number is the chosen filter, counted from 1.
            moDialogs->tFiles.push_back({sPath, 1});
        } else {
            moFolder->Write("prog.vb", tBytes);
            // Opens by path without a dialog, so no file answer is queued for it.
            oWindow->OpenRecent(sPath);
            QCOMPARE(oWindow->FileName(), sPath);
        }
        Type(*oWindow, tBytes.isEmpty() ? "\nx" : "x");
        oWindow->FileSave();
        QVERIFY(!oWindow->IsChanged());
        QCOMPARE(moFolder->Read("prog.vb"), tSaved);
        // Saved again under another name, the file keeps them.
        moDialogs->tFiles.push_back({moFolder->File("copy.vb"), 1});
        oWindow->FileSaveAs();
        // The copy is compared byte for byte with the first save, so the line ends belong to the
        // text in the window and not to the file name.
        QCOMPARE(moFolder->Read("copy.vb"), tSaved);
    }

    void startUpWithAnUnreadableCommandLineFile() {
        moFolder->Write("start.txt", "tour");
        cWorkbenchSetup oSetup;
        oSetup.oDialogs = moDialogs.get();
        oSetup.sProgramFolder = moFolder->Path();
        oSetup.tFiles = {moFolder->File("gone.vb")};
        frmNimbraComp oWindow(oSetup);
        // One box for the file that failed. Though start.txt exists it is not loaded instead: the
        // window is left with an empty new text.
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        QVERIFY2(moDialogs->tBoxes.front().sText.endsWith(moFolder->File("gone.vb")), qPrintable(moDialogs->tBoxes.front().sText));
        QCOMPARE(oWindow.FileName(), QStringLiteral("NewFile"));
        QCOMPARE(oWindow.SourceText(), QString());
        // A file that could not be opened does not enter the recent files.
        QVERIFY(oWindow.RecentFiles().isEmpty());
    }

    void menusCaptionsAndShortcuts_data() {
        // Each row holds an action's object name, its text with the '&' before the access key, and
        // its shortcut. An empty key sequence means that the action must have none.
        QTest::addColumn<QString>("sName");
        QTest::addColumn<QString>("sCaption");
        QTest::addColumn<QKeySequence>("oShortcut");
        QTest::newRow("new") << "mnuNew" << "&New" << QKeySequence(Qt::CTRL | Qt::Key_N);
        QTest::newRow("open") << "mnuOpen" << "&Open" << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::newRow("save") << "mnuSave" << "&Save" << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("save as") << "mnuSaveAs" << "Save &As..." << QKeySequence();
        QTest::newRow("exit") << "mnuExit" << "&Exit" << QKeySequence();
        QTest::newRow("select all") << "mnuSelectAll" << "Select All" << QKeySequence(Qt::CTRL | Qt::Key_A);
        QTest::newRow("run") << "mnuRun" << "Run" << QKeySequence(Qt::Key_F5);
        // The F10 family steps by line, the F11 family by instruction.
        QTest::newRow("step line") << "mnuStepLine" << "Step &Line" << QKeySequence(Qt::Key_F10);
        QTest::newRow("step over") << "mnuStepOver" << "Step &Over" << QKeySequence(Qt::SHIFT | Qt::Key_F10);
        QTest::newRow("step out") << "mnuStepOut" << "Step O&ut" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F10);
        QTest::newRow("step instruction") << "mnuStepIstro" << "Step &Instruction" << QKeySequence(Qt::Key_F11);
        // Back says its unit: the last step's, an instruction before any.
        QTest::newRow("step back") << "mnuStepBack" << "Step &Back (instruction)" << QKeySequence(Qt::SHIFT | Qt::Key_F11);
        QTest::newRow("continue") << "mnuContinue" << "&Continue" << QKeySequence(Qt::Key_F6);
        QTest::newRow("pause") << "mnuPause" << "&Pause" << QKeySequence(Qt::Key_F7);
        QTest::newRow("stop") << "mnuStop" << "&Stop" << QKeySequence(Qt::SHIFT | Qt::Key_F5);
        QTest::newRow("animate") << "mnuAnimate" << "&Animate" << QKeySequence(Qt::Key_F8);
        QTest::newRow("breakpoint") << "mnuToggleBreakpoint" << "Toggle &Breakpoint" << QKeySequence(Qt::Key_F9);
        // The keys for these three come from Qt's table for the platform, so the rows hold where
        // cut, copy and paste use other keys.
        QTest::newRow("cut") << "mnuCut" << "Cu&t" << QKeySequence(QKeySequence::Cut);
        QTest::newRow("copy") << "mnuCopy" << "&Copy" << QKeySequence(QKeySequence::Copy);
        QTest::newRow("paste") << "mnuPaste" << "&Paste" << QKeySequence(QKeySequence::Paste);
        QTest::newRow("about") << "mnuAbout" << "&About" << QKeySequence();
        QTest::newRow("language reference") << "mnuLanguage" << "&Language Reference" << QKeySequence(Qt::Key_F1);
        QTest::newRow("instructions") << "mnuInstructions" << "&Instructions and Codes" << QKeySequence();
        QTest::newRow("dock") << "mnuDockDebug" << "Execution Window &Inside This Window" << QKeySequence();
    }
    void menusCaptionsAndShortcuts() {
        QFETCH(QString, sName);
        QFETCH(QString, sCaption);
        QFETCH(QKeySequence, oShortcut);
        auto oWindow = MakeWindow();
        auto* oAction = oWindow->findChild<QAction*>(sName);
        // Stops here if the name is wrong, before the null action is used.
        QVERIFY(oAction);
        QCOMPARE(oAction->text(), sCaption);
        QCOMPARE(oAction->shortcut(), oShortcut);
    }

    void menuBarOrder() {
        auto oWindow = MakeWindow();
        QStringList tTop;
        // The texts are compared as a list, so a menu that is added, dropped or moved fails the
        // test.
        for (QAction* oAction : oWindow->menuBar()->actions()) tTop << oAction->text();
        QCOMPARE(tTop, QStringList({"&File", "Edit", "Debug", "&Parse", "&Options", "&Help"}));
        QStringList tFile;
        // File is the first menu and Help, below, the last. Separators have no text worth
        // comparing and stand as "-" in the list.
        for (QAction* oAction : oWindow->menuBar()->actions().front()->menu()->actions())
            tFile << (oAction->isSeparator() ? QStringLiteral("-") : oAction->text());
        // The recent files' submenu sits between the file commands and Exit.
        QCOMPARE(tFile, QStringList({"&New", "&Open", "&Save", "Save &As...", "&Recent Files", "-", "&Exit"}));
        QStringList tHelp;
        for (QAction* oAction : oWindow->menuBar()->actions().back()->menu()->actions())
            tHelp << (oAction->isSeparator() ? QStringLiteral("-") : oAction->text());
        QCOMPARE(tHelp, QStringList({"&Language Reference", "&Instructions and Codes", "&Grammar", "-", "&About"}));
    }

    // New, Open and closing each begin by asking about changed text.
    void changedTextPrompt_data() {
        QTest::addColumn<QString>("sCommand");
        QTest::addColumn<bool>("bChange");
        QTest::addColumn<QList<nbx::eAnswer>>("tAnswers");
        QTest::addColumn<bool>("bSaveAsChoosesFile");
        QTest::addColumn<bool>("bGoesOn");
        // Three commands with five rows each give fifteen runs. bGoesOn tells whether the command
        // is carried out after the prompt.
        for (const QString sCommand : {"New", "Open", "Close"}) {
            const QByteArray sTag = sCommand.toLatin1();
            QTest::newRow(sTag + ": unchanged asks nothing") << sCommand << false << QList<eAnswer>{} << false << true;
            // Yes followed by a cancelled Save As has to stop the command, just as Cancel does;
            // going on would throw away the text the user asked to save.
            QTest::newRow(sTag + ": yes, Save As cancelled")
                << sCommand << true << QList<eAnswer>{eAnswer::Yes} << false << false;
            QTest::newRow(sTag + ": yes, saved") << sCommand << true << QList<eAnswer>{eAnswer::Yes} << true << true;
            QTest::newRow(sTag + ": no") << sCommand << true << QList<eAnswer>{eAnswer::No} << false << true;
            QTest::newRow(sTag + ": cancel") << sCommand << true << QList<eAnswer>{eAnswer::Cancel} << false << false;
        }
    }
    void changedTextPrompt() {
        QFETCH(QString, sCommand);
        QFETCH(bool, bChange);
        QFETCH(QList<nbx::eAnswer>, tAnswers);
        QFETCH(bool, bSaveAsChoosesFile);
        QFETCH(bool, bGoesOn);

        moFolder->Write("other.vb", "other");
        auto oWindow = MakeWindow();
        // No start.txt is written in this test, so building the window has shown its error box. It
        // is forgotten here to let the count below start from nothing.
        moDialogs->Forget();
        if (bChange) Type(*oWindow, "typed");
        const QString sSavedAs = moFolder->File("saved.vb");
        const bool bYes = !tAnswers.isEmpty() && tAnswers.front() == eAnswer::Yes;
        moDialogs->tAnswers.assign(tAnswers.begin(), tAnswers.end());
        // Queued before the file for Open, because the Save As that follows Yes asks first. A
        // cancelled dialog is an empty path with filter 0.
        if (bYes) moDialogs->tFiles.push_back({bSaveAsChoosesFile ? sSavedAs : QString(), bSaveAsChoosesFile ? 1 : 0});
        if (sCommand == "Open") moDialogs->tFiles.push_back({moFolder->File("other.vb"), 1});

        bool bClosed = false;
        if (sCommand == "New") oWindow->FileNew();
        if (sCommand == "Open") oWindow->FileOpen();
        if (sCommand == "Close") bClosed = oWindow->close();

        QCOMPARE(moDialogs->iUnexpected, 0);
        // One box when the text was changed and none when it was not; the unchanged rows also
        // queue no answers.
        QCOMPARE(moDialogs->tBoxes.size(), size_t(bChange ? 1 : 0));
        if (bChange) {
            const cShownBox& oBox = moDialogs->tBoxes.front();
            QCOMPARE(oBox.sText, kPrompt);
            QCOMPARE(oBox.sTitle, QStringLiteral("NimbraComp3"));
            QCOMPARE(oBox.eButtonSet, eButtons::YesNoCancel);
            QCOMPARE(oBox.eIconKind, eIcon::None);
        }
        // Read() gives "<missing>" for a file that is not there, so this line also proves that No
        // and Cancel wrote nothing.
        QCOMPARE(moFolder->Read("saved.vb"), bSaveAsChoosesFile ? QByteArray("typed") : QByteArray("<missing>"));

        // A refused close has to leave the window visible and hooked. It then goes on to the
        // checks below that the text was kept; a window that did close has nothing more to
        // compare.
        if (sCommand == "Close") {
            QCOMPARE(bClosed, bGoesOn);
            QCOMPARE(oWindow->isVisible(), !bGoesOn);
            QCOMPARE(oWindow->IsHooked(), !bGoesOn);
            if (bGoesOn) return;
        }
        if (!bGoesOn) {
            QCOMPARE(oWindow->SourceText(), QStringLiteral("typed"));
            QVERIFY(oWindow->IsChanged());
            QCOMPARE(Caption(*oWindow), QStringLiteral("NewFile"));
            // The answer queued for Open is still waiting, which shows that the prompt came before
            // the dialog. For New and Close the queue is empty.
            QVERIFY(moDialogs->tFiles.size() == (sCommand == "Open" ? 1u : 0u));  // Open never asked for a file
            return;
        }
        QVERIFY(!oWindow->IsChanged());
        if (sCommand == "New") {
            QCOMPARE(oWindow->SourceText(), QString());
            QCOMPARE(oWindow->FileName(), QStringLiteral("NewFile"));
            QCOMPARE(Caption(*oWindow), QStringLiteral("NewFile"));
        }
        if (sCommand == "Open") {
            // "other" was written without a line end; the one at the end comes from loading.
            QCOMPARE(oWindow->SourceText(), QStringLiteral("other\r\n"));
            QCOMPARE(oWindow->FileName(), moFolder->File("other.vb"));
            QCOMPARE(Caption(*oWindow), moFolder->File("other.vb"));
        }
        // Each file answer that was queued has been used, so no expected dialog was left out.
        QVERIFY(moDialogs->tFiles.empty());
    }

    void openDialogRequest() {
        auto oWindow = MakeWindow();
        // A default answer stands for a cancelled dialog: it names no file.
        moDialogs->tFiles.push_back({});
        oWindow->FileOpen();
        QCOMPARE(moDialogs->tFileRequests.size(), size_t(1));
        const cFileDialogRequest& oRequest = moDialogs->tFileRequests.front();
        QVERIFY(!oRequest.bSave);
        QCOMPARE(oRequest.sTitle, QStringLiteral("Open File..."));
        // The flags are compared as one value, so any bit added or dropped fails.
        QCOMPARE(oRequest.lFlags, 0x81800u);
        QCOMPARE(oRequest.sInitDir, QString());
        QCOMPARE(oRequest.tFilters.size(), size_t(2));
        // A filter is a pair of the text shown and the pattern it stands for. The texts for Open
        // and Save As differ slightly: "NBX Files" here, "NBX File" there.
        QCOMPARE(oRequest.tFilters[0], std::make_pair(QStringLiteral("NBX Files (*.vb)"), QStringLiteral("*.vb")));
        QCOMPARE(oRequest.tFilters[1], std::make_pair(QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")));
        // Cancelled: nothing changed, no further box.
        QCOMPARE(oWindow->FileName(), QStringLiteral("NewFile"));
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));  // only the missing start.txt
    }

    void openMissingFileChangesNothing() {
        moFolder->Write("start.txt", "keep");
        auto oWindow = MakeWindow();
        Type(*oWindow, " me");
        // No lets Open go on to its dialog without saving; only then does the missing file come
        // into play.
        moDialogs->tAnswers.push_back(eAnswer::No);
        const QString sMissing = moFolder->File("gone.vb");
        moDialogs->tFiles.push_back({sMissing, 1});
        oWindow->FileOpen();
        // The prompt about the changed text is the first box and the error the second. start.txt
        // exists, so start-up added none.
        QCOMPARE(moDialogs->tBoxes.size(), size_t(2));
        QCOMPARE(moDialogs->tBoxes.back().sTitle, QStringLiteral("Attention"));
        QVERIFY(moDialogs->tBoxes.back().sText.endsWith(' ' + sMissing));
        // "keep" got a line end on loading, so the typed " me" stands on the second line.
        QCOMPARE(oWindow->SourceText(), QStringLiteral("keep\r\n me"));
        QCOMPARE(oWindow->FileName(), moFolder->File("start.txt"));
        QCOMPARE(Caption(*oWindow), moFolder->File("start.txt"));
        // Answering No does not clear the changed state by itself. As the load failed, the text is
        // still there and the next command must ask again.
        QVERIFY(oWindow->IsChanged());
    }

    void saveAsExtension_data() {
        QTest::addColumn<QString>("sTyped");
        QTest::addColumn<int>("iFilter");
        QTest::addColumn<QString>("sExpected");
        // iFilter counts from 1: filter 1 is *.vb and filter 2 is *.*. Only the first one adds an
        // extension.
        QTest::newRow("first filter adds .vb") << "prog" << 1 << "prog.vb";
        // The extension is compared without regard to case, otherwise this name would become
        // PROG.VB.vb.
        QTest::newRow("upper case extension stays") << "PROG.VB" << 1 << "PROG.VB";
        // The extension is added and not exchanged, so the typed name survives in full: prog.txt
        // becomes prog.txt.vb.
        QTest::newRow("other extension gets .vb") << "prog.txt" << 1 << "prog.txt.vb";
        QTest::newRow("second filter adds nothing") << "prog" << 2 << "prog";
        QTest::newRow("second filter keeps any name") << "prog.txt" << 2 << "prog.txt";
    }
    void saveAsExtension() {
        QFETCH(QString, sTyped);
        QFETCH(int, iFilter);
        QFETCH(QString, sExpected);
        // With no start.txt the folder starts out empty, which the check of its file list below
        // relies on.
        auto oWindow = MakeWindow();
        Type(*oWindow, "a\nb");
        moDialogs->tFiles.push_back({moFolder->File(sTyped), iFilter});
        oWindow->FileSaveAs();

        QCOMPARE(moDialogs->tFileRequests.size(), size_t(1));
        const cFileDialogRequest& oRequest = moDialogs->tFileRequests.front();
        QVERIFY(oRequest.bSave);
        QCOMPARE(oRequest.sTitle, QStringLiteral("Save File..."));
        QCOMPARE(oRequest.lFlags, 2u);
        // Both 0, for no filter given, and 1 are accepted as the first filter.
        QVERIFY(oRequest.iFilterIndex <= 1);  // starts on the first filter
        QCOMPARE(oRequest.sDefault, QString());
        QCOMPARE(oRequest.sInitDir, QString());
        QCOMPARE(oRequest.tFilters.size(), size_t(2));
        QCOMPARE(oRequest.tFilters[0], std::make_pair(QStringLiteral("NBX File (*.vb)"), QStringLiteral("*.vb")));
        QCOMPARE(oRequest.tFilters[1], std::make_pair(QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")));

        const QString sPath = moFolder->File(sExpected);
        // The only file in the folder is the expected one, so neither the name as typed nor a
        // temporary file was left beside it.
        QCOMPARE(QDir(moFolder->Path()).entryList(QDir::Files), QStringList{sExpected});
        QCOMPARE(moFolder->Read(sExpected), QByteArray("a\nb"));  // a new file: the platform's line ends
        // The window takes the name with the added extension, not the one that was typed; the next
        // Save has to reach that same file.
        QCOMPARE(oWindow->FileName(), sPath);
        QCOMPARE(Caption(*oWindow), sPath);
        QVERIFY(!oWindow->IsChanged());

        // A later Save writes to the same file without asking.
        Type(*oWindow, "c");
        oWindow->FileSave();
        // The count is still 1 from the Save As above, so this Save opened no dialog.
        QCOMPARE(moDialogs->tFileRequests.size(), size_t(1));
        QCOMPARE(moFolder->Read(sExpected), QByteArray("a\nbc"));
    }

    void saveAsCancelledChangesNothing() {
        auto oWindow = MakeWindow();
        Type(*oWindow, "x");
        moDialogs->tFiles.push_back({});
        oWindow->FileSaveAs();
        QCOMPARE(oWindow->FileName(), QStringLiteral("NewFile"));
        QCOMPARE(Caption(*oWindow), QStringLiteral("NewFile"));
        QVERIFY(oWindow->IsChanged());
        // A cancelled dialog must not leave even an empty file behind.
        QCOMPARE(QDir(moFolder->Path()).entryList(QDir::Files), QStringList());
    }

    void failedWritesKeepEverything() {
        moFolder->Write("start.txt", "old");
        auto oWindow = MakeWindow();
        Type(*oWindow, " new");

        // Save As into a folder that does not exist.
        const QString sBad = moFolder->File("no/such/folder/prog.vb");
        moDialogs->tFiles.push_back({sBad, 1});
        oWindow->FileSaveAs();
        // start.txt was there at start-up, so the first box recorded is the one about the failed
        // write.
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        QCOMPARE(moDialogs->tBoxes.back().sTitle, QStringLiteral("Attention"));
        QCOMPARE(moDialogs->tBoxes.back().eIconKind, eIcon::Error);
        QVERIFY2(moDialogs->tBoxes.back().sText.endsWith(' ' + sBad), qPrintable(moDialogs->tBoxes.back().sText));
        // The name moves to the new file only after a successful write; otherwise a later Save
        // would go to a path that cannot be written.
        QCOMPARE(oWindow->FileName(), moFolder->File("start.txt"));
        QCOMPARE(Caption(*oWindow), moFolder->File("start.txt"));
        QVERIFY(oWindow->IsChanged());

        // Save onto a path that has become a folder: the old content is not touched.
        QVERIFY(QFile::remove(moFolder->File("start.txt")));
        QVERIFY(QDir(moFolder->Path()).mkdir("start.txt"));
        oWindow->FileSave();
        QCOMPARE(moDialogs->tBoxes.size(), size_t(2));
        QVERIFY(moDialogs->tBoxes.back().sText.endsWith(' ' + moFolder->File("start.txt")));
        QVERIFY(oWindow->IsChanged());
        QVERIFY(QFileInfo(moFolder->File("start.txt")).isDir());
        // Only files are listed, so the folder start.txt does not count.
        QCOMPARE(QDir(moFolder->Path()).entryList(QDir::Files), QStringList());  // no temporary left over
    }

    void newAfterLoadResets() {
        moFolder->Write("start.txt", "text");
        auto oWindow = MakeWindow();
        oWindow->FileNew();  // unchanged: no prompt
        QVERIFY(moDialogs->tBoxes.empty());
        QCOMPARE(oWindow->SourceText(), QString());
        QCOMPARE(oWindow->FileName(), QStringLiteral("NewFile"));
        QCOMPARE(Caption(*oWindow), QStringLiteral("NewFile"));
        QVERIFY(!oWindow->IsChanged());
        // Save on a new text goes to Save As.
        Type(*oWindow, "y");
        // Cancelled, because only the request itself matters: bSave tells that it was the save
        // dialog.
        moDialogs->tFiles.push_back({});
        oWindow->FileSave();
        QCOMPARE(moDialogs->tFileRequests.size(), size_t(1));
        QVERIFY(moDialogs->tFileRequests.front().bSave);
    }

    void selectAllSelectsEverything() {
        moFolder->Write("start.txt", "one\r\ntwo");
        auto oWindow = MakeWindow();
        // The menu action is triggered, so its connection to the editor is tested along with the
        // selection.
        oWindow->findChild<QAction*>("mnuSelectAll")->trigger();
        const QTextCursor oCursor = Editor(*oWindow)->textCursor();
        QCOMPARE(oCursor.selectionStart(), 0);
        // The text in the editor is "one\ntwo\n", with the line end added by loading. The
        // selection therefore has to run from 0 to 8.
        QCOMPARE(oCursor.selectionEnd(), Editor(*oWindow)->toPlainText().size());
        QVERIFY(oCursor.hasSelection());
    }

    void aboutBox() {
        auto oWindow = MakeWindow();
        // Drops the box about the missing start.txt, so that the About box is the first one
        // recorded.
        moDialogs->Forget();
        oWindow->findChild<QAction*>("mnuAbout")->trigger();
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        const cShownBox& oBox = moDialogs->tBoxes.front();
        QCOMPARE(oBox.sTitle, QStringLiteral("NimbraComp3"));
        QCOMPARE(oBox.eButtonSet, eButtons::Ok);
        QCOMPARE(oBox.eIconKind, eIcon::None);
        // The lines are joined by CR LF. Splitting on it has to give three parts, none of them
        // blank.
        const QStringList tLines = oBox.sText.split(QStringLiteral("\r\n"));
        QCOMPARE(tLines.size(), 3);
        for (const QString& sLine : tLines) QVERIFY(!sLine.trimmed().isEmpty());
        QVERIFY(!oBox.sText.contains(QLatin1String("http")));  // no address that leads nowhere
    }

    // The caption carries the modified mark while the text is changed.
    void captionShowsTheModifiedMark() {
        moFolder->Write("start.txt", "one\r\n");
        auto oWindow = MakeWindow();
        // The placeholder stays in the title in both states. Whether the mark is drawn depends on
        // isWindowModified(), which the test follows from here.
        QVERIFY(oWindow->windowTitle().endsWith(QStringLiteral("[*]")));
        QVERIFY(!oWindow->isWindowModified());
        Type(*oWindow, "two");
        QVERIFY(oWindow->isWindowModified());
        oWindow->FileSave();
        QVERIFY(!oWindow->isWindowModified());
        Type(*oWindow, "three");
        // No throws "three" away, and the new text must then start without the mark.
        moDialogs->tAnswers.push_back(eAnswer::No);
        oWindow->FileNew();
        QVERIFY(!oWindow->isWindowModified());
        QCOMPARE(Caption(*oWindow), QStringLiteral("NewFile"));
    }

    // Cut, Copy and Paste of the Edit menu work on the editor's selection.
    void editMenuCutCopyPaste() {
        moFolder->Write("start.txt", "alpha beta");
        auto oWindow = MakeWindow();
        QPlainTextEdit* oEditor = Editor(*oWindow);
        auto* mnuCut = oWindow->findChild<QAction*>("mnuCut");
        auto* mnuCopy = oWindow->findChild<QAction*>("mnuCopy");
        auto* mnuPaste = oWindow->findChild<QAction*>("mnuPaste");
        QVERIFY(mnuCut && mnuCopy && mnuPaste);
        // Cut and Copy depend on the selection, and loading a file leaves nothing selected.
        QVERIFY(!mnuCut->isEnabled() && !mnuCopy->isEnabled());  // nothing selected
        QTextCursor oCursor = oEditor->textCursor();
        oCursor.setPosition(0);
        // The anchor stays at 0 while the cursor moves to 5, which selects the five letters of
        // "alpha" and not the space after them.
        oCursor.setPosition(5, QTextCursor::KeepAnchor);
        oEditor->setTextCursor(oCursor);
        QVERIFY(mnuCut->isEnabled() && mnuCopy->isEnabled());
        mnuCopy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha"));
        // Copy leaves the text alone; the "\n" at the end is the line end added on loading.
        QCOMPARE(oEditor->toPlainText(), QStringLiteral("alpha beta\n"));
        mnuCut->trigger();
        QCOMPARE(oEditor->toPlainText(), QStringLiteral(" beta\n"));
        QVERIFY(oWindow->IsChanged());
        // After the cut the cursor stands at the start of the text. It is moved to the end so that
        // the paste makes a result different from the text before the cut.
        oEditor->moveCursor(QTextCursor::End);
        mnuPaste->trigger();
        QCOMPARE(oEditor->toPlainText(), QStringLiteral(" beta\nalpha"));
    }

    // The marks of a compiled text go when the text changes; colouring the text
    // anew is no change.
    void marksGoWhenTheTextChanges() {
        moFolder->Write("start.txt", "one\r\ntwo\r\nthree\r\n");
        auto oWindow = MakeWindow();
        oWindow->DebugRun();  // without an engine the text does not compile; its marks are still its own
        auto* oEditor = oWindow->Editor();
        oEditor->MarkErrorLine(2);
        oEditor->SetTiedLine(3);
        // Qt reports a change of formatting through the same document signals as a change of text.
        // The marks must outlast both calls, so the editor has to tell the two apart.
        oWindow->SetScheme(eScheme::Dark);
        oWindow->SetZoom(2);
        QCOMPARE(oEditor->ErrorLine(), 2);
        QCOMPARE(oEditor->TiedLine(), 3);
        Type(*oWindow, "x");
        // 0 is the answer when no line is marked. A single typed letter clears both marks, as
        // their lines belonged to the text before it.
        QCOMPARE(oEditor->ErrorLine(), 0);
        QCOMPARE(oEditor->TiedLine(), 0);
    }

    void debugOnCommandLineLeavesHookOut() {
        auto oPlain = MakeWindow(false);
        QVERIFY(oPlain->IsHooked());
        // Closing releases the hook, so the first window no longer holds one when the second is
        // built.
        oPlain->close();
        auto oDebug = MakeWindow(true);
        QVERIFY(!oDebug->IsHooked());
    }

    // The editor above the log, in a splitter that fills the window.
    void editorAndLogShareASplitter() {
        auto oWindow = MakeWindow();
        oWindow->resize(800, 600);
        // The layout has to be done before heights and widths are compared.
        QCoreApplication::processEvents();
        auto* oSplitter = oWindow->findChild<QSplitter*>("splEditor");
        QVERIFY(oSplitter);
        QCOMPARE(oWindow->centralWidget(), oSplitter);
        QCOMPARE(oSplitter->orientation(), Qt::Vertical);
        // Both sides are cast to the same pointer type, because QCOMPARE does not compare two
        // different ones.
        QCOMPARE(oSplitter->widget(0), static_cast<QWidget*>(Editor(*oWindow)));
        QCOMPARE(oSplitter->widget(1), static_cast<QWidget*>(Log(*oWindow)));
        // This is the default split, before the test sets any sizes: the editor is the larger
        // part.
        QVERIFY(Editor(*oWindow)->height() > Log(*oWindow)->height());
        // The splitter scales these sizes to its real height, so 200 and 300 act as a ratio. That
        // is why the log's height is compared with sizes() and not with 300.
        oSplitter->setSizes({200, 300});
        QCOMPARE(Log(*oWindow)->height(), oSplitter->sizes()[1]);
        QVERIFY(Log(*oWindow)->height() > Editor(*oWindow)->height());
        // The editor spans the full width of the splitter, with no margin beside it.
        QCOMPARE(Editor(*oWindow)->width(), oWindow->centralWidget()->width());
    }
};

// Creates a QApplication, which the widgets and the clipboard used here need.
QTEST_MAIN(tst_frmNimbraComp)
#include "tst_frmNimbraComp.moc"
