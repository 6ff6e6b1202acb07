#pragma once
// The tables of the Execution Window: Byte Code (address, mnemonic, operands) and
// the two stacks (cell, name, type, value, frame). A row keeps the machine's own
// listing line, so its tooltip and the tests read the listing as the machine
// writes it; the columns are cut from that line when they are drawn, so a long
// listing costs one string per instruction.
//
// Where the rows come from is one function per table (ByteCodeRows, StackRows);
// the columns of a row, one function per kind of table.

#include <QAbstractTableModel>
#include <QBrush>
#include <QIcon>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nbx {

class cByteCode;
class cStack;
class cStackNames;

// A stack row's words: "n = 7" for a variable cell, the saved value's meaning for
// an address cell; empty for a cell that holds no named variable.
inline constexpr int kRoleCellName = Qt::UserRole + 1;
// The row's line of the machine's listing: "00004: ICONST type:1 value:100".
inline constexpr int kRoleListing = Qt::UserRole + 2;

struct tPaneRow {
    QString sListing;
    QString sName;   // the variable (or the address cell's meaning)
    QString sFrame;  // the procedure whose frame holds the cell, "global" below them
    QString sOperands;  // an instruction's operands decoded: "&", "\"Hello\" (string)"
};

class cPaneModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using tColumns = std::function<QStringList(const tPaneRow&)>;

    cPaneModel(QStringList tHeaders, tColumns fnColumns, QObject* oParent = nullptr);

    void SetRows(std::vector<tPaneRow> tRows);
    // A variable's words then carry its value: "n = 7".
    void SetNameWithValue(bool bOn) { mbNameWithValue = bOn; }
    void Clear() { SetRows({}); }
    int Count() const { return static_cast<int>(mtRows.size()); }
    const tPaneRow& Row(int iRow) const { return mtRows[static_cast<std::size_t>(iRow)]; }

    // Marks drawn over a row: an icon in front of its first cell, a background, bold.
    void SetIcon(int iRow, const QIcon& oIcon);
    void SetBackground(int iRow, const QBrush& oBrush);
    void SetBold(int iRow, bool bBold);
    // Drops every mark.
    void ClearMarks();

    int rowCount(const QModelIndex& oParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& oParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& oIndex, int iRole) const override;
    QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole) const override;

private:
    struct tMark {
        QIcon oIcon;
        QBrush oBackground;
        bool bBold = false;
    };
    tMark& Mark(int iRow) { return mtMarks[iRow]; }
    void RowChanged(int iRow);

    QStringList mtHeaders;
    tColumns mfnColumns;
    std::vector<tPaneRow> mtRows;
    std::map<int, tMark> mtMarks;  // only the few marked rows
    bool mbNameWithValue = false;
};

// The rows of the bytecode listing, one per instruction, decoded; pNames (may be
// null) names procedures and variables.
std::vector<tPaneRow> ByteCodeRows(const cByteCode& oCode, const cStackNames* pNames = nullptr);
// Address and mnemonic of a row's listing line, and its decoded operands.
QStringList ByteCodeColumns(const tPaneRow& oRow);

// The rows of a stack, bottom first. tNames and tFrames hold, per cell, its name
// and its frame ("" or missing for none).
std::vector<tPaneRow> StackRows(const cStack& oStack, const std::vector<std::string>& tNames,
                                const std::vector<std::string>& tFrames);
// Cell, name, type name, value and frame of a stack row.
QStringList StackColumns(const tPaneRow& oRow);

}  // namespace nbx
