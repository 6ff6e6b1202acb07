#pragma once
// Shared pieces of the machine's tests: a recording host, and a way to run one
// program both through Execute (the fast loop) and by single-stepping, capturing
// everything a caller can observe so the two can be compared.

#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/Host.h"
#include "common/cError.h"
#include "vm/cByteCode.h"
#include "vm/cVirtualMachine.h"

namespace nbx::test {

class RecordingHost : public Host {
public:
    void MessageBox(std::string_view sText, std::string_view sCaption) override {
        vMessages.emplace_back(sText);
        vCaptions.emplace_back(sCaption);
    }
    std::optional<std::string> InputBox(std::string_view sPrompt, std::string_view sCaption) override {
        vPrompts.emplace_back(sPrompt);
        vCaptions.emplace_back(sCaption);
        if (qAnswers.empty()) return std::nullopt;
        std::optional<std::string> s = qAnswers.front();
        qAnswers.pop_front();
        return s;
    }
    void PumpEvents() override { ++lPumps; }

    std::vector<std::string> vMessages, vPrompts, vCaptions;
    std::deque<std::optional<std::string>> qAnswers;  // nullopt = Cancel
    long lPumps = 0;
};

// Everything a run leaves behind.
struct tOutcome {
    std::string sOutput;
    std::vector<std::string> vVar, vAddr;  // stack listings
    std::int32_t lPC = 0, lBP = 0, lRow = 0;
    bool bError = false;
    std::uint32_t lErrNumber = 0;
    std::string sErrSource, sErrDescription;

    bool operator==(const tOutcome&) const = default;
};

inline void PrintTo(const tOutcome& o, std::ostream* os) {
    *os << "{output=\"" << o.sOutput << "\" pc=" << o.lPC << " bp=" << o.lBP << " row=" << o.lRow;
    if (o.bError) *os << " error=" << std::hex << o.lErrNumber << std::dec << " '" << o.sErrSource << "' '" << o.sErrDescription << "'";
    *os << " var=[";
    for (const auto& s : o.vVar) *os << s << "; ";
    *os << "] addr=[";
    for (const auto& s : o.vAddr) *os << s << "; ";
    *os << "]}";
}

inline std::vector<std::string> Listing(const cStack& s) {
    LineList l;
    s.Output(l);
    return l.Lines();
}

inline std::vector<std::string> Listing(const cByteCode& c) {
    LineList l;
    c.Output(l);
    return l.Lines();
}

inline tOutcome Capture(const cVirtualMachine& vm, const TextBuffer& out) {
    tOutcome o;
    o.sOutput = out.Text();
    o.vVar = Listing(vm.GetStackVar());
    o.vAddr = Listing(vm.GetStackAddr());
    o.lPC = vm.GetPC();
    o.lBP = vm.GetBP();
    o.lRow = vm.GetRow();
    return o;
}

inline void Record(tOutcome& o, const cError& e) {
    o.bError = true;
    o.lErrNumber = e.Number();
    o.sErrSource = e.Source();
    o.sErrDescription = e.Description();
}

// Runs through Execute.
inline tOutcome RunFast(const cByteCode& code, cVirtualMachine& vm) {
    TextBuffer out;
    tOutcome o;
    try {
        vm.Execute(code, out);
        o = Capture(vm, out);
    } catch (const cError& e) {
        o = Capture(vm, out);
        Record(o, e);
    }
    return o;
}

// Runs by single steps (at most lMaxSteps, to keep a broken test from hanging).
inline tOutcome RunStepped(const cByteCode& code, cVirtualMachine& vm, long lMaxSteps = 10000000) {
    TextBuffer out;
    tOutcome o;
    try {
        vm.StepExecute(code, out);
        long n = 0;
        while (vm.ExecuteNextIstro())
            if (++n > lMaxSteps) throw cError(0, "test", "step budget of the test exhausted");
        o = Capture(vm, out);
    } catch (const cError& e) {
        o = Capture(vm, out);
        Record(o, e);
    }
    return o;
}

inline tOutcome RunFast(const cByteCode& code) {
    cVirtualMachine vm;
    vm.SetRandomSeed(7);
    return RunFast(code, vm);
}

inline tOutcome RunStepped(const cByteCode& code) {
    cVirtualMachine vm;
    vm.SetRandomSeed(7);
    return RunStepped(code, vm);
}

// Asks the machine to stop at the third event pump, from inside the run.
class StopOnThirdPump : public Host {
public:
    void PumpEvents() override {
        if (++lPumps == 3) poVM->RequestStop();
    }
    cVirtualMachine* poVM = nullptr;
    int lPumps = 0;
};

}  // namespace nbx::test
