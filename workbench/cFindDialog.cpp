/*
 * Offers find and replace for one editor in a single window that serves both purposes. Open shows
 * or hides the replace widgets and takes the search text from the editor's selection. The buttons
 * then pass the texts and the options from Flags to the editor, which does the searching and
 * editing, and the outcome goes to the status label. No search state is kept here: each search
 * starts from the editor's caret.
 */
#include "workbench/cFindDialog.h"

#include "workbench/cCodeEditor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace nbx {

cFindDialog::cFindDialog(cCodeEditor* oEditor, QWidget* oParent) : QDialog(oParent), moEditor(oEditor) {
    setObjectName(QStringLiteral("dlgFind"));
    // Without modality the user can go on editing and moving the caret between two searches.
    setModal(false);
    auto* oGrid = new QGridLayout(this);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtReplace = new QLineEdit(this);
    txtReplace->setObjectName(QStringLiteral("txtReplace"));
    lblReplace = new QLabel(QStringLiteral("Replace &with:"), this);
    // The buddy makes the label's Alt shortcut move the focus to the field.
    lblReplace->setBuddy(txtReplace);
    auto* lblFind = new QLabel(QStringLiteral("Fi&nd:"), this);
    lblFind->setBuddy(txtFind);
    chkCase = new QCheckBox(QStringLiteral("Match &case"), this);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    chkWords = new QCheckBox(QStringLiteral("Whole &words"), this);
    chkWords->setObjectName(QStringLiteral("chkWords"));
    btnNext = new QPushButton(QStringLiteral("Find &Next"), this);
    btnPrevious = new QPushButton(QStringLiteral("Find &Previous"), this);
    btnReplace = new QPushButton(QStringLiteral("&Replace"), this);
    btnReplaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // Pressing Enter in a text field then triggers Find Next.
    btnNext->setDefault(true);

    oGrid->addWidget(lblFind, 0, 0);
    oGrid->addWidget(txtFind, 0, 1);
    oGrid->addWidget(btnNext, 0, 2);
    oGrid->addWidget(lblReplace, 1, 0);
    oGrid->addWidget(txtReplace, 1, 1);
    oGrid->addWidget(btnReplace, 1, 2);
    auto* oOptions = new QHBoxLayout;
    oOptions->addWidget(chkCase);
    oOptions->addWidget(chkWords);
    oOptions->addStretch();
    oGrid->addLayout(oOptions, 2, 1);
    oGrid->addWidget(btnPrevious, 2, 2);
    oGrid->addWidget(lblStatus, 3, 1);
    oGrid->addWidget(btnReplaceAll, 3, 2);

    connect(btnNext, &QPushButton::clicked, this, &cFindDialog::FindNext);
    connect(btnPrevious, &QPushButton::clicked, this, &cFindDialog::FindPrevious);
    connect(btnReplace, &QPushButton::clicked, this, &cFindDialog::Replace);
    connect(btnReplaceAll, &QPushButton::clicked, this, &cFindDialog::ReplaceAll);
}

void cFindDialog::ShowFind() { Open(false); }
void cFindDialog::ShowReplace() { Open(true); }
// Asks about visibility relative to the dialog, so the answer holds even while the dialog itself
// is hidden.
bool cFindDialog::IsReplaceShown() const { return txtReplace->isVisibleTo(this); }

void cFindDialog::Open(bool bReplace) {
    setWindowTitle(bReplace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    for (QWidget* oWidget : {static_cast<QWidget*>(lblReplace), static_cast<QWidget*>(txtReplace),
                             static_cast<QWidget*>(btnReplace), static_cast<QWidget*>(btnReplaceAll)})
        oWidget->setVisible(bReplace);
    const QString sSelected = moEditor->textCursor().selectedText();
    // A selection across several lines is not taken over, and the previous search text stays. Qt
    // marks the line breaks in it with paragraph separators.
    if (!sSelected.isEmpty() && !sSelected.contains(QChar::ParagraphSeparator)) txtFind->setText(sSelected);
    lblStatus->clear();
    // Must follow the visibility changes, so that the window shrinks or grows to the widgets now
    // shown.
    adjustSize();
    show();
    raise();
    activateWindow();
    txtFind->setFocus();
    // With the text selected, typing replaces it at once.
    txtFind->selectAll();
}

// Holds the options without a direction; FindPrevious adds the backward flag itself.
QTextDocument::FindFlags cFindDialog::Flags() const {
    QTextDocument::FindFlags eFlags;
    if (chkCase->isChecked()) eFlags |= QTextDocument::FindCaseSensitively;
    if (chkWords->isChecked()) eFlags |= QTextDocument::FindWholeWords;
    return eFlags;
}

void cFindDialog::Report(bool bFound) {
    // Success clears the label, removing the message of an earlier failure.
    lblStatus->setText(bFound ? QString() : QStringLiteral("\"%1\" not found").arg(txtFind->text()));
}

bool cFindDialog::FindNext() {
    const bool bFound = moEditor->Find(txtFind->text(), Flags());
    Report(bFound);
    return bFound;
}

bool cFindDialog::FindPrevious() {
    const bool bFound = moEditor->Find(txtFind->text(), Flags() | QTextDocument::FindBackward);
    Report(bFound);
    return bFound;
}

bool cFindDialog::Replace() {
    // The result tells whether a next match was found, not whether anything was replaced.
    // Replacing the last match therefore returns false and reports "not found".
    const bool bFound = moEditor->ReplaceNext(txtFind->text(), txtReplace->text(), Flags());
    Report(bFound);
    return bFound;
}

int cFindDialog::ReplaceAll() {
    // An empty search text or a read-only editor gives 0, shown as "0 replaced".
    const int iCount = moEditor->ReplaceAll(txtFind->text(), txtReplace->text(), Flags());
    lblStatus->setText(QStringLiteral("%1 replaced").arg(iCount));
    return iCount;
}

QString cFindDialog::Status() const { return lblStatus->text(); }

}  // namespace nbx
