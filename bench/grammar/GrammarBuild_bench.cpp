// Builds the LALR(1) tables of generated grammars in memory, the work `nbxgram` does
// before it writes a file: the expression grammars of 100 to 800 operator levels
// (<E0> ::= <E0> '+0' <E1> | <E1>; ...; <EN> ::= Id | '(' <E0> ')') and a grammar of the
// size and shape of a SQL dialect's (about 1,000 rules). All are written by
// bench/grammar/gen_grammar.py when the benchmark is built; compare-builders.sh times
// nbxgram beside GNU Bison on the same grammars. Each is built with and without the
// automaton for people to look at (every state's items and lookaheads), which the
// explaining views ask for and a plain table build does not.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tools/GrammarBuilder.h"

namespace nbx {
namespace {

std::string ReadGrammar(const std::string& name) {
    std::ifstream f(std::string(NBX_BENCH_GRAMMARS) + "/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void RunBuild(benchmark::State& state, const std::string& name, bool withAutomaton) {
    const std::string source = ReadGrammar(name);
    if (source.empty()) {
        state.SkipWithError(("no generated grammar " + name).c_str());
        return;
    }
    GrammarTables tables;
    LalrAutomaton automaton;
    std::vector<GrammarDiagnostic> diagnostics;
    for (auto _ : state) {
        diagnostics.clear();
        if (!GrammarBuilder::BuildTables(source, tables, diagnostics, withAutomaton ? &automaton : nullptr)) {
            state.SkipWithError(("the grammar does not build: " + GrammarBuilder::Format(diagnostics, name)).c_str());
            return;
        }
        benchmark::DoNotOptimize(tables.lalrStates.data());
    }
    state.counters["rules"] = static_cast<double>(tables.rules.size());
    state.counters["states"] = static_cast<double>(tables.lalrStates.size());
}

void BM_BuildLevels(benchmark::State& state) {
    RunBuild(state, "levels-" + std::to_string(state.range(0)) + ".grm", false);
}
BENCHMARK(BM_BuildLevels)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_BuildLevelsWithAutomaton(benchmark::State& state) {
    RunBuild(state, "levels-" + std::to_string(state.range(0)) + ".grm", true);
}
BENCHMARK(BM_BuildLevelsWithAutomaton)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_BuildSqlSized(benchmark::State& state) { RunBuild(state, "sql.grm", false); }
BENCHMARK(BM_BuildSqlSized)->Unit(benchmark::kMillisecond);

void BM_BuildSqlSizedWithAutomaton(benchmark::State& state) { RunBuild(state, "sql.grm", true); }
BENCHMARK(BM_BuildSqlSizedWithAutomaton)->Unit(benchmark::kMillisecond);

void BM_BuildDialect(benchmark::State& state) { RunBuild(state, "nbx.grm", false); }
BENCHMARK(BM_BuildDialect)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nbx

BENCHMARK_MAIN();
