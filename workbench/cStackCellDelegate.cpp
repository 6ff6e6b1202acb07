/*
 * Paints a cell in two passes when a name width is set: the style draws the item without its text,
 * then the name, a thin rule and the text go on top. With no width, the base class does
 * everything.
 */
#include "workbench/cStackCellDelegate.h"

#include <QApplication>
#include <QPainter>

namespace nbx {

void cStackCellDelegate::paint(QPainter* oPainter, const QStyleOptionViewItem& oOption,
                               const QModelIndex& oIndex) const {
    if (miNameWidth <= 0) {
        QStyledItemDelegate::paint(oPainter, oOption, oIndex);
        return;
    }
    QStyleOptionViewItem oItem(oOption);
    initStyleOption(&oItem, oIndex);
    const QString sText = oItem.text;
    // Emptied so that the style draws background and selection only; otherwise the text would also
    // appear under the name column.
    oItem.text.clear();
    const QWidget* oWidget = oOption.widget;
    QStyle* oStyle = oWidget ? oWidget->style() : QApplication::style();
    oStyle->drawControl(QStyle::CE_ItemViewItem, &oItem, oPainter, oWidget);

    const bool bSelected = oItem.state.testFlag(QStyle::State_Selected);
    const QColor cText = oItem.palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text);
    const QRect oRect = oItem.rect;
    oPainter->save();
    oPainter->setFont(oItem.font);
    const QString sName = oIndex.data(kRoleCellName).toString();
    if (!sName.isEmpty()) {
        // With a width of 80 and a cell starting at 0, the name fills 1 to 74, the rule stands at
        // 77 and the text starts at 81.
        const QRect oName(oRect.left() + 1, oRect.top(), miNameWidth - 6, oRect.height());
        oPainter->setPen(bSelected ? cText : mcName);
        oPainter->drawText(oName, Qt::AlignRight | Qt::AlignVCenter,
                           oItem.fontMetrics.elidedText(sName, Qt::ElideRight, oName.width()));
    }
    QColor cRule = cText;
    cRule.setAlpha(70);
    oPainter->setPen(cRule);
    const int x = oRect.left() + miNameWidth - 3;
    oPainter->drawLine(x, oRect.top(), x, oRect.bottom());
    oPainter->setPen(cText);
    oPainter->drawText(oRect.adjusted(miNameWidth + 1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, sText);
    oPainter->restore();
}

QSize cStackCellDelegate::sizeHint(const QStyleOptionViewItem& oOption, const QModelIndex& oIndex) const {
    QSize oSize = QStyledItemDelegate::sizeHint(oOption, oIndex);
    // Widens the hint by the column that paint puts before the text.
    if (miNameWidth > 0) oSize.rwidth() += miNameWidth;
    return oSize;
}

}  // namespace nbx
