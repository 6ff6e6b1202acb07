#include "workbench/modMain.h"

#include "common/Host.h"
#include "common/TextFile.h"
#include "workbench/cQtDialogs.h"
#include "grammar/GrammarParser.h"
#include "workbench/cNbxHighlighter.h"
#include "workbench/cQtHost.h"
#include "workbench/cCodeEditor.h"
#include "workbench/cRecovery.h"
#include "workbench/StartArguments.h"
#include "workbench/cScreenshots.h"
#include "workbench/frmNimbraComp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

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

QStringList ArgumentList(int argc, char* argv[]) {
    QStringList t;
    for (int i = 1; i < argc; ++i) t.append(QString::fromLocal8Bit(argv[i]));
    return t;
}

namespace {

// Writes the whole text; false when the stream failed (a closed or full output).
bool WriteAll(std::FILE* oStream, const QString& sText) {
    const QByteArray a = sText.toLocal8Bit();
    const bool bWritten = std::fwrite(a.constData(), 1, static_cast<std::size_t>(a.size()), oStream) == static_cast<std::size_t>(a.size());
    return std::fflush(oStream) == 0 && bWritten && !std::ferror(oStream);
}

bool HasEnvironment(const char* sName) {
    const char* s = std::getenv(sName);
    return s && *s;
}

QtMessageHandler moQtHandler = nullptr;

void DisplayGuard(QtMsgType eType, const QMessageLogContext& oContext, const QString& sMessage) {
    if (eType != QtFatalMsg) {
        // Qt's other words on the way (which display it tried) go out as Qt would write them.
        if (moQtHandler) moQtHandler(eType, oContext, sMessage);
        else WriteAll(stderr, qFormatLogMessage(eType, oContext, sMessage) + QLatin1Char('\n'));
        return;
    }
    WriteAll(stderr, QStringLiteral("%1\n%2").arg(sMessage, NoDisplayText()));
    std::_Exit(kWorkbenchExitNoDisplay);
}

}  // namespace

int AnswerWithoutWindow(const tStartArguments& oStart) {
    using eAction = tStartArguments::eAction;
    switch (oStart.eWhat) {
    case eAction::Help:
        return WriteAll(stdout, StartUsage()) ? kWorkbenchExitOk : 1;
    case eAction::Version:
        return WriteAll(stdout, QStringLiteral("nimbracomp3 %1\n").arg(QLatin1String(NBX_VERSION_TEXT))) ? kWorkbenchExitOk : 1;
    case eAction::UsageError:
        WriteAll(stderr, QStringLiteral("nimbracomp3: %1\n%2").arg(oStart.sError, StartHelpHint()));
        return kWorkbenchExitUsage;
    case eAction::Start:
        break;
    }
    // Qt would try X11 and abort; with no display named anywhere there is nothing to try.
    if (!oStart.bPlatformGiven && !HasEnvironment("QT_QPA_PLATFORM") && !HasEnvironment("DISPLAY") &&
        !HasEnvironment("WAYLAND_DISPLAY")) {
        WriteAll(stderr, NoDisplayText());
        return kWorkbenchExitNoDisplay;
    }
    return -1;
}

void GuardDisplayOpening(bool bOn) {
    if (bOn) moQtHandler = qInstallMessageHandler(DisplayGuard);
    else qInstallMessageHandler(moQtHandler);
}

int Main(QApplication& oApp, const QStringList& tFiles) {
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
    if (!bShots) oSetup.tFiles = tFiles;
    frmNimbraComp oMain(oSetup);
    oMain.show();
    if (bShots) return TakeScreenshots(oMain, sShotFolder, tShotFiles) == 0 ? 0 : 1;
    const QString kInsert = QStringLiteral("--insert-text=");
    for (const QString& sArgument : tArguments)
        if (sArgument.startsWith(kInsert)) oMain.Editor()->insertPlainText(sArgument.mid(kInsert.size()));
    return oApp.exec();
}

}  // namespace nbx
