// The cost of one view of a watched run deep in a recursion: what a front end
// asks for after each stop or step (the status, the registers, a screenful of
// each stack around the current frame, the new output), at 8,000 to 32,000
// calls deep. A view must not grow with the depth; the whole stack named cell by
// cell (what a front end that lists every cell pays) is measured beside it.

#include <benchmark/benchmark.h>

#include <string>

#include "grammar/GrammarParser.h"
#include "inspect/cPresentation.h"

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

// A recursion that stops on a breakpoint lDepth calls deep.
struct tDeepStop {
    Host oHost;
    cPresentation o{Parser(), NBX_DATA_DIR "/nbxres.vb", oHost};
    explicit tDeepStop(std::int64_t lDepth) {
        o.Open("deep.vb", "Dim d = 0\nSub R(ByVal n)\n    Dim here\n    here = n\n    If n < " + std::to_string(lDepth) +
                              " Then R(n + 1)\n    d = n\nEnd Sub\nR(1)\n");
        if (!o.Compile()) std::abort();
        o.ToggleLineBreakpoint(6);
        o.Run();
        if (o.Status().eState != eRunState::Breakpoint || o.Machine().lDepth != lDepth) std::abort();
    }
};

constexpr std::int32_t kScreenRows = 40;

// Everything a front end draws after a stop.
std::size_t View(cPresentation& o) {
    const tStatus s = o.Status();
    const tMachineView v = o.Machine();
    const auto tVar = o.VarCells(v.lFrameVarFrom - kScreenRows / 2, kScreenRows);
    const auto tAddr = o.AddrCells(v.lFrameAddrFrom - kScreenRows / 2, kScreenRows);
    const tOutputUpdate u = o.TakeOutput();
    return s.sText.size() + v.sRegisters.size() + tVar.size() + tAddr.size() + u.sText.size();
}

void BM_ViewAtDepth(benchmark::State& state) {
    tDeepStop oStop(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(View(oStop.o));
}
BENCHMARK(BM_ViewAtDepth)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMicrosecond);

// One Step Instruction and the view after it.
void BM_StepAndViewAtDepth(benchmark::State& state) {
    tDeepStop oStop(state.range(0));
    for (auto _ : state) {
        oStop.o.Step(cPresentation::eStep::Instruction);
        benchmark::DoNotOptimize(View(oStop.o));
    }
}
BENCHMARK(BM_StepAndViewAtDepth)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMicrosecond)->Iterations(50);

// Step Line over a statement (the breakpoint's line to the next) and the view.
void BM_StepLineAndViewAtDepth(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        tDeepStop oStop(state.range(0));
        state.ResumeTiming();
        oStop.o.Step(cPresentation::eStep::Line);
        benchmark::DoNotOptimize(View(oStop.o));
    }
}
BENCHMARK(BM_StepLineAndViewAtDepth)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole variable stack named, every cell: the cost a view that lists all
// cells would pay at each stop.
void BM_WholeStackAtDepth(benchmark::State& state) {
    tDeepStop oStop(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(oStop.o.Session()->VarCells().size());
}
BENCHMARK(BM_WholeStackAtDepth)->Arg(8000)->Arg(16000)->Arg(32000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nbx

BENCHMARK_MAIN();
