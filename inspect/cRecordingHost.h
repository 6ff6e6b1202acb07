#pragma once
// A host between a plain run and the user that keeps every inputbox answer. With
// the run's random seed and its count of instructions, the answers are all a
// debug session needs to make the same run again (cDebugSession::TakeUpPlainRun).

#include <optional>
#include <string>
#include <vector>

#include "common/Host.h"

namespace nbx {

class cRecordingHost : public Host {
public:
    // oUser shows the boxes and must outlive this host.
    explicit cRecordingHost(Host& oUser) : moUser(oUser) {}

    void MessageBox(std::string_view sText, std::string_view sCaption) override { moUser.MessageBox(sText, sCaption); }
    std::optional<std::string> InputBox(std::string_view sPrompt, std::string_view sCaption) override {
        mtAnswers.push_back(moUser.InputBox(sPrompt, sCaption));
        return mtAnswers.back();
    }
    void PumpEvents() override { moUser.PumpEvents(); }

    // Every answer so far (nullopt: Cancel), in order.
    const std::vector<std::optional<std::string>>& Inputs() const { return mtAnswers; }

private:
    Host& moUser;
    std::vector<std::optional<std::string>> mtAnswers;
};

}  // namespace nbx
