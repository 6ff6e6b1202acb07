/*
 * Serves the listings of the bytecode and the stacks to Qt's table views. ByteCodeRows and
 * StackRows turn the machine's printed lines into rows, SetRows puts them in the model, and data()
 * cuts a row into columns through the function given to the constructor each time a cell is drawn.
 * Marks are kept apart from the rows, keyed by row number, so setting rows drops them.
 */
#include "workbench/cPaneModel.h"

#include "common/Host.h"
#include "vm/cByteCode.h"
#include "vm/cStack.h"
#include "inspect/Decode.h"

#include <QFont>

namespace nbx {

cPaneModel::cPaneModel(QStringList tHeaders, tColumns fnColumns, QObject* oParent)
    : QAbstractTableModel(oParent), mtHeaders(std::move(tHeaders)), mfnColumns(std::move(fnColumns)) {}

void cPaneModel::SetRows(std::vector<tPaneRow> tRows) {
    beginResetModel();
    mtRows = std::move(tRows);
    // Marks refer to row numbers, so old ones would land on unrelated new rows.
    mtMarks.clear();
    endResetModel();
}

void cPaneModel::RowChanged(int iRow) {
    emit dataChanged(index(iRow, 0), index(iRow, columnCount() - 1));
}

void cPaneModel::SetIcon(int iRow, const QIcon& oIcon) {
    // Besides guarding the row, this keeps Mark from creating a map entry for a row that does not
    // exist.
    if (iRow < 0 || iRow >= Count()) return;
    Mark(iRow).oIcon = oIcon;
    RowChanged(iRow);
}

void cPaneModel::SetBackground(int iRow, const QBrush& oBrush) {
    if (iRow < 0 || iRow >= Count()) return;
    Mark(iRow).oBackground = oBrush;
    RowChanged(iRow);
}

void cPaneModel::SetBold(int iRow, bool bBold) {
    if (iRow < 0 || iRow >= Count()) return;
    Mark(iRow).bBold = bBold;
    RowChanged(iRow);
}

// The map is emptied before the signals go out, so a view that asks for data() in response already
// finds no marks. Only rows that had a mark are announced.
void cPaneModel::ClearMarks() {
    std::map<int, tMark> tOld;
    tOld.swap(mtMarks);
    for (const auto& oEntry : tOld) RowChanged(oEntry.first);
}

// A valid parent is a cell, and cells of a flat table have no children.
int cPaneModel::rowCount(const QModelIndex& oParent) const { return oParent.isValid() ? 0 : Count(); }

int cPaneModel::columnCount(const QModelIndex& oParent) const {
    return oParent.isValid() ? 0 : static_cast<int>(mtHeaders.size());
}

QVariant cPaneModel::data(const QModelIndex& oIndex, int iRole) const {
    if (!oIndex.isValid() || oIndex.row() >= Count()) return {};
    const tPaneRow& oRow = Row(oIndex.row());
    const auto itMark = mtMarks.find(oIndex.row());
    // Uses find and not Mark, which would add an entry for each row merely looked at.
    const tMark* oMark = itMark == mtMarks.end() ? nullptr : &itMark->second;
    switch (iRole) {
        case Qt::DisplayRole: return mfnColumns(oRow).value(oIndex.column());
        case Qt::ToolTipRole:
            // Goes through kRoleCellName so that the tooltip's first line follows the
            // name-with-value setting too.
            return oRow.sName.isEmpty() ? oRow.sListing : data(oIndex, kRoleCellName).toString() + '\n' + oRow.sListing;
        case kRoleListing: return oRow.sListing;
        case kRoleCellName: {
            if (oRow.sName.isEmpty() || !mbNameWithValue) return oRow.sName;
            // Index 3 is the value in the list StackColumns returns, so changing its column order
            // breaks this. A row named n with the line "00003 Type:1, Val:42" gives "n = 42".
            return oRow.sName + QStringLiteral(" = ") + StackColumns(oRow).value(3);
        }
        case Qt::DecorationRole:
            if (oMark && oIndex.column() == 0 && !oMark->oIcon.isNull()) return oMark->oIcon;
            return {};
        case Qt::BackgroundRole:
            // A mark made only for an icon or bold text has a default brush, whose style is
            // NoBrush, and so paints no background.
            if (oMark && oMark->oBackground.style() != Qt::NoBrush) return oMark->oBackground;
            return {};
        case Qt::FontRole:
            if (oMark && oMark->bBold) {
                QFont oFont;
                oFont.setBold(true);
                return oFont;
            }
            return {};
        default: return {};
    }
}

QVariant cPaneModel::headerData(int iSection, Qt::Orientation eOrientation, int iRole) const {
    if (eOrientation == Qt::Horizontal && iRole == Qt::DisplayRole) return mtHeaders.value(iSection);
    return QAbstractTableModel::headerData(iSection, eOrientation, iRole);
}

// ---------------------------------------------------------------- the rows' sources

// The listing line stays for the tooltip; the operands are decoded once, by the
// inspection layer, as every front end decodes them.
std::vector<tPaneRow> ByteCodeRows(const cByteCode& oCode, const cStackNames* pNames) {
    LineList oLines;
    oCode.Output(oLines);
    // Row i pairs listing line i with decoded instruction i, so both must run in program order. A
    // line beyond the decoded ones keeps empty operands.
    const std::vector<tInstruction> tDecoded = DecodeProgram(oCode, pNames);
    std::vector<tPaneRow> tRows;
    tRows.reserve(oLines.Lines().size());
    for (std::size_t i = 0; i < oLines.Lines().size(); ++i) {
        tPaneRow oRow{QString::fromStdString(oLines.Lines()[i]), {}, {}, {}};
        if (i < tDecoded.size()) oRow.sOperands = QString::fromStdString(tDecoded[i].sOperands);
        tRows.push_back(std::move(oRow));
    }
    return tRows;
}

QStringList ByteCodeColumns(const tPaneRow& oRow) {
    // "00004: ICONST type:1 value:100"
    const QString& sLine = oRow.sListing;
    // In the example the colon is at 5, giving "00004"; the rest starts at 7 and its first word is
    // "ICONST". A line without a colon becomes the first column alone.
    const qsizetype iColon = sLine.indexOf(QLatin1String(": "));
    if (iColon < 0) return {sLine};
    const QString sRest = sLine.mid(iColon + 2);
    const qsizetype iSpace = sRest.indexOf(' ');
    const QString sMnemonic = iSpace < 0 ? sRest : sRest.left(iSpace);
    return {sLine.left(iColon), sMnemonic, oRow.sOperands};
}

std::vector<tPaneRow> StackRows(const cStack& oStack, const std::vector<std::string>& tNames,
                                const std::vector<std::string>& tFrames) {
    LineList oLines;
    oStack.Output(oLines);
    std::vector<tPaneRow> tRows;
    tRows.reserve(oLines.Lines().size());
    for (std::size_t i = 0; i < oLines.Lines().size(); ++i) {
        tPaneRow oRow{QString::fromStdString(oLines.Lines()[i]), {}, {}, {}};
        // Names and frames are matched to cells by position; a list shorter than the stack leaves
        // the remaining cells without one.
        if (i < tNames.size()) oRow.sName = QString::fromStdString(tNames[i]);
        if (i < tFrames.size()) oRow.sFrame = QString::fromStdString(tFrames[i]);
        tRows.push_back(std::move(oRow));
    }
    return tRows;
}

QStringList StackColumns(const tPaneRow& oRow) {
    // "00003 Type:1, Val:42"
    const QString& sLine = oRow.sListing;
    // Both markers are 6 characters long, hence the 6 in the cuts below. In the example they stand
    // at 5 and 12, so the type is the 1 character at 11 and the value starts at 18. The first
    // match counts, so a string value that itself contains ", Val:" stays whole.
    const qsizetype iType = sLine.indexOf(QLatin1String(" Type:"));
    const qsizetype iVal = sLine.indexOf(QLatin1String(", Val:"));
    // Also catches a missing value marker, as -1 is less than iType. The name and frame keep their
    // columns.
    if (iType < 0 || iVal < iType) return {sLine, oRow.sName, {}, {}, oRow.sFrame};
    bool bNumber = false;
    const int iCode = sLine.mid(iType + 6, iVal - iType - 6).toInt(&bNumber);
    // A type that is not a number is shown as it was printed.
    const QString sType = bNumber ? QString::fromStdString(TypeName(iCode)) : sLine.mid(iType + 6, iVal - iType - 6);
    return {sLine.left(iType), oRow.sName, sType, sLine.mid(iVal + 6), oRow.sFrame};
}

}  // namespace nbx
