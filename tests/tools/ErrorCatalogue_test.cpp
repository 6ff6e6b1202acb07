// The error catalogue: the states where a syntax error can happen, each with a shortest
// input that reaches it and the tokens it expects. Worked out by hand for a small grammar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Build.h"
#include "NbxgramRun.h"
#include "tools/ErrorCatalogue.h"
#include "tools/GrammarBuilder.h"

namespace nbx::test {
namespace {

// States: 0 start; 0 -Id-> 1 -'='-> 3; 0 -<S>-> 2 (accept); 3 -Num-> 4; 3 -<E>-> 5;
// 5 -'+'-> 6 -Num-> 7.
const char* const kAssign =
    "%start <S>;\n"
    "token Num = {digit}+;\n"
    "token Id = {letter}+;\n"
    "<S> ::= Id '=' <E>;\n"
    "<E> ::= <E> '+' Num | Num;\n";

std::vector<std::string> Names(const GrammarTables& t, const std::vector<int>& symbols) {
    std::vector<std::string> names;
    for (int s : symbols) names.push_back(t.symbols[static_cast<std::size_t>(s)].name);
    return names;
}

TEST(ErrorCatalogue, EveryStateWhereAnErrorCanHappenWithAShortestInput) {
    const GrammarTables t = MustBuild(kAssign);
    const ErrorCatalogue c = ErrorCatalogue::Build(t);
    struct Expect {
        int state;
        std::vector<std::string> input, expected;
    };
    // States 2 and 5 are entered only by a goto after a reduction, on lookaheads they
    // have an action for, so no error is ever found there.
    const Expect expected[] = {
        {0, {}, {"Id"}},
        {1, {"Id"}, {"="}},
        {3, {"Id", "="}, {"Num"}},
        {4, {"Id", "=", "Num"}, {"EOF", "+"}},
        {6, {"Id", "=", "Num", "+"}, {"Num"}},
        {7, {"Id", "=", "Num", "+", "Num"}, {"EOF", "+"}},
    };
    ASSERT_EQ(c.entries.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ErrorCatalogue::Entry& e = c.entries[i];
        EXPECT_EQ(e.state, expected[i].state) << i;
        EXPECT_EQ(Names(t, e.input), expected[i].input) << e.state;
        EXPECT_EQ(Names(t, e.expected), expected[i].expected) << e.state;
        // What can come instead: every other token of the tokenizer (the state is entered
        // by a shift, after which anything may follow).
        EXPECT_EQ(e.expected.size() + e.unexpected.size(), 5u) << e.state;
    }
    EXPECT_TRUE(c.complete);

    const std::string text = ErrorCatalogue::Text(t, c);
    EXPECT_EQ(text,
              "State 0: at the start\n  expected: Id\n"
              "State 1: after Id\n  expected: =\n"
              "State 3: after Id =\n  expected: Num\n"
              "State 4: after Id = Num\n  expected: (EOF) '+'\n"
              "State 6: after Id = Num '+'\n  expected: Num\n"
              "State 7: after Id = Num '+' Num\n  expected: (EOF) '+'\n");

    const std::string grm = ScratchPath("assign.grm");
    WriteBytes(grm, kAssign);
    const CliRun r = Nbxgram("--list-errors " + Quote(grm));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, text);
}

TEST(ErrorCatalogue, AConflictingGrammarIsCataloguedWithItsResolvedTable) {
    // With the shift taken, the ambiguous sum's stacks grow to the right; the catalogue
    // still ends, and the state after a complete sum is one where an error can happen.
    GrammarTables t;
    std::vector<GrammarDiagnostic> d;
    ASSERT_TRUE(GrammarBuilder::BuildTables("<E> ::= <E> '+' <E> | 'n';\n", t, d, nullptr, GrammarBuilder::Conflicts::Resolve));
    const ErrorCatalogue c = ErrorCatalogue::Build(t);
    std::vector<int> states;
    for (const auto& e : c.entries) states.push_back(e.state);
    // 0 start, 1 after n, 3 after E '+'; 2 and 4 only follow reductions on (EOF) or '+'.
    EXPECT_EQ(states, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(Names(t, c.entries[2].input), (std::vector<std::string>{"n", "+"}));
}

}  // namespace
}  // namespace nbx::test
