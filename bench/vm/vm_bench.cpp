// The machine on the workloads that compare.sh times (bench/workloads/*.vb),
// compiled through the compiler library and run through Execute. Each workload's
// size constant (its first "Const NAME = number" line) is set to the benchmark's
// argument, so that one round takes milliseconds instead of seconds.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <regex>
#include <string>

#include "common/Host.h"
#include "common/TextFile.h"
#include "compiler/cProgram.h"
#include "grammar/GrammarParser.h"
#include "vm/cByteCode.h"
#include "vm/cVirtualMachine.h"

namespace nbx {
namespace {

// The workload compiled with its size constant set to lSize; nullptr (and the
// benchmark skipped with the reason) when it does not compile.
std::shared_ptr<cByteCode> Workload(benchmark::State& state, const std::string& sName, std::int64_t lSize) {
    std::string sSource = ReadTextFile(std::string(NBX_WORKLOADS_DIR) + "/" + sName + ".vb");
    const std::regex oSize(R"(^Const \w+ = (\d+))", std::regex::multiline);
    std::smatch oMatch;
    if (!std::regex_search(sSource, oMatch, oSize)) {
        state.SkipWithError((sName + " has no size constant").c_str());
        return nullptr;
    }
    sSource.replace(static_cast<std::size_t>(oMatch.position(1)), static_cast<std::size_t>(oMatch.length(1)),
                    std::to_string(lSize));
    GrammarParser oParser;
    const std::string sData = NBX_DATA_DIR;
    if (!oParser.LoadCompiledGrammar(sData + "/nbx.cgt")) {
        state.SkipWithError("cannot load the grammar table");
        return nullptr;
    }
    cProgram oProgram(oParser, sData + "/nbxres.vb");
    LineList lstLog;
    if (!oProgram.Compile(sSource, lstLog)) {
        std::string sError = sName + " does not compile:";
        for (const std::string& s : lstLog.Lines()) sError += " " + s;
        state.SkipWithError(sError.c_str());
        return nullptr;
    }
    return oProgram.GetByteCode();
}

// Runs the workload; sExpected (when not empty) is the output it must print.
void RunWorkload(benchmark::State& state, const std::string& sName, const std::string& sExpected) {
    const std::shared_ptr<cByteCode> oCode = Workload(state, sName, state.range(0));
    if (!oCode) return;
    cVirtualMachine vm;
    vm.SetRandomSeed(1);
    TextBuffer out;
    for (auto _ : state) {
        vm.Execute(*oCode, out);
        benchmark::DoNotOptimize(out.Text());
    }
    if (!sExpected.empty() && out.Text() != sExpected) {
        const std::string sError = "wrong output: " + out.Text();
        state.SkipWithError(sError.c_str());
    }
}

std::string Line(std::int64_t l) { return std::to_string(l) + "\r\n"; }

void BM_Loop(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    std::int64_t s = 0;
    for (std::int64_t i = 0; i < n; ++i) s += i % 7;
    RunWorkload(state, "loop", Line(s));
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Fib(benchmark::State& state) {
    std::int64_t a = 0, b = 1;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        const std::int64_t t = a + b;
        a = b;
        b = t;
    }
    RunWorkload(state, "fib", Line(a));
}

void BM_Strings(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    std::int64_t k = 0;
    for (std::int64_t i = 0; i < n; ++i)
        if ("k" + std::to_string(i % 100000) < std::string("k5")) ++k;
    RunWorkload(state, "strings", Line(k));
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Float(benchmark::State& state) {
    RunWorkload(state, "float", "");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Primes(benchmark::State& state) { RunWorkload(state, "primes", ""); }

BENCHMARK(BM_Loop)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fib)->Arg(25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strings)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Float)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Primes)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nbx

BENCHMARK_MAIN();
