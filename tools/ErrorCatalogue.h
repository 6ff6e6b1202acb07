#pragma once
// Where a parse with a grammar's table can meet a syntax error: the states in which some
// terminal can be the lookahead although the state has no action for it, each with a
// shortest input that brings the parser there and the tokens the state expects.

#include <cstddef>
#include <string>
#include <vector>

#include "grammar/GrammarTables.h"

namespace nbx {

struct ErrorCatalogue {
    struct Entry {
        int state = 0;
        std::vector<int> input;     // terminal symbol indices: a shortest input that reaches state
        std::vector<int> expected;  // terminals (and end of file) with an action in the state, ascending
        std::vector<int> unexpected;  // terminals that can be the lookahead there with no action, ascending
    };
    // By state. The search runs over the parser's own configurations (state stacks), by
    // increasing input length: at most kMaxConfigurations of them, each stack at most one
    // deeper than the table has states.
    static constexpr std::size_t kMaxConfigurations = 100000;
    std::vector<Entry> entries;
    bool complete = true;  // false when the bound stopped the search before it ran out of configurations

    // From a table (conflicts resolved or none).
    static ErrorCatalogue Build(const GrammarTables& tables);
    // Lines ended by '\n':
    //   State 3: after Id '='
    //     expected: Num '('
    static std::string Text(const GrammarTables& tables, const ErrorCatalogue& catalogue);
};

}  // namespace nbx
