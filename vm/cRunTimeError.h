#pragma once
// Raises the run-time errors of a user's program: number kErrRunTime, no source,
// and the description "(" hex number ") " text " Line: " row, for example
// "(1) Type Mismatch Line: 12".

#include <cstdint>
#include <string>

#include "common/cError.h"

namespace nbx {

// Run-time error numbers.
inline constexpr std::int32_t kRteTypeMismatch = 0x1;
inline constexpr std::int32_t kRteOutOfStringSpace = 0xE;
inline constexpr std::int32_t kRteStopped = 0x12;
inline constexpr std::int32_t kRteStepLimit = 0x1D;
inline constexpr std::int32_t kRteOutOfStack = 0x1C;

class cRunTimeError {
public:
    // The text for an error number; empty for a number not in the table.
    static std::string ErrToString(std::int32_t iErr);
    // The description as RaiseError builds it.
    static std::string Describe(std::int32_t iErr, std::int32_t lRow);
    static cError MakeError(std::int32_t iErr, std::int32_t lRow);
    [[noreturn]] void RaiseError(std::int32_t iErr, std::int32_t lRow) const;
};

}  // namespace nbx
