#pragma once
// The parse tree of a text, built from the parse driver's steps: a shift makes a leaf
// for the token, a reduction a node for its rule over the nodes it pops. Nodes live
// in one array and name their children by index, so no tree, however deep, needs
// recursion to build, print or destroy.

#include <cstdint>
#include <string>
#include <vector>

#include "grammar/ParseSteps.h"

namespace nbx {

struct ParseTreeNode {
    std::int32_t Rule = -1;  // the rule's table index; -1 for a token
    std::string Text;        // the rule as the grammar writes it, or the token's symbol
    std::string TokenText;   // a token's text, UTF-8
    SourceSpan Span;         // an empty rule's node: empty, where its look-ahead starts
    std::vector<std::int32_t> Children;
};

class ParseTree {
public:
    // Adds one step; steps other than shifts and reductions change nothing.
    void Add(const ParseStep& oStep);
    const std::vector<ParseTreeNode>& Nodes() const { return mtNodes; }
    // The node of the latest reduction, or -1. After accept this is the root.
    std::int32_t Root() const { return mtOpen.empty() ? -1 : mtOpen.back(); }
    // Indented two spaces per level, a node per line:
    //   <E> ::= <E> '+' <T>  1:1-1:6
    //     Number "1"  1:1-1:2
    std::string Text() const;

private:
    std::vector<ParseTreeNode> mtNodes;
    std::vector<std::int32_t> mtOpen;  // nodes not yet under a parent, as on the state stack
};

}  // namespace nbx
