#pragma once
// One formal parameter of a procedure, as declared.

#include <cstdint>
#include <string>

namespace nbx {

struct cFuncParam {
    std::int32_t iParmMod = 0;  // 0 none written, 1 and 2 the two keyword modes
    std::string sParmName;
};

}  // namespace nbx
