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
    std::shared_ptr<Token> Pop() {
        if (mtTokens.empty()) return nullptr;
        std::shared_ptr<Token> p = std::move(mtTokens.back());
        mtTokens.pop_back();
        return p;
    }
    const std::shared_ptr<Token>& Top() const { return mtTokens.empty() ? NoToken() : mtTokens.back(); }
    const std::shared_ptr<Token>& Member(std::int32_t Index) const;
    // The token lDepth places below the top (0: the top itself).
    const std::shared_ptr<Token>& Below(std::size_t lDepth) const {
        return lDepth < mtTokens.size() ? mtTokens[mtTokens.size() - 1 - lDepth] : NoToken();
    }
    void SetMember(std::int32_t Index, std::shared_ptr<Token> TheToken);
    void Clear() { mtTokens.clear(); }

private:
    static const std::shared_ptr<Token>& NoToken();
    std::vector<std::shared_ptr<Token>> mtTokens;
};

}  // namespace nbx
