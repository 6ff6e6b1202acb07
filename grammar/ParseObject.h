#pragma once
// Base of every object a token can carry in its Data: the engine's Reduction, or
// whatever node the caller stores in its place through CurrentReduction (the
// compiler's own parse-tree node, for instance). Callers recover their type with
// std::dynamic_pointer_cast.

namespace nbx {

class ParseObject {
public:
    virtual ~ParseObject() = default;
};

}  // namespace nbx
