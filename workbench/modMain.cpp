#include "workbench/modMain.h"

#include "common/Host.h"
#include "common/TextFile.h"
#include "workbench/cQtDialogs.h"
#include "grammar/GrammarParser.h"
#include "workbench/cNbxHighlighter.h"
#include "workbench/cQtHost.h"
#include "workbench/cCodeEditor.h"
#include "workbench/cRecovery.h"
#include "workbench/cScreenshots.h"
#include "workbench/frmNimbraComp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace nbx {

QString AppTitle() { return QString::fromUtf8(kAppTitle.data(), static_cast<qsizetype>(kAppTitle.size())); }

QString ProgramFolder() {
    // Beside the program in a build; under share/ when installed.
    const QString sBeside = QCoreApplication::applicationDirPath();
    const QString sInstalled = QDir::cleanPath(sBeside + QStringLiteral("/../share/nimbracomp3"));
    if (!QFileInfo::exists(sBeside + QStringLiteral("/nbx.cgt")) && QFileInfo::exists(sInstalled + QStringLiteral("/nbx.cgt")))
        return sInstalled;
    return sBeside;
}

bool IsDebugRun(const QStringList& tCommandLine) {
    return tCommandLine.mid(1).join(' ').contains(QLatin1String("DEBUG"), Qt::CaseSensitive);
}

bool IsShiftDown() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); }

void AddLine(std::string_view sLine, ListBox& oList) { oList.AddItem(sLine); }

void ShowError(iDialogs& oDialogs, QWidget* oOwner, const QString& sText) {
    oDialogs.MessageBox(oOwner, sText, QStringLiteral("Attention"), eButtons::Ok, eIcon::Error);
}

QFont OutputFont() {
    const QString sFamily = QStringLiteral("Courier New");
    if (QFontDatabase::families().contains(sFamily, Qt::CaseInsensitive)) {
        QFont oFont(sFamily);
        oFont.setPointSizeF(8.25);
        return oFont;
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

QString EditorTextToSource(const QString& sText) { return QString::fromStdString(ToCrLf(sText.toStdString())); }

QString SourceToEditorText(const QString& sText) { return QString::fromStdString(ToLf(sText.toStdString())); }

int Main(QApplication& oApp) {
    cQtDialogs oDialogs;
    cQtHost oEngineHost(oDialogs, nullptr);
    GrammarParser oParser(&oEngineHost);
    oParser.SetAboutText(std::string("Grammar Parser Engine\r\n") + NBX_VERSION_TEXT);
    // A missing or damaged table does not stop the start; a Run then reports it.
    oParser.LoadCompiledGrammar((ProgramFolder() + QStringLiteral("/nbx.cgt")).toStdString());
    cNbxHighlighter::UseGrammar(oParser);

    cWorkbenchSetup oSetup;
    oSetup.oDialogs = &oDialogs;
    oSetup.oParser = &oParser;
    oSetup.sProgramFolder = ProgramFolder();
    oSetup.bDebugRun = IsDebugRun(oApp.arguments());
    QString sShotFolder;
    QStringList tShotFiles;
    const bool bShots = ScreenshotRequest(oApp.arguments(), sShotFolder, tShotFiles);
    // Pictures are taken of a first start: the user's kept places play no part.
    QTemporaryDir oShotSettings;
    QSettings oSettings(AppTitle(), AppTitle());
    QSettings oFreshSettings(oShotSettings.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    oSetup.oSettings = bShots ? &oFreshSettings : &oSettings;
    // Pictures leave the user's lost work where it is.
    if (!bShots) oSetup.sRecoveryFolder = cRecovery::DefaultFolder();
    // For the kill test and for scripts: --restore takes back lost work without
    // asking; --insert-text=TEXT types TEXT at the start, as the user would.
    const QStringList tArguments = oApp.arguments().mid(1);
    oSetup.bRestoreWithoutAsking = tArguments.contains(QStringLiteral("--restore"));
    frmNimbraComp oMain(oSetup);
    oMain.show();
    if (bShots) return TakeScreenshots(oMain, sShotFolder, tShotFiles) == 0 ? 0 : 1;
    const QString kInsert = QStringLiteral("--insert-text=");
    for (const QString& sArgument : tArguments)
        if (sArgument.startsWith(kInsert)) oMain.Editor()->insertPlainText(sArgument.mid(kInsert.size()));
    return oApp.exec();
}

}  // namespace nbx
