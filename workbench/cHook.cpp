/*
 * Reports the application's key presses and releases to one owner in the form of a Windows
 * keyboard hook. Hook installs this object as an event filter on the application; eventFilter then
 * turns each key event into a virtual key and a key state word and calls the owner's Proc, until
 * UnHook ends it.
 */
#include "workbench/cHook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace nbx {

cHook::~cHook() { UnHook(); }

bool cHook::Hook(iHook* oOwner, int iHookType, bool bThread) {
    (void)bThread;  // Qt delivers input on the user-interface thread only.
    // An earlier hook is removed before the arguments are checked, so a refused call also leaves
    // nothing hooked.
    UnHook();
    if (IsHooked()) return false;
    if (oOwner == nullptr || iHookType != kWhKeyboard || QCoreApplication::instance() == nullptr)
        return false;
    moOwner = oOwner;
    QCoreApplication::instance()->installEventFilter(this);
    return true;
}

bool cHook::UnHook() {
    if (!IsHooked()) return false;
    // At shutdown the application object may be gone already; then only the owner is forgotten.
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
    moOwner = nullptr;
    return true;
}

// Letters, digits and function keys run in sequence in both numberings, so an offset is enough: F5
// gives 0x70 + 4 = 0x74. Keys not listed give 0 and are still reported.
std::int32_t cHook::VirtualKey(int iQtKey) {
    if (iQtKey >= Qt::Key_A && iQtKey <= Qt::Key_Z) return 0x41 + (iQtKey - Qt::Key_A);
    if (iQtKey >= Qt::Key_0 && iQtKey <= Qt::Key_9) return 0x30 + (iQtKey - Qt::Key_0);
    if (iQtKey >= Qt::Key_F1 && iQtKey <= Qt::Key_F24) return 0x70 + (iQtKey - Qt::Key_F1);
    switch (iQtKey) {
        case Qt::Key_Backspace: return 0x08;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return kVkTab;  // Shift+Tab is still the Tab key
        case Qt::Key_Return:
        case Qt::Key_Enter: return 0x0D;
        case Qt::Key_Shift: return 0x10;
        case Qt::Key_Control: return 0x11;
        case Qt::Key_Alt: return 0x12;
        case Qt::Key_Escape: return 0x1B;
        case Qt::Key_Space: return 0x20;
        case Qt::Key_PageUp: return 0x21;
        case Qt::Key_PageDown: return 0x22;
        case Qt::Key_End: return 0x23;
        case Qt::Key_Home: return 0x24;
        case Qt::Key_Left: return 0x25;
        case Qt::Key_Up: return 0x26;
        case Qt::Key_Right: return 0x27;
        case Qt::Key_Down: return 0x28;
        case Qt::Key_Insert: return 0x2D;
        case Qt::Key_Delete: return 0x2E;
        default: return 0;
    }
}

// Builds the word of a Windows key message: scan code in bits 16 to 23, Alt in 29, key already
// down in 30, release in 31. Releasing scan code 0x1E without Alt gives 0xC01E0001, negative as a
// signed number.
std::int32_t cHook::KeyStateWord(const QKeyEvent& oEvent) {
    const bool bRelease = oEvent.type() == QEvent::KeyRelease;
    std::uint32_t lWord = 1;  // repeat count
    lWord |= (oEvent.nativeScanCode() & 0xFFu) << 16;
    if (oEvent.modifiers() & Qt::AltModifier) lWord |= 1u << 29;
    if (bRelease || oEvent.isAutoRepeat()) lWord |= 1u << 30;
    if (bRelease) lWord |= 1u << 31;
    return static_cast<std::int32_t>(lWord);
}

bool cHook::eventFilter(QObject* oWatched, QEvent* oEvent) {
    if (oEvent->type() != QEvent::KeyPress && oEvent->type() != QEvent::KeyRelease) return false;
    // Qt also sends key events to window objects that are not widgets; skipping those avoids
    // double reports and makes the cast below valid.
    if (!oWatched->isWidgetType() || moOwner == nullptr) return false;
    // An ignored key event travels on to the parents of the widget it was sent to;
    // the hook reports each keystroke once, for the widget that got it first.
    QWidget* oFocus = QApplication::focusWidget();
    auto* oWidget = static_cast<QWidget*>(oWatched);
    if (oFocus != nullptr && oWidget != oFocus && oWidget->isAncestorOf(oFocus)) return false;

    auto* oKey = static_cast<QKeyEvent*>(oEvent);
    bool bHandled = false;
    std::int32_t lReturn = 0;
    std::int32_t nCode = kHcAction;
    std::int32_t wParam = VirtualKey(oKey->key());
    std::int32_t lParam = KeyStateWord(*oKey);
    moOwner->Proc(true, bHandled, lReturn, nCode, wParam, lParam);
    // True stops the event before the widget gets it; lReturn is not used.
    return bHandled;
}

}  // namespace nbx
