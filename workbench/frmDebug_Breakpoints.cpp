// Breakpoints on instructions: F9 or the listing's context menu on the selected
// instruction. The model keeps them with the program they were set in; the
// listing draws them.

#include "workbench/frmDebug.h"

#include "inspect/cPresentation.h"
#include "workbench/cPaneModel.h"

#include <QTableView>

namespace nbx {

bool frmDebug::ToggleAddressBreakpoint(std::int32_t lAddr) {
    const bool bOn = moModel.ToggleAddressBreakpoint(lAddr);
    DrawMachine(false);
    return bOn;
}

std::set<std::int32_t> frmDebug::AddressBreakpoints() const { return moModel.AddressBreakpoints(); }

void frmDebug::ToggleSelectedBreakpoint() {
    const QModelIndex oCurrent = lstByteCode->currentIndex();
    if (oCurrent.isValid()) ToggleAddressBreakpoint(moModel.AddressOfRow(oCurrent.row()));
}

}  // namespace nbx
