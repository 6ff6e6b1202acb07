// nimbracomp3's command line: what the arguments ask for, and the program's answers
// without a window (help, version, usage errors, no display) with their exit statuses.

#include "workbench/StartArguments.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <sys/prctl.h>

#include <csignal>

using namespace nbx;

// Checks the command line at two levels. The first calls ParseStartArguments inside the test
// process and compares what it returns. The second has Run start the built program, then compares
// its exit status and both output streams. A slot with a _data partner runs once for each row of
// that table. Run edits a copy of the environment for its child, so a row can take the display
// away without touching the test process. The declaration below lets the enum travel through a
// QVariant, which a table column needs.
Q_DECLARE_METATYPE(nbx::tStartArguments::eAction)

namespace {

// NBX_BIN_DIR is a string literal set by the build; the two literals join at compile time, so the
// path is fixed once this is compiled.
const QString kExe = QStringLiteral(NBX_BIN_DIR "/nimbracomp3");

// The defaults describe a failed run. Run returns them untouched when the program does not finish,
// so a test that checks bCrashed first fails there.
struct tEnded {
    int iExit = -1;
    bool bCrashed = true;
    QString sOut;
    QString sErr;
};

// Runs nimbracomp3 with the environment less tUnset and plus tSet; standard output
// goes to sOutFile when one is given.
tEnded Run(const QStringList& tArguments, const QStringList& tUnset, const QStringList& tSet,
           const QString& sOutFile = QString()) {
    // The child starts from the full environment, because it may need other variables, such as
    // library paths, to run at all.
    QProcessEnvironment oEnvironment = QProcessEnvironment::systemEnvironment();
    // Removal comes before insertion, so a name in both lists ends with the value from tSet. The
    // "display refused" row depends on this: DISPLAY is dropped, then set to its own value.
    for (const QString& s : tUnset) oEnvironment.remove(s);
    // Splits at the first '=' only: "A=b=c" sets A to "b=c", because section with just a start
    // index runs to the end of the string.
    for (const QString& s : tSet) oEnvironment.insert(s.section('=', 0, 0), s.section('=', 1));
    QProcess oProcess;
    oProcess.setProcessEnvironment(oEnvironment);
    // Killed with the test process, so that a test stopped by ctest leaves it not running.
    oProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // With the output sent to a file there is nothing left to read from the pipe, so sOut stays
    // empty.
    if (!sOutFile.isEmpty()) oProcess.setStandardOutputFile(sOutFile);
    oProcess.start(kExe, tArguments);
    tEnded o;
    // False after 60 seconds without an end, and also when the program could not be started. The
    // second wait lets the killed child be collected before oProcess is destroyed.
    if (!oProcess.waitForFinished(60000)) {
        oProcess.kill();
        oProcess.waitForFinished();
        return o;
    }
    // An exit code means something only after a normal exit, so both facts are kept.
    o.bCrashed = oProcess.exitStatus() == QProcess::CrashExit;
    o.iExit = oProcess.exitCode();
    o.sOut = QString::fromLocal8Bit(oProcess.readAllStandardOutput());
    o.sErr = QString::fromLocal8Bit(oProcess.readAllStandardError());
    return o;
}

// The platform variable goes too: if it stayed set, say to offscreen, Qt could start without a
// display and the rows that expect a refusal would not get one.
const QStringList kNoDisplay = {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                QStringLiteral("QT_QPA_PLATFORM")};

}  // namespace

class tst_commandLine : public QObject {
    Q_OBJECT

private slots:
    void arguments_data() {
        using eAction = tStartArguments::eAction;
        // Each row below must stream its values in this column order and with these exact types;
        // QtTest checks the types at run time.
        QTest::addColumn<QStringList>("tArguments");
        QTest::addColumn<eAction>("eWhat");
        QTest::addColumn<QStringList>("tFiles");
        QTest::addColumn<QString>("sError");
        QTest::addColumn<bool>("bPlatform");
        QTest::newRow("nothing") << QStringList() << eAction::Start << QStringList() << QString() << false;
        QTest::newRow("one file") << QStringList{"a.vb"} << eAction::Start << QStringList{"a.vb"} << QString() << false;
        QTest::newRow("files in order") << QStringList{"b.vb", "a.vb", "c"} << eAction::Start
                                        << QStringList{"b.vb", "a.vb", "c"} << QString() << false;
        // After "--" even "--help" is a file name, so the action stays Start.
        QTest::newRow("after --") << QStringList{"--", "-x.vb", "--help"} << eAction::Start
                                  << QStringList{"-x.vb", "--help"} << QString() << false;
        QTest::newRow("DEBUG is no file") << QStringList{"DEBUG", "a.vb"} << eAction::Start << QStringList{"a.vb"}
                                          << QString() << false;
        // "offscreen" is taken as the option's value and not as a file. This is the one row that
        // expects the platform flag.
        QTest::newRow("Qt's platform") << QStringList{"-platform", "offscreen", "a.vb"} << eAction::Start
                                       << QStringList{"a.vb"} << QString() << true;
        // "-style" takes the next word with it while "-reverse" stands alone, which leaves only
        // a.vb as a file.
        QTest::newRow("Qt's other options") << QStringList{"-style", "fusion", "-reverse", "a.vb"} << eAction::Start
                                            << QStringList{"a.vb"} << QString() << false;
        QTest::newRow("switches for scripts") << QStringList{"--restore", "--insert-text=x", "a.vb"} << eAction::Start
                                              << QStringList{"a.vb"} << QString() << false;
        QTest::newRow("screenshots take the rest") << QStringList{"--screenshots", "out", "a.vb"} << eAction::Start
                                                   << QStringList() << QString() << false;
        // The unknown option after "--help" raises no usage error.
        QTest::newRow("help wins") << QStringList{"a.vb", "--help", "--bogus"} << eAction::Help << QStringList()
                                   << QString() << false;
        QTest::newRow("-h") << QStringList{"-h"} << eAction::Help << QStringList() << QString() << false;
        QTest::newRow("version") << QStringList{"--version"} << eAction::Version << QStringList() << QString() << false;
        QTest::newRow("unknown option") << QStringList{"a.vb", "--frobnicate"} << eAction::UsageError << QStringList()
                                        << QString("unknown option '--frobnicate'") << false;
        QTest::newRow("unknown short option") << QStringList{"-x"} << eAction::UsageError << QStringList()
                                              << QString("unknown option '-x'") << false;
        QTest::newRow("Qt option without its value") << QStringList{"-platform"} << eAction::UsageError << QStringList()
                                                      << QString("-platform needs a value") << false;
        QTest::newRow("screenshots without a folder") << QStringList{"--screenshots"} << eAction::UsageError
                                                      << QStringList() << QString("--screenshots needs a folder") << false;
    }
    void arguments() {
        QFETCH(QStringList, tArguments);
        QFETCH(tStartArguments::eAction, eWhat);
        QFETCH(QStringList, tFiles);
        QFETCH(QString, sError);
        QFETCH(bool, bPlatform);
        const tStartArguments o = ParseStartArguments(tArguments);
        QCOMPARE(o.eWhat, eWhat);
        // The error text is compared only for usage errors and the files only for Start; in other
        // rows those columns are fillers.
        if (eWhat == tStartArguments::eAction::UsageError) QCOMPARE(o.sError, sError);
        if (eWhat == tStartArguments::eAction::Start) QCOMPARE(o.tFiles, tFiles);
        QCOMPARE(o.bPlatformGiven, bPlatform);
    }

