#include "grammar/Reduction.h"

namespace nbx {

namespace {
const std::shared_ptr<Token> kNoToken;
}

Reduction::Reduction(std::shared_ptr<Rule> ParentRule, std::int16_t TokenCount)
    : mpRule(std::move(ParentRule)), mtTokens(TokenCount > 0 ? static_cast<std::size_t>(TokenCount) : 0) {}

const std::shared_ptr<Token>& Reduction::Tokens(std::int32_t Index) const {
    if (Index < 0 || Index >= static_cast<std::int32_t>(mtTokens.size())) return kNoToken;
    return mtTokens[static_cast<std::size_t>(Index)];
}

void Reduction::SetToken(std::int32_t Index, std::shared_ptr<Token> TheToken) {
    if (Index < 0 || Index >= static_cast<std::int32_t>(mtTokens.size())) return;
    mtTokens[static_cast<std::size_t>(Index)] = std::move(TheToken);
}

}  // namespace nbx
