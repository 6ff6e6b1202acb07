/*
 * Passes the gutter's width, painting and left clicks on to the editor, which is also its parent
 * widget.
 */
#include "workbench/cLineNumberArea.h"

#include "workbench/cCodeEditor.h"

#include <QMouseEvent>

namespace nbx {

cLineNumberArea::cLineNumberArea(cCodeEditor* oEditor) : QWidget(oEditor), moEditor(oEditor) {
    setObjectName(QStringLiteral("gutter"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click to set or clear a breakpoint (F9)"));
}

// Only the width matters here; the height is left at 0.
QSize cLineNumberArea::sizeHint() const { return {moEditor->GutterWidth(), 0}; }

void cLineNumberArea::paintEvent(QPaintEvent* oEvent) { moEditor->PaintGutter(oEvent); }

void cLineNumberArea::mousePressEvent(QMouseEvent* oEvent) {
    if (oEvent->button() != Qt::LeftButton) return;
    const int iLine = moEditor->LineAt(oEvent->position().toPoint().y());
    // A LineAt result of 0 or less sets no breakpoint.
    if (iLine > 0) moEditor->ToggleBreakpoint(iLine);
}

}  // namespace nbx
