#pragma once
// The real modal boxes and file dialogs, over QMessageBox, QInputDialog and QFileDialog.

#include "workbench/iDialogs.h"

#include <QFileDialog>

namespace nbx {

// Option flags of the classic open and save dialogs that the windows pass.
inline constexpr unsigned kOfnOverwritePrompt = 0x2;
inline constexpr unsigned kOfnPathMustExist = 0x800;
inline constexpr unsigned kOfnFileMustExist = 0x1000;
inline constexpr unsigned kOfnExplorer = 0x80000;

// How a request translates into QFileDialog settings; kept apart from the dialog
// itself so the translation can be checked without showing anything.
struct cQtFileDialogSetup {
    QFileDialog::AcceptMode eAcceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode eFileMode = QFileDialog::AnyFile;
    QFileDialog::Options eOptions;
    QStringList tNameFilters;
    int iSelectedFilter = 0;  // zero-based index into tNameFilters
};

cQtFileDialogSetup QtFileDialogSetup(const cFileDialogRequest& oRequest);

class cQtDialogs : public iDialogs {
public:
    eAnswer MessageBox(QWidget* oOwner, const QString& sText, const QString& sTitle,
                       eButtons eButtonSet, eIcon eIconKind) override;
    std::optional<QString> InputBox(QWidget* oOwner, const QString& sPrompt,
                                    const QString& sTitle) override;
    cFileDialogResult FileDialog(QWidget* oOwner, const cFileDialogRequest& oRequest) override;
};

}  // namespace nbx
