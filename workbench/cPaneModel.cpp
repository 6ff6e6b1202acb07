/*
 * Supplies the item views with rows, marks and tooltips for a program listing and for two machine
 * stacks. Both models are flat tables, but they hold data differently: the listing owns its rows,
 * while a stack keeps only a row count and a small cached run of cells. Control starts with the
 * owner calling SetRows, SetMarks or Refresh, which emit the model signals; the view then comes
 * back through data(). SetMarks has to follow SetRows, because loading rows discards the marks. A
 * stack shows the machine's new state only after Refresh, which empties the cache that Cell fills
 * on demand.
 */
#include "workbench/cPaneModel.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace nbx {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

// "00012": addresses and cells as wide as the machine's listing writes them.
QString Number(std::int32_t l) { return QStringLiteral("%1").arg(l, 5, 10, QChar('0')); }

// The marks of the listing's gutter: a breakpoint dot, the program counter's arrow.
QIcon MarkIcon(bool bBreak, bool bPC, const QColor& cBreak, const QColor& cText, bool bDark) {
    // The pixmap starts transparent, so whatever background the row has shows around the shapes.
    QPixmap oPixmap(14, 14);
    oPixmap.fill(Qt::transparent);
    QPainter oPainter(&oPixmap);
    oPainter.setRenderHint(QPainter::Antialiasing);
    if (bBreak) {
        oPainter.setPen(Qt::NoPen);
        oPainter.setBrush(cBreak);
        oPainter.drawEllipse(QRectF(1, 1, 12, 12));
    }
    // Drawn after the dot, so on a row with both marks the arrow lies over it and the dot shows
    // around its edges.
    if (bPC) {
        QPainterPath oArrow;
        oArrow.moveTo(2, 2);
        oArrow.lineTo(12, 7);
        oArrow.lineTo(2, 12);
        oArrow.closeSubpath();
        oPainter.setPen(QPen(cText, 1));
        oPainter.setBrush(bDark ? QColor(0xf0, 0xd0, 0x40) : QColor(0xff, 0xd8, 0x20));
        oPainter.drawPath(oArrow);
    }
    return QIcon(oPixmap);
}

}  // namespace

// ---------------------------------------------------------------- marks

QVariant cRowMarks::Data(int iRow, int iColumn, int iRole) const {
    // find() rather than operator[], which would add an empty mark for every row the view asks
    // about. An invalid value leaves the view to its default look.
    const auto it = mtMarks.find(iRow);
    if (it == mtMarks.end()) return {};
    const tMark& o = it->second;
    switch (iRole) {
        case Qt::DecorationRole:
            // The icon belongs to the first column alone; background and bold below ignore the
            // column and so cover the whole row.
            if (iColumn == 0 && !o.oIcon.isNull()) return o.oIcon;
            return {};
        case Qt::BackgroundRole:
            if (o.oBackground.style() != Qt::NoBrush) return o.oBackground;
            return {};
        case Qt::FontRole:
            if (o.bBold) {
                QFont oFont;
                oFont.setBold(true);
                return oFont;
            }
            return {};
        default: return {};
    }
}

// ---------------------------------------------------------------- the listing

cListingModel::cListingModel(QObject* oParent) : QAbstractTableModel(oParent) {}

// Marks are kept by row number and mean nothing in another listing, so they go inside the same
// reset that swaps the rows.
void cListingModel::SetRows(std::vector<tListingRow> tRows) {
    beginResetModel();
    mtRows = std::move(tRows);
    moMarks.Clear();
    mtMarked.clear();
    endResetModel();
}

// The range check matters because index() gives an invalid index for a row outside the table.
void cListingModel::RowChanged(int iRow) {
    if (iRow >= 0 && iRow < Count()) emit dataChanged(index(iRow, 0), index(iRow, columnCount() - 1));
}

