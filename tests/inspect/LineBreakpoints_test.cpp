// Line breakpoints follow the edits of their text.

#include <gtest/gtest.h>

#include "inspect/cLineBreakpoints.h"

namespace nbx {
namespace {

// Checks that breakpoints stay with their lines when the text changes. Each case sets line numbers
// for the old text, passes old and new text to Follow and compares the whole resulting set, so a
// stray or lost breakpoint fails too. Lines count from 1.
struct tEdit {
    const char* sName;
    const char* sOld;
    const char* sNew;
    std::set<std::int32_t> tBefore;
    std::set<std::int32_t> tAfter;
};

class Follow : public ::testing::TestWithParam<tEdit> {};

TEST_P(Follow, MovesTheBreakpointsWithTheirLines) {
    const tEdit& t = GetParam();
    cLineBreakpoints o;
    o.Set(t.tBefore);
    o.Follow(t.sOld, t.sNew);
    EXPECT_EQ(o.Lines(), t.tAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, Follow,
    ::testing::Values(tEdit{"LinesInsertedAbove", "a\nb\nc\n", "x\ny\na\nb\nc\n", {1, 3}, {3, 5}},
                      tEdit{"LinesInsertedBelow", "a\nb\nc\n", "a\nb\nc\nd\n", {1, 3}, {1, 3}},
                      tEdit{"LineEditedInPlace", "a\nb\nc\n", "a\nB!\nc\n", {2}, {2}},
                      tEdit{"BreakpointLineDeleted", "a\nb\nc\n", "a\nc\n", {2, 3}, {2}},
                      tEdit{"LineSplitInTwo", "a\nbc\nd\n", "a\nb\nc\nd\n", {2, 3}, {2, 4}},
                      tEdit{"CrLfAndLfAreTheSameLines", "a\r\nb\r\n", "z\na\nb\n", {2}, {3}},
                      // Finding (fuzz_presentation): a carriage return alone ends a line for
                      // the tokenizer, so the breakpoint's line 3 is "c" in both texts.
                      tEdit{"LoneCrEndsALine", "a\rb\rc\r", "x\ra\rb\rc\r", {3}, {4}},
                      tEdit{"MixedLineEnds", "a\r\nb\rc\nd", "a\r\nb\rc\nd\ry\n", {2, 4}, {2, 4}},
                      tEdit{"LoneCrLineDeleted", "a\rb\rc\r", "a\rc\r", {2, 3}, {2}},
                      tEdit{"EverythingReplaced", "a\nb\n", "", {1, 2}, {}},
                      tEdit{"Unchanged", "a\nb\n", "a\nb\n", {2}, {2}}),
    [](const auto& info) { return std::string(info.param.sName); });

TEST(LineBreakpoints, ToggleSetsAndClears) {
    cLineBreakpoints o;
    // The result is the state after the call: true for set, false for cleared.
    EXPECT_TRUE(o.Toggle(4));
    EXPECT_TRUE(o.IsSet(4));
    EXPECT_FALSE(o.Toggle(4));
    EXPECT_FALSE(o.IsSet(4));
    EXPECT_FALSE(o.Toggle(0));
    EXPECT_TRUE(o.Lines().empty());
}

}  // namespace
}  // namespace nbx
