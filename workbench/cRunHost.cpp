/*
 * Hands a run's boxes and event pump to a cQtHost that SetOwner() replaces, while the callback is
 * kept here so that it outlives each replacement.
 */
#include "workbench/cRunHost.h"

namespace nbx {

cRunHost::cRunHost(iDialogs& oDialogs, QWidget* oOwner)
    : moDialogs(oDialogs), moDefault(oOwner), moQt(std::make_unique<cQtHost>(oDialogs, oOwner)) {}

cRunHost::~cRunHost() = default;

void cRunHost::SetOwner(QWidget* oOwner) {
    moQt = std::make_unique<cQtHost>(moDialogs, oOwner ? oOwner : moDefault);
    // The new cQtHost knows no callback yet; the lambda looks mfnBeforeEvents up at each call, so
    // an empty one is skipped.
    moQt->SetBeforeEvents([this] {
        if (mfnBeforeEvents) mfnBeforeEvents();
    });
}

void cRunHost::SetBeforeEvents(std::function<void()> fnBeforeEvents) {
    mfnBeforeEvents = std::move(fnBeforeEvents);
    moQt->SetBeforeEvents([this] {
        if (mfnBeforeEvents) mfnBeforeEvents();
    });
}

void cRunHost::MessageBox(std::string_view sText, std::string_view sCaption) { moQt->MessageBox(sText, sCaption); }

std::optional<std::string> cRunHost::InputBox(std::string_view sPrompt, std::string_view sCaption) {
    return moQt->InputBox(sPrompt, sCaption);
}

void cRunHost::PumpEvents() { moQt->PumpEvents(); }

}  // namespace nbx
