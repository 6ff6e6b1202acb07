#pragma once
// The host of the program's runs in the workbench: its boxes open over the
// window that shows the run (the Execution Window once it exists, the editor
// before), and its event pump is the one of cQtHost, which lets the windows
// answer during a long command. The presentation model keeps a reference to it,
// so it outlives every window that comes and goes.

#include "workbench/cQtHost.h"

#include <functional>
#include <memory>

class QWidget;

namespace nbx {

class iDialogs;

class cRunHost : public Host {
public:
    cRunHost(iDialogs& oDialogs, QWidget* oOwner);
    ~cRunHost() override;

    // The window the boxes belong to; nullptr for the one given at the start.
    void SetOwner(QWidget* oOwner);
    // Called before the user gets to see anything during a command: before
    // events are processed and before a box opens.
    void SetBeforeEvents(std::function<void()> fnBeforeEvents);

    void MessageBox(std::string_view sText, std::string_view sCaption) override;
    std::optional<std::string> InputBox(std::string_view sPrompt, std::string_view sCaption) override;
    void PumpEvents() override;

private:
    iDialogs& moDialogs;
    QWidget* moDefault;
    std::unique_ptr<cQtHost> moQt;
    std::function<void()> mfnBeforeEvents;
};

}  // namespace nbx
