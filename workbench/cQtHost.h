#pragma once
// The host interface for the compiler, the grammar engine and the machine inside
// the workbench: message and input boxes through the window's dialogs, and an event
// pump that lets the window answer during long work without spending the work's
// time on it (pending events are processed at most once every kPumpIntervalMs).

#include "common/Host.h"

#include <QElapsedTimer>

#include <functional>

class QWidget;

namespace nbx {

class iDialogs;

class cQtHost : public Host {
public:
    static constexpr qint64 kPumpIntervalMs = 15;
    static constexpr unsigned kCallsPerClockCheck = 8;

    cQtHost(iDialogs& oDialogs, QWidget* oOwner);
    void MessageBox(std::string_view sText, std::string_view sCaption) override;
    std::optional<std::string> InputBox(std::string_view sPrompt, std::string_view sCaption) override;
    void PumpEvents() override;
    // Called before the user gets to see the window: before events are processed
    // and before a box opens (the window hands over buffered output there).
    void SetBeforeEvents(std::function<void()> fnBeforeEvents) { mfnBeforeEvents = std::move(fnBeforeEvents); }

private:
    iDialogs& moDialogs;
    QWidget* moOwner;
    QElapsedTimer moSincePump;
    unsigned miCallsSinceCheck = 0;
    std::function<void()> mfnBeforeEvents;
};

}  // namespace nbx
