/*
 * Drives the workbench without a user and saves pictures of the whole screen. ScreenshotRequest()
 * picks the folder and files out of the command line, and TakeScreenshots() takes the files in
 * order, sending a .grm file to the Grammar window and the others through a run, line steps and a
 * parse walk. Meanwhile a timer looks for modal boxes, which would hold the walk up, pictures them
 * and closes them. Timer and loop share the current name, the box number and the failure count.
 * Each picture follows a Settle(), so that it shows the state just set.
 */
#include "workbench/cScreenshots.h"

#include "workbench/cFrontEndPanes.h"
#include "workbench/cGrammarExplorerPanes.h"
#include "workbench/cGrammarWindow.h"
#include "workbench/frmDebug.h"
#include "workbench/frmNimbraComp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QTableWidget>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

namespace nbx {

namespace {

constexpr int kStepLines = 14;
constexpr int kParseStatements = 3;
constexpr int kParseActions = 4;

// Lets the windows lay themselves out and paint before a picture is taken.
void Settle() {
    // At most about 400 ms (20 rounds of 20 ms); a round ends early when no event is pending, and
    // events posted in one round are taken up by the next.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool SaveScreen(const QString& sPath) {
    QScreen* oScreen = QGuiApplication::primaryScreen();
    return oScreen && oScreen->grabWindow(0).save(sPath);
}

}  // namespace

bool ScreenshotRequest(const QStringList& tArguments, QString& sFolder, QStringList& tFiles) {
    const qsizetype iAt = tArguments.indexOf(QStringLiteral("--screenshots"));
    // A flag without a folder after it does not count. For {prog, --screenshots, out, a, b} iAt is
    // 1, so the folder is index 2 and the files start at index 3; with no files the list is empty
    // and the result still true.
    if (iAt < 0 || iAt + 1 >= tArguments.size()) return false;
    sFolder = tArguments[iAt + 1];
    tFiles = tArguments.mid(iAt + 2);
    return true;
}

int TakeScreenshots(frmNimbraComp& oMain, const QString& sFolder, const QStringList& tFiles) {
    QDir().mkpath(sFolder);
    const QDir oFolder(sFolder);
    int iFailed = 0;
    QString sName;
    int iBox = 0;
    // A box of the program or an error box waits for a click: take its picture, then close it.
    QTimer oBoxes;
    // The timer fires inside a box's own event loop as well, which is how it reaches a box that
    // blocks the loop below.
    oBoxes.setInterval(300);
    QObject::connect(&oBoxes, &QTimer::timeout, [&] {
        QWidget* oBox = QApplication::activeModalWidget();
        if (!oBox) return;
        Settle();
        if (!SaveScreen(oFolder.filePath(QStringLiteral("%1-box-%2.png").arg(sName).arg(++iBox)))) ++iFailed;
        // Closing the box ends its loop, so the call that opened it returns and the walk goes on.
        oBox->close();
    });
    oBoxes.start();
    Settle();
    for (const QString& sFile : tFiles) {
        // Set before this file can open a box, since the timer names its pictures after it, as in
        // start-box-1.png.
        sName = QFileInfo(sFile).completeBaseName();
        iBox = 0;
        if (sFile.endsWith(QStringLiteral(".grm"))) {
            // A grammar of one's own in the Grammar window, its input walked part way.
            oMain.ShowGrammarWindow();
            cGrammarWindow* oGrammar = oMain.GrammarWindow();
            if (!oGrammar->OpenGrammar(sFile)) ++iFailed;
            QFile oInput(QFileInfo(sFile).path() + QStringLiteral("/") + sName + QStringLiteral(".input"));
            // The input file is optional: a missing one is not counted as a failure.
            if (oInput.open(QIODevice::ReadOnly)) oGrammar->SetInput(QString::fromUtf8(oInput.readAll()));
            for (int i = 0; i < kParseActions * 2; ++i) oGrammar->Panes()->StepAction();
            // With 1280 by 1024 pixels available from the origin, this gives 1200 by 924 at (40,
            // 60).
            oGrammar->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(40, 60, -40, -40));
            oGrammar->raise();
            // The walk's state first, then the explorer's other pages.
            oGrammar->ExplorerTabs()->setCurrentWidget(oGrammar->ExplorerPanes()->StatePage());
            Settle();
            if (!SaveScreen(oFolder.filePath(sName + QStringLiteral("-grammar.png")))) ++iFailed;
            const std::pair<QWidget*, const char*> tPages[] = {{oGrammar->ExplorerPanes()->TablePage(), "table"},
                                                               {oGrammar->ExplorerPanes()->SetsPage(), "sets"},
                                                               {oGrammar->ExplorerPanes()->AutomatonPage(), "automaton"}};
            for (const auto& [oPage, sPage] : tPages) {
                oGrammar->ExplorerTabs()->setCurrentWidget(oPage);
                Settle();
                if (!SaveScreen(oFolder.filePath(sName + QStringLiteral("-grammar-") + QString::fromLatin1(sPage) +
                                                 QStringLiteral(".png"))))
                    ++iFailed;
            }
            // The conflicts (the first one's state, cell and two trees), then the syntax error states.
            oGrammar->ExplorerTabs()->setCurrentWidget(oGrammar->ExplorerPanes()->StatePage());
            // A grammar without conflicts gets no such picture, and that is no failure.
            if (oGrammar->ConflictsTable()->rowCount() > 0) {
                oGrammar->GrammarTabs()->setCurrentWidget(oGrammar->ConflictsPage());
                oGrammar->SelectConflict(0);
                Settle();
                if (!SaveScreen(oFolder.filePath(sName + QStringLiteral("-grammar-conflicts.png")))) ++iFailed;
            }
            oGrammar->GrammarTabs()->setCurrentWidget(oGrammar->ErrorsPage());
            Settle();
            if (!SaveScreen(oFolder.filePath(sName + QStringLiteral("-grammar-errors.png")))) ++iFailed;
            oGrammar->close();
            continue;
        }
        // A file that does not load adds one failure, and none of its pictures is tried.
        if (!oMain.LoadFile(QFileInfo(sFile).absoluteFilePath())) {
            ++iFailed;
            continue;
        }
        oMain.DebugRun();
        Settle();
        if (!SaveScreen(oFolder.filePath(sName + QStringLiteral("-run.png")))) ++iFailed;
        for (int i = 0; i < kStepLines; ++i) oMain.DebugStepLine();
        Settle();
        if (!SaveScreen(oFolder.filePath(sName + QStringLiteral("-stepping.png")))) ++iFailed;
        oMain.DebugStop();
        // Mid-parse: a few statements reduced, the look-ahead and the stack shown.
        for (int i = 0; i < kParseStatements; ++i) oMain.ParseStepStatement();
        for (int i = 0; i < kParseActions; ++i) oMain.ParseStepAction();
        Settle();
        if (!SaveScreen(oFolder.filePath(sName + QStringLiteral("-parsing.png")))) ++iFailed;
        if (sName == QStringLiteral("start")) {
            // The dialect's grammar in the Grammar window, following the walk.
            oMain.ShowGrammarWindow();
            cGrammarWindow* oGrammar = oMain.GrammarWindow();
            oGrammar->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(40, 60, -40, -40));
            oGrammar->raise();
            for (QWidget* oPage : {oGrammar->ExplorerPanes()->StatePage(), oGrammar->ExplorerPanes()->AutomatonPage()}) {
                oGrammar->ExplorerTabs()->setCurrentWidget(oPage);
                Settle();
                if (!SaveScreen(oFolder.filePath(sName + QStringLiteral("-grammar-") +
                                                 (oPage == oGrammar->ExplorerPanes()->StatePage() ? QStringLiteral("state")
                                                                                                 : QStringLiteral("automaton")) +
                                                 QStringLiteral(".png"))))
                    ++iFailed;
            }
            oGrammar->GrammarTabs()->setCurrentWidget(oGrammar->ErrorsPage());
            Settle();
            if (!SaveScreen(oFolder.filePath(sName + QStringLiteral("-grammar-errors.png")))) ++iFailed;
            // Leaves the first tab in front instead of the errors page.
            oGrammar->GrammarTabs()->setCurrentIndex(0);
            oGrammar->close();
        }
        oMain.ParseRestart();
    }
    // Counts files that could not be loaded or opened as well as pictures that could not be saved;
    // 0 means neither happened.
    return iFailed;
}

}  // namespace nbx
