// The machine on hand-built programs (BenchPrograms.h), run through Execute.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

#include "BenchPrograms.h"
#include "vm/cByteCode.h"
#include "vm/cVirtualMachine.h"

namespace nbx {
namespace {

using namespace bench;

void RunProgram(benchmark::State& state, const cByteCode& code, const std::string& sExpected) {
    cVirtualMachine vm;
    vm.SetRandomSeed(1);
    TextBuffer out;
    for (auto _ : state) {
        vm.Execute(code, out);
        benchmark::DoNotOptimize(out.Text());
    }
    if (!sExpected.empty() && out.Text() != sExpected) {
        std::string sError = "wrong output: ";
        sError += out.Text();
        state.SkipWithError(sError.c_str());
    }
}

std::string Line(std::int64_t l) {
    std::string s = std::to_string(l);
    s.append("\r\n");
    return s;
}

void BM_Loop(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::int64_t s = 0;
    for (std::int32_t i = 0; i < n; ++i) s += i % 7;
    RunProgram(state, LoopProgram(n), Line(s));
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Fib(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::int64_t a = 0, b = 1;
    for (std::int32_t i = 0; i < n; ++i) {
        std::int64_t t = a + b;
        a = b;
        b = t;
    }
    RunProgram(state, FibProgram(n), Line(a));
}

void BM_Strings(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::int64_t k = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (std::string("k").append(std::to_string(i % 100000)) < std::string("k5")) ++k;
    RunProgram(state, StringsProgram(n), Line(k));
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Float(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    RunProgram(state, FloatProgram(n), "");
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Primes(benchmark::State& state) {
    RunProgram(state, PrimesProgram(static_cast<std::int32_t>(state.range(0))), "");
}

BENCHMARK(BM_Loop)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fib)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Float)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Primes)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nbx

BENCHMARK_MAIN();
