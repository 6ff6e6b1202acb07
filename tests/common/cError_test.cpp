#include "common/cError.h"

#include <gtest/gtest.h>

namespace nbx {
namespace {

TEST(cError, CarriesNumberSourceAndDescription) {
    const cError e(kErrGeneral, "cByteCode.GetData", "Instruction Not Present");
    EXPECT_EQ(e.Number(), 0x80040001u);
    EXPECT_EQ(e.Source(), "cByteCode.GetData");
    EXPECT_EQ(e.Description(), "Instruction Not Present");
    EXPECT_STREQ(e.what(), "Instruction Not Present");
}

// The two numbers are consecutive application errors; read as a signed 32-bit
// number, as callers that print it signed do, the general one is -2147221503.
static_assert(kErrRunTime == kErrGeneral + 1);
static_assert(static_cast<std::int32_t>(kErrGeneral) == -2147221503);

}  // namespace
}  // namespace nbx
