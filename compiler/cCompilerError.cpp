/*
 * Builds the one-line message for a compile error from its number and source position, and throws
 * it as a cError that cProgram catches and writes to its log.
 */
#include "compiler/cCompilerError.h"

#include "common/cError.h"

#include <cstdio>

namespace nbx {

std::string cCompilerError::ErrToString(std::int32_t iErr) const {
    switch (iErr) {
        case kCeAssignToConst: return "Assignment To Constant Not Permitted";
        case kCeAssignToProc: return "Assignment To Function/Sub Not Permitted";
        case kCeConstNeedsValue: return "Constant Must Have a Value";
        case kCeAlreadyDefined: return "Variable/Function Already Defined";
        case kCeAmbiguousName: return "Ambiguous Name Detected";
        case kCeNotDefined: return "Variable/Function Not Defined";
        case kCeNotImplemented: return "Not Implemented Yet";
        case kCeSubNoValue: return "Sub Cannot Return a Value";
        case kCeReservedWord: return "Cannot Use 'Reserved' Word";
        case kCeAccessNotHere: return "Access Modifiers Not Allower Here";
        case kCeRedefineReserved: return "Cannot Redefine Reserved Words";
        case kCeWrongArgCount: return "Wrong Number of Parameters";
        default: return "";
    }
}

void cCompilerError::RaiseError(std::int32_t iErr, std::int32_t lRow, std::int32_t lCol) const {
    // Eight hex digits and the terminator are the most a 32-bit number needs, so 16 bytes cannot
    // overflow.
    char sHex[16];
    std::snprintf(sHex, sizeof sHex, "%X", static_cast<std::uint32_t>(iErr));
    // Each compile error shares kErrGeneral, so its own number survives only in the text: 12 at
    // row 3, column 5 gives "(C) Wrong Number of Parameters Line: 3 Col: 5".
    throw cError(kErrGeneral, "",
                 "(" + std::string(sHex) + ") " + ErrToString(iErr) + " Line: " + std::to_string(lRow) +
                     " Col: " + std::to_string(lCol));
}

}  // namespace nbx
