#pragma once
// The callback a hook owner implements. The parameters follow the classic keyboard
// hook: nCode 0 for a keystroke, wParam the virtual key, lParam the repeat count,
// scan code and state bits (bit 30: the key was down before, bit 31: it is being
// released). Setting bHandled swallows the notification; lReturn is then the answer.

#include <cstdint>

namespace nbx {

class iHook {
public:
    virtual ~iHook() = default;
    virtual void Proc(bool bBefore, bool& bHandled, std::int32_t& lReturn, std::int32_t& nCode,
                      std::int32_t& wParam, std::int32_t& lParam) = 0;
};

}  // namespace nbx
