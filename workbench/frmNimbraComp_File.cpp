// Opening and saving the text. Another text in the editor (New, Open, a
// recent file, a copy restored after a crash) is opened in the presentation
// model too, which forgets the program, the run and the breakpoints of the text
// before; an edit goes to the model as an edit, so its breakpoints follow their lines.

#include "workbench/frmNimbraComp.h"

#include "common/TextFile.h"
#include "common/cError.h"
#include "inspect/cPresentation.h"
#include "workbench/cCodeEditor.h"
#include "workbench/cFrontEndPanes.h"
#include "workbench/cRecovery.h"
#include "workbench/frmDebug.h"
#include "workbench/iDialogs.h"
#include "workbench/modCommDialogs.h"
#include "workbench/modMain.h"

#include <QFileInfo>
#include <QListWidget>
#include <QMenu>

namespace nbx {

namespace {

const QString kOpenFilter = QStringLiteral("NBX Files (*.vb)") + QChar(0) + "*.vb" + QChar(0) +
                            "All Files (*.*)" + QChar(0) + "*.*" + QChar(0) + QChar(0);
const QString kSaveFilter = QStringLiteral("NBX File (*.vb)") + QChar(0) + "*.vb" + QChar(0) +
                            "All Files (*.*)" + QChar(0) + "*.*" + QChar(0) + QChar(0);
constexpr unsigned kOpenFlags = 0x81800;  // explorer style, file and path must exist
constexpr unsigned kSaveFlags = 0x2;      // ask before overwriting

QString Describe(const cError& oError) { return QString::fromStdString(oError.Description()); }

}  // namespace

QString frmNimbraComp::SourceText() const { return EditorTextToSource(txtProgram->toPlainText()); }

void frmNimbraComp::SetFileName(const QString& sPath) {
    msFileName = sPath;
    setWindowTitle(sPath + QStringLiteral("[*]"));
}

void frmNimbraComp::SetChanged(bool bChanged) {
    mbChanged = bChanged;
    setWindowModified(bChanged);
    // Saved, loaded or deliberately thrown away: no copy of the text is kept any more.
    if (!bChanged && moRecovery) moRecovery->Discard();
}

// An edit: the model's breakpoints follow their lines, and the marks of the
// compiled text (an error's line, the code tied to a listing line, the line the
// machine stands on) mean nothing once the text is another.
void frmNimbraComp::OnTextChanged() {
    if (mbOpening) return;
    SetChanged(true);
    if (moRecovery) moRecovery->Changed();
    const bool bWasStale = moModel->IsStale();
    moModel->Edit(SourceText().toStdString());
    txtProgram->SetBreakpoints(moModel->LineBreakpoints());
    EndStaleWalk();
    if (!moModel->IsStale()) return;
    if (!bWasStale && moDebug) moDebug->ShowTextChanged();
    const bool bMarked = txtProgram->ErrorLine() != 0 || txtProgram->TiedLine() != 0 || txtProgram->ExecutionLine() != 0;
    if (!bMarked) return;
    txtProgram->MarkErrorLine(0);
    txtProgram->SetTiedLine(0);
    txtProgram->SetExecutionLine(0);
}

// The editor holds another text: the model opens it (its program, run and
// breakpoints go), the Execution Window and the log show nothing of the last one.
void frmNimbraComp::OpenInModel() {
    const QString sName = msFileName == QLatin1String(kNewFile) ? QString() : QFileInfo(msFileName).fileName();
    moModel->Open(sName.toStdString(), SourceText().toStdString());
    txtProgram->SetBreakpoints(moModel->LineBreakpoints());
    txtProgram->MarkErrorLine(0);
    txtProgram->SetTiedLine(0);
    txtProgram->SetExecutionLine(0);
    txtProgram->SetSpanMarks({});
    lstLog->clear();
    if (!moDebug) return;
    moDebug->FrontEnd()->Clear();
    moDebug->Redraw();
}

// Another text cannot come while a command of the model runs on the one shown.
bool frmNimbraComp::CanOpen() const { return !moBusy.IsBusy() && !moModel->IsBusy(); }

bool frmNimbraComp::LoadFile(const QString& sPath) {
    if (!CanOpen()) return false;
    std::string sText;
    eLineEnds eEnds = kPlatformLineEnds;
    try {
        sText = ReadTextFile(sPath.toStdString(), kMaxProgramBytes, &eEnds);
    } catch (const cError& oError) {
        ShowError(*moSetup.oDialogs, this, Describe(oError));
        return false;
    }
    meLineEnds = eEnds;
    mbOpening = true;
    txtProgram->setPlainText(SourceToEditorText(QString::fromStdString(sText)));
    mbOpening = false;
    SetFileName(sPath);
    SetChanged(false);
    OpenInModel();
    return true;
}

// Asked before the text is thrown away; false means the command that asked stops.
bool frmNimbraComp::ConfirmDiscard() {
    if (!mbChanged) return true;
    const eAnswer eReply = moSetup.oDialogs->MessageBox(this, QStringLiteral("Current file has changed, save it now?"),
                                                        AppTitle(), eButtons::YesNoCancel, eIcon::None);
    if (eReply == eAnswer::Yes) {
        FileSave();
        return !mbChanged;
    }
    return eReply == eAnswer::No;
}

void frmNimbraComp::FileNew() {
    if (!CanOpen() || !ConfirmDiscard()) return;
    mbOpening = true;
    txtProgram->clear();
    mbOpening = false;
    meLineEnds = kPlatformLineEnds;
    SetChanged(false);
    SetFileName(kNewFile);
    OpenInModel();
}

void frmNimbraComp::FileOpen() {
    if (!CanOpen() || !ConfirmDiscard()) return;
    QString sPath = OpenFileDialog(*moSetup.oDialogs, this, kOpenFilter, QStringLiteral("Open File..."), kOpenFlags, QString());
    if (sPath.isEmpty()) return;
    const qsizetype iNul = sPath.indexOf(QChar(0));
    if (iNul >= 0) sPath.truncate(iNul);
    if (LoadFile(sPath)) moRecent.Add(sPath);
    RebuildRecentMenu();
}

void frmNimbraComp::OpenRecent(const QString& sPath) {
    if (!CanOpen() || !ConfirmDiscard()) return;
    // A file that cannot be read any more leaves the list after its error box.
    if (LoadFile(sPath)) moRecent.Add(sPath);
    else moRecent.Remove(sPath);
    RebuildRecentMenu();
}

// The files of the command line, as a double click or "open with" gives them: the
// first in the editor, all of them (by full path, the working folder of this start
// means nothing to the next) on top of the recent files in their order. One that
// cannot be read says so in its box; of the others only those that exist are listed.
void frmNimbraComp::OpenCommandLineFiles(const QStringList& tFiles) {
    for (qsizetype i = tFiles.size() - 1; i >= 1; --i) {
        const QFileInfo oFile(tFiles[i]);
        if (oFile.isFile()) moRecent.Add(oFile.absoluteFilePath());
    }
    const QString sFirst = QFileInfo(tFiles.first()).absoluteFilePath();
    if (LoadFile(sFirst)) moRecent.Add(sFirst);
    RebuildRecentMenu();
}

void frmNimbraComp::RebuildRecentMenu() {
    mnuRecent->clear();
    const QStringList tFiles = moRecent.Files();
    for (int i = 0; i < tFiles.size(); ++i) {
        const QString sPath = tFiles[i];
        QAction* oAction = mnuRecent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(sPath));
        connect(oAction, &QAction::triggered, this, [this, sPath] { OpenRecent(sPath); });
    }
    if (!tFiles.isEmpty()) mnuRecent->addSeparator();
    QAction* oClear = mnuRecent->addAction(QStringLiteral("&Clear List"));
    oClear->setObjectName(QStringLiteral("mnuClearRecent"));
    oClear->setEnabled(!tFiles.isEmpty());
    connect(oClear, &QAction::triggered, this, [this] {
        moRecent.Clear();
        RebuildRecentMenu();
    });
}

