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

bool cReduction::ChildIsNonterminal(std::int32_t lPos) const {
    if (!oData) return ChildNode(lPos) != nullptr;
    const auto& oToken = oData->Tokens(lPos);
    return oToken && oToken->Kind() == kSymbolNonterminal;
}

bool cReduction::ChildHasText(std::int32_t lPos) const {
    if (!oData) return lPos >= 0 && lPos < miChildren && maChildren[lPos].pLeaf != nullptr;
    const auto& oToken = oData->Tokens(lPos);
    return oToken && std::holds_alternative<std::u16string>(oToken->Data());
}

std::string cReduction::ChildText(std::int32_t lPos) const {
    if (!oData) return ChildHasText(lPos) ? std::string(maChildren[lPos].pLeaf->sText) : std::string();
    const auto& oToken = oData->Tokens(lPos);
    return oToken ? oToken->DataText() : std::string();
}

// Walks down the outermost children without recursion: trees nest as deep as
// the program's brackets.
bool cReduction::EdgeToken(std::int32_t lFrom, std::int32_t lTo, bool bLast, std::int32_t (&oAt)[2]) const {
    struct tAt {
        const cReduction* pNode;
        std::int32_t lNext;
        std::int32_t lEnd;
    };
    const std::int32_t lStep = bLast ? -1 : 1;
    // A statement's edge lies some sixteen levels down (every operand climbs the
    // expression levels): a path that deep lives on the stack, a deeper one moves
    // to the heap.
    constexpr std::size_t kInline = 48;
    tAt aInline[kInline];
    std::vector<tAt> tHeap;
    tAt* pPath = aInline;
    std::size_t lCapacity = kInline;
    std::size_t lDepth = 0;
    // Called only when the path is full.
    auto fnGrow = [&]() {
        if (tHeap.empty()) tHeap.assign(aInline, aInline + kInline);
        tHeap.resize(lCapacity * 2);
        lCapacity = tHeap.size();
        pPath = tHeap.data();
    };
    pPath[lDepth++] = {this, bLast ? lTo : lFrom, bLast ? lFrom : lTo};
    while (lDepth > 0) {
        tAt& a = pPath[lDepth - 1];
        if ((bLast ? a.lNext < a.lEnd : a.lNext > a.lEnd) || a.lNext < 0 ||
            a.lNext >= a.pNode->ChildCount()) {
            --lDepth;
            continue;
        }
        const cReduction* pNode = a.pNode;
        const std::int32_t i = a.lNext;
        a.lNext += lStep;
        if (const cReduction* pChild = pNode->ChildNode(i)) {
            const std::int32_t n = pChild->ChildCount();
            if (lDepth == lCapacity) fnGrow();
            pPath[lDepth++] = {pChild, bLast ? n - 1 : 0, bLast ? 0 : n - 1};
            continue;
        }
        if (!pNode->oData) {
            if (const tLeaf* pLeaf = pNode->maChildren[i].pLeaf; pLeaf && pLeaf->lLine > 0) {
                oAt[0] = bLast ? pLeaf->lEndLine : pLeaf->lLine;
                oAt[1] = bLast ? pLeaf->lEndCol : pLeaf->lCol;
                return true;
            }
            continue;
        }
        const auto& oToken = pNode->oData->Tokens(i);
        if (!oToken || oToken->Line() <= 0) continue;
        oAt[0] = oToken->Line();
        oAt[1] = oToken->Column();
        if (bLast) {
            // The end as the tokenizer moved over the token's text: a carriage
            // return starts a line, a line feed takes no column.
            for (const char16_t c : oToken->DataUtf16()) {
                if (c == u'\r') {
                    ++oAt[0];
                    oAt[1] = 1;
                } else if (c != u'\n') {
                    ++oAt[1];
                }
            }
        }
        return true;
    }
    return false;
}

tSourceSpan cReduction::SpanOf(std::int32_t lFrom, std::int32_t lTo) const {
    std::int32_t aFirst[2] = {0, 0};
    std::int32_t aLast[2] = {0, 0};
    if (!EdgeToken(lFrom, lTo, false, aFirst) || !EdgeToken(lFrom, lTo, true, aLast)) return {};
    return {aFirst[0], aFirst[1], aLast[0], aLast[1]};
}

}  // namespace nbx
