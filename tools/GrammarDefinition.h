#pragma once
// The grammar as read from its source text: parameters, terminals with their expressions,
// nonterminals and rules, each remembering the source line it came from.

#include <memory>
#include <string>
#include <vector>

#include "grammar/Symbol.h"
#include "tools/RegexNode.h"

namespace nbx {

struct GrammarDiagnostic {
    int line = 0;  // 0 when no single source line is to blame
    std::string text;
    bool warning = false;
};

struct TerminalDef {
    std::string name;
    int kind = kSymbolTerminal;
    std::unique_ptr<RegexNode> expr;
    bool literal = false;  // defined by fixed texts only: wins ties against expressions
    int line = 0;
};

struct RuleDef {
    int lhs = 0;                 // index into GrammarDefinition::nonterminals
    struct Item { bool terminal; int index; };
    std::vector<Item> rhs;       // terminal: index into terminals; else into nonterminals
    int line = 0;
};

struct NonterminalDef {
    std::string name;
    int line = 0;                // first appearance
};

struct GrammarDefinition {
    std::string name, version, author, about;
    bool caseSensitive = true;
    int startNonterminal = -1;   // -1: the left-hand side of the first rule
    int startLine = 0;

    std::vector<TerminalDef> terminals;      // in order of first declaration or use
    std::vector<NonterminalDef> nonterminals;
    std::vector<RuleDef> rules;              // in source order: this is the rule table order
};

}  // namespace nbx
