#include "workbench/cQtOutputBox.h"

#include "workbench/modMain.h"

#include <QPlainTextEdit>

namespace nbx {

cQtOutputBox::cQtOutputBox(QPlainTextEdit* oEdit) : moEdit(oEdit), moCaret(oEdit->document()) {
    // Also ends the widget's undo history, which would keep every line.
    moEdit->setMaximumBlockCount(kMaxLines);
    moCaret.movePosition(QTextCursor::End);
}

cQtOutputBox::~cQtOutputBox() { Flush(); }

void cQtOutputBox::Clear() {
    msPending.clear();
    moEdit->clear();
    moCaret = QTextCursor(moEdit->document());
    if (mfnDropped) mfnDropped(false);
}

void cQtOutputBox::SetReadOnly(bool bReadOnly) {
    Flush();
    moEdit->setReadOnly(bReadOnly);
}

void cQtOutputBox::InsertAtCaret(std::string_view sText) {
    msPending += SourceToEditorText(QString::fromUtf8(sText.data(), static_cast<qsizetype>(sText.size())));
    if (msPending.size() >= kBatchChars) Flush();
}

std::string cQtOutputBox::Text() const {
    Flush();
    return EditorTextToSource(moEdit->toPlainText()).toStdString();
}

void cQtOutputBox::Flush() const {
    if (msPending.isEmpty()) return;
    const int iBefore = moEdit->document()->blockCount();
    const qsizetype iBreaks = msPending.count(QChar('\n'));
    moCaret.insertText(msPending);
    msPending.clear();
    if (mfnDropped && iBefore + iBreaks > moEdit->document()->blockCount()) mfnDropped(true);
    moEdit->setTextCursor(moCaret);
}

}  // namespace nbx
