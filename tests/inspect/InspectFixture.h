#pragma once
// Compiles program texts with the dialect's real grammar table and the shipped
// resource library, and offers a host that answers inputbox from a script.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/Host.h"
#include "common/TextFile.h"
#include "compiler/cProgram.h"
#include "grammar/GrammarParser.h"
#include "inspect/cDebugSession.h"

namespace nbx::test {

inline GrammarParser& Parser() {
    static GrammarParser* p = [] {
        auto* q = new GrammarParser();
        if (!q->LoadCompiledGrammar(NBX_TEST_DATA_DIR "/nbx.cgt")) ADD_FAILURE() << "nbx.cgt did not load";
        return q;
    }();
    return *p;
}

struct tBuild {
    bool bOk = false;
    std::vector<std::string> tLog;
    tProgramCode oProgram;
};

inline tBuild Build(const std::string& sSource) {
    cProgram oCompiler(Parser(), NBX_TEST_DATA_DIR "/nbxres.vb");
    LineList lst;
    tBuild b;
    b.bOk = oCompiler.Compile(sSource, lst);
    b.tLog = lst.Lines();
    b.oProgram = {oCompiler.GetByteCode(), oCompiler.GetSymbTable(), oCompiler.GetSourceMap()};
    return b;
}

inline std::string Example(const std::string& sName) { return ReadTextFile(NBX_TEST_EXAMPLES_DIR "/" + sName); }

// Answers inputbox from a list (then cancels), counts the boxes shown, and runs
// a hook at every event pump.
class ScriptedHost : public Host {
public:
    std::deque<std::string> tAnswers;
    int iInputs = 0;
    int iMessages = 0;
    std::function<void()> fnPump;
    void MessageBox(std::string_view, std::string_view) override { ++iMessages; }
    std::optional<std::string> InputBox(std::string_view, std::string_view) override {
        ++iInputs;
        if (tAnswers.empty()) return std::nullopt;
        std::string s = tAnswers.front();
        tAnswers.pop_front();
        return s;
    }
    void PumpEvents() override {
        if (fnPump) fnPump();
    }
};

}  // namespace nbx::test
