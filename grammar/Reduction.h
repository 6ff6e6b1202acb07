#pragma once
// One node of the parse tree, made when the parse driver reduces a rule: the rule
// and one child token per right-hand-side symbol. A terminal child holds its text,
// a nonterminal child its own Reduction or the caller's replacement object.

#include <cstdint>
#include <memory>
#include <vector>

#include "grammar/ParseObject.h"
#include "grammar/Rule.h"
#include "grammar/Token.h"

namespace nbx {

class Reduction : public ParseObject {
public:
    Reduction(std::shared_ptr<Rule> ParentRule, std::int16_t TokenCount);
    ~Reduction() override;
    Reduction(const Reduction&) = delete;
    Reduction& operator=(const Reduction&) = delete;

    const std::shared_ptr<Rule>& ParentRule() const { return mpRule; }
    std::int16_t TokenCount() const { return miCount; }
    // Child Index in right-hand-side order; empty when out of range.
    const std::shared_ptr<Token>& Tokens(std::int32_t Index) const {
        if (Index < 0 || Index >= miCount) return NoToken();
        return (mpHeap ? mpHeap.get() : maInline)[Index];
    }

    // Free for the caller; the engine never reads or writes it.
    std::int16_t Tag() const { return miTag; }
    void SetTag(std::int16_t iTag) { miTag = iTag; }

    // For the parse driver.
    void SetToken(std::int32_t Index, std::shared_ptr<Token> TheToken);

    void HandOverChildren(std::vector<std::shared_ptr<ParseObject>>& tOut) override;

private:
    static const std::shared_ptr<Token>& NoToken();
    std::shared_ptr<Token>* Children() { return mpHeap ? mpHeap.get() : maInline; }

    // Most rules have one to three symbols; their children live inside the object,
    // saving an allocation for each of the many reductions of a long program.
    static constexpr std::int16_t kInline = 3;
    std::shared_ptr<Rule> mpRule;
    std::shared_ptr<Token> maInline[kInline];
    std::unique_ptr<std::shared_ptr<Token>[]> mpHeap;
    std::int16_t miCount = 0;
    std::int16_t miTag = 0;
};

}  // namespace nbx
