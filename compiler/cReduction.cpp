#include "compiler/cReduction.h"

namespace nbx {

cReduction::~cReduction() {
    if (!oData || oData.use_count() != 1) return;
    if (ReleaseLevel::TryEnter()) {
        oData.reset();
        ReleaseLevel::Leave();
        return;
    }
    WorkList tWork;
    DetachChildren(*oData, tWork);
    while (!tWork.empty()) {
        std::shared_ptr<ParseObject> oObj = std::move(tWork.back());
        tWork.pop_back();
        // Emptied before it is released, so its own destructor finds no children.
        Dismantle(oObj, tWork);
    }
}

// Moves the objects that only this reduction's tokens hold onto the work list.
// Tokens or objects shared with someone else are left alone: they live on.
void cReduction::DetachChildren(Reduction& oReduction, WorkList& tWork) {
    for (std::int32_t i = 0; i < oReduction.TokenCount(); ++i) {
        const std::shared_ptr<Token>& oToken = oReduction.Tokens(i);
        if (!oToken || oToken.use_count() != 1) continue;
        std::shared_ptr<ParseObject> oChild = oToken->DataObject();
        if (!oChild) continue;
        oToken->SetData(std::monostate{});
        tWork.push_back(std::move(oChild));
    }
}

void cReduction::Dismantle(const std::shared_ptr<ParseObject>& oObj, WorkList& tWork) {
    if (oObj.use_count() != 1) return;
    if (auto* pNode = ParseObjectCast<cReduction>(oObj.get())) {
        if (pNode->oData && pNode->oData.use_count() == 1) DetachChildren(*pNode->oData, tWork);
    } else if (auto* pRed = ParseObjectCast<Reduction>(oObj.get())) {
        DetachChildren(*pRed, tWork);
    }
}

std::int32_t cReduction::RuleIndex() const {
    if (!oData || !oData->ParentRule()) return -1;
    return oData->ParentRule()->TableIndex();
}

std::int32_t cReduction::ChildCount() const { return oData ? oData->TokenCount() : 0; }

bool cReduction::ChildIsNonterminal(std::int32_t lPos) const {
    if (!oData) return false;
    const auto& oToken = oData->Tokens(lPos);
    return oToken && oToken->Kind() == 0;
}

const cReduction* cReduction::ChildNode(std::int32_t lPos) const {
    if (!oData) return nullptr;
    const auto& oToken = oData->Tokens(lPos);
    if (!oToken) return nullptr;
    const auto* pObj = std::get_if<std::shared_ptr<ParseObject>>(&oToken->Data());
    return pObj ? ParseObjectCast<cReduction>(pObj->get()) : nullptr;
}

bool cReduction::ChildHasText(std::int32_t lPos) const {
    if (!oData) return false;
    const auto& oToken = oData->Tokens(lPos);
    return oToken && std::holds_alternative<std::u16string>(oToken->Data());
}

std::string cReduction::ChildText(std::int32_t lPos) const {
    if (!oData) return std::string();
    const auto& oToken = oData->Tokens(lPos);
    return oToken ? oToken->DataText() : std::string();
}

tSourceSpan cReduction::ChildSpan(std::int32_t lPos) const {
    if (!oData || lPos < 0 || lPos >= oData->TokenCount()) return {};
    const auto& oToken = oData->Tokens(lPos);
    if (!oToken) return {};
    if (const cReduction* pNode = ChildNode(lPos)) return pNode->oSpan;
    if (oToken->Line() <= 0) return {};
    // The end as the tokenizer would have moved over the text: a carriage
    // return starts a line, a line feed takes no column.
    tSourceSpan o{oToken->Line(), oToken->Column(), oToken->Line(), oToken->Column()};
    for (const char16_t c : oToken->DataUtf16()) {
        if (c == u'\r') {
            ++o.lLastLine;
            o.lLastCol = 1;
        } else if (c != u'\n') {
            ++o.lLastCol;
        }
    }
    return o;
}

tSourceSpan cReduction::SpanOf(std::int32_t lFrom, std::int32_t lTo) const {
    tSourceSpan o;
    for (std::int32_t i = lFrom; i <= lTo; ++i) {
        const tSourceSpan c = ChildSpan(i);
        if (!c.IsKnown()) continue;
        if (!o.IsKnown()) {
            o = c;
        } else {
            o.lLastLine = c.lLastLine;
            o.lLastCol = c.lLastCol;
        }
    }
    return o;
}

}  // namespace nbx
