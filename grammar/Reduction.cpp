#include "grammar/Reduction.h"

namespace nbx {

namespace {
const std::shared_ptr<Token> kNoToken;
}

Reduction::Reduction(std::shared_ptr<Rule> ParentRule, std::int16_t TokenCount)
    : mpRule(std::move(ParentRule)), mtTokens(TokenCount > 0 ? static_cast<std::size_t>(TokenCount) : 0) {}

Reduction::~Reduction() {
    std::vector<std::shared_ptr<ParseObject>> tChildren;
    HandOverChildren(tChildren);
    for (std::shared_ptr<ParseObject>& p : tChildren) ReleaseTree(std::move(p));
}

// Only children that nothing else shares are taken apart; a token or object the
// caller still holds keeps its subtree.
void Reduction::HandOverChildren(std::vector<std::shared_ptr<ParseObject>>& tOut) {
    for (std::shared_ptr<Token>& pToken : mtTokens) {
        if (pToken && pToken.use_count() == 1) {
            if (std::shared_ptr<ParseObject> pObject = pToken->DataObject()) {
                pToken->SetData(Token::DataValue());
                tOut.push_back(std::move(pObject));
            }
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

const std::shared_ptr<Token>& Reduction::Tokens(std::int32_t Index) const {
    if (Index < 0 || Index >= static_cast<std::int32_t>(mtTokens.size())) return kNoToken;
    return mtTokens[static_cast<std::size_t>(Index)];
}

void Reduction::SetToken(std::int32_t Index, std::shared_ptr<Token> TheToken) {
    if (Index < 0 || Index >= static_cast<std::int32_t>(mtTokens.size())) return;
    mtTokens[static_cast<std::size_t>(Index)] = std::move(TheToken);
}

}  // namespace nbx
