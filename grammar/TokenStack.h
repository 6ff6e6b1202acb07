#pragma once
// A stack of shared tokens; position 0 is the bottom. Reads out of range give an
// empty reference.

#include <cstdint>
#include <memory>
#include <vector>

#include "grammar/Token.h"

namespace nbx {

class TokenStack {
public:
    std::int32_t Count() const { return static_cast<std::int32_t>(mtTokens.size()); }
    void Push(std::shared_ptr<Token> TheToken) { mtTokens.push_back(std::move(TheToken)); }
    std::shared_ptr<Token> Pop();
    const std::shared_ptr<Token>& Top() const;
    const std::shared_ptr<Token>& Member(std::int32_t Index) const;
    void SetMember(std::int32_t Index, std::shared_ptr<Token> TheToken);
    void Clear() { mtTokens.clear(); }

private:
    std::vector<std::shared_ptr<Token>> mtTokens;
};

}  // namespace nbx
