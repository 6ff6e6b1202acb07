#pragma once
// The tables of the Execution Window over the presentation model: Byte Code
// (address, instruction, operands, line: the model's listing rows) and the two
// stacks (cell, name, type, value, frame: the model's cells). Nothing here cuts a
// text the core made into columns; every column is a field the model gives.
//
// A stack table asks the model for the rows Qt draws and no others: its row
// count is the stack's, its data comes from a window of cells fetched around the
// row asked for, so a view of a stack a million cells deep costs what the rows on
// screen cost. Refresh drops that window after the machine moved.

#include <QAbstractTableModel>
#include <QBrush>
#include <QIcon>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

#include "inspect/cPresentation.h"

namespace nbx {

// A stack row's words: "n = 7" for a variable cell, the saved value's meaning for
// an address cell; empty for a cell that holds no named variable.
inline constexpr int kRoleCellName = Qt::UserRole + 1;
// The row's instruction address (the listing) or cell index (a stack).
inline constexpr int kRoleAddress = Qt::UserRole + 2;

// Marks drawn over a few rows: an icon in front of the first cell, a background,
// bold. Only the marked rows are kept, since tables can be very long.
class cRowMarks {
public:
    void SetIcon(int iRow, const QIcon& oIcon) { mtMarks[iRow].oIcon = oIcon; }
    void SetBackground(int iRow, const QBrush& oBrush) { mtMarks[iRow].oBackground = oBrush; }
    void SetBold(int iRow) { mtMarks[iRow].bBold = true; }
    void Clear() { mtMarks.clear(); }
    // The role's mark of a row, or an invalid value.
    QVariant Data(int iRow, int iColumn, int iRole) const;

private:
    struct tMark {
        QIcon oIcon;
        QBrush oBackground;
        bool bBold = false;
    };
    std::map<int, tMark> mtMarks;
};

class cListingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit cListingModel(QObject* oParent = nullptr);

    // The listing of the program compiled last; empty for none.
    void SetRows(std::vector<tListingRow> tRows);
    void Clear() { SetRows({}); }
    int Count() const { return static_cast<int>(mtRows.size()); }
    // The program counter's row (-1 for none) and the rows that carry an address
    // breakpoint; drawn with the scheme's colours.
    void SetMarks(int iPCRow, const std::vector<int>& tBreakRows, const QBrush& oPC, const QColor& cBreak,
                  const QColor& cText, bool bDark);

    int rowCount(const QModelIndex& oParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& oParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& oIndex, int iRole) const override;
    QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole) const override;

private:
    void RowChanged(int iRow);

    std::vector<tListingRow> mtRows;
    cRowMarks moMarks;
    std::vector<int> mtMarked;
};

class cStackModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class eStack { Variables, Addresses };
    // The window of cells fetched at once around a row asked for.
    static constexpr int kWindow = 128;

    cStackModel(const cPresentation& oModel, eStack eWhich, QObject* oParent = nullptr);

    // The machine moved: lCount cells now, the cells [lMarkFrom, lMarkTo) of the
    // current frame and the cell lBold marked (-1 for none). Only the rows on
    // screen are read again, when Qt draws them.
    void Refresh(std::int32_t lCount, std::int32_t lMarkFrom, std::int32_t lMarkTo, std::int32_t lBold,
                 const QBrush& oFrame);
    int Count() const { return miCount; }
    // Cells fetched from the model since the table was made, for the tests of the cost.
    std::int64_t Fetched() const { return mlFetched; }

    int rowCount(const QModelIndex& oParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& oParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& oIndex, int iRole) const override;
    QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole) const override;

private:
    const tCell* Cell(int iRow) const;

    const cPresentation& moModel;
    eStack meWhich;
    int miCount = 0;
    std::int32_t mlMarkFrom = -1;
    std::int32_t mlMarkTo = -1;
    std::int32_t mlBold = -1;
    QBrush moFrame;
    mutable std::int32_t mlFrom = 0;  // the first cell of the window
    mutable std::vector<tCell> mtWindow;
    mutable std::int64_t mlFetched = 0;
};

}  // namespace nbx
