#include "workbench/frmNimbraComp.h"

#include "common/TextFile.h"
#include "common/cError.h"
#include "compiler/cProgram.h"
#include "workbench/cQtListBox.h"
#include "workbench/frmDebug.h"
#include "workbench/iDialogs.h"
#include "workbench/modCommDialogs.h"
#include "workbench/modMain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>

namespace nbx {

namespace {

// Design places, in pixels: the editor and the log share the client area, the log
// keeping its height at the bottom.
constexpr int kEditTop = 2;
constexpr int kLogHeight = 69;
constexpr QSize kDesignClient(504, 360);

const QString kOpenFilter = QStringLiteral("NBX Files (*.vb)") + QChar(0) + "*.vb" + QChar(0) +
                            "All Files (*.*)" + QChar(0) + "*.*" + QChar(0) + QChar(0);
const QString kSaveFilter = QStringLiteral("NBX File (*.vb)") + QChar(0) + "*.vb" + QChar(0) +
                            "All Files (*.*)" + QChar(0) + "*.*" + QChar(0) + QChar(0);
constexpr unsigned kOpenFlags = 0x81800;  // explorer style, file and path must exist
constexpr unsigned kSaveFlags = 0x2;      // ask before overwriting

QString Describe(const cError& oError) { return QString::fromStdString(oError.Description()); }

}  // namespace

frmNimbraComp::frmNimbraComp(const cWorkbenchSetup& oSetup) : moSetup(oSetup) {
    setWindowTitle(QStringLiteral("Nimbra Compiler 3"));
    CreateControls();
    CreateMenus();
    resize(kDesignClient.width(), kDesignClient.height() + menuBar()->sizeHint().height());
    if (const QScreen* oScreen = QGuiApplication::primaryScreen())
        move(oScreen->availableGeometry().center() - rect().center());

    if (!moSetup.bDebugRun) moHook.Hook(this, kWhKeyboard, true);
    msFileName = kNewFile;
    FileNew();
    LoadFile(moSetup.sProgramFolder + QStringLiteral("/start.txt"));
}

frmNimbraComp::~frmNimbraComp() { moBusy.SetOnIdle(nullptr); }

void frmNimbraComp::CreateControls() {
    auto* oClient = new QWidget(this);
    setCentralWidget(oClient);
    txtProgram = new QPlainTextEdit(oClient);
    txtProgram->setObjectName(QStringLiteral("txtProgram"));
    txtProgram->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtProgram->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtProgram->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtProgram->setGeometry(2, kEditTop, 503, 289);
    lstLog = new QListWidget(oClient);
    lstLog->setObjectName(QStringLiteral("lstLog"));
    lstLog->setGeometry(2, 296, 503, kLogHeight);

    connect(txtProgram, &QPlainTextEdit::textChanged, this, &frmNimbraComp::OnTextChanged);
    txtProgram->installEventFilter(this);
    oClient->installEventFilter(this);
    moBusy.SetOnIdle([this] {
        if (mbCloseAfterRun) close();
    });
}

QAction* frmNimbraComp::AddCommand(QMenu* oMenu, const char* sName, const QString& sCaption,
                                   const QKeySequence& oShortcut, void (frmNimbraComp::*pCommand)()) {
    QAction* oAction = oMenu->addAction(sCaption);
    oAction->setObjectName(QString::fromLatin1(sName));
    oAction->setShortcut(oShortcut);
    connect(oAction, &QAction::triggered, this, pCommand);
    return oAction;
}

void frmNimbraComp::CreateMenus() {
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    AddCommand(mnuFile, "mnuNew", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N), &frmNimbraComp::FileNew);
    AddCommand(mnuFile, "mnuOpen", QStringLiteral("&Open"), QKeySequence(), &frmNimbraComp::FileOpen);
    AddCommand(mnuFile, "mnuSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), &frmNimbraComp::FileSave);
    AddCommand(mnuFile, "mnuSaveAs", QStringLiteral("Save &As..."), QKeySequence(), &frmNimbraComp::FileSaveAs);
    mnuFile->addSeparator()->setObjectName(QStringLiteral("sep0"));
    AddCommand(mnuFile, "mnuExit", QStringLiteral("&Exit"), QKeySequence(), &frmNimbraComp::FileExit);

    QMenu* mnuEdit = menuBar()->addMenu(QStringLiteral("Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    AddCommand(mnuEdit, "mnuSelectAll", QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
               &frmNimbraComp::EditSelectAll);

    QMenu* mnuDebug = menuBar()->addMenu(QStringLiteral("Debug"));
    mnuDebug->setObjectName(QStringLiteral("mnuDebug"));
    AddCommand(mnuDebug, "mnuRun", QStringLiteral("Run"), QKeySequence(Qt::Key_F5), &frmNimbraComp::DebugRun);

    QAction* mnuAbout = menuBar()->addAction(QStringLiteral("&About"));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    connect(mnuAbout, &QAction::triggered, this, &frmNimbraComp::ShowAbout);
}

QString frmNimbraComp::SourceText() const { return EditorTextToSource(txtProgram->toPlainText()); }

void frmNimbraComp::SetFileName(const QString& sPath) {
    msFileName = sPath;
    setWindowTitle(sPath);
}

void frmNimbraComp::OnTextChanged() { mbChanged = true; }

bool frmNimbraComp::LoadFile(const QString& sPath) {
    std::string sText;
    try {
        sText = ReadTextFile(sPath.toStdString());
    } catch (const cError& oError) {
        ShowError(*moSetup.oDialogs, this, Describe(oError));
        return false;
    }
    txtProgram->setPlainText(SourceToEditorText(QString::fromStdString(sText)));
    SetFileName(sPath);
    mbChanged = false;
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
    if (!ConfirmDiscard()) return;
    txtProgram->clear();
    mbChanged = false;
    SetFileName(kNewFile);
}

void frmNimbraComp::FileOpen() {
    if (!ConfirmDiscard()) return;
    QString sPath = OpenFileDialog(*moSetup.oDialogs, this, kOpenFilter, QStringLiteral("Open File..."), kOpenFlags, QString());
    if (sPath.isEmpty()) return;
    const qsizetype iNul = sPath.indexOf(QChar(0));
    if (iNul >= 0) sPath.truncate(iNul);
    LoadFile(sPath);
}

void frmNimbraComp::SaveTo(const QString& sPath) { WriteTextFile(sPath.toStdString(), SourceText().toStdString()); }

void frmNimbraComp::FileSave() {
    if (msFileName == QLatin1String(kNewFile)) {
        FileSaveAs();
        return;
    }
    try {
        SaveTo(msFileName);
        mbChanged = false;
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
        mbChanged = false;
    } catch (const cError& oError) {
        ShowError(*moSetup.oDialogs, this, Describe(oError));
    }
}

void frmNimbraComp::FileExit() {
    if (moDebug && moDebug->isVisible()) moDebug->close();
    close();
}

void frmNimbraComp::EditSelectAll() { txtProgram->selectAll(); }

void frmNimbraComp::ShowAbout() {
    const QString sText = QStringLiteral("NimbraComp3, copyright (c) 2024-2025 the NimbraComp3 authors") +
                          QStringLiteral("\r\nWritten by the NimbraComp3 developers") +
                          QStringLiteral("\r\nhttps://example.org/nimbracomp3");
    moSetup.oDialogs->MessageBox(this, sText, AppTitle(), eButtons::Ok, eIcon::None);
}

void frmNimbraComp::ShowDebugWindow() {
    // A window the user closed is made anew, so it starts with empty listings.
    if (moDebug && !moDebug->isVisible()) moDebug.reset();
    if (!moDebug) moDebug = std::make_unique<frmDebug>(*moSetup.oDialogs, moBusy);
    moDebug->show();
    moDebug->raise();
}

void frmNimbraComp::DebugRun() {
    if (moBusy.IsBusy()) return;
    cBusyFlag::Scope oBusy(moBusy);
    cQtListBox oLog(lstLog);
    // Without an engine the compiler says so in the log.
    cProgram oProgram = moSetup.oParser != nullptr
                            ? cProgram(*moSetup.oParser, (moSetup.sProgramFolder + QStringLiteral("/nbxres.vb")).toStdString())
                            : cProgram();
    if (!oProgram.Compile(SourceText().toStdString(), oLog)) return;
    if (mbCloseAfterRun) return;  // the window was closed while compiling
    AddLine("Compilation was ok!", oLog);
    ShowDebugWindow();
    moDebug->moByteCode = oProgram.GetByteCode();
    moDebug->moSymbTable = oProgram.GetSymbTable();
    moDebug->Execute();
}

void frmNimbraComp::closeEvent(QCloseEvent* oEvent) {
    if (moBusy.IsBusy()) {
        // Stop the run first; the close is carried out once the work has ended.
        mbCloseAfterRun = true;
        if (moDebug) moDebug->Stop();
        oEvent->ignore();
        return;
    }
    mbCloseAfterRun = false;
    if (!ConfirmDiscard()) {
        oEvent->ignore();
        return;
    }
    moHook.UnHook();
    oEvent->accept();
}

bool frmNimbraComp::eventFilter(QObject* oWatched, QEvent* oEvent) {
    if (oWatched == txtProgram) {
        if (oEvent->type() == QEvent::FocusIn) mbHasFocus = true;
        if (oEvent->type() == QEvent::FocusOut) mbHasFocus = false;
    } else if (oWatched == centralWidget() && oEvent->type() == QEvent::Resize) {
        LayoutControls();
    }
    return QMainWindow::eventFilter(oWatched, oEvent);
}

// Each step stands on its own: one that would give a negative size is skipped and
// the next still runs, as when the window is made very small.
void frmNimbraComp::LayoutControls() {
    const int iWidth = centralWidget()->width();
    const int iHeight = centralWidget()->height();
    lstLog->move(0, iHeight - lstLog->height());
    if (iWidth - 1 >= 0) lstLog->resize(iWidth - 1, lstLog->height());
    txtProgram->move(0, txtProgram->y());
    if (iWidth - 1 >= 0) txtProgram->resize(iWidth - 1, txtProgram->height());
    const int iEditHeight = iHeight - txtProgram->y() - lstLog->height();
    if (iEditHeight >= 0) txtProgram->resize(txtProgram->width(), iEditHeight);
}

void frmNimbraComp::Proc(bool bBefore, bool& bHandled, std::int32_t& lReturn, std::int32_t& nCode,
                         std::int32_t& wParam, std::int32_t& lParam) {
    (void)bBefore;
    const bool bFirstPress = (static_cast<std::uint32_t>(lParam) & 0xC0000000u) == 0;
    if (nCode != kHcAction || !mbHasFocus || !bFirstPress || wParam != kVkTab) return;
    IndentSelection(IsShiftDown());
    lReturn = 1;
    bHandled = true;
}

// Rewrites the selection with "\r\n" line ends, so the rules read as on the text
// the files and the compiler see: indent puts a tab at the start of the selection
// and after every line end in it, outdent drops one tab after every line end.
void frmNimbraComp::IndentSelection(bool bOutdent) {
    QTextCursor oCursor = txtProgram->textCursor();
    QString sSelected = oCursor.selectedText();
    sSelected.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    QString sNew;
    if (bOutdent) {
        sNew = sSelected.replace(QLatin1String("\r\n\t"), QLatin1String("\r\n"));
    } else {
        sNew = QLatin1String("\t") + sSelected.replace(QLatin1String("\r\n"), QLatin1String("\r\n\t"));
    }
    oCursor.insertText(SourceToEditorText(sNew));
    txtProgram->setTextCursor(oCursor);
}

}  // namespace nbx
