#pragma once
// A growable stack of (type code, Value) cells with random access by index from the
// bottom. The machine uses one as its variable stack (globals, frames, temporaries)
// and one as its address stack (saved base pointers, frame bases, return addresses).
//
// A cell is one 16-byte Value whose Tag holds the type code. The room (Size())
// starts at indices 0..100 and widens by 100 at a time; the storage behind it grows
// geometrically so that a deep recursion does not copy the stack over and over.
// A stack can be given a limit on its number of cells; Push beyond it fails.

#include <cstdint>
#include <vector>

#include "common/Host.h"
#include "vm/Value.h"

namespace nbx {

struct tStackEl {
    std::int32_t iType = 0;
    Value vValue;
};

class cStack {
public:
    // Default limit on the number of cells: 4 Mi. A call takes three address
    // cells, so a recursion a million calls deep still runs, while one without a
    // base case stops at about 1.4 million calls, in well under 300 MB.
    static constexpr std::int32_t kDefaultLimit = 4 * 1024 * 1024;
    // The largest limit a user may ask for: 64 Mi (1 GiB of cells per stack).
    static constexpr std::int32_t kMaxLimit = 64 * 1024 * 1024;

    cStack();

    void Push(std::int32_t iType, const Value& vValue);
    void Pop(std::int32_t& iType, Value& vValue);
    void GetElement(std::int32_t lIdx, std::int32_t& iType, Value& vValue) const;
    void SetElement(std::int32_t lIdx, std::int32_t iType, const Value& vValue);
    void GetTopElement(std::int32_t& iType, Value& vValue) const;
    std::int32_t Count() const noexcept { return mlTop + 1; }

    // Convenience reads for listings and tests.
    tStackEl Element(std::int32_t lIdx) const;
    tStackEl Top() const;

    // Clears lstBox and lists every cell, bottom first: "00003 Type:1, Val:42".
    void Output(ListBox& lstBox) const;

    // Upper index of the room: 100 for a new stack, then 200, 300 ...
    std::int32_t Size() const noexcept { return mlSize; }

    // Most cells the stack may hold; Push past it fails with "Out of stack space"
    // (number kErrGeneral, source "cStack.Push"); the machine reports it as a
    // run-time error with the row instead.
    void SetLimit(std::int32_t lLimit) noexcept { mlLimit = lLimit < 1 ? 1 : lLimit; }
    std::int32_t Limit() const noexcept { return mlLimit; }

private:
    friend class cVirtualMachine;
    friend class cVmRunner;

    // Called when mlTop has just passed mlSize: widens the room by 100 and makes
    // sure the storage holds it. Fails when the stack would pass its limit.
    void Grow();

    std::vector<Value> mtItems;  // capacity; only 0..mlTop are live
    std::int32_t mlTop = -1;
    std::int32_t mlSize = 100;  // upper index of the room
    std::int32_t mlLimit = kDefaultLimit;
};

}  // namespace nbx
