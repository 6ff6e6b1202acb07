/*
 * Turns the parse tree nodes reachable from a list of roots into a display forest, and prints such
 * a forest as indented text. Both walks keep an explicit work stack and push right to left, so
 * nodes come off it left to right. A parent is stored before its children are pushed, so the
 * forest index they carry is valid when they link themselves to it.
 */
#include "inspect/ParseForest.h"

#include "inspect/FrontEndModel.h"
#include "inspect/cParseStepper.h"

namespace nbx {

namespace {

// "<E> ::= <E> '+' <T>" -> "<E>".
std::string LeftSide(const ParseTreeNode& oNode) {
    // A node without a rule has no left side to cut, so its full text serves. A rule text lacking
    // " ::=" also comes back whole, since find then yields npos.
    if (oNode.Rule < 0) return TreeNodeText(oNode);
    return oNode.Text.substr(0, oNode.Text.find(" ::="));
}

}  // namespace

tParseForest MakeParseForest(const ParseTree& oTree, const std::vector<std::int32_t>& tRoots, bool bFold) {
    const std::vector<ParseTreeNode>& tTree = oTree.Nodes();
    tParseForest o;
    o.tShownBy.assign(tTree.size(), -1);
    auto valid = [&](std::int32_t n) { return n >= 0 && static_cast<std::size_t>(n) < tTree.size(); };
    // Work stack of (tree node, parent forest node); no recursion for deep trees.
    std::vector<std::pair<std::int32_t, std::int32_t>> tWork;
    for (auto it = tRoots.rbegin(); it != tRoots.rend(); ++it)
        if (valid(*it)) tWork.emplace_back(*it, -1);
    while (!tWork.empty()) {
        auto [lTop, lParent] = tWork.back();
        tWork.pop_back();
        tForestNode oNode;
        oNode.tChain.push_back(lTop);
        std::int32_t lBottom = lTop;
        // With folding, E over T over Number gives the chain E, T, Number. Two children, none, or
        // a single child whose index is out of range end the chain.
        while (bFold && tTree[static_cast<std::size_t>(lBottom)].Children.size() == 1 &&
               valid(tTree[static_cast<std::size_t>(lBottom)].Children.front())) {
            lBottom = tTree[static_cast<std::size_t>(lBottom)].Children.front();
            oNode.tChain.push_back(lBottom);
        }
        const ParseTreeNode& oTop = tTree[static_cast<std::size_t>(lTop)];
        oNode.sText = lBottom == lTop ? TreeNodeText(oTop)
                                      : LeftSide(oTop) + " \xE2\x80\xA6 " +
                                            TreeNodeText(tTree[static_cast<std::size_t>(lBottom)]);
        const auto lIndex = static_cast<std::int32_t>(o.tNodes.size());
        // Must run before oNode is moved into tNodes, which takes tChain with it.
        for (const std::int32_t n : oNode.tChain) o.tShownBy[static_cast<std::size_t>(n)] = lIndex;
        if (lParent < 0) o.tRoots.push_back(lIndex);
        else o.tNodes[static_cast<std::size_t>(lParent)].tChildren.push_back(lIndex);
        // Children come from the chain's bottom; those of the nodes above it are already in the
        // chain.
        const std::vector<std::int32_t>& tKids = tTree[static_cast<std::size_t>(lBottom)].Children;
        o.tNodes.push_back(std::move(oNode));
        for (auto c = tKids.rbegin(); c != tKids.rend(); ++c)
            if (valid(*c)) tWork.emplace_back(*c, lIndex);
    }
    return o;
}

tParseForest WalkForest(const cParseStepper& oStepper, bool bFold) {
    return MakeParseForest(oStepper.Tree(), oStepper.StackNodes(), bFold);
}

std::string tParseForest::Text() const {
    std::string s;
    std::vector<std::pair<std::int32_t, std::size_t>> tWork;  // node, depth
    for (auto it = tRoots.rbegin(); it != tRoots.rend(); ++it) tWork.emplace_back(*it, 0);
    while (!tWork.empty()) {
        const auto [n, lDepth] = tWork.back();
        tWork.pop_back();
        const tForestNode& o = tNodes[static_cast<std::size_t>(n)];
        // Roots have depth 0, so a root's grandchild is indented four spaces.
        s += std::string(2 * lDepth, ' ') + o.sText + "\n";
        for (auto c = o.tChildren.rbegin(); c != o.tChildren.rend(); ++c) tWork.emplace_back(*c, lDepth + 1);
    }
    return s;
}

}  // namespace nbx
