/*
 * A plain text editor with a gutter for line numbers, breakpoints and the execution arrow, and
 * with coloured marks in the text. The setters store a line, a span or a set of marks, and
 * UpdateMarks rebuilds the whole list of highlights from that state, also whenever the caret
 * moves. Breakpoints are held only for drawing: a toggle is sent out as a signal, and
 * SetBreakpoints brings the set to show. Lines and columns count from 1 at the interface, while
 * Qt's blocks and positions count from 0. A line of 0 means that there is no such mark.
 */
#include "workbench/cCodeEditor.h"

#include "workbench/cLineNumberArea.h"
#include "workbench/cNbxHighlighter.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

namespace nbx {

namespace {

// Pixels kept at the gutter's left for the dot and the arrow; the line numbers are laid out to the
// right of them.
constexpr int kMarkerWidth = 16;

}  // namespace

cCodeEditor::cCodeEditor(QWidget* oParent) : cPlainTextEdit(oParent) {
    // The gutter and the highlighter must exist before SetZoom and SetScheme run below, as these
    // use them.
    moGutter = new cLineNumberArea(this);
    moHighlighter = new cNbxHighlighter(document());
    moBaseFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    moBaseFont.setStyleHint(QFont::Monospace);
    // A font sized in pixels reports a point size of -1, so it gets 10 points here too.
    if (moBaseFont.pointSizeF() < 10) moBaseFont.setPointSizeF(10);
    SetZoom(0);

    connect(this, &QPlainTextEdit::blockCountChanged, this, &cCodeEditor::UpdateGutterWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &cCodeEditor::UpdateGutter);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &cCodeEditor::UpdateMarks);
    SetScheme(cColourScheme::Light());
    UpdateGutterWidth();
}

QTextBlock cCodeEditor::Block(int iLine) const { return document()->findBlockByNumber(iLine - 1); }

// Changes no mark itself: the dot appears or goes only once SetBreakpoints is called with the new
// set. False means that the text has no such line.
bool cCodeEditor::ToggleBreakpoint(int iLine) {
    if (!Block(iLine).isValid()) return false;
    emit breakpointToggleRequested(iLine);
    return true;
}

void cCodeEditor::SetBreakpoints(std::set<std::int32_t> tLines) {
    if (tLines == mtBreakpoints) return;
    mtBreakpoints = std::move(tLines);
    moGutter->update();
}

void cCodeEditor::MarkErrorLine(int iLine) {
    miErrorLine = iLine;
    UpdateMarks();
}

// With 0 the arrow and the line's colour go away and the view stays where it is.
void cCodeEditor::SetExecutionLine(int iLine) {
    miExecLine = iLine;
    if (iLine > 0) ScrollToLine(iLine);
    UpdateMarks();
    moGutter->update();
}

// First column 0 makes TiedCursor return a null cursor, so UpdateMarks colours the full line
// instead of a span.
void cCodeEditor::SetTiedLine(int iLine) { SetTiedSpan(iLine, 0, 0, 0); }

void cCodeEditor::SetTiedSpan(int iFirstLine, int iFirstCol, int iLastLine, int iLastCol) {
    miTiedLine = std::max(iFirstLine, 0);
    miTiedCol = iFirstCol;
    miTiedLastLine = iLastLine;
    miTiedLastCol = iLastCol;
    if (miTiedLine > 0) ScrollToLine(miTiedLine);
    UpdateMarks();
}

// The stretch of a span mark, clamped to the text; a null cursor for a line mark.
QTextCursor cCodeEditor::TiedCursor() const {
    const QTextBlock oFirst = Block(miTiedLine);
    const QTextBlock oLast = Block(miTiedLastLine);
    if (miTiedLine <= 0 || miTiedCol <= 0 || !oFirst.isValid() || !oLast.isValid()) return {};
    QTextCursor oCursor(document());
    // A block's length counts its closing separator, so length() - 1 is the end of the text: in
    // "abc" column 9 becomes offset 3. The last column is exclusive: columns 2 to 4 of "abcd"
    // select "bc".
    oCursor.setPosition(oFirst.position() + std::min(miTiedCol - 1, oFirst.length() - 1));
    oCursor.setPosition(oLast.position() + std::clamp(miTiedLastCol - 1, 0, oLast.length() - 1),
                        QTextCursor::KeepAnchor);
    return oCursor;
}

