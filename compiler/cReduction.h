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
#include <vector>

#include "compiler/cSourceMap.h"
#include "grammar/ParseObject.h"
#include "grammar/Reduction.h"

namespace nbx {

class cReduction : public ParseObject {
public:
    cReduction() = default;
    cReduction(std::int32_t lRowAt, std::int32_t lColAt, std::shared_ptr<Reduction> oReduction)
        : lRow(lRowAt), lCol(lColAt), oData(std::move(oReduction)) {}
    ~cReduction() override;
    cReduction(const cReduction&) = delete;
    cReduction& operator=(const cReduction&) = delete;

    std::int32_t lRow = 0;
    std::int32_t lCol = 0;
    std::shared_ptr<Reduction> oData;

    // The rule index the node was reduced by; -1 without a reduction or rule.
    std::int32_t RuleIndex() const {
        if (!oData || !oData->ParentRule()) return -1;
        return oData->ParentRule()->TableIndex();
    }
    std::int32_t ChildCount() const { return oData ? oData->TokenCount() : 0; }
    // The child at pos is a nonterminal (symbol kind 0).
    bool ChildIsNonterminal(std::int32_t lPos) const;
    // The node held by the child at pos, or nullptr when there is none.
    const cReduction* ChildNode(std::int32_t lPos) const {
        if (!oData) return nullptr;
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
    // The first (or with bLast the last) placed token under children lFrom..lTo.
    const Token* EdgeToken(std::int32_t lFrom, std::int32_t lTo, bool bLast) const;
};

}  // namespace nbx