// Only the rows that carry a mark, before and after, are touched.
void cListingModel::SetMarks(int iPCRow, const std::vector<int>& tBreakRows, const QBrush& oPC, const QColor& cBreak,
                             const QColor& cText, bool bDark) {
    // Swapping keeps the old rows for the repaint and leaves mtMarked empty for refilling. With
    // old mark 5, breakpoints {3, 7} and the counter at 7, the merged list {3, 7, 7} becomes {3,
    // 7}; row 7 gets one icon with dot and arrow, and rows 5, 3 and 7 are announced.
    std::vector<int> tWas;
    tWas.swap(mtMarked);
    moMarks.Clear();
    std::vector<int> tRows = tBreakRows;
    if (iPCRow >= 0) tRows.push_back(iPCRow);
    std::sort(tRows.begin(), tRows.end());
    tRows.erase(std::unique(tRows.begin(), tRows.end()), tRows.end());
    for (const int iRow : tRows) {
        // Rows outside the listing are dropped here, so mtMarked holds valid row numbers only.
        if (iRow < 0 || iRow >= Count()) continue;
        const bool bBreak = std::find(tBreakRows.begin(), tBreakRows.end(), iRow) != tBreakRows.end();
        moMarks.SetIcon(iRow, MarkIcon(bBreak, iRow == iPCRow, cBreak, cText, bDark));
        if (iRow == iPCRow) moMarks.SetBackground(iRow, oPC);
        mtMarked.push_back(iRow);
    }
    // Signals go out after the marks are complete, since a view may call data() at once. The old
    // rows are included so that they lose their icon and background.
    for (const int iRow : tWas) RowChanged(iRow);
    for (const int iRow : mtMarked) RowChanged(iRow);
}

// Qt asks for the children of a cell too; a table has none, so a valid parent counts zero.
int cListingModel::rowCount(const QModelIndex& oParent) const { return oParent.isValid() ? 0 : Count(); }

int cListingModel::columnCount(const QModelIndex& oParent) const { return oParent.isValid() ? 0 : 4; }

QVariant cListingModel::data(const QModelIndex& oIndex, int iRole) const {
    if (!oIndex.isValid() || oIndex.row() >= Count()) return {};
    const tListingRow& o = mtRows[static_cast<std::size_t>(oIndex.row())];
    switch (iRole) {
        case Qt::DisplayRole:
            switch (oIndex.column()) {
                case 0: return Number(o.lAddress);
                case 1: return Text(o.sMnemonic);
                case 2: return Text(o.sOperands);
                // A line number of zero or below means no source line and leaves the column blank.
                case 3: return o.lLine > 0 ? QString::number(o.lLine) : QString();
                default: return {};
            }
        case Qt::ToolTipRole: {
            QString s = Number(o.lAddress) + QStringLiteral(": ") + Text(o.sMnemonic);
            if (!o.sOperands.empty()) s += ' ' + Text(o.sOperands);
            return s + (o.lLine > 0 ? QStringLiteral("\nline %1 of the program").arg(o.lLine)
                                    : QStringLiteral("\nno line of the program"));
        }
        case kRoleAddress: return o.lAddress;
        // Icon and background requests end up here, as do roles the table doesn't know, which come
        // back invalid.
        default: return moMarks.Data(oIndex.row(), oIndex.column(), iRole);
    }
}

QVariant cListingModel::headerData(int iSection, Qt::Orientation eOrientation, int iRole) const {
    static const QStringList tHeaders = {QStringLiteral("Address"), QStringLiteral("Instruction"),
                                         QStringLiteral("Operands"), QStringLiteral("Line")};
    if (eOrientation == Qt::Horizontal && iRole == Qt::DisplayRole) return tHeaders.value(iSection);
    return QAbstractTableModel::headerData(iSection, eOrientation, iRole);
}

// ---------------------------------------------------------------- a stack

cStackModel::cStackModel(const cPresentation& oModel, eStack eWhich, QObject* oParent)
    : QAbstractTableModel(oParent), moModel(oModel), meWhich(eWhich) {}

// Takes over the machine's state in two steps: first the row count, then the marks and a repaint
// of all remaining rows. A negative count is treated as an empty stack.
void cStackModel::Refresh(std::int32_t lCount, std::int32_t lMarkFrom, std::int32_t lMarkTo, std::int32_t lBold,
                          const QBrush& oFrame) {
    const int iCount = std::max(lCount, 0);
    // Rows come and go at the top of the stack: Qt then only lays out the change.
    if (iCount > miCount) {
        // Both bounds are inclusive: growing from 10 to 13 cells inserts rows 10 to 12, and
        // shrinking back removes the same ones. The count must change between the begin and end
        // calls, as Qt requires.
        beginInsertRows({}, miCount, iCount - 1);
        miCount = iCount;
        endInsertRows();
    } else if (iCount < miCount) {
        beginRemoveRows({}, iCount, miCount - 1);
        miCount = iCount;
        endRemoveRows();
    }
    mlMarkFrom = lMarkFrom;
    mlMarkTo = lMarkTo;
    mlBold = lBold;
    moFrame = oFrame;
    // Values can change while the depth stays the same, so the cached cells are dropped even when
    // no row came or went.
    mtWindow.clear();
    // The view asks again for the rows it shows, and only for those.
    if (miCount > 0) emit dataChanged(index(0, 0), index(miCount - 1, columnCount() - 1));
}

