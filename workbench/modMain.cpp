#include "workbench/modMain.h"

#include "common/Host.h"
#include "workbench/cQtDialogs.h"
#include "grammar/GrammarParser.h"
#include "workbench/cQtHost.h"
#include "workbench/cCodeEditor.h"
#include "workbench/cRecovery.h"
#include "workbench/frmNimbraComp.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSettings>

namespace nbx {

QString AppTitle() { return QString::fromUtf8(kAppTitle.data(), static_cast<qsizetype>(kAppTitle.size())); }

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }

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

QString EditorTextToSource(const QString& sText) {
    QString sSource = sText;
    sSource.replace(QChar('\n'), QLatin1String("\r\n"));
    return sSource;
}

QString SourceToEditorText(const QString& sText) {
    QString sEditor = sText;
    sEditor.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    sEditor.replace(QChar('\r'), QChar('\n'));
    return sEditor;
}

int Main(QApplication& oApp) {
    cQtDialogs oDialogs;
    cQtHost oEngineHost(oDialogs, nullptr);
    GrammarParser oParser(&oEngineHost);
    // A missing or damaged table does not stop the start; a Run then reports it.
    oParser.LoadCompiledGrammar((ProgramFolder() + QStringLiteral("/nbx.cgt")).toStdString());

    cWorkbenchSetup oSetup;
    oSetup.oDialogs = &oDialogs;
    oSetup.oParser = &oParser;
    oSetup.sProgramFolder = ProgramFolder();
    oSetup.bDebugRun = IsDebugRun(oApp.arguments());
    QSettings oSettings(AppTitle(), AppTitle());
    oSetup.oSettings = &oSettings;
    oSetup.sRecoveryFolder = cRecovery::DefaultFolder();
    // For the kill test and for scripts: --restore takes back lost work without
    // asking; --insert-text=TEXT types TEXT at the start, as the user would.
    const QStringList tArguments = oApp.arguments().mid(1);
    oSetup.bRestoreWithoutAsking = tArguments.contains(QStringLiteral("--restore"));
    frmNimbraComp oMain(oSetup);
    oMain.show();
    const QString kInsert = QStringLiteral("--insert-text=");
    for (const QString& sArgument : tArguments)
        if (sArgument.startsWith(kInsert)) oMain.Editor()->insertPlainText(sArgument.mid(kInsert.size()));
    return oApp.exec();
}

}  // namespace nbx
