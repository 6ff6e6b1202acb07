#pragma once
// Find and Replace for the editor, as a small modeless window: the user can go on
// editing while it stays open. Ctrl+F opens it for finding, Ctrl+H with the
// replace row shown.

#include <QDialog>
#include <QTextDocument>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nbx {

class cCodeEditor;

class cFindDialog : public QDialog {
    Q_OBJECT
public:
    cFindDialog(cCodeEditor* oEditor, QWidget* oParent);

    // Shows the window; the editor's selection (a single line of it) becomes the
    // text to find.
    void ShowFind();
    void ShowReplace();
    bool IsReplaceShown() const;

    bool FindNext();
    bool FindPrevious();
    bool Replace();
    int ReplaceAll();

    QString Status() const;

private:
    void Open(bool bReplace);
    QTextDocument::FindFlags Flags() const;
    void Report(bool bFound);

    cCodeEditor* moEditor;
    QLineEdit* txtFind;
    QLineEdit* txtReplace;
    QLabel* lblReplace;
    QCheckBox* chkCase;
    QCheckBox* chkWords;
    QPushButton* btnNext;
    QPushButton* btnPrevious;
    QPushButton* btnReplace;
    QPushButton* btnReplaceAll;
    QLabel* lblStatus;
};

}  // namespace nbx
