#pragma once
// The tree that grows during a parse walk: only what the steps taken so far have
// reduced, the nodes on the parse stack as a forest (bottom of the stack first),
// optionally with each chain of one-child nodes folded into one node.
//
// It is made from the walk's own tree (cParseStepper, which builds it step by
// step and rebuilds it by replay on a step back), in time linear in its nodes.
// A folded node is named by its chain's bottom node, which stays the same while
// reductions add to the chain above it, so a front end can keep what it drew of
// a node from one step to the next.

#include <cstdint>
#include <string>
#include <vector>

#include "grammar/ParseTree.h"

namespace nbx {

class cParseStepper;

struct tForestNode {
    // The chain of tree nodes this node stands for, top first; one node when
    // unfolded or when it has no one-child chain.
    std::vector<std::int32_t> tChain;
    std::vector<std::int32_t> tChildren;  // forest node indices
    // The top node's text (TreeNodeText); folded, the top's left side, "…" and
    // the bottom's text: "<Expression> … Number \"1\"".
    std::string sText;
    std::int32_t Top() const { return tChain.front(); }
    std::int32_t Bottom() const { return tChain.back(); }
};

struct tParseForest {
    std::vector<tForestNode> tNodes;
    std::vector<std::int32_t> tRoots;  // forest node indices, the bottom of the stack first
    // Per tree node, the forest node that shows it, -1 for one not shown.
    std::vector<std::int32_t> tShownBy;
    // Every node and its children on a line, indented two spaces per level.
    std::string Text() const;
};

// The forest of the tree nodes under tRoots.
tParseForest MakeParseForest(const ParseTree& oTree, const std::vector<std::int32_t>& tRoots, bool bFold);
// The forest of a walk: the stepper's tree under the nodes on its stack.
tParseForest WalkForest(const cParseStepper& oStepper, bool bFold);

}  // namespace nbx
