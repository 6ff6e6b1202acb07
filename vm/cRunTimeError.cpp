/*
 * Turns a run-time error number and a source row into the cError that ends a user's program, by
 * looking up the text, wrapping it into a description and throwing the result.
 */
#include "vm/cRunTimeError.h"

#include <cstdio>

namespace nbx {

std::string cRunTimeError::ErrToString(std::int32_t iErr) {
    switch (iErr) {
        case kRteTypeMismatch: return "Type Mismatch";
        case kRteOutOfStringSpace: return "Out of string space";
        case kRteStopped: return "Run stopped by request";
        case kRteOutOfStack: return "Out of stack space";
        case kRteStepLimit: return "Step limit reached";
        default: return "";
    }
}

std::string cRunTimeError::Describe(std::int32_t iErr, std::int32_t lRow) {
    char sNum[16];
    // %X writes upper-case hex without a prefix, so kRteOutOfStack (0x1C) at row 7 becomes "(1C)
    // Out of stack space Line: 7".
    std::snprintf(sNum, sizeof sNum, "%X", static_cast<unsigned>(iErr));
    std::string s = "(";
    s.append(sNum);
    s.append(") ");
    s.append(ErrToString(iErr));
    s.append(" Line: ");
    s.append(std::to_string(lRow));
    return s;
}

cError cRunTimeError::MakeError(std::int32_t iErr, std::int32_t lRow) {
    return cError(kErrRunTime, "", Describe(iErr, lRow));
}

void cRunTimeError::RaiseError(std::int32_t iErr, std::int32_t lRow) const { throw MakeError(iErr, lRow); }

}  // namespace nbx
