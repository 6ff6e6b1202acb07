#pragma once
// Base of every object a token can carry in its Data: the engine's Reduction, or
// whatever node the caller stores in its place through CurrentReduction (the
// compiler's own parse-tree node, for instance). Callers recover their type with
// std::dynamic_pointer_cast.

#include <memory>
#include <vector>

namespace nbx {

class ParseObject {
public:
    virtual ~ParseObject() = default;

    // Moves the objects this one owns below it in the tree into tOut and lets go of
    // them. A parse tree can be as deep as the program is long, so trees are torn
    // down with a work list instead of recursion; a caller's node that holds other
    // tree objects overrides this to hand them over.
    virtual void HandOverChildren(std::vector<std::shared_ptr<ParseObject>>& tOut) { (void)tOut; }
};

// Destroys pRoot and everything only it keeps alive, without deep recursion.
void ReleaseTree(std::shared_ptr<ParseObject> pRoot);

}  // namespace nbx
