#include "workbench/cQtOutputBox.h"

#include "workbench/modMain.h"

#include <QPlainTextEdit>

namespace nbx {

cQtOutputBox::cQtOutputBox(QPlainTextEdit* oEdit) : moEdit(oEdit), moCaret(oEdit->document()) {
    moCaret.movePosition(QTextCursor::End);
}

void cQtOutputBox::Clear() {
    moEdit->clear();
    moCaret = QTextCursor(moEdit->document());
}

void cQtOutputBox::SetReadOnly(bool bReadOnly) { moEdit->setReadOnly(bReadOnly); }

void cQtOutputBox::InsertAtCaret(std::string_view sText) {
    const QString sQt = QString::fromUtf8(sText.data(), static_cast<qsizetype>(sText.size()));
    moCaret.insertText(SourceToEditorText(sQt));
    moEdit->setTextCursor(moCaret);
}

std::string cQtOutputBox::Text() const {
    return EditorTextToSource(moEdit->toPlainText()).toStdString();
}

}  // namespace nbx
