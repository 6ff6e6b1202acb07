/*
 * Answers a program's msgbox and inputbox by throwing tBoxNeeded out of the machine, then letting
 * the repeated call consume what Answer stored in between.
 */
#include "web/wasm/PageHost.h"

#include <utility>

namespace nbx {

void PageHost::MessageBox(std::string_view sText, std::string_view) {
    if (!std::exchange(mbAcknowledged, false)) Ask("msgbox", sText);
}

std::optional<std::string> PageHost::InputBox(std::string_view sPrompt, std::string_view) {
    if (!moAnswer) Ask("inputbox", sPrompt);
    // The outer optional says an answer waits, the inner one is empty on Cancel; taking it makes
    // the next box ask again.
    return *std::exchange(moAnswer, std::nullopt);
}

void PageHost::Answer(bool bCancel, const std::string& sText) {
    if (std::exchange(mbAskedInput, false))
        moAnswer = bCancel ? std::optional<std::string>() : std::optional<std::string>(sText);
    else
        mbAcknowledged = true;
}

void PageHost::Forget() {
    mbAcknowledged = false;
    mbAskedInput = false;
    moAnswer.reset();
}

void PageHost::Ask(const char* sKind, std::string_view sText) {
    mbAskedInput = sKind == std::string_view("inputbox");
    throw tBoxNeeded{sKind, std::string(sText)};
}

}  // namespace nbx
