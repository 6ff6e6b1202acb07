#pragma once
// The layout of a call frame on the address stack, shared by everything that reads
// it: the stepper, the fast loop and the workbench's machine watch.
//
// IFRAME opens a frame with two cells: the caller's base pointer, then the base of
// the new frame in the variable stack (the index its result slot will take). IFCALL
// adds a third, the return address, and makes the frame current. A built-in (IPCALL)
// uses an open frame without calling, so its frame never gets the third cell.
// IRETURN and IPCALL unwind a frame: everything above its result slot leaves the
// variable stack, and its cells leave the address stack.
//
//   address stack, from the bottom of a frame:
//     + kFrameCallerBP   caller's base pointer
//     + kFrameBase       frame base
//     + kFrameReturn     return address          (called frames only)

#include <cstdint>

namespace nbx {

inline constexpr std::int32_t kFrameCallerBP = 0;
inline constexpr std::int32_t kFrameBase = 1;
inline constexpr std::int32_t kFrameReturn = 2;

// Cells of a frame IFRAME opened, and of one IFCALL has called into.
inline constexpr std::int32_t kOpenFrameCells = 2;
inline constexpr std::int32_t kCalledFrameCells = 3;

static_assert(kFrameCallerBP < kFrameBase && kFrameBase < kOpenFrameCells && kFrameReturn == kOpenFrameCells &&
                  kCalledFrameCells == kOpenFrameCells + 1,
              "the return address is pushed last, on top of an open frame");

}  // namespace nbx
