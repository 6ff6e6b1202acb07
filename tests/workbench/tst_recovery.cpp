// No lost work: the main window copies its unsaved text into a recovery file a short
// delay after a change; a start after a crash offers the copy back; a save or a
// deliberate "don't save" removes it. The last test kills a real workbench process.

#include "cProgramFolder.h"
#include "cScriptedDialogs.h"
#include "workbench/cRecovery.h"
#include "workbench/frmNimbraComp.h"

#include <QDirIterator>
#include <QPlainTextEdit>
#include <QProcess>
#include <QtTest>

#include <signal.h>
#include <sys/prctl.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace nbx;
using namespace nbx::test;

Q_DECLARE_METATYPE(nbx::eAnswer)

namespace {

// The recovery files under a folder, searched to any depth.
QStringList CopiesIn(const QString& sFolder) {
    QStringList tFound;
    for (QDirIterator it(sFolder, {QStringLiteral("*.nbxrecover")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        tFound << it.next();
    return tFound;
}

// start.txt ("first\r\nsecond") as the editor shows it, a line end added.
const QString kLoaded = QStringLiteral("first\nsecond\n");

// Run in each started workbench before its exec: killed with the test process, so that
// a test stopped by ctest leaves no workbench running.
void DieWithTheTest() { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }

QString CopiedText(const QString& sPath) {
    cRecoveredText oText;
    return cRecovery::Read(sPath, oText) ? oText.sText : QStringLiteral("<unreadable>");
}

// A recovery timer on a fake clock: RunUntil moves the clock on and fires the timer
// on the way when it is due.
class cFakeTimer final : public iRecoveryTimer {
public:
    void Start(int iMs, std::function<void()> fnFire) override {
        mlDue = mlNow + iMs;
        mfnFire = std::move(fnFire);
    }
    void Stop() override { mlDue = -1; }
    bool IsActive() const override { return mlDue >= 0; }
    void RunUntil(qint64 lTo) {
        while (mlDue >= 0 && mlDue <= lTo) {
            mlNow = mlDue;
            mlDue = -1;
            mfnFire();
        }
        mlNow = lTo;
    }

private:
    qint64 mlNow = 0;
    qint64 mlDue = -1;
    std::function<void()> mfnFire;
};

}  // namespace

class tst_recovery : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<cScriptedDialogs> moDialogs;
    std::unique_ptr<cProgramFolder> moFolder;

    QString RecoveryFolder() const { return moFolder->File(QStringLiteral("recovery")); }

    // fnAdjust changes the setup before the window is made.
    std::unique_ptr<frmNimbraComp> Start(const std::function<void(cWorkbenchSetup&)>& fnAdjust = {}) {
        cWorkbenchSetup oSetup;
        oSetup.oDialogs = moDialogs.get();
        oSetup.sProgramFolder = moFolder->Path();
        oSetup.bDebugRun = true;
        oSetup.sRecoveryFolder = RecoveryFolder();
        oSetup.iRecoveryDelayMs = 20;
        if (fnAdjust) fnAdjust(oSetup);
        auto oWindow = std::make_unique<frmNimbraComp>(oSetup);
        oWindow->show();
        return oWindow;
    }
    static QPlainTextEdit* Editor(frmNimbraComp& oWindow) {
        return oWindow.findChild<QPlainTextEdit*>(QStringLiteral("txtProgram"));
    }
    static void Type(frmNimbraComp& oWindow, const QString& sText) {
        Editor(oWindow)->moveCursor(QTextCursor::End);
        Editor(oWindow)->insertPlainText(sText);
    }

    // Edits, waits for the copy, and leaves the window the way a crash would:
    // gone without a close and without the user's answer.
    void EditAndCrash(const QString& sTyped) {
        auto oWindow = Start();
        Type(*oWindow, sTyped);
        const QString sCopy = oWindow->Recovery()->FilePath();
        QTRY_COMPARE(CopiedText(sCopy), kLoaded + sTyped);
        oWindow.reset();
        QCOMPARE(CopiesIn(RecoveryFolder()), QStringList{sCopy});
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() {
        moDialogs = std::make_unique<cScriptedDialogs>();
        moFolder = std::make_unique<cProgramFolder>();
        moFolder->Write("start.txt", "first\r\nsecond");
    }

    void copyFollowsTheEditsAndComesBackAfterACrash() {
        auto oWindow = Start();
        QVERIFY(CopiesIn(RecoveryFolder()).isEmpty());  // nothing unsaved yet
        const QString sCopy = oWindow->Recovery()->FilePath();
        QCOMPARE(Editor(*oWindow)->toPlainText(), kLoaded);
        Type(*oWindow, "third");
        QTRY_COMPARE(CopiedText(sCopy), kLoaded + "third");
        // Later edits reach the copy too; the program file itself is never touched.
        Type(*oWindow, "!");
        QTRY_COMPARE(CopiedText(sCopy), kLoaded + "third!");
        QCOMPARE(moFolder->Read("start.txt"), QByteArray("first\r\nsecond"));
        oWindow.reset();

        moDialogs->tAnswers = {eAnswer::Yes};
        auto oNext = Start();
        QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
        const cShownBox& oBox = moDialogs->tBoxes.front();
        QCOMPARE(oBox.eButtonSet, eButtons::YesNoCancel);
        QVERIFY2(oBox.sText.contains(moFolder->File("start.txt")), qPrintable(oBox.sText));
        QCOMPARE(Editor(*oNext)->toPlainText(), kLoaded + "third!");
        QCOMPARE(oNext->FileName(), moFolder->File("start.txt"));
        QVERIFY(oNext->IsChanged());
        // The restored text is the new window's unsaved text: its own copy holds it.
        QCOMPARE(CopiesIn(RecoveryFolder()), QStringList{oNext->Recovery()->FilePath()});
        QCOMPARE(CopiedText(oNext->Recovery()->FilePath()), kLoaded + "third!");
        // Saving writes the restored text to its file and ends the copy.
        oNext->FileSave();
        QCOMPARE(moFolder->Read("start.txt"), QByteArray("first\r\nsecond\r\nthird!"));
        QVERIFY(CopiesIn(RecoveryFolder()).isEmpty());
        QCOMPARE(moDialogs->iUnexpected, 0);
    }

    void theAnswerDecidesWhatBecomesOfTheCopy_data() {
        QTest::addColumn<eAnswer>("eReply");
        QTest::addColumn<bool>("bAskedAgain");
        QTest::newRow("no: thrown away") << eAnswer::No << false;
        QTest::newRow("cancel: kept for the next start") << eAnswer::Cancel << true;
    }
    void theAnswerDecidesWhatBecomesOfTheCopy() {
        QFETCH(eAnswer, eReply);
        QFETCH(bool, bAskedAgain);
        EditAndCrash("x");
        if (QTest::currentTestFailed()) return;
        moDialogs->tAnswers = {eReply};
        {
            auto oWindow = Start();
            QCOMPARE(moDialogs->tBoxes.size(), size_t(1));
            QCOMPARE(Editor(*oWindow)->toPlainText(), kLoaded);
            QVERIFY(!oWindow->IsChanged());
        }
        moDialogs->Forget();
        moDialogs->tAnswers = {eAnswer::Yes};
        auto oWindow = Start();
        QCOMPARE(moDialogs->tBoxes.size(), size_t(bAskedAgain ? 1 : 0));
        QCOMPARE(Editor(*oWindow)->toPlainText(), bAskedAgain ? kLoaded + "x" : kLoaded);
    }

    void anUntitledTextComesBackUntitled() {
        moFolder->Write("start.txt", "");
        {
            auto oWindow = Start();
            oWindow->FileNew();
            Type(*oWindow, "print(1)");
            QTRY_COMPARE(CopiedText(oWindow->Recovery()->FilePath()), QStringLiteral("print(1)"));
        }
        moDialogs->tAnswers = {eAnswer::Yes};
        auto oWindow = Start();
        QCOMPARE(Editor(*oWindow)->toPlainText(), QStringLiteral("print(1)"));
        QCOMPARE(oWindow->FileName(), QString::fromLatin1(frmNimbraComp::kNewFile));
        QVERIFY(oWindow->IsChanged());
    }

    // Save, and "don't save" when the text is thrown away, both end the copy.
    void savingOrDiscardingRemovesTheCopy_data() {
        QTest::addColumn<QString>("sCommand");
        QTest::newRow("save") << "Save";
        QTest::newRow("new, not saved") << "New";
        QTest::newRow("close, not saved") << "Close";
    }
    void savingOrDiscardingRemovesTheCopy() {
        QFETCH(QString, sCommand);
        auto oWindow = Start();
        Type(*oWindow, "y");
        QTRY_VERIFY(CopiesIn(RecoveryFolder()).size() == 1);
        moDialogs->tAnswers = {eAnswer::No};
        if (sCommand == "Save") oWindow->FileSave();
        if (sCommand == "New") oWindow->FileNew();
        if (sCommand == "Close") QVERIFY(oWindow->close());
        QVERIFY(CopiesIn(RecoveryFolder()).isEmpty());
        if (sCommand == "Close") return;
        // Nothing is copied again while the text stays as it is.
        oWindow->Recovery()->WriteNow();
        QVERIFY(CopiesIn(RecoveryFolder()).isEmpty());
    }

    // Cancel on the save question keeps the text, and so keeps its copy.
    void cancelledCloseKeepsTheCopy() {
        auto oWindow = Start();
        Type(*oWindow, "z");
        QTRY_VERIFY(CopiesIn(RecoveryFolder()).size() == 1);
        moDialogs->tAnswers = {eAnswer::Cancel};
        QVERIFY(!oWindow->close());
        QCOMPARE(CopiedText(oWindow->Recovery()->FilePath()), kLoaded + "z");
    }

    // Steady typing, a key every 200 ms for 15 s on a fake clock with the workbench's
    // own delay: the copy is there within 5 s of the first key and never falls more
    // than 5 s behind the text, so a kill at the end loses at most the last 5 s.
    // fnKey types one key; fnText is the text as the copy should hold it.
    static void TypeSteadily(cFakeTimer& oTimer, const QString& sCopy, const std::function<void(QChar)>& fnKey,
                             const std::function<QString()>& fnText) {
        constexpr qint64 kKeyMs = 200, kEndMs = 15000, kBehindMs = 5000;
        // The length of the text before each key: key k is typed at k * kKeyMs.
        std::vector<qsizetype> tLengths;
        for (qint64 lAt = 0; lAt <= kEndMs; lAt += kKeyMs) {
            oTimer.RunUntil(lAt);
            const QString sCopied = QFileInfo::exists(sCopy) ? CopiedText(sCopy) : QString();
            QVERIFY2(fnText().startsWith(sCopied), qPrintable(sCopied));
            if (lAt >= kBehindMs) {
                // Everything typed up to 5 s ago, the key typed then included.
                const qsizetype lWanted = tLengths[static_cast<std::size_t>((lAt - kBehindMs) / kKeyMs)] + 1;
                QVERIFY2(sCopied.size() >= lWanted, qPrintable(QStringLiteral("at %1 ms the copy holds %2 of %3 characters")
                                                                   .arg(lAt)
                                                                   .arg(sCopied.size())
                                                                   .arg(fnText().size())));
            }
            tLengths.push_back(fnText().size());
            fnKey(QChar(u'a' + static_cast<char16_t>(lAt / kKeyMs % 26)));
        }
    }

    void steadyTypingIsCopiedWithinFiveSeconds() {
        QString sTyped;
        auto oTimer = std::make_unique<cFakeTimer>();
        cFakeTimer* pTimer = oTimer.get();
        auto oRecovery = std::make_unique<cRecovery>(
            RecoveryFolder(), [&sTyped] { return std::optional<cRecoveredText>({QStringLiteral("typed.vb"), sTyped}); },
            cWorkbenchSetup().iRecoveryDelayMs, std::move(oTimer));
        const QString sCopy = oRecovery->FilePath();
        TypeSteadily(
            *pTimer, sCopy,
            [&](QChar c) {
                sTyped += c;
                oRecovery->Changed();
            },
            [&sTyped] { return sTyped; });
        if (QTest::currentTestFailed()) return;
        // Killed: the window goes without a word, and the copy stays for the next start.
        oRecovery.reset();
        QCOMPARE(CopiesIn(RecoveryFolder()), QStringList{sCopy});
        QVERIFY(sTyped.size() - CopiedText(sCopy).size() <= 25);
    }

    // The same through the main window: each key typed into its editor.
    void steadyTypingInTheWindowIsCopiedWithinFiveSeconds() {
        cFakeTimer* pTimer = nullptr;
        auto oWindow = Start([&pTimer](cWorkbenchSetup& oSetup) {
            oSetup.iRecoveryDelayMs = cWorkbenchSetup().iRecoveryDelayMs;
            oSetup.fnRecoveryTimer = [&pTimer]() -> std::unique_ptr<iRecoveryTimer> {
                auto oTimer = std::make_unique<cFakeTimer>();
                pTimer = oTimer.get();
                return oTimer;
            };
        });
        QVERIFY(pTimer);
        frmNimbraComp& oShown = *oWindow;
        TypeSteadily(
            *pTimer, oWindow->Recovery()->FilePath(), [&oShown](QChar c) { Type(oShown, QString(c)); },
            [&oShown] { return Editor(oShown)->toPlainText(); });
    }

    // A second window of a running session leaves the first one's copy alone.
    void aLiveWindowsCopyIsNotOffered() {
        auto oFirst = Start();
        Type(*oFirst, "mine");
        QTRY_VERIFY(CopiesIn(RecoveryFolder()).size() == 1);
        auto oSecond = Start();
        QVERIFY(moDialogs->tBoxes.empty());
        QCOMPARE(CopiesIn(RecoveryFolder()), QStringList{oFirst->Recovery()->FilePath()});
    }

    // The real workbench, killed with SIGKILL after an edit, gets the text back at
    // its next start. --insert-text types at start-up; --restore answers the
    // question with Yes (a real box could not be answered from here).
    void aKilledWorkbenchGetsItsTextBack() {
        const QString sExe = QStringLiteral(NBX_BIN_DIR "/nimbracomp3");
        QVERIFY2(QFileInfo::exists(sExe), qPrintable(sExe));
        QTemporaryDir oHome;
        QProcessEnvironment oEnv = QProcessEnvironment::systemEnvironment();
        oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        oEnv.insert(QStringLiteral("XDG_DATA_HOME"), oHome.filePath(QStringLiteral("data")));
        oEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), oHome.filePath(QStringLiteral("config")));
        oEnv.insert(QStringLiteral("HOME"), oHome.path());
        const QString sData = oHome.filePath(QStringLiteral("data"));

        QProcess oFirst;
        oFirst.setProcessEnvironment(oEnv);
        oFirst.setChildProcessModifier(DieWithTheTest);
        oFirst.start(sExe, {QStringLiteral("--insert-text=Dim lost = 42\n")});
        QVERIFY(oFirst.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(CopiesIn(sData).size() == 1 &&
                                     CopiedText(CopiesIn(sData).front()).contains("Dim lost = 42\n"),
                                 60000);
        const QString sLost = CopiesIn(sData).front();
        ::kill(static_cast<pid_t>(oFirst.processId()), SIGKILL);
        QVERIFY(oFirst.waitForFinished());
        QCOMPARE(oFirst.exitStatus(), QProcess::CrashExit);
        QCOMPARE(CopiesIn(sData), QStringList{sLost});

        // The second start takes the text back: its own copy replaces the old one.
        QProcess oSecond;
        oSecond.setProcessEnvironment(oEnv);
        oSecond.setChildProcessModifier(DieWithTheTest);
        oSecond.start(sExe, {QStringLiteral("--restore")});
        QVERIFY(oSecond.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(CopiesIn(sData).size() == 1 && CopiesIn(sData).front() != sLost, 60000);
        QVERIFY(CopiedText(CopiesIn(sData).front()).contains("Dim lost = 42\n"));
        ::kill(static_cast<pid_t>(oSecond.processId()), SIGKILL);
        QVERIFY(oSecond.waitForFinished());
    }
};

QTEST_MAIN(tst_recovery)
#include "tst_recovery.moc"
