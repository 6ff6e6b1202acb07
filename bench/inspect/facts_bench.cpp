// What the language server does on every change an editor sends (nbx lsp keeps the
// text in full sync): the engine's tokens and the editor's facts of the whole text,
// its compilation for the diagnostics, and what the editor then asks: the colours
// (semantic tokens), a hover and the completion near the end. Programs of 1,000 to
// 100,000 lines of procedures, globals and calls.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "common/Host.h"
#include "compiler/cProgram.h"
#include "grammar/GrammarParser.h"
#include "inspect/FrontEndViews.h"
#include "inspect/LanguageFacts.h"

namespace nbx {
namespace {

GrammarParser& Parser() {
    static GrammarParser* p = [] {
        auto* q = new GrammarParser();
        if (!q->LoadCompiledGrammar(NBX_DATA_DIR "/nbx.cgt")) std::abort();
        return q;
    }();
    return *p;
}

// About lLines lines: a global, then five lines per procedure and its call.
std::string Program(std::int64_t lLines) {
    std::string s = "Dim total = 0\n";
    for (std::int64_t i = 0; i < lLines / 5; ++i) {
        const std::string n = std::to_string(i);
        s += "Sub P" + n + "(ByVal a)\n    Dim t = 1\n    total = total + a * t\nEnd Sub\nP" + n + "(" + n + ")\n";
    }
    return s;
}

void BM_Facts(benchmark::State& state) {
    const std::string s = Program(state.range(0));
    for (auto _ : state) {
        cLanguageFacts o(TokenizeForView(Parser(), s));
        benchmark::DoNotOptimize(o.Uses().size());
    }
    state.SetLabel(std::to_string(state.range(0)) + " lines");
}
BENCHMARK(BM_Facts)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Compile(benchmark::State& state) {
    const std::string s = Program(state.range(0));
    for (auto _ : state) {
        cProgram o(Parser(), NBX_DATA_DIR "/nbxres.vb");
        LineList lst;
        if (!o.Compile(s, lst)) std::abort();
    }
    state.SetLabel(std::to_string(state.range(0)) + " lines");
}
BENCHMARK(BM_Compile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Asked(benchmark::State& state) {
    const std::string s = Program(state.range(0));
    const cLanguageFacts o(TokenizeForView(Parser(), s));
    const std::int32_t lLine = static_cast<std::int32_t>(state.range(0) / 5 * 5 - 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(o.RoleTokens().size());
        benchmark::DoNotOptimize(o.HoverAt(lLine, 13).size());
        benchmark::DoNotOptimize(o.CompletionsAt(lLine, 13).size());
    }
    state.SetLabel(std::to_string(state.range(0)) + " lines");
}
BENCHMARK(BM_Asked)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nbx

BENCHMARK_MAIN();
