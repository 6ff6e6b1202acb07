// The Execution Window draws the presentation model: after each command all of
// it, and while a command runs, from the event pump, what moves (status,
// registers, the program counter's row, new output, the stacks' sizes) at most
// every kRefreshMs. Nothing here walks a stack: the stack tables ask the model
// for the rows on screen only.

#include "workbench/frmDebug.h"

#include "inspect/cPresentation.h"
#include "workbench/cFrontEndPanes.h"
#include "workbench/cPaneModel.h"
#include "workbench/cQtOutputBox.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QTableView>

#include <algorithm>
#include <utility>

namespace nbx {

namespace {

// The Cell column as wide as the widest index of the stack, in bold (the base
// cell's row): measured from the count, never from the rows.
void FitCellColumn(QTableView* oTable, std::int32_t lCount) {
    int iDigits = 5;
    for (std::int32_t n = lCount - 1; n >= 100000; n /= 10) ++iDigits;
    QFont oBold = oTable->font();
    oBold.setBold(true);
    const int iWidth = QFontMetrics(oBold).horizontalAdvance(QString(iDigits, QChar('0'))) + 16;
    if (oTable->columnWidth(0) != iWidth) oTable->horizontalHeader()->resizeSection(0, iWidth);
}

}  // namespace

QString frmDebug::Status() const { return lblStatus->text(); }

void frmDebug::ShowProgram() {
    ListProgram();
    Redraw();
}

void frmDebug::Redraw() {
    const QString sTitle = QString::fromStdString(moModel.Title());
    setWindowTitle(sTitle);
    if (parentWidget()) parentWidget()->setWindowTitle(sTitle);  // the dock that holds the window
    if (moListed != moModel.Program().oCode.get()) ListProgram();
    DrawOutput();
    DrawMachine(true);
    DrawStatus();
    UpdateCommands();
}

void frmDebug::ShowTextChanged() { DrawStatus(); }

void frmDebug::DrawStatus() { lblStatus->setText(QString::fromStdString(moModel.Status().sText)); }

// While a command runs: the output at every pump (so that a box finds it on
// screen), the rest every kRefreshMs.
void frmDebug::OnPump() {
    DrawOutput();
    // The first look of a command shows it running; later ones come every kRefreshMs.
    if (moSinceRefresh.elapsed() < kRefreshMs && !std::exchange(mbFirstPump, false)) return;
    mbFirstPump = false;
    moSinceRefresh.restart();
    DrawMachine(false);
    DrawStatus();
}

// The listing and the symbol table of the program compiled last; empty for none.
void frmDebug::ListProgram() {
    moListed = moModel.Program().oCode.get();
    mbSelecting = true;
    moCodeModel->SetRows(moModel.Listing());
    mbSelecting = false;
    lstByteCode->scrollToTop();
    lstSymbolTable->clear();
    QStringList tSymbols;
    for (const std::string& s : moModel.SymbolLines()) tSymbols << QString::fromStdString(s);
    lstSymbolTable->addItems(tSymbols);
}

void frmDebug::DrawOutput() {
    const tOutputUpdate o = moModel.TakeOutput();
    if (o.bReplace) moOutput->Clear();
    if (!o.sText.empty()) moOutput->InsertAtCaret(o.sText);
    moOutput->Flush();
}

// Registers, the listing's marks and the stacks' rows. After a stop the listing
// selects the program counter's instruction and the stacks show the current frame.
void frmDebug::DrawMachine(bool bAfterStop) {
    const tMachineView v = moModel.Machine();
    lblRegisters->setVisible(v.bShown);
    lblRegisters->setText(QString::fromStdString(v.sRegisters));
    moVarModel->Refresh(v.lVarCount, v.lFrameVarFrom, v.lFrameVarTo, v.lBaseCell, moScheme.cFrame);
    moAddrModel->Refresh(v.lAddrCount, v.lFrameAddrFrom, v.lFrameAddrTo, -1, moScheme.cFrame);
    FitCellColumn(lstVar, v.lVarCount);
    FitCellColumn(lstAddr, v.lAddrCount);
    std::vector<int> tBreakRows;
    for (const std::int32_t lAddr : moModel.AddressBreakpoints()) tBreakRows.push_back(moModel.ListingRowOf(lAddr));
    moCodeModel->SetMarks(v.lListingRow, tBreakRows, moScheme.cPC, moScheme.cBreakpoint, moScheme.cText, moScheme.bDark);

    const tStatus oStatus = moModel.Status();
    const int iExec = moModel.IsWatching() ? v.lLine : oStatus.eState == eRunState::Error ? oStatus.lLine : 0;
    if (iExec != miExecLine || bAfterStop) {
        miExecLine = iExec;
        emit executionRowChanged(iExec);
    }
    if (!bAfterStop) return;
    SelectInstruction(v.lListingRow);
    // The tables lay out their new rows now, not later, so that they can scroll to them.
    lstVar->doItemsLayout();
    lstAddr->doItemsLayout();
    lstVar->scrollTo(moVarModel->index(std::max(v.lFrameVarFrom, 0), 0), QAbstractItemView::PositionAtTop);
    lstAddr->scrollTo(moAddrModel->index(std::max(v.lFrameAddrFrom, 0), 0), QAbstractItemView::PositionAtTop);
}

// The listing's current row: the instruction the machine stands on.
void frmDebug::SelectInstruction(std::int32_t lRow) {
    if (lRow < 0 || lRow >= moCodeModel->Count()) return;
    mbSelecting = true;
    const QModelIndex oIndex = moCodeModel->index(lRow, 0);
    lstByteCode->selectionModel()->setCurrentIndex(oIndex,
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lstByteCode->scrollTo(oIndex);
    mbSelecting = false;
}

void frmDebug::OnByteCodeCurrentChanged(const QModelIndex& oCurrent) {
    if (mbSelecting || !oCurrent.isValid()) return;
    const std::int32_t lAddr = moModel.AddressOfRow(oCurrent.row());
    // The links hold for the text compiled last only.
    if (lAddr < 0 || moModel.IsStale()) return;
    const tSourceSpan oSpan = moModel.SpanOfInstruction(lAddr);
    emit sourceSpanSelected(oSpan.lFirstLine, oSpan.lFirstCol, oSpan.lLastLine, oSpan.lLastCol);
    moFrontEnd->SelectNodeOfAddress(lAddr);
}

void frmDebug::SelectSourceRow(std::int32_t lRow) { SelectAddresses(moModel.InstructionsOfLine(lRow)); }

void frmDebug::SelectAddresses(const std::vector<std::int32_t>& tAddresses) {
    mbSelecting = true;
    QItemSelection oSelection;
    int iFirst = -1;
    for (const std::int32_t lAddr : tAddresses) {
        const int iRow = moModel.ListingRowOf(lAddr);
        if (iRow < 0 || iRow >= moCodeModel->Count()) continue;
        if (iFirst < 0) iFirst = iRow;
        oSelection.select(moCodeModel->index(iRow, 0), moCodeModel->index(iRow, moCodeModel->columnCount() - 1));
    }
    lstByteCode->selectionModel()->select(oSelection, QItemSelectionModel::ClearAndSelect);
    if (iFirst >= 0) {
        const QModelIndex oFirst = moCodeModel->index(iFirst, 0);
        lstByteCode->selectionModel()->setCurrentIndex(oFirst, QItemSelectionModel::NoUpdate);
        lstByteCode->scrollTo(oFirst);
    }
    mbSelecting = false;
}

// The caption says when the pane holds only the end of a long output.
void frmDebug::ShowOutputDropped(bool bDropped) {
    lblProgramOut->setText(bDropped ? QStringLiteral("Program Output (earlier lines dropped: the last %1 are kept)")
                                          .arg(cQtOutputBox::kMaxLines)
                                    : QStringLiteral("Program Output"));
}

}  // namespace nbx