// A file keeps the line ends it was read with; a new one gets the platform's.
void frmNimbraComp::SaveTo(const QString& sPath) {
    WriteTextFile(sPath.toStdString(), WithLineEnds(SourceText().toStdString(), meLineEnds));
}

void frmNimbraComp::FileSave() {
    if (msFileName == QLatin1String(kNewFile)) {
        FileSaveAs();
        return;
    }
    try {
        SaveTo(msFileName);
        SetChanged(false);
    } catch (const cError& oError) {
        ShowError(*moSetup.oDialogs, this, Describe(oError));
    }
}

void frmNimbraComp::FileSaveAs() {
    int iFilterIndex = 1;
    QString sPath = SaveFileDialog(*moSetup.oDialogs, this, kSaveFilter, QStringLiteral("Save File..."), kSaveFlags,
                                   QString(), QString(), iFilterIndex);
    if (sPath.isEmpty()) return;
    const QString sExtension = iFilterIndex == 1 ? QStringLiteral(".vb") : QString();
    if (!sPath.toLower().endsWith(sExtension)) sPath += sExtension;
    try {
        SaveTo(sPath);
        SetFileName(sPath);
        SetChanged(false);
        moRecent.Add(sPath);
        RebuildRecentMenu();
    } catch (const cError& oError) {
        ShowError(*moSetup.oDialogs, this, Describe(oError));
    }
}

void frmNimbraComp::FileExit() {
    if (moDebug && moDebug->isVisible()) moDebug->close();
    close();
}

}  // namespace nbx
