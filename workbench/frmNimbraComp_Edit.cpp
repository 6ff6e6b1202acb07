// The editing commands of the main window: the Edit menu, find and replace,
// go to line, zoom steps and indenting the selection with Tab.

#include "workbench/frmNimbraComp.h"

#include "workbench/cCodeEditor.h"
#include "workbench/cFindDialog.h"
#include "workbench/iDialogs.h"
#include "workbench/modMain.h"

#include <QActionGroup>
#include <QMenu>

namespace nbx {

void frmNimbraComp::EditSelectAll() { txtProgram->selectAll(); }


void frmNimbraComp::CreateEditMenu(QMenu* mnuEdit) {
    QAction* mnuUndo = AddCommand(mnuEdit, "mnuUndo", QStringLiteral("&Undo"), QKeySequence::Undo, nullptr);
    connect(mnuUndo, &QAction::triggered, txtProgram, &QPlainTextEdit::undo);
    connect(txtProgram, &QPlainTextEdit::undoAvailable, mnuUndo, &QAction::setEnabled);
    mnuUndo->setEnabled(false);
    QAction* mnuRedo = AddCommand(mnuEdit, "mnuRedo", QStringLiteral("&Redo"), QKeySequence::Redo, nullptr);
    connect(mnuRedo, &QAction::triggered, txtProgram, &QPlainTextEdit::redo);
    connect(txtProgram, &QPlainTextEdit::redoAvailable, mnuRedo, &QAction::setEnabled);
    mnuRedo->setEnabled(false);
    mnuEdit->addSeparator();
    QAction* mnuCut = AddCommand(mnuEdit, "mnuCut", QStringLiteral("Cu&t"), QKeySequence::Cut, nullptr);
    connect(mnuCut, &QAction::triggered, txtProgram, &QPlainTextEdit::cut);
    QAction* mnuCopy = AddCommand(mnuEdit, "mnuCopy", QStringLiteral("&Copy"), QKeySequence::Copy, nullptr);
    connect(mnuCopy, &QAction::triggered, txtProgram, &QPlainTextEdit::copy);
    for (QAction* oAction : {mnuCut, mnuCopy}) {
        connect(txtProgram, &QPlainTextEdit::copyAvailable, oAction, &QAction::setEnabled);
        oAction->setEnabled(false);
    }
    QAction* mnuPaste = AddCommand(mnuEdit, "mnuPaste", QStringLiteral("&Paste"), QKeySequence::Paste, nullptr);
    connect(mnuPaste, &QAction::triggered, txtProgram, &QPlainTextEdit::paste);
    // The editor's own keys do the same; the menu's must not take them away from it.
    for (QAction* oAction : {mnuCut, mnuCopy, mnuPaste}) oAction->setShortcutContext(Qt::WidgetShortcut);
    AddCommand(mnuEdit, "mnuSelectAll", QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
               &frmNimbraComp::EditSelectAll);
    mnuEdit->addSeparator();
    AddCommand(mnuEdit, "mnuFind", QStringLiteral("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F),
               &frmNimbraComp::EditFind);
    AddCommand(mnuEdit, "mnuReplace", QStringLiteral("&Replace..."), QKeySequence(Qt::CTRL | Qt::Key_H),
               &frmNimbraComp::EditReplace);
    AddCommand(mnuEdit, "mnuFindNext", QStringLiteral("Find &Next"), QKeySequence(Qt::Key_F3),
               &frmNimbraComp::EditFindNext);
    AddCommand(mnuEdit, "mnuGoToLine", QStringLiteral("&Go to Line..."), QKeySequence(Qt::CTRL | Qt::Key_G),
               &frmNimbraComp::EditGoToLine);
    mnuEdit->addSeparator();
    // Zoom reaches every pane of both windows, so its keys work in either.
    QAction* mnuZoomIn = AddCommand(mnuEdit, "mnuZoomIn", QStringLiteral("Zoom &In"), QKeySequence(), &frmNimbraComp::ZoomIn);
    mnuZoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* mnuZoomOut = AddCommand(mnuEdit, "mnuZoomOut", QStringLiteral("Zoom &Out"),
                                     QKeySequence(Qt::CTRL | Qt::Key_Minus), &frmNimbraComp::ZoomOut);
    QAction* mnuZoomReset = AddCommand(mnuEdit, "mnuZoomReset", QStringLiteral("Reset &Zoom"),
                                       QKeySequence(Qt::CTRL | Qt::Key_0), &frmNimbraComp::ZoomReset);
    for (QAction* oAction : {mnuZoomIn, mnuZoomOut, mnuZoomReset}) oAction->setShortcutContext(Qt::ApplicationShortcut);
    mnuEdit->addSeparator();

    QMenu* mnuScheme = mnuEdit->addMenu(QStringLiteral("&Colour Scheme"));
    mnuScheme->setObjectName(QStringLiteral("mnuScheme"));
    auto* oGroup = new QActionGroup(mnuScheme);
    const std::pair<const char*, eScheme> tChoices[] = {
        {"mnuSchemeDesktop", eScheme::Desktop}, {"mnuSchemeLight", eScheme::Light}, {"mnuSchemeDark", eScheme::Dark}};
    const QString tCaptions[] = {QStringLiteral("Follow the &Desktop"), QStringLiteral("&Light"), QStringLiteral("&Dark")};
    for (int i = 0; i < 3; ++i) {
        QAction* oAction = mnuScheme->addAction(tCaptions[i]);
        oAction->setObjectName(QString::fromLatin1(tChoices[i].first));
        oAction->setCheckable(true);
        oAction->setData(static_cast<int>(tChoices[i].second));
        oGroup->addAction(oAction);
        const eScheme eChoice = tChoices[i].second;
        connect(oAction, &QAction::triggered, this, [this, eChoice] { SetScheme(eChoice); });
    }
}

void frmNimbraComp::EditFind() {
    if (!moFind) moFind = new cFindDialog(txtProgram, this);
    moFind->ShowFind();
}

void frmNimbraComp::EditReplace() {
    if (!moFind) moFind = new cFindDialog(txtProgram, this);
    moFind->ShowReplace();
}

void frmNimbraComp::EditFindNext() {
    if (!moFind) {
        EditFind();
        return;
    }
    moFind->FindNext();
}

void frmNimbraComp::EditGoToLine() {
    const std::optional<QString> sAnswer = moSetup.oDialogs->InputBox(
        this, QStringLiteral("Line number (1 - %1):").arg(txtProgram->LineCount()), QStringLiteral("Go to Line"));
    if (!sAnswer) return;
    bool bNumber = false;
    const int iLine = sAnswer->trimmed().toInt(&bNumber);
    if (bNumber && iLine > 0) txtProgram->GoToLine(iLine);
}

void frmNimbraComp::ZoomIn() { SetZoom(miZoom + 1); }
void frmNimbraComp::ZoomOut() { SetZoom(miZoom - 1); }
void frmNimbraComp::ZoomReset() { SetZoom(0); }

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
