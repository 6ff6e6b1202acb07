/*
 * Bounds-checked access by position: reads outside the stack give one shared empty pointer, and
 * writes there are dropped.
 */
#include "grammar/TokenStack.h"

namespace nbx {

namespace {
// Handed out by reference, so it must outlive the calls.
const std::shared_ptr<Token> kNoToken;
}

const std::shared_ptr<Token>& TokenStack::NoToken() { return kNoToken; }

const std::shared_ptr<Token>& TokenStack::Member(std::int32_t Index) const {
    if (Index < 0 || Index >= Count()) return kNoToken;
    return mtTokens[static_cast<std::size_t>(Index)];
}

void TokenStack::SetMember(std::int32_t Index, std::shared_ptr<Token> TheToken) {
    if (Index < 0 || Index >= Count()) return;
    mtTokens[static_cast<std::size_t>(Index)] = std::move(TheToken);
}

}  // namespace nbx
