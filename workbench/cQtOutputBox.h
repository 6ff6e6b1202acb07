#pragma once
// The host interface's output box over a QPlainTextEdit. Output goes in at the
// program's own caret, which the user cannot move: events are processed while a
// program runs, and a click into the box must not scatter the output.

#include "common/Host.h"

#include <QTextCursor>

class QPlainTextEdit;

namespace nbx {

class cQtOutputBox : public OutputBox {
public:
    explicit cQtOutputBox(QPlainTextEdit* oEdit);
    void Clear() override;
    void SetReadOnly(bool bReadOnly) override;
    // Line ends may be "\r\n", "\r" or "\n"; each becomes one line break.
    void InsertAtCaret(std::string_view sText) override;
    // The text with "\r\n" line ends.
    std::string Text() const override;

private:
    QPlainTextEdit* moEdit;
    QTextCursor moCaret;
};

}  // namespace nbx
