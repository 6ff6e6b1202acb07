#pragma once
// A QPlainTextEdit that survives pasting or dropping data with no format at all.
// Qt 6.4's text control crashes on such data, and an X clipboard that nobody owns
// hands out exactly that, so Ctrl+V into an empty clipboard ended the workbench.
// Every editable plain-text field of the workbench is one of these.

#include <QMimeData>
#include <QPlainTextEdit>

namespace nbx {

class cPlainTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData* oSource) const override {
        return HasData(oSource) && QPlainTextEdit::canInsertFromMimeData(oSource);
    }
    void insertFromMimeData(const QMimeData* oSource) override {
        if (HasData(oSource)) QPlainTextEdit::insertFromMimeData(oSource);
    }

private:
    static bool HasData(const QMimeData* oSource) { return oSource && !oSource->formats().isEmpty(); }
};

}  // namespace nbx
