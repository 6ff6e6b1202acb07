#pragma once
// A grammar's tables in the shape of the compiled grammar table file, as plain values:
// what the table builder makes and writes, and what a strict read of a file gives back
// (grammar/TableFile.h). Indices are the file's zero-based table indices; symbol kinds
// and action codes are the engine's own (Symbol.h, LRAction.h).

#include <string>
#include <vector>

#include "grammar/LRAction.h"
#include "grammar/Symbol.h"

namespace nbx {

struct GrammarTables {
    struct Symbol {  // name in UTF-8
        std::string name;
        int kind = 0;
        bool operator==(const Symbol&) const = default;
    };
    struct Rule {
        int nonterminal = 0;
        std::vector<int> symbols;
        bool operator==(const Rule&) const = default;
    };
    struct Edge {
        int charSet = 0;
        int target = 0;
        bool operator==(const Edge&) const = default;
    };
    struct DfaState {
        int acceptSymbol = -1;  // -1: not accepting
        std::vector<Edge> edges;
        bool operator==(const DfaState&) const = default;
    };
    struct Action {
        int symbol = 0;
        int action = 0;
        int target = 0;
        bool operator==(const Action&) const = default;
    };

    std::string name, version, author, about;  // UTF-8
    bool caseSensitive = true;
    int startSymbol = 0;
    int initialDfaState = 0;
    int initialLalrState = 0;

    std::vector<Symbol> symbols;
    std::vector<std::u16string> charSets;  // members in ascending order
    std::vector<Rule> rules;
    std::vector<DfaState> dfaStates;
    std::vector<std::vector<Action>> lalrStates;

    bool operator==(const GrammarTables&) const = default;
};

}  // namespace nbx
