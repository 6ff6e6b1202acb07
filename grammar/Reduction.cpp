#include "grammar/Reduction.h"

namespace nbx {

namespace {
const std::shared_ptr<Token> kNoToken;
}

Reduction::Reduction(std::shared_ptr<Rule> ParentRule, std::int16_t TokenCount)
    : mpRule(std::move(ParentRule)), miCount(TokenCount > 0 ? TokenCount : std::int16_t{0}) {
    if (miCount > kInline) mpHeap = std::make_unique<std::shared_ptr<Token>[]>(static_cast<std::size_t>(miCount));
}

Reduction::~Reduction() {
    std::shared_ptr<Token>* pChildren = Children();
    if (ReleaseLevel::TryEnter()) {
        for (std::int16_t i = 0; i < miCount; ++i) pChildren[i].reset();
        ReleaseLevel::Leave();
        return;
    }
    // Only a child object that nothing else holds would be destroyed with this one,
    // and could start a deep recursion; the usual tree has handed its children
    // over already, so the work list is made only when needed.
    std::vector<std::shared_ptr<ParseObject>> tChildren;
    for (std::int16_t i = 0; i < miCount; ++i) {
        std::shared_ptr<Token>& pToken = pChildren[i];
        if (pToken && pToken.use_count() == 1) {
            const auto* pObject = std::get_if<std::shared_ptr<ParseObject>>(&pToken->Data());
            if (pObject && pObject->use_count() == 1) tChildren.push_back(pToken->TakeDataObject());
        }
        pToken.reset();
    }
    for (std::shared_ptr<ParseObject>& p : tChildren) ReleaseTree(std::move(p));
}

// Only children that nothing else shares are taken apart; a token or object the
// caller still holds keeps its subtree.
void Reduction::HandOverChildren(std::vector<std::shared_ptr<ParseObject>>& tOut) {
    std::shared_ptr<Token>* pChildren = Children();
    for (std::int16_t i = 0; i < miCount; ++i) {
        std::shared_ptr<Token>& pToken = pChildren[i];
        if (pToken && pToken.use_count() == 1) {
            if (std::shared_ptr<ParseObject> pObject = pToken->TakeDataObject()) tOut.push_back(std::move(pObject));
        }
        pToken.reset();
    }
}

void ReleaseTree(std::shared_ptr<ParseObject> pRoot) {
    std::vector<std::shared_ptr<ParseObject>> tPending;
    tPending.push_back(std::move(pRoot));
    while (!tPending.empty()) {
        std::shared_ptr<ParseObject> p = std::move(tPending.back());
        tPending.pop_back();
        if (p && p.use_count() == 1) p->HandOverChildren(tPending);
        // p goes here with its children already handed over: a shallow destruction.
    }
}

const std::shared_ptr<Token>& Reduction::NoToken() { return kNoToken; }

void Reduction::SetToken(std::int32_t Index, std::shared_ptr<Token> TheToken) {
    if (Index < 0 || Index >= miCount) return;
    Children()[Index] = std::move(TheToken);
}

}  // namespace nbx