    // The program itself: everything here ends without a window.
    void answers_data() {
        QTest::addColumn<QStringList>("tArguments");
        QTest::addColumn<QStringList>("tUnset");
        QTest::addColumn<QStringList>("tSet");
        QTest::addColumn<int>("iExit");
        QTest::addColumn<QString>("sOut");
        QTest::addColumn<QString>("sErr");
        const QString sHint = StartHelpHint();
        QTest::newRow("help") << QStringList{"--help"} << QStringList() << QStringList() << 0 << StartUsage() << QString();
        QTest::newRow("help without a display") << QStringList{"-h"} << kNoDisplay << QStringList() << 0 << StartUsage()
                                                << QString();
        QTest::newRow("version without a display")
            << QStringList{"--version"} << kNoDisplay << QStringList() << 0
            << QStringLiteral("nimbracomp3 " NBX_VERSION_TEXT "\n") << QString();
        // Usage errors end with 64 and a missing display with 69, so a calling script can tell
        // them apart. The hint follows the error on standard error, and standard output stays
        // empty.
        QTest::newRow("unknown option") << QStringList{"--bogus", "a.vb"} << QStringList() << QStringList() << 64
                                        << QString() << "nimbracomp3: unknown option '--bogus'\n" + sHint;
        QTest::newRow("missing value") << QStringList{"a.vb", "-style"} << QStringList() << QStringList() << 64
                                       << QString() << "nimbracomp3: -style needs a value\n" + sHint;
        QTest::newRow("no display named") << QStringList{"a.vb"} << kNoDisplay << QStringList() << 69 << QString()
                                          << NoDisplayText();
        // The display is named but is not there: Qt's own complaint, then ours, no abort.
        QTest::newRow("display refused") << QStringList{"a.vb"} << kNoDisplay
                                         << QStringList{"DISPLAY=unix:/nonexistent-nimbracomp3-display:99"} << 69
                                         << QString() << NoDisplayText();
    }
    void answers() {
        QFETCH(QStringList, tArguments);
        QFETCH(QStringList, tUnset);
        QFETCH(QStringList, tSet);
        QFETCH(int, iExit);
        QFETCH(QString, sOut);
        QFETCH(QString, sErr);
        // Without this check a program that was not built would look like a crash with an empty
        // message.
        QVERIFY2(QFileInfo::exists(kExe), qPrintable(kExe));
        const tEnded o = Run(tArguments, tUnset, tSet);
        QVERIFY2(!o.bCrashed, qPrintable(o.sErr));
        QCOMPARE(o.iExit, iExit);
        QCOMPARE(o.sOut, sOut);
        // Qt's own wording differs between versions, so only the end of the text is compared here;
        // the size check then proves that something stands before it.
        if (QString(QTest::currentDataTag()) == QLatin1String("display refused")) {
            QVERIFY2(o.sErr.endsWith(sErr), qPrintable(o.sErr));
            QVERIFY2(o.sErr.size() > sErr.size(), qPrintable(o.sErr));  // Qt's reason comes first
        } else {
            QCOMPARE(o.sErr, sErr);
        }
    }

    // Help and version are the program's output: one that cannot be written fails.
    void aFailedWriteFails() {
        for (const char* sOption : {"--help", "--version"}) {
            // /dev/full opens normally but refuses each write for lack of space. A program that
            // ignored the result of writing or flushing would still exit with 0.
            const tEnded o = Run({QString::fromLatin1(sOption)}, {}, {}, QStringLiteral("/dev/full"));
            QVERIFY(!o.bCrashed);
            QCOMPARE(o.iExit, 1);
        }
    }
};

// The test process itself opens no window, so it needs no display; only the children it starts
// deal with one.
QTEST_GUILESS_MAIN(tst_commandLine)
#include "tst_commandLine.moc"
