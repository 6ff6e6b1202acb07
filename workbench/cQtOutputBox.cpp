#include "workbench/cQtOutputBox.h"

#include "workbench/modMain.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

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

// The widget keeps its last kMaxLines lines by itself, but it lays out every line
// it drops on the way (a cursor walks over them), which costs as much as showing
// them: a long printing run, or a box filled anew after a step back, would hold
// the window for seconds. So the lines the box would drop are cut out here by
// position, and those of the batch itself never reach the widget.
void cQtOutputBox::Flush() const {
    if (msPending.isEmpty()) return;
    QTextDocument* oDoc = moEdit->document();
    qsizetype iBreaks = msPending.count(QChar('\n'));
    bool bDropped = false;
    if (iBreaks >= kMaxLines) {
        qsizetype iFrom = msPending.size();
        for (int i = 0; i < kMaxLines; ++i) iFrom = msPending.lastIndexOf(QChar('\n'), iFrom - 1);
        msPending.remove(0, iFrom + 1);
        iBreaks = kMaxLines - 1;
        moEdit->clear();
        moCaret = QTextCursor(oDoc);
        bDropped = true;
    }
    const qsizetype iDrop = oDoc->blockCount() + iBreaks - kMaxLines;
    if (iDrop > 0) {
        QTextCursor oCut(oDoc);
        oCut.setPosition(oDoc->findBlockByNumber(static_cast<int>(iDrop)).position(), QTextCursor::KeepAnchor);
        oCut.removeSelectedText();
        bDropped = true;
    }
    moCaret.insertText(msPending);
    msPending.clear();
    if (mfnDropped && bDropped) mfnDropped(true);
    moEdit->setTextCursor(moCaret);
}

}  // namespace nbx
