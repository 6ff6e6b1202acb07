#include "workbench/cScreenshots.h"

#include "workbench/frmDebug.h"
#include "workbench/frmNimbraComp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace nbx {

namespace {

constexpr int kStepLines = 14;

// Lets the windows lay themselves out and paint before a picture is taken.
void Settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool SaveScreen(const QString& sPath) {
    QScreen* oScreen = QGuiApplication::primaryScreen();
    return oScreen && oScreen->grabWindow(0).save(sPath);
}

}  // namespace

bool ScreenshotRequest(const QStringList& tArguments, QString& sFolder, QStringList& tFiles) {
    const qsizetype iAt = tArguments.indexOf(QStringLiteral("--screenshots"));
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
    oBoxes.setInterval(300);
    QObject::connect(&oBoxes, &QTimer::timeout, [&] {
        QWidget* oBox = QApplication::activeModalWidget();
        if (!oBox) return;
        Settle();
        if (!SaveScreen(oFolder.filePath(QStringLiteral("%1-box-%2.png").arg(sName).arg(++iBox)))) ++iFailed;
        oBox->close();
    });
    oBoxes.start();
    Settle();
    for (const QString& sFile : tFiles) {
        sName = QFileInfo(sFile).completeBaseName();
        iBox = 0;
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
    }
    return iFailed;
}

}  // namespace nbx
