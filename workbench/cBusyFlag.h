#pragma once
// Marks the workbench busy while a compilation or a run is in progress. Events are
// processed during both, so a second Run or Re-Run could otherwise start inside the
// first one; every command that compiles or runs checks the flag and holds a Scope.
// Scopes nest (Run holds one across the compilation and the run it starts).

#include <functional>
#include <utility>

namespace nbx {

class cBusyFlag {
public:
    class Scope {
    public:
        explicit Scope(cBusyFlag& oFlag) : moFlag(oFlag), mbWasBusy(oFlag.mbBusy) { moFlag.mbBusy = true; }
        ~Scope() {
            moFlag.mbBusy = mbWasBusy;
            if (!mbWasBusy && moFlag.mfnOnIdle) moFlag.mfnOnIdle();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        cBusyFlag& moFlag;
        bool mbWasBusy;
    };

    bool IsBusy() const { return mbBusy; }
    // Called each time the outermost Scope ends, e.g. to carry out a close that
    // had to wait for the run.
    void SetOnIdle(std::function<void()> fnOnIdle) { mfnOnIdle = std::move(fnOnIdle); }

private:
    bool mbBusy = false;
    std::function<void()> mfnOnIdle;
};

}  // namespace nbx
