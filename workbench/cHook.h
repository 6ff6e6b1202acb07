#pragma once
// A keyboard hook on the user-interface thread. It is an application-wide event
// filter that sees every key press and release before the widget with the focus
// does, translates it into the classic hook parameters and lets the owner swallow it.

#include "workbench/iHook.h"

#include <QObject>

class QKeyEvent;

namespace nbx {

inline constexpr int kWhKeyboard = 2;
inline constexpr std::int32_t kHcAction = 0;
inline constexpr std::int32_t kVkTab = 9;

class cHook : public QObject {
    Q_OBJECT
public:
    cHook() = default;
    ~cHook() override;
    cHook(const cHook&) = delete;
    cHook& operator=(const cHook&) = delete;

    // Only the keyboard hook type is offered; any other type is refused.
    bool Hook(iHook* oOwner, int iHookType, bool bThread);
    bool UnHook();
    bool IsHooked() const { return moOwner != nullptr; }

    // The classic virtual-key code of a Qt key (0 when it has none) and the state
    // word of a key event; public so the translation can be checked on its own.
    static std::int32_t VirtualKey(int iQtKey);
    static std::int32_t KeyStateWord(const QKeyEvent& oEvent);

protected:
    bool eventFilter(QObject* oWatched, QEvent* oEvent) override;

private:
    iHook* moOwner = nullptr;
};

}  // namespace nbx
