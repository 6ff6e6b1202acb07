#pragma once
// Base of every object a token can carry in its Data: the engine's Reduction, or
// whatever node the caller stores in its place through CurrentReduction (the
// compiler's own parse-tree node, for instance). Callers recover their type with
// std::dynamic_pointer_cast.

#include <memory>
#include <typeinfo>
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

// Letting a node's members go, children first, is the cheapest tear-down, but it
// recurses once per level. Nodes count the levels in progress on their thread: up
// to kLevels deep they recurse, below that they fall back to a work list, so no
// tree, however deep, can exhaust a stack.
class ReleaseLevel {
public:
    static constexpr int kLevels = 200;
    // Enters one more level when that is allowed; Leave() must follow.
    static bool TryEnter() noexcept {
        if (tiDepth >= kLevels) return false;
        ++tiDepth;
        return true;
    }
    static void Leave() noexcept { --tiDepth; }

private:
    static inline thread_local int tiDepth = 0;
};

// pObject as a T (an object of type T or of a type derived from it), or nullptr,
// like dynamic_cast. Tree walks ask this for every node, so an object of exactly
// type T, the usual case, is recognised by comparing its type alone.
template <class T>
const T* ParseObjectCast(const ParseObject* pObject) noexcept {
    if (!pObject) return nullptr;
    if (typeid(*pObject) == typeid(T)) return static_cast<const T*>(pObject);
    return dynamic_cast<const T*>(pObject);
}
template <class T>
T* ParseObjectCast(ParseObject* pObject) noexcept {
    return const_cast<T*>(ParseObjectCast<T>(static_cast<const ParseObject*>(pObject)));
}
// The same for a shared reference, sharing its ownership.
template <class T>
std::shared_ptr<T> ParseObjectCast(const std::shared_ptr<ParseObject>& pObject) noexcept {
    T* p = ParseObjectCast<T>(pObject.get());
    return p ? std::shared_ptr<T>(pObject, p) : nullptr;
}

}  // namespace nbx
