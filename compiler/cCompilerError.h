#pragma once
// Turns a compile error number and a source position into a raised cError. Code
// generation raises at the first error it meets, so one compilation reports one.

#include <cstdint>
#include <string>

namespace nbx {

// The compile errors, by number.
enum : std::int32_t {
    kCeAssignToConst = 1,
    kCeAssignToProc = 2,
    kCeConstNeedsValue = 3,
    kCeAlreadyDefined = 4,
    kCeAmbiguousName = 5,
    kCeNotDefined = 6,
    kCeNotImplemented = 7,
    kCeSubNoValue = 8,
    kCeReservedWord = 9,
    kCeAccessNotHere = 10,
    kCeRedefineReserved = 11,
    kCeWrongArgCount = 12,
};

class cCompilerError {
public:
    // The text of error iErr; "" for a number that is not a compile error.
    std::string ErrToString(std::int32_t iErr) const;
    // Raises kErrGeneral with "(" hex number ") " text " Line: " row " Col: " col.
    [[noreturn]] void RaiseError(std::int32_t iErr, std::int32_t lRow, std::int32_t lCol) const;
};

}  // namespace nbx
