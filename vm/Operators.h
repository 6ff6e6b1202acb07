#pragma once
// The nineteen binary and three unary operators on Values, and the conversions the
// built-ins share with them. They look only at the Values; type codes are the
// machine's business. Each returns 0 on success or the run-time error number the
// failure stands for (kRteTypeMismatch, or kRteOutOfStringSpace for a text that
// would grow too long), and leaves vOut untouched on failure.
//
// Numbers: integers (16/32-bit, booleans as -1/0, empty as 0) combine exactly and
// widen on overflow (16 -> 32 bits -> double); a single with a single stays single,
// any other mix with a floating value gives a double. Strings are read as numbers
// except where both operands of + or of a comparison are strings.

#include <cstdint>

#include "vm/Value.h"

namespace nbx {

std::int32_t BinaryOperation(std::int32_t iOp, const Value& vLeft, const Value& vRight, Value& vOut);
std::int32_t UnaryOperation(std::int32_t iOp, const Value& vArg, Value& vOut);

// Rounds to the nearest 32-bit integer, halves to the even neighbour; false when
// the result lies outside the 32-bit range (or for NaN).
bool RoundToInt32(double dValue, std::int32_t& lOut) noexcept;
// A Value as a 32-bit integer the way clng and the integer operators read it.
bool ValueToInt32(const Value& vValue, std::int32_t& lOut) noexcept;

}  // namespace nbx
