#pragma once
// Test helper: runs the grammar engine with the built nbx.cgt over a text the way the
// compiler's parse front does (CR LF appended, reductions untrimmed, every reduction
// wrapped into a node that records the engine's position) and flattens the result into
// short strings that a test can compare in one assertion.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/NbxRules.h"
#include "grammar/GrammarParser.h"

namespace nbx::dialect_test {

// Where the build puts nbx.cgt, nbxres.vb and start.txt.
std::string DataPath(const std::string& sFile);

// The engine with nbx.cgt loaded once for the whole test program.
GrammarParser& Engine();

// One reduction as the parse front would wrap it.
struct Node : ParseObject {
    std::shared_ptr<Reduction> oData;
    std::int32_t lRow = 0;
    std::int32_t lCol = 0;
    int iOrder = 0;  // 0 for the first reduction of the parse, then 1, 2, ...
};

struct ParseResult {
    std::int32_t iMessage = 0;  // MessageAccept or the error message that stopped the parse
    std::int32_t lLine = 0;     // the engine's position when it stopped
    std::int32_t lCol = 0;
    std::string sBadToken;      // text of the current token after an error
    std::string sExpected;      // names of the expected tokens, sorted, blank-separated
    std::shared_ptr<Node> oRoot;
};

// Parses sText followed by CR LF, as the parse front does.
ParseResult ParseText(std::string_view sText);

// The tree as rule indices. A node prints as its rule index followed by its children in
// parentheses; a node with exactly one printed child prints as "rule.child". Terminals
// print only when their text is read by the compiler (names and literals), in single
// quotes; keywords, punctuation and line breaks are left out. With bElidePasses, the
// expression pass rules (a level handing its single operand on to the next level) print
// as their child alone, so that an expression shows only its operators and values.
std::string Flatten(const std::shared_ptr<Node>& oNode, bool bElidePasses = true);

// "rule:row" for each node of the given rules, in the order they were reduced.
std::string RowsOf(const std::shared_ptr<Node>& oRoot, const std::vector<int>& tRules);

// Every node of the tree, depth first, parents before children.
std::vector<std::shared_ptr<Node>> AllNodes(const std::shared_ptr<Node>& oRoot);

// The node held by child i of a node, or nullptr when that child is a terminal.
std::shared_ptr<Node> Child(const std::shared_ptr<Node>& oNode, int i);
// The text of child i, "" when it is a nonterminal.
std::string ChildText(const std::shared_ptr<Node>& oNode, int i);
int RuleOf(const std::shared_ptr<Node>& oNode);

}  // namespace nbx::dialect_test
