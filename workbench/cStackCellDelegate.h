#pragma once
// Draws a stack list's cells with the variable's name in a column of its own in
// front of the listing line ("n = 7 | 00003 Type:1, Val:7"). The item's text stays
// the machine's listing line; the name comes from the kRoleCellName data, so the
// narrow list shows the names first and the listing reads as always.

#include <QColor>
#include <QStyledItemDelegate>

namespace nbx {

inline constexpr int kRoleCellName = Qt::UserRole + 1;

class cStackCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Width of the name column; 0 draws the cells as a plain list.
    void SetNameWidth(int iWidth) { miNameWidth = iWidth; }
    int NameWidth() const { return miNameWidth; }
    void SetNameColour(const QColor& cColour) { mcName = cColour; }

    void paint(QPainter* oPainter, const QStyleOptionViewItem& oOption, const QModelIndex& oIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem& oOption, const QModelIndex& oIndex) const override;

private:
    int miNameWidth = 0;
    QColor mcName = QColor(0x1a, 0x5f, 0xb4);
};

}  // namespace nbx
