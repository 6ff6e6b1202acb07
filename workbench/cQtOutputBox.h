#pragma once
// The host interface's output box over a QPlainTextEdit.
//
// Output goes in at the program's own caret, which the user cannot move: events are
// processed while a program runs, and a click into the box must not scatter the
// output. Printed text is gathered and handed to the widget in batches, because
// every insertion makes the widget lay its text out again; Flush() hands over what
// is gathered, and the window calls it before it lets the user look (event
// processing, boxes) and the box itself whenever it is read, switched or cleared.
//
// The widget keeps the last kMaxLines lines only, so that a program printing
// without end neither fills the memory nor slows the window down; the lines
// before them are dropped, and the box tells its owner so.

#include "common/Host.h"

#include <QString>
#include <QTextCursor>

#include <functional>

class QPlainTextEdit;

namespace nbx {

class cQtOutputBox : public OutputBox {
public:
    static constexpr qsizetype kBatchChars = 32768;
    static constexpr int kMaxLines = 10000;

    explicit cQtOutputBox(QPlainTextEdit* oEdit);
    ~cQtOutputBox() override;
    cQtOutputBox(const cQtOutputBox&) = delete;
    cQtOutputBox& operator=(const cQtOutputBox&) = delete;

    void Clear() override;
    void SetReadOnly(bool bReadOnly) override;
    // Line ends may be "\r\n", "\r" or "\n"; each becomes one line break.
    void InsertAtCaret(std::string_view sText) override;
    // The text with "\r\n" line ends.
    std::string Text() const override;

    void Flush() const;
    // Called with true when lines were dropped, with false when the box is cleared.
    void SetOnDropped(std::function<void(bool)> fnDropped) { mfnDropped = std::move(fnDropped); }

private:
    QPlainTextEdit* moEdit;
    mutable QTextCursor moCaret;
    mutable QString msPending;
    std::function<void(bool)> mfnDropped;
};

}  // namespace nbx
