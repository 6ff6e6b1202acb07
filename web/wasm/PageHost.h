#pragma once
// The host of a program run in the page. msgbox and inputbox cannot wait inside
// the machine for the page's answer: without an answer waiting, the host leaves
// the machine with tBoxNeeded. The instruction that asked has changed nothing the
// next run of it does not set again, so the command goes on (Resume) once the
// page has the answer, and the instruction asks again and gets it.

#include <optional>
#include <string>
#include <string_view>

#include "common/Host.h"

namespace nbx {

// A box the page must show before the instruction that calls it can run.
struct tBoxNeeded {
    const char* sKind;  // "msgbox" or "inputbox"
    std::string sText;
};

class PageHost : public Host {
public:
    void MessageBox(std::string_view sText, std::string_view sCaption) override;
    std::optional<std::string> InputBox(std::string_view sPrompt, std::string_view sCaption) override;
    // Answers the box asked for last; bCancel: inputbox gives nothing (Cancel).
    void Answer(bool bCancel, const std::string& sText);
    // Forgets a box asked for and its answer (the run it was for is gone).
    void Forget();

private:
    [[noreturn]] void Ask(const char* sKind, std::string_view sText);
    bool mbAcknowledged = false;
    bool mbAskedInput = false;
    std::optional<std::optional<std::string>> moAnswer;
};

}  // namespace nbx
