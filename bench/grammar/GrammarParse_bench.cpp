// Tokenizes and parses generated 100,000-line programs, the way the compiler drives
// the engine: TrimReductions off, every message handled until accept. One benchmark
// uses a small expression and statement grammar of our own, the other the dialect's
// grammar when its source is there.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "grammar/GrammarParser.h"
#include "tools/GrammarBuilder.h"

namespace nbx {
namespace {

constexpr int kLines = 100000;

// NewLine is a terminal of its own and not white space, so it ends a statement. The NewLine after
// Wend is taken by <Line>, not by the While rule. The lists are left-recursive and <Lines> may be
// empty, which allows an empty loop body. Precedence comes from the rule layers: '<' binds
// loosest, then '+' and '-', then '*' and '/'.
const char* const kStatementGrammar = R"(
%name "Statements"; %case-sensitive false; %start <Program>;
token Identifier = {letter} {alnum}*;
token Number = {digit}+ | {digit}+ '.' {digit}+;
token String = '"' ({printable} - ["])* '"';
token NewLine = {cr} {lf} | {cr} | {lf};
whitespace Blank = [ \t]+;
comment-line Quote = "'";
<Program> ::= <Lines>;
<Lines> ::= <Lines> <Line> | ;
<Line> ::= <Statement> NewLine | NewLine;
<Statement> ::= Identifier '=' <Expr>
              | 'While' <Expr> NewLine <Lines> 'Wend'
              | 'Print' <Expr>;
<Expr> ::= <Expr> '<' <Add> | <Add>;
<Add> ::= <Add> '+' <Mul> | <Add> '-' <Mul> | <Mul>;
<Mul> ::= <Mul> '*' <Value> | <Mul> '/' <Value> | <Value>;
<Value> ::= Identifier | Number | String | '(' <Expr> ')';
)";

std::string StatementProgram() {
    std::string s;
    // i counts lines, not blocks: a pass writes five lines and adds 5, so 20,000 passes give
    // exactly kLines. Whoever adds a line to the block must raise the step with it.
    for (int i = 0; i < kLines;) {
        // The remainder limits the targets to 97 names, total0 to total96, while the number at the
        // end differs in every block. For i = 100 the line starts with total3 and subtracts 100.
        s += "total" + std::to_string(i % 97) + " = (alpha + 3.25) * beta - " + std::to_string(i) + " ' note\r\n";
        s += "While count < 10\r\n";
        s += "    Print \"step\" + count\r\n";
        s += "Wend\r\n";
        s += "\r\n";
        i += 5;
    }
    return s;
}

std::string DialectProgram() {
    static const char* const kBlock =
        "count = 1\r\n"
        "While count <= 5\r\n"
        "    print(\"The square of \" & cstr(count) & \" is \" & cstr(count * count))\r\n"
        "    count++\r\n"
        "Wend\r\n"
        "' A comment line\r\n"
        "If count Mod 2 = 0 Then print(\"even\") Else print(\"odd\")\r\n"
        "x = (count + 3) * 2 - 1\r\n"
        "If x < 3 Then\r\n"
        "    print(cstr(x) & \" is small\")\r\n"
        "ElseIf x < 5 Then\r\n"
        "    print(\"medium\")\r\n"
        "Else\r\n"
        "    print(\"large\")\r\n"
        "End If\r\n"
        "price = 2.5 * 3.0\r\n";
    // Must equal the number of lines in kBlock, since the loop below counts lines by it: 100,000 /
    // 16 = 6,250 whole copies.
    constexpr int kBlockLines = 16;
    std::string s;
    // Only whole blocks are added, so no While or If is cut off before its end.
    for (int i = 0; i + kBlockLines <= kLines; i += kBlockLines) s += kBlock;
    return s;
}

// Builds the grammar into a table file and loads it; "" on success, else why not.
std::string Load(GrammarParser& p, const std::string& sSource) {
    const std::string sPath = "nbx_grammar_bench.cgt";
    std::string sErrors;
    if (!BuildGrammarFile(sSource, sPath, sErrors)) return "grammar does not build: " + sErrors;
    // The result is kept first so that the table file is removed whether or not it loaded.
    const bool bLoaded = p.LoadCompiledGrammar(sPath);
    std::remove(sPath.c_str());
    return bLoaded ? std::string() : "table does not load";
}

// Parses the whole text; the number of reductions, or -1 unless it is accepted.
long ParseAll(GrammarParser& p, const std::string& sText) {
    // Opening the text again starts a new parse, which lets one loaded parser serve the check and
    // all timed rounds.
    p.OpenTextString(sText);
    p.SetTrimReductions(false);
    long lReductions = 0;
    for (;;) {
        switch (p.Parse()) {
        case GrammarParser::MessageTokenRead:
        case GrammarParser::MessageCommentLineRead:
        case GrammarParser::MessageCommentBlockRead: break;
        case GrammarParser::MessageReduction: ++lReductions; break;
        case GrammarParser::MessageAccept: return lReductions;
        // Anything but the messages above, such as an error, ends the parse here, so a text that
        // is refused cannot keep the loop turning.
        default: return -1;
        }
    }
}

void RunParse(benchmark::State& state, const std::string& sGrammar, const std::string& sText) {
    GrammarParser p;
    const std::string sWhy = Load(p, sGrammar);
    if (!sWhy.empty()) {
        state.SkipWithError(sWhy.c_str());
        return;
    }
    // One parse outside the timing proves that the text is accepted and supplies the reduction
    // count reported below. Only a negative result means failure.
    const long lReductions = ParseAll(p, sText);
    if (lReductions < 0) {
        state.SkipWithError("the generated program does not parse");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ParseAll(p, sText));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sText.size()));
    // Lines in one parse, not over all iterations. It holds for both texts because both generators
    // produce exactly kLines lines.
    state.counters["lines"] = kLines;
    state.counters["reductions"] = static_cast<double>(lReductions);
}

void BM_ParseStatementProgram(benchmark::State& state) {
    // Static because the library may call a benchmark function several times while it settles the
    // iteration count; the text is then built just once.
    static const std::string sText = StatementProgram();
    RunParse(state, kStatementGrammar, sText);
}
BENCHMARK(BM_ParseStatementProgram)->Unit(benchmark::kMillisecond);

void BM_ParseDialectProgram(benchmark::State& state) {
    std::ifstream f(NBX_DIALECT_GRAMMAR, std::ios::binary);
    if (!f) {
        state.SkipWithError("the dialect grammar source is missing");
        return;
    }
    std::ostringstream ss;
    // Reads the whole grammar source at once, with its line ends unchanged because the file was
    // opened as binary.
    ss << f.rdbuf();
    static const std::string sText = DialectProgram();
    RunParse(state, ss.str(), sText);
}
BENCHMARK(BM_ParseDialectProgram)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nbx

BENCHMARK_MAIN();