QString cCodeEditor::TiedText() const {
    // Qt separates the lines of a selection with U+2029, not with a newline. A null cursor gives
    // an empty string.
    return TiedCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void cCodeEditor::SetSpanMarks(QList<QTextEdit::ExtraSelection> tMarks) {
    mtSpanMarks = std::move(tMarks);
    if (!mtSpanMarks.isEmpty()) {
        // The last mark (a walk's look-ahead) stays in view; the caret stays where it is.
        ScrollToLine(mtSpanMarks.back().cursor.block().blockNumber() + 1);
    }
    UpdateMarks();
}

void cCodeEditor::ScrollToLine(int iLine) {
    // Without line wrapping the vertical scroll bar counts lines.
    QScrollBar* oBar = verticalScrollBar();
    const int iFirst = oBar->value();
    // Rows that fit into the viewport, at least 1. The test below leaves out the last of them, so
    // a line there still scrolls.
    const int iVisible = qMax(1, viewport()->height() / qMax(1, fontMetrics().lineSpacing()));
    const int iIndex = iLine - 1;
    if (iIndex >= iFirst && iIndex < iFirst + iVisible - 1) return;
    oBar->setValue(qMax(0, iIndex - iVisible / 3));
}

// Unlike ScrollToLine this moves the caret and drops the selection. Line and column are clamped,
// so a position from an older text lands on the nearest place that exists.
void cCodeEditor::GoToLine(int iLine, int iColumn) {
    const int iLast = blockCount();
    const QTextBlock oBlock = Block(qBound(1, iLine, iLast));
    const int iOffset = qBound(0, iColumn - 1, oBlock.length() - 1);
    QTextCursor oCursor(oBlock);
    oCursor.setPosition(oBlock.position() + iOffset);
    setTextCursor(oCursor);
    centerCursor();
}

int cCodeEditor::CurrentLine() const { return textCursor().blockNumber() + 1; }

int cCodeEditor::CurrentColumn() const { return textCursor().positionInBlock() + 1; }

bool cCodeEditor::Find(const QString& sText, QTextDocument::FindFlags eFlags) {
    if (sText.isEmpty()) return false;
    if (find(sText, eFlags)) return true;
    // Nothing was found between the caret and the end, so the search starts once more from the
    // other end of the text. The old cursor is put back if that fails too, selection included.
    const QTextCursor oWas = textCursor();
    QTextCursor oFrom(document());
    oFrom.movePosition(eFlags.testFlag(QTextDocument::FindBackward) ? QTextCursor::End : QTextCursor::Start);
    setTextCursor(oFrom);
    if (find(sText, eFlags)) return true;
    setTextCursor(oWas);
    return false;
}

bool cCodeEditor::ReplaceNext(const QString& sText, const QString& sWith, QTextDocument::FindFlags eFlags) {
    if (sText.isEmpty() || isReadOnly()) return false;
    QTextCursor oCursor = textCursor();
    const Qt::CaseSensitivity eCase =
        eFlags.testFlag(QTextDocument::FindCaseSensitively) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Replaces only when the selection is the searched text, normally the hit of the call before;
    // otherwise this call just finds the next one. The result tells whether another hit was found,
    // not whether something was replaced.
    if (oCursor.hasSelection() && oCursor.selectedText().compare(sText, eCase) == 0) {
        oCursor.insertText(sWith);
        setTextCursor(oCursor);
    }
    return Find(sText, eFlags);
}

int cCodeEditor::ReplaceAll(const QString& sText, const QString& sWith, QTextDocument::FindFlags eFlags) {
    if (sText.isEmpty() || isReadOnly()) return 0;
    // The loop runs from the start of the text to its end, so a backward flag would stop it from
    // advancing.
    eFlags &= ~QTextDocument::FindFlags(QTextDocument::FindBackward);
    int iCount = 0;
    QTextCursor oEdit(document());
    // An edit block spans the document, so the replacements made through the other cursor become
    // one undo step.
    oEdit.beginEditBlock();
    QTextCursor oAt(document());
    for (;;) {
        oAt = document()->find(sText, oAt, eFlags);
        if (oAt.isNull()) break;
        // The cursor ends up behind the inserted text and the next search starts there. Replacing
        // "a" by "aa" in "aaa" therefore ends after 3 replacements.
        oAt.insertText(sWith);
        ++iCount;
    }
    oEdit.endEditBlock();
    return iCount;
}

// The step is absolute and counts from the base font, so repeated calls do not add up. The tab
// stops and the gutter are measured in the font and must follow it.
void cCodeEditor::SetZoom(int iStep) {
    miZoom = qBound(kMinZoom, iStep, kMaxZoom);
    QFont oFont = moBaseFont;
    oFont.setPointSizeF(qMax(4.0, moBaseFont.pointSizeF() + miZoom));
    setFont(oFont);
    setTabStopDistance(4 * QFontMetricsF(oFont).horizontalAdvance(QLatin1Char(' ')));
    UpdateGutterWidth();
    moGutter->update();
}

void cCodeEditor::SetScheme(const cColourScheme& oScheme) {
    // Stored first, because UpdateMarks and the gutter's painting read the colours from here. The
    // span marks keep the colours their caller gave them.
    moScheme = oScheme;
    QPalette oPalette = palette();
    oPalette.setColor(QPalette::Base, oScheme.cBase);
    oPalette.setColor(QPalette::Text, oScheme.cText);
    setPalette(oPalette);
    moHighlighter->SetScheme(oScheme);
    UpdateMarks();
    moGutter->update();
}

int cCodeEditor::GutterWidth() const {
    int iDigits = 1;
    for (int n = qMax(1, blockCount()); n >= 10; n /= 10) ++iDigits;
    iDigits = qMax(iDigits, 3);
    return kMarkerWidth + 6 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * iDigits;
}

void cCodeEditor::UpdateGutterWidth() { setViewportMargins(GutterWidth(), 0, 0, 0); }

void cCodeEditor::UpdateGutter(const QRect& oRect, int dy) {
    // A scroll moves the pixels already painted; without one, just the strip beside the changed
    // text is repainted.
    if (dy != 0) moGutter->scroll(0, dy);
    else moGutter->update(0, oRect.y(), moGutter->width(), oRect.height());
    if (oRect.contains(viewport()->rect())) UpdateGutterWidth();
}

void cCodeEditor::resizeEvent(QResizeEvent* oEvent) {
    QPlainTextEdit::resizeEvent(oEvent);
    const QRect oArea = contentsRect();
    // The gutter lies over the left margin that UpdateGutterWidth keeps free of text, so both use
    // GutterWidth().
    moGutter->setGeometry(QRect(oArea.left(), oArea.top(), GutterWidth(), oArea.height()));
}

// The line at height y of the viewport, or 0 when y lies below the last line.
int cCodeEditor::LineAt(int y) const {
    for (QTextBlock oBlock = firstVisibleBlock(); oBlock.isValid(); oBlock = oBlock.next()) {
        const QRectF oRect = blockBoundingGeometry(oBlock).translated(contentOffset());
        if (oRect.top() > y) break;
        if (y < oRect.bottom()) return oBlock.blockNumber() + 1;
    }
    return 0;
}

void cCodeEditor::PaintGutter(QPaintEvent* oEvent) {
    QPainter oPainter(moGutter);
    oPainter.fillRect(oEvent->rect(), moScheme.cGutter);
    oPainter.setFont(font());
    oPainter.setRenderHint(QPainter::Antialiasing);
    const int iLineHeight = fontMetrics().height();
    for (QTextBlock oBlock = firstVisibleBlock(); oBlock.isValid(); oBlock = oBlock.next()) {
        const QRectF oRect = blockBoundingGeometry(oBlock).translated(contentOffset());
        if (oRect.top() > oEvent->rect().bottom()) break;
        // Blocks above the area to paint are skipped, but the loop goes on, as later ones may
        // reach into it.
        if (!oBlock.isVisible() || oRect.bottom() < oEvent->rect().top()) continue;
        const int iTop = qRound(oRect.top());
        const int iLine = oBlock.blockNumber() + 1;
        // The marker shrinks with small fonts: a line height of 14 gives a side of 10, set 2
        // pixels below the line's top.
        const int iSide = qMin(kMarkerWidth - 4, iLineHeight - 4);
        const QRectF oMarker(3, iTop + (iLineHeight - iSide) / 2.0, iSide, iSide);
        if (mtBreakpoints.count(iLine) != 0) {
            oPainter.setPen(Qt::NoPen);
            oPainter.setBrush(moScheme.cBreakpoint);
            oPainter.drawEllipse(oMarker);
        }
        // Drawn after the dot, so the arrow stays visible on a line that also has a breakpoint.
        if (iLine == miExecLine) {
            QPainterPath oArrow;
            oArrow.moveTo(oMarker.left() + 1, oMarker.top());
            oArrow.lineTo(oMarker.right(), oMarker.center().y());
            oArrow.lineTo(oMarker.left() + 1, oMarker.bottom());
            oArrow.closeSubpath();
            oPainter.setPen(QPen(moScheme.cText, 1));
            oPainter.setBrush(moScheme.cPC);
            oPainter.drawPath(oArrow);
        }
        oPainter.setPen(iLine == CurrentLine() ? moScheme.cText : moScheme.cGutterText);
        oPainter.drawText(QRect(kMarkerWidth, iTop, moGutter->width() - kMarkerWidth - 4, iLineHeight),
                          Qt::AlignRight | Qt::AlignVCenter, QString::number(iLine));
    }
}

// setExtraSelections replaces the whole list, so every mark is built anew each time. The order
// matters where marks share a line: the execution line comes after the current and the error line
// and covers them.
void cCodeEditor::UpdateMarks() {
    QList<QTextEdit::ExtraSelection> tMarks;
    auto mark = [&](int iLine, const QColor& cColour) {
        const QTextBlock oBlock = Block(iLine);
        if (iLine <= 0 || !oBlock.isValid()) return;
        QTextEdit::ExtraSelection oMark;
        oMark.format.setBackground(cColour);
        // The cursor selects nothing; this property is what makes Qt colour the line, across the
        // full width.
        oMark.format.setProperty(QTextFormat::FullWidthSelection, true);
        oMark.cursor = QTextCursor(oBlock);
        tMarks.append(oMark);
    };
    mark(CurrentLine(), moScheme.cCurrentLine);
    if (const QTextCursor oSpan = TiedCursor(); !oSpan.isNull()) {
        QTextEdit::ExtraSelection oMark;
        oMark.format.setBackground(moScheme.cTiedLine);
        oMark.cursor = oSpan;
        tMarks.append(oMark);
    } else {
        mark(miTiedLine, moScheme.cTiedLine);
    }
    mark(miErrorLine, moScheme.cErrorLine);
    mark(miExecLine, moScheme.cExecLine);
    tMarks.append(mtSpanMarks);
    setExtraSelections(tMarks);
    // The caret's line has its number in another colour, so the gutter must follow caret moves
    // too.
    moGutter->update();
}

// Enter keeps the indentation of the line it breaks, as one undo step.
void cCodeEditor::keyPressEvent(QKeyEvent* oEvent) {
    const bool bEnter = oEvent->key() == Qt::Key_Return || oEvent->key() == Qt::Key_Enter;
    // Keypad and Shift are ignored, so Shift+Enter also starts a real new line, where Qt's own
    // handling would insert a line separator inside the block. Enter with Ctrl or Alt goes to Qt.
    const auto eMods = oEvent->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (!bEnter || eMods != Qt::NoModifier || isReadOnly()) {
        QPlainTextEdit::keyPressEvent(oEvent);
        return;
    }
    QTextCursor oCursor = textCursor();
    QTextCursor oStart(document());
    oStart.setPosition(oCursor.selectionStart());
    // Only the text left of the break counts. With the caret after 2 of 4 leading spaces, the new
    // line gets 2 and keeps the other 2 that move down, so its indentation stays 4. The text is
    // read before the selection is removed.
    const QString sText = oStart.block().text().left(oStart.positionInBlock());
    int iIndent = 0;
    while (iIndent < sText.size() && (sText[iIndent] == QLatin1Char(' ') || sText[iIndent] == QLatin1Char('\t')))
        ++iIndent;
    oCursor.beginEditBlock();
    oCursor.removeSelectedText();
    oCursor.insertBlock();
    oCursor.insertText(sText.left(iIndent));
    oCursor.endEditBlock();
    // textCursor() returned a copy, so the editor's caret has to be set from it.
    setTextCursor(oCursor);
    ensureCursorVisible();
}

}  // namespace nbx
