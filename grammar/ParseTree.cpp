/*
 * Builds a parse tree bottom-up from recorded steps and prints it. Add appends nodes to mtNodes
 * and keeps in mtOpen the indexes of those without a parent; a reduction replaces the last of
 * these with their new parent. Steps must arrive in parse order, since children are found by
 * position alone.
 */
#include "grammar/ParseTree.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace nbx {

void ParseTree::Add(const ParseStep& oStep) {
    if (oStep.What == ParseStep::Kind::Shift) {
        ParseTreeNode oLeaf;
        oLeaf.Text = oStep.Lookahead;
        oLeaf.TokenText = oStep.LookaheadText;
        oLeaf.Span = oStep.LookaheadSpan;
        // The index is taken before the push, so it is the slot the leaf is about to fill.
        mtOpen.push_back(static_cast<std::int32_t>(mtNodes.size()));
        mtNodes.push_back(std::move(oLeaf));
    } else if (oStep.What == ParseStep::Kind::Reduce) {
        ParseTreeNode oNode;
        oNode.Rule = oStep.Rule;
        oNode.Text = oStep.RuleText;
        // A sound table never reduces more than the stack holds; a damaged one gets
        // the children there are.
        const std::size_t n = std::min(static_cast<std::size_t>(std::max(oStep.RuleLength, 0)), mtOpen.size());
        // Copied from the end of mtOpen in stack order, so children stand left to right: with 0,
        // 3, 4, 5 open and a rule of length 3, the node gets 3, 4, 5 and 0 stays open.
        oNode.Children.assign(mtOpen.end() - static_cast<std::ptrdiff_t>(n), mtOpen.end());
        mtOpen.resize(mtOpen.size() - n);
        // The span runs from the first child that covers text to the last one.
        const SourceSpan* pFirst = nullptr;
        const SourceSpan* pLast = nullptr;
        for (const std::int32_t c : oNode.Children) {
            const SourceSpan& oSpan = mtNodes[static_cast<std::size_t>(c)].Span;
            // Children of empty rules are skipped, as their position is that of a look-ahead and
            // could stretch the span over blank space.
            if (oSpan.StartLine == oSpan.EndLine && oSpan.StartColumn == oSpan.EndColumn) continue;
            if (pFirst == nullptr) pFirst = &oSpan;
            pLast = &oSpan;
        }
        if (pFirst != nullptr) {
            // Copied by value, because the push_back below may move the nodes these pointers refer
            // to.
            oNode.Span = {pFirst->StartLine, pFirst->StartColumn, pLast->EndLine, pLast->EndColumn};
        } else {
            const SourceSpan& oAt = oStep.LookaheadSpan;
            oNode.Span = {oAt.StartLine, oAt.StartColumn, oAt.StartLine, oAt.StartColumn};
        }
        mtOpen.push_back(static_cast<std::int32_t>(mtNodes.size()));
        mtNodes.push_back(std::move(oNode));
    }
}

std::string ParseTree::Text() const {
    std::string s;
    if (Root() < 0) return s;
    std::vector<std::pair<std::int32_t, std::size_t>> tWork{{Root(), 0}};  // node, depth
    while (!tWork.empty()) {
        const auto [lNode, lDepth] = tWork.back();
        tWork.pop_back();
        const ParseTreeNode& oNode = mtNodes[static_cast<std::size_t>(lNode)];
        s.append(2 * lDepth, ' ');
        s += oNode.Text;
        if (oNode.Rule < 0) s += " " + QuotedText(oNode.TokenText);
        s += "  " + SpanText(oNode.Span) + "\n";
        // Pushed last child first, so the first child is popped next and its whole subtree is
        // printed before its siblings.
        for (auto it = oNode.Children.rbegin(); it != oNode.Children.rend(); ++it) tWork.emplace_back(*it, lDepth + 1);
    }
    return s;
}

}  // namespace nbx
