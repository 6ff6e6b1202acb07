#pragma once
// A host that remembers every message box and counts event pumps, so tests can
// check which boxes the engine showed and that it yields where it should.

#include <string>
#include <string_view>
#include <vector>

#include "common/Host.h"

namespace nbx::test {

class RecordingHost : public Host {
public:
    void MessageBox(std::string_view sText, std::string_view sCaption) override {
        mtBoxes.emplace_back(sText);
        (void)sCaption;
    }
    void PumpEvents() override { ++mlPumps; }

    std::vector<std::string> mtBoxes;
    long mlPumps = 0;
};

}  // namespace nbx::test
