/*
 * Keeps typed cells in a vector, with mlTop as the index of the last live one and -1 for an empty
 * stack. Writes fold the type code into the cell's tag; reads hand it out separately and leave the
 * copy's tag at 0. Push widens the room through Grow, and an indexed access outside 0..mlTop
 * throws a cError.
 */
#include "vm/cStack.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/cError.h"

namespace nbx {

namespace {

constexpr std::int32_t kRoomStep = 100;

[[noreturn]] void BadIndex(const char* sSource) {
    throw cError(kErrGeneral, sSource, "Stack Index Out Of Range");
}

}  // namespace

cStack::cStack() : mtItems(static_cast<std::size_t>(kRoomStep) + 1) {}

void cStack::Grow() {
    if (mlTop >= mlLimit) throw cError(kErrGeneral, "cStack.Push", "Out of stack space");
    mlSize += kRoomStep;
    // The room is an upper index, hence the + 1. Pushing the 102nd cell raises mlSize from 100 to
    // 200, so 201 cells are needed and doubling 101 gives storage for 202, unless the limit is
    // lower.
    std::size_t lNeed = std::min<std::size_t>(static_cast<std::size_t>(mlSize) + 1, static_cast<std::size_t>(mlLimit));
    if (lNeed > mtItems.size())
        mtItems.resize(std::min<std::size_t>(std::max(lNeed, mtItems.size() * 2), static_cast<std::size_t>(mlLimit)));
}

void cStack::Push(std::int32_t iType, const Value& vValue) {
    if (mlTop + 1 >= mlLimit) throw cError(kErrGeneral, "cStack.Push", "Out of stack space");
    if (mlTop + 1 > mlSize) Grow();
    // Taken only after Grow, whose resize may move the cells.
    Value& v = mtItems[static_cast<std::size_t>(mlTop + 1)];
    v = vValue;
    v.SetTag(iType);
    // Raised last, so that a copy that throws leaves the count as it was.
    ++mlTop;
}

void cStack::Pop(std::int32_t& iType, Value& vValue) {
    if (mlTop < 0) throw cError(kErrGeneral, "cStack.Pop", "Stack Empty");
    Value& v = mtItems[static_cast<std::size_t>(mlTop)];
    iType = v.Tag();
    // Moved rather than copied: the fast loop overwrites cells above the top on the understanding
    // that they own no string.
    vValue = std::move(v);
    vValue.SetTag(0);
    --mlTop;
}

void cStack::GetElement(std::int32_t lIdx, std::int32_t& iType, Value& vValue) const {
    if (lIdx < 0 || lIdx > mlTop) BadIndex("cStack.GetElement");
    const Value& v = mtItems[static_cast<std::size_t>(lIdx)];
    iType = v.Tag();
    vValue = v;
    vValue.SetTag(0);
}

void cStack::SetElement(std::int32_t lIdx, std::int32_t iType, const Value& vValue) {
    if (lIdx < 0 || lIdx > mlTop) BadIndex("cStack.SetElement");
    Value& v = mtItems[static_cast<std::size_t>(lIdx)];
    v = vValue;
    v.SetTag(iType);
}

void cStack::GetTopElement(std::int32_t& iType, Value& vValue) const {
    if (mlTop < 0) BadIndex("cStack.GetTopElement");
    GetElement(mlTop, iType, vValue);
}

tStackEl cStack::Element(std::int32_t lIdx) const {
    tStackEl t;
    GetElement(lIdx, t.iType, t.vValue);
    return t;
}

tStackEl cStack::Top() const {
    tStackEl t;
    GetTopElement(t.iType, t.vValue);
    return t;
}

void cStack::Output(ListBox& lstBox) const {
    lstBox.Clear();
    std::string s;
    for (std::int32_t i = 0; i <= mlTop; ++i) {
        const Value& v = mtItems[static_cast<std::size_t>(i)];
        char sHead[40];
        std::snprintf(sHead, sizeof sHead, "%05d Type:%d, Val:", static_cast<int>(i), static_cast<int>(v.Tag()));
        s = sHead;
        v.AppendText(s);
        lstBox.AddItem(s);
    }
}

}  // namespace nbx
