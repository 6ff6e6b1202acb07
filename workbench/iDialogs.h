#pragma once
// The modal boxes and file dialogs of the workbench, behind one interface so that the
// windows never call QMessageBox or QFileDialog themselves. The application uses
// cQtDialogs; the tests answer every box with a scripted double instead.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace nbx {

enum class eButtons { Ok, YesNoCancel };
enum class eIcon { None, Error };
enum class eAnswer { Ok, Yes, No, Cancel };

// One request for the platform's open or save dialog, in the terms the windows use:
// filter pairs of description and pattern, option flags with the values of the
// classic dialog options, and the filter index counted from 1 (0: the first filter).
struct cFileDialogRequest {
    bool bSave = false;
    QString sTitle;
    std::vector<std::pair<QString, QString>> tFilters;
    unsigned lFlags = 0;
    QString sInitDir;
    QString sDefault;
    int iFilterIndex = 0;
};

// An empty path means the dialog was cancelled or failed.
struct cFileDialogResult {
    QString sPath;
    int iFilterIndex = 0;
};

class iDialogs {
public:
    virtual ~iDialogs() = default;
    virtual eAnswer MessageBox(QWidget* oOwner, const QString& sText, const QString& sTitle,
                               eButtons eButtonSet, eIcon eIconKind) = 0;
    // nullopt means Cancel.
    virtual std::optional<QString> InputBox(QWidget* oOwner, const QString& sPrompt,
                                            const QString& sTitle) = 0;
    virtual cFileDialogResult FileDialog(QWidget* oOwner, const cFileDialogRequest& oRequest) = 0;
};

}  // namespace nbx
