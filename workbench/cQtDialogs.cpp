#include "workbench/cQtDialogs.h"

#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace nbx {

namespace {

// "*.*" means every file on the system the dialogs were designed for; here a name
// need not have a dot, so the pattern becomes "*".
QString NativePattern(const QString& sPattern) {
    QStringList tParts = sPattern.split(';', Qt::SkipEmptyParts);
    for (QString& sPart : tParts) {
        sPart = sPart.trimmed();
        if (sPart == QLatin1String("*.*")) sPart = QStringLiteral("*");
    }
    return tParts.join(' ');
}

// QFileDialog reads the patterns from the parentheses of a filter's text, so the
// description is shown as it stands and the pattern goes into the parentheses.
QString NameFilter(const QString& sDescription, const QString& sPattern) {
    QString sShown = sDescription;
    const qsizetype iOpen = sShown.lastIndexOf('(');
    if (iOpen > 0 && sShown.endsWith(')')) sShown = sShown.left(iOpen).trimmed();
    return sShown + QStringLiteral(" (") + NativePattern(sPattern) + ')';
}

// A short text makes a narrow box, whose title bar then cuts the title: a box
// is made at least wide enough for its title, in the bold face title bars
// commonly use, and the frame's icon and buttons.
int TitleRoom(const QWidget& oBox, const QString& sTitle) {
    QFont oBold = oBox.font();
    oBold.setBold(true);
    return QFontMetrics(oBold).horizontalAdvance(sTitle) + 160;
}

}  // namespace

cQtFileDialogSetup QtFileDialogSetup(const cFileDialogRequest& oRequest) {
    cQtFileDialogSetup oSetup;
    oSetup.eAcceptMode = oRequest.bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen;
    if (!oRequest.bSave && (oRequest.lFlags & kOfnFileMustExist))
        oSetup.eFileMode = QFileDialog::ExistingFile;
    if (oRequest.bSave && !(oRequest.lFlags & kOfnOverwritePrompt))
        oSetup.eOptions |= QFileDialog::DontConfirmOverwrite;
    for (const auto& [sDescription, sPattern] : oRequest.tFilters)
        oSetup.tNameFilters << NameFilter(sDescription, sPattern);
    if (oRequest.iFilterIndex > 0 && oRequest.iFilterIndex <= oSetup.tNameFilters.size())
        oSetup.iSelectedFilter = oRequest.iFilterIndex - 1;
    return oSetup;
}

eAnswer cQtDialogs::MessageBox(QWidget* oOwner, const QString& sText, const QString& sTitle,
                               eButtons eButtonSet, eIcon eIconKind) {
    QMessageBox oBox(eIconKind == eIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                     sTitle, sText, QMessageBox::NoButton, oOwner);
    // QMessageBox sets its own size: a spacer in its grid widens it.
    if (auto* oGrid = qobject_cast<QGridLayout*>(oBox.layout()))
        oGrid->addItem(new QSpacerItem(TitleRoom(oBox, sTitle), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                       oGrid->rowCount(), 0, 1, oGrid->columnCount());
    if (eButtonSet == eButtons::YesNoCancel) {
        oBox.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        oBox.setDefaultButton(QMessageBox::Yes);
        oBox.setEscapeButton(QMessageBox::Cancel);
    } else {
        oBox.setStandardButtons(QMessageBox::Ok);
    }
    switch (oBox.exec()) {
        case QMessageBox::Yes: return eAnswer::Yes;
        case QMessageBox::No: return eAnswer::No;
        case QMessageBox::Cancel: return eAnswer::Cancel;
        default: return eButtonSet == eButtons::YesNoCancel ? eAnswer::Cancel : eAnswer::Ok;
    }
}

std::optional<QString> cQtDialogs::InputBox(QWidget* oOwner, const QString& sPrompt,
                                            const QString& sTitle) {
    QInputDialog oBox(oOwner);
    oBox.setWindowTitle(sTitle);
    oBox.setLabelText(sPrompt);
    oBox.setInputMode(QInputDialog::TextInput);
    // The dialog's layout sets its size from the widgets in it: the prompt widens it.
    if (auto* oPrompt = oBox.findChild<QLabel*>()) oPrompt->setMinimumWidth(TitleRoom(oBox, sTitle));
    if (oBox.exec() != QDialog::Accepted) return std::nullopt;
    return oBox.textValue();
}

cFileDialogResult cQtDialogs::FileDialog(QWidget* oOwner, const cFileDialogRequest& oRequest) {
    const cQtFileDialogSetup oSetup = QtFileDialogSetup(oRequest);
    QFileDialog oDialog(oOwner, oRequest.sTitle, oRequest.sInitDir);
    oDialog.setAcceptMode(oSetup.eAcceptMode);
    oDialog.setFileMode(oSetup.eFileMode);
    oDialog.setOptions(oSetup.eOptions);
    oDialog.setNameFilters(oSetup.tNameFilters);
    if (!oSetup.tNameFilters.isEmpty()) oDialog.selectNameFilter(oSetup.tNameFilters[oSetup.iSelectedFilter]);
    if (!oRequest.sDefault.isEmpty()) oDialog.selectFile(oRequest.sDefault);

    cFileDialogResult oResult;
    if (oDialog.exec() != QDialog::Accepted || oDialog.selectedFiles().isEmpty()) return oResult;
    oResult.sPath = oDialog.selectedFiles().constFirst();
    oResult.iFilterIndex = static_cast<int>(oSetup.tNameFilters.indexOf(oDialog.selectedNameFilter())) + 1;
    return oResult;
}

}  // namespace nbx
