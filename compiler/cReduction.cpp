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
    if (!oData) return false;
    const auto& oToken = oData->Tokens(lPos);
    return oToken && oToken->Kind() == kSymbolNonterminal;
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

// Walks down the outermost children without recursion: trees nest as deep as
// the program's brackets.
const Token* cReduction::EdgeToken(std::int32_t lFrom, std::int32_t lTo, bool bLast) const {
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
        if (a.pNode->oData == nullptr || (bLast ? a.lNext < a.lEnd : a.lNext > a.lEnd) || a.lNext < 0 ||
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
        const auto& oToken = pNode->oData->Tokens(i);
        if (oToken && oToken->Line() > 0) return oToken.get();
    }
    return nullptr;
}

tSourceSpan cReduction::SpanOf(std::int32_t lFrom, std::int32_t lTo) const {
    const Token* pFirst = EdgeToken(lFrom, lTo, false);
    const Token* pLast = EdgeToken(lFrom, lTo, true);
    if (!pFirst || !pLast) return {};
    // The end as the tokenizer moved over the last token's text: a carriage
    // return starts a line, a line feed takes no column.
    tSourceSpan o{pFirst->Line(), pFirst->Column(), pLast->Line(), pLast->Column()};
    for (const char16_t c : pLast->DataUtf16()) {
        if (c == u'\r') {
            ++o.lLastLine;
            o.lLastCol = 1;
        } else if (c != u'\n') {
            ++o.lLastCol;
        }
    }
    return o;
}

}  // namespace nbx
