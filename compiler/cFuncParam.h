#pragma once
// One formal parameter of a procedure, as declared.

#include <cstdint>
#include <string>

namespace nbx {

// How a parameter was declared. The machine passes every argument by value; the
// mode is only recorded.
inline constexpr std::int32_t kParmNone = 0;  // no keyword written
inline constexpr std::int32_t kParmByVal = 1;
inline constexpr std::int32_t kParmByRef = 2;

struct cFuncParam {
    std::int32_t iParmMod = kParmNone;
    std::string sParmName;
};

}  // namespace nbx
