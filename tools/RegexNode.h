#pragma once
// Syntax tree of a terminal's regular expression, as read from the grammar source.

#include <memory>
#include <vector>

#include "tools/CharClass.h"

namespace nbx {

struct RegexNode {
    enum class Kind { Set, Concat, Alternate, Star, Plus, Optional };

    Kind kind = Kind::Set;
    CharClass set;                                   // Kind::Set only
    std::vector<std::unique_ptr<RegexNode>> parts;   // operands, left to right

    static std::unique_ptr<RegexNode> MakeSet(CharClass s) {
        auto n = std::make_unique<RegexNode>();
        n->kind = Kind::Set;
        n->set = std::move(s);
        return n;
    }
    static std::unique_ptr<RegexNode> Make(Kind k) {
        auto n = std::make_unique<RegexNode>();
        n->kind = k;
        return n;
    }

    // True when the expression accepts the empty text.
    bool Nullable() const {
        switch (kind) {
            case Kind::Set: return false;
            case Kind::Star:
            case Kind::Optional: return true;
            case Kind::Plus: return parts.front()->Nullable();
            case Kind::Concat:
                for (const auto& p : parts) if (!p->Nullable()) return false;
                return true;
            case Kind::Alternate:
                for (const auto& p : parts) if (p->Nullable()) return true;
                return false;
        }
        return false;
    }
};

}  // namespace nbx
