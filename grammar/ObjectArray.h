#pragma once
// A growable array of shared object references with numbered slots; a slot may be
// empty. Indexed reads out of range give an empty reference and indexed writes out
// of range are ignored, so a malformed grammar table can never index past the end.

#include <cstdint>
#include <memory>
#include <vector>

#include "common/Host.h"

namespace nbx {

template <class T>
class ObjectArray {
public:
    std::int32_t Count() const { return static_cast<std::int32_t>(mtItems.size()); }

    const std::shared_ptr<T>& Member(std::int32_t Index) const {
        static const std::shared_ptr<T> kNothing;
        if (Index < 0 || Index >= Count()) return kNothing;
        return mtItems[static_cast<std::size_t>(Index)];
    }
    // Raw access for hot loops; nullptr when out of range or empty.
    T* Get(std::int32_t Index) const {
        if (Index < 0 || Index >= Count()) return nullptr;
        return mtItems[static_cast<std::size_t>(Index)].get();
    }
    void SetMember(std::int32_t Index, std::shared_ptr<T> Obj) {
        if (Index < 0 || Index >= Count()) return;
        mtItems[static_cast<std::size_t>(Index)] = std::move(Obj);
    }
    void Add(std::shared_ptr<T> Obj) { mtItems.push_back(std::move(Obj)); }
    void ReDimension(std::int32_t NewCount) { mtItems.resize(NewCount > 0 ? static_cast<std::size_t>(NewCount) : 0); }
    void Clear() { mtItems.clear(); }

    // Not supported: the array is not a stack. Tells the user so and changes nothing.
    void Pop(Host* pHost) const {
        if (pHost != nullptr) pHost->MessageBox("Pop on ObjectArray", kAppTitle);
    }

private:
    std::vector<std::shared_ptr<T>> mtItems;
};

}  // namespace nbx
