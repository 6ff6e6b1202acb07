#pragma once
// One compiler node: an engine Reduction wrapped with the position at which the
// parse front saw it reduced (the start of the look-ahead token, so just past the
// construct). A nonterminal child's Data is its own cReduction, a terminal
// child's Data its text; code generation reads children by position.
//
// A node owns its subtree. Trees of real programs are very deep (a list of a
// million lines, thousands of nested brackets), so destroying one never recurses:
// the destructor detaches the children it alone owns and releases them from a
// work list.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/cSourceMap.h"
#include "grammar/ParseObject.h"
#include "grammar/Reduction.h"

namespace nbx {

class cReduction : public ParseObject {
public:
    // A token the parse front keeps for a node it builds itself: its text (UTF-8)
    // and where the tokenizer found it, start and just past its end.
    struct tLeaf {
        std::string_view sText;
        std::int32_t lLine = 0;
        std::int32_t lCol = 0;
        std::int32_t lEndLine = 0;
        std::int32_t lEndCol = 0;
    };
    // A child of such a node: exactly one of the two is set.
    struct tChild {
        const cReduction* pNode = nullptr;
        const tLeaf* pLeaf = nullptr;
    };

    cReduction() = default;
    cReduction(std::int32_t lRowAt, std::int32_t lColAt, std::shared_ptr<Reduction> oReduction)
        : lRow(lRowAt), lCol(lColAt), oData(std::move(oReduction)) {}
    // A node without an engine Reduction, built by the parse front from the engine's
    // BuildTree: the rule and its children, which live as long as the node (both in
    // the parse front's arena). Code generation reads it as it reads the other kind.
    cReduction(std::int32_t lRowAt, std::int32_t lColAt, std::int16_t iRule, const tChild* aChildren, std::int16_t iCount)
        : lRow(lRowAt), lCol(lColAt), maChildren(aChildren), miRule(iRule), miChildren(iCount) {}
    ~cReduction() override;
    cReduction(const cReduction&) = delete;
    cReduction& operator=(const cReduction&) = delete;

    std::int32_t lRow = 0;
    std::int32_t lCol = 0;
    std::shared_ptr<Reduction> oData;

    // The rule index the node was reduced by; -1 without a reduction or rule.
    std::int32_t RuleIndex() const {
        if (!oData) return miRule;
        if (!oData->ParentRule()) return -1;
        return oData->ParentRule()->TableIndex();
    }
    std::int32_t ChildCount() const { return oData ? oData->TokenCount() : miChildren; }
    // The child at pos is a nonterminal (symbol kind 0).
    bool ChildIsNonterminal(std::int32_t lPos) const;
    // The node held by the child at pos, or nullptr when there is none.
    const cReduction* ChildNode(std::int32_t lPos) const {
        if (!oData) return lPos >= 0 && lPos < miChildren ? maChildren[lPos].pNode : nullptr;
        const auto& oToken = oData->Tokens(lPos);
        if (!oToken) return nullptr;
        const auto* pObj = std::get_if<std::shared_ptr<ParseObject>>(&oToken->Data());
        return pObj ? ParseObjectCast<cReduction>(pObj->get()) : nullptr;
    }
    // The child at pos holds text (a terminal).
    bool ChildHasText(std::int32_t lPos) const;
    // The text of the child at pos, UTF-8; "" when it holds none.
    std::string ChildText(std::int32_t lPos) const;
    // The source from the first token under child lFrom to the last token under
    // child lTo, found on demand (only statements ask, so parsing pays nothing);
    // unknown when those children hold no token the tokenizer placed.
    tSourceSpan SpanOf(std::int32_t lFrom, std::int32_t lTo) const;
    tSourceSpan ChildSpan(std::int32_t lPos) const { return SpanOf(lPos, lPos); }
    tSourceSpan Span() const { return SpanOf(0, ChildCount() - 1); }

private:
    using WorkList = std::vector<std::shared_ptr<ParseObject>>;
    static void DetachChildren(Reduction& oReduction, WorkList& tWork);
    static void Dismantle(const std::shared_ptr<ParseObject>& oObj, WorkList& tWork);
    // The first (or with bLast the last) placed token under children lFrom..lTo:
    // false when there is none, else its start (first) or the position just past it
    // (last) in oAt.
    bool EdgeToken(std::int32_t lFrom, std::int32_t lTo, bool bLast, std::int32_t (&oAt)[2]) const;

    // Set for a node of the second kind only.
    const tChild* maChildren = nullptr;
    std::int16_t miRule = -1;
    std::int16_t miChildren = 0;
};

}  // namespace nbx
