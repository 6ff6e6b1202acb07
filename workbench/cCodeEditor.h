#pragma once
// The program editor: a plain-text editor with a gutter of line numbers and
// breakpoints, the caret's line highlighted, a fixed-width font that zooms,
// syntax colouring, indentation kept on Enter, find and replace, and marks for an
// error's line, the line the machine stands on and the line of the instruction
// selected in the Execution Window. Lines and columns count from 1.

#include "workbench/cColourScheme.h"
#include "workbench/cPlainTextEdit.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdint>
#include <set>

namespace nbx {

class cLineNumberArea;
class cNbxHighlighter;

class cCodeEditor : public cPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMinZoom = -6;
    static constexpr int kMaxZoom = 24;

    explicit cCodeEditor(QWidget* oParent = nullptr);

    // The gutter draws the breakpoints it is given: the presentation model owns
    // them (it moves them with the edits and drops them when another text opens).
    void SetBreakpoints(std::set<std::int32_t> tLines);
    const std::set<std::int32_t>& Breakpoints() const { return mtBreakpoints; }
    // A click into the gutter or F9 asks for the breakpoint of a line to be set
    // or cleared (breakpointToggleRequested); false when there is no such line.
    bool ToggleBreakpoint(int iLine);

    // 0 clears a mark.
    void MarkErrorLine(int iLine);
    int ErrorLine() const { return miErrorLine; }
    void SetExecutionLine(int iLine);
    int ExecutionLine() const { return miExecLine; }
    // Marks a line and scrolls it into view without moving the caret.
    void SetTiedLine(int iLine);
    // Marks a stretch of text from a line and column to the line and column just
    // behind it, and scrolls its first line into view; line 0 clears the mark.
    void SetTiedSpan(int iFirstLine, int iFirstCol, int iLastLine, int iLastCol);
    // The first line of the marked line or stretch, 0 for none.
    int TiedLine() const { return miTiedLine; }
    // The marked stretch as text, "" for none or a whole line.
    QString TiedText() const;

    // Marks over parts of the text (a parse walk's look-ahead and reduced text),
    // drawn above the line marks; an empty list clears them.
    void SetSpanMarks(QList<QTextEdit::ExtraSelection> tMarks);
    const QList<QTextEdit::ExtraSelection>& SpanMarks() const { return mtSpanMarks; }

    // Puts the caret at a line and column, clamped to the text, and shows it.
    void GoToLine(int iLine, int iColumn = 1);
    int CurrentLine() const;
    int CurrentColumn() const;
    int LineCount() const { return blockCount(); }

    // Searches from the caret in the direction flags say, wrapping around once;
    // selects the match. False when the text holds none.
    bool Find(const QString& sText, QTextDocument::FindFlags eFlags);
    // Replaces the selection when it is a match, then finds the next one.
    bool ReplaceNext(const QString& sText, const QString& sWith, QTextDocument::FindFlags eFlags);
    // Replaces every match as one undo step; returns how many.
    int ReplaceAll(const QString& sText, const QString& sWith, QTextDocument::FindFlags eFlags);

    // Font size steps above (or below) the base size.
    void SetZoom(int iStep);
    int Zoom() const { return miZoom; }
    QFont BaseFont() const { return moBaseFont; }

    void SetScheme(const cColourScheme& oScheme);
    const cColourScheme& Scheme() const { return moScheme; }
    cNbxHighlighter* Highlighter() const { return moHighlighter; }

    // For the gutter.
    int GutterWidth() const;
    void PaintGutter(QPaintEvent* oEvent);
    // The line shown at height y of the viewport, or 0 below the last one.
    int LineAt(int y) const;

signals:
    void breakpointToggleRequested(int iLine);

protected:
    void resizeEvent(QResizeEvent* oEvent) override;
    void keyPressEvent(QKeyEvent* oEvent) override;

private:
    void UpdateGutterWidth();
    void UpdateGutter(const QRect& oRect, int dy);
    void UpdateMarks();
    void ScrollToLine(int iLine);
    QTextBlock Block(int iLine) const;
    QTextCursor TiedCursor() const;

    cLineNumberArea* moGutter;
    cNbxHighlighter* moHighlighter;
    cColourScheme moScheme;
    QFont moBaseFont;
    int miZoom = 0;
    int miErrorLine = 0;
    int miExecLine = 0;
    int miTiedLine = 0;
    // The marked stretch's first column and its end; none for a whole line.
    int miTiedCol = 0;
    int miTiedLastLine = 0;
    int miTiedLastCol = 0;
    QList<QTextEdit::ExtraSelection> mtSpanMarks;
    std::set<std::int32_t> mtBreakpoints;
};

}  // namespace nbx