// Returns the cell of a row, fetching a new window if the row lies outside the cached one. Row 200
// gives a start of 200 - 64 = 136 and, if full, covers 136 to 263; asking for row 264 then fetches
// from 200. Near the bottom the start is held at 0. The pointer lasts only until the next fetch or
// Refresh, because both replace the vector's contents.
const tCell* cStackModel::Cell(int iRow) const {
    const std::int32_t lRow = iRow;
    if (mtWindow.empty() || lRow < mlFrom || lRow >= mlFrom + static_cast<std::int32_t>(mtWindow.size())) {
        // A window around the row: the view draws the rows above and below next.
        mlFrom = std::max(0, lRow - kWindow / 2);
        mtWindow = meWhich == eStack::Variables ? moModel.VarCells(mlFrom, kWindow) : moModel.AddrCells(mlFrom, kWindow);
        mlFetched += static_cast<std::int64_t>(mtWindow.size());
    }
    // Checked again after the fetch, since the model may hand back fewer cells than asked for; the
    // caller then gets null.
    const std::int32_t i = lRow - mlFrom;
    if (i < 0 || i >= static_cast<std::int32_t>(mtWindow.size())) return nullptr;
    return &mtWindow[static_cast<std::size_t>(i)];
}

int cStackModel::rowCount(const QModelIndex& oParent) const { return oParent.isValid() ? 0 : miCount; }

int cStackModel::columnCount(const QModelIndex& oParent) const { return oParent.isValid() ? 0 : 5; }

// Answers in two stages: roles that need only the row number first, then those that need the
// cell's contents. Background, font and unknown roles thus never cause a fetch.
QVariant cStackModel::data(const QModelIndex& oIndex, int iRole) const {
    if (!oIndex.isValid() || oIndex.row() >= miCount) return {};
    const int iRow = oIndex.row();
    switch (iRole) {
        case Qt::BackgroundRole:
            // The range is half-open: marks 4 and 7 shade rows 4, 5 and 6, and equal bounds shade
            // none.
            if (iRow >= mlMarkFrom && iRow < mlMarkTo) return moFrame;
            return {};
        case Qt::FontRole:
            if (iRow == mlBold) {
                QFont oFont;
                oFont.setBold(true);
                return oFont;
            }
            return {};
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case kRoleCellName:
        case kRoleAddress: break;
        default: return {};
    }
    const tCell* c = Cell(iRow);
    if (!c) return {};
    // On the address stack the name field alone carries the meaning, so no value is appended. An
    // unnamed variable cell yields an empty string, which the tooltip below replaces with a fixed
    // phrase.
    const QString sWords = c->sName.empty() || meWhich == eStack::Addresses
                               ? Text(c->sName)
                               : Text(c->sName) + QStringLiteral(" = ") + Text(c->sValue);
    switch (iRole) {
        case Qt::DisplayRole:
            switch (oIndex.column()) {
                case 0: return Number(c->lIndex);
                case 1: return Text(c->sName);
                case 2: return Text(c->sTypeName);
                case 3: return Text(c->sValue);
                case 4: return Text(c->sFrame);
                default: return {};
            }
        case Qt::ToolTipRole:
            return (sWords.isEmpty() ? QStringLiteral("a value being worked out") : sWords) +
                   (c->sFrame.empty() ? QString() : QStringLiteral("\nframe: ") + Text(c->sFrame));
        case kRoleCellName: return sWords;
        case kRoleAddress: return c->lIndex;
        default: return {};
    }
}

QVariant cStackModel::headerData(int iSection, Qt::Orientation eOrientation, int iRole) const {
    static const QStringList tHeaders = {QStringLiteral("Cell"), QStringLiteral("Name"), QStringLiteral("Type"),
                                         QStringLiteral("Value"), QStringLiteral("Frame")};
    // value() returns an empty string for a section past the end, where indexing with [] would be
    // out of bounds.
    if (eOrientation == Qt::Horizontal && iRole == Qt::DisplayRole) return tHeaders.value(iSection);
    return QAbstractTableModel::headerData(iSection, eOrientation, iRole);
}

}  // namespace nbx
