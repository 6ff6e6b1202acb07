#pragma once
// Pieces shared by the fuzz targets: a scratch file per process, the folder of the
// data files, the engine with the dialect's table, a host whose answers never vary, and a run of one program both
// through the machine's fast loop and by single steps, whose outcomes must agree.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "common/Host.h"
#include "common/cError.h"
#include "grammar/GrammarParser.h"
#include "vm/Value.h"
#include "vm/cByteCode.h"
#include "vm/cRunTimeError.h"
#include "vm/cVirtualMachine.h"

namespace nbx::fuzz {

// Texts of a mebibyte at most in every target: a program that doubles a text
// would otherwise take many seconds and hundreds of megabytes (under the
// sanitizers) to reach "Out of string space", which the fuzzer reports as a hang.
inline const bool kShortTexts = (Value::SetMaxStringLength(std::size_t(1) << 20), true);

// A file in /tmp that lives as long as the process; targets that must hand the
// code under test a path write each input into it.
class ScratchFile {
public:
    ScratchFile() {
        char s[] = "/tmp/nbx-fuzz-XXXXXX";
        const int fd = ::mkstemp(s);
        if (fd < 0) std::abort();
        ::close(fd);
        msPath = s;
    }
    ~ScratchFile() { ::unlink(msPath.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Path() const { return msPath; }
    void Write(const std::uint8_t* pData, std::size_t lSize) const {
        std::FILE* f = std::fopen(msPath.c_str(), "wb");
        if (f == nullptr) std::abort();
        if (lSize != 0 && std::fwrite(pData, 1, lSize, f) != lSize) std::abort();
        std::fclose(f);
    }

private:
    std::string msPath;
};

// Where nbx.cgt and nbxres.vb lie: $NBX_DATA_DIR, else the build's bin folder.
inline std::string DataDir() {
    if (const char* s = std::getenv("NBX_DATA_DIR"); s != nullptr && *s != '\0') return s;
    return NBX_FUZZ_DATA_DIR;
}

// One engine for the whole process, with the dialect's table loaded (and "." as
// the decimal separator, whatever the locale).
inline GrammarParser& DialectParser() {
    static GrammarParser* pParser = [] {
        Value::SetDecimalSeparator('.');
        auto* p = new GrammarParser();
        const std::string sTable = DataDir() + "/nbx.cgt";
        if (!p->LoadCompiledGrammar(sTable)) {
            std::fprintf(stderr, "cannot load %s (set NBX_DATA_DIR)\n", sTable.c_str());
            std::abort();
        }
        return p;
    }();
    return *pParser;
}

// Answers every inputbox in turn from a fixed list (Cancel once it runs out), so
// two runs of one program see the same answers.
class FixedHost : public Host {
public:
    std::optional<std::string> InputBox(std::string_view, std::string_view) override {
        static const char* const kAnswers[] = {"12", "", "2.5", "x"};
        if (miNext >= sizeof kAnswers / sizeof kAnswers[0]) return std::nullopt;
        return std::string(kAnswers[miNext++]);
    }

private:
    std::size_t miNext = 0;
};

struct tLimits {
    std::uint64_t lSteps;
    std::int32_t lStackCells;
};

// Everything a caller can observe after a run.
struct tOutcome {
    std::string sOutput;
    std::vector<std::string> tVar, tAddr;
    std::int32_t lPC = 0, lBP = 0, lRow = 0;
    bool bError = false;
    std::uint32_t lNumber = 0;
    std::string sDescription;
    bool operator==(const tOutcome&) const = default;
};

inline tOutcome Capture(const cVirtualMachine& vm, const TextBuffer& out) {
    tOutcome o;
    o.sOutput = out.Text();
    LineList l;
    vm.GetStackVar().Output(l);
    o.tVar = l.Lines();
    vm.GetStackAddr().Output(l);
    o.tAddr = l.Lines();
    o.lPC = vm.GetPC();
    o.lBP = vm.GetBP();
    o.lRow = vm.GetRow();
    return o;
}

// The machine's state after a run that ended with e.
inline tOutcome CaptureError(const cVirtualMachine& vm, const TextBuffer& out, const cError& e) {
    tOutcome o = Capture(vm, out);
    o.bError = true;
    o.lNumber = e.Number();
    o.sDescription = e.Description();
    return o;
}

// The fast loop with a host and seed of the caller's.
inline tOutcome RunFast(const cByteCode& code, const tLimits& t, Host& host, std::uint64_t lSeed) {
    cVirtualMachine vm(&host);
    vm.SetRandomSeed(lSeed);
    vm.SetStepLimit(t.lSteps);
    vm.SetStackLimit(t.lStackCells);
    TextBuffer out;
    try {
        vm.Execute(code, out);
    } catch (const cError& e) {
        return CaptureError(vm, out, e);
    }
    return Capture(vm, out);
}

inline tOutcome RunFast(const cByteCode& code, const tLimits& t) {
    FixedHost host;
    return RunFast(code, t, host, 1);
}

// One instruction per call, the step limit applied exactly where Execute applies it.
inline tOutcome RunStepped(const cByteCode& code, const tLimits& t) {
    FixedHost host;
    cVirtualMachine vm(&host);
    vm.SetRandomSeed(1);
    vm.SetStackLimit(t.lStackCells);
    TextBuffer out;
    try {
        vm.StepExecute(code, out);
        for (std::uint64_t n = 0;; ++n) {
            if (n == t.lSteps) throw cRunTimeError::MakeError(kRteStepLimit, vm.GetRow());
            if (!vm.ExecuteNextIstro()) break;
        }
    } catch (const cError& e) {
        return CaptureError(vm, out, e);
    }
    return Capture(vm, out);
}

inline void Print(const char* sWhat, const tOutcome& o) {
    std::fprintf(stderr, "%s: pc=%d bp=%d row=%d error=%d %08x '%s'\noutput: '%s'\n", sWhat, o.lPC, o.lBP, o.lRow,
                 o.bError, o.lNumber, o.sDescription.c_str(), o.sOutput.c_str());
    for (const auto& s : o.tVar) std::fprintf(stderr, "  var  %s\n", s.c_str());
    for (const auto& s : o.tAddr) std::fprintf(stderr, "  addr %s\n", s.c_str());
}

// Runs the program both ways; a difference is a fault of the machine. Every error
// must be a cError (anything else escapes and counts as a crash).
inline void RunBothWaysAndCompare(const cByteCode& code, const tLimits& t) {
    const tOutcome oFast = RunFast(code, t);
    const tOutcome oStep = RunStepped(code, t);
    if (oFast == oStep) return;
    std::fprintf(stderr, "The fast loop and single steps disagree.\n");
    Print("fast", oFast);
    Print("stepped", oStep);
    LineList l;
    code.Output(l);
    for (const auto& s : l.Lines()) std::fprintf(stderr, "%s\n", s.c_str());
    std::abort();
}

}  // namespace nbx::fuzz
