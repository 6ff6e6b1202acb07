#pragma once
// One entry of a scope: a constant, variable, Function or Sub.

#include "compiler/cFuncInfos.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nbx {

// Kind codes of iType.
inline constexpr std::int32_t kSymVar = 1;
inline constexpr std::int32_t kSymConst = 2;
inline constexpr std::int32_t kSymFunc = 3;
inline constexpr std::int32_t kSymSub = 4;

// Access levels of iAccMod. Parameters and result variables carry 0.
inline constexpr std::int32_t kAccNone = 0;
inline constexpr std::int32_t kAccPublic = 1;
inline constexpr std::int32_t kAccPrivate = 2;
inline constexpr std::int32_t kAccReserved = 3;

class cSymbTableEl {
public:
    std::int32_t iType = 0;
    std::int32_t iAccMod = kAccPrivate;
    std::string sName;  // as written in the source, letter case kept
    std::shared_ptr<cFuncInfos> oFuncInfos;  // Func and Sub entries only
};

}  // namespace nbx
