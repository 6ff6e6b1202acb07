/*
 * Checks cStack, which stores pairs of a type code and a Value, indexed from 0 at the bottom. Push
 * adds at the top, while Pop and the Get methods hand the pair back through two output parameters.
 * The tests follow the cells through access in place, copying, growth of the room and the listing.
 * Bad access and a reached limit must raise a cError and leave the stack as it was;
 * ExpectStackError checks the error, and the tests look at the cells afterwards.
 */
#include "vm/cStack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "common/cError.h"
#include "VmTestUtil.h"

namespace nbx {
namespace {

using ::testing::ElementsAre;
using test::Listing;

void ExpectStackError(const std::function<void()>& f, const char* sSource, const char* sDescription) {
    try {
        f();
        ADD_FAILURE() << "no error from " << sSource;
    } catch (const cError& e) {
        EXPECT_EQ(e.Number(), kErrGeneral);
        EXPECT_EQ(e.Source(), sSource);
        EXPECT_EQ(e.Description(), sDescription);
    }
}

TEST(StackTest, PushPopAndRandomAccess) {
    cStack s;
    EXPECT_EQ(s.Count(), 0);
    s.Push(1, Value(7));
    s.Push(2, Value("two"));
    s.Push(3, Value(true));
    EXPECT_EQ(s.Count(), 3);

    std::int32_t t = -1;
    Value v;
    // Reading the top leaves it on the stack, unlike Pop; the count of 3 below confirms it.
    s.GetTopElement(t, v);
    EXPECT_EQ(t, 3);
    EXPECT_EQ(v, Value(true));
    EXPECT_EQ(s.Count(), 3);

    s.GetElement(1, t, v);
    EXPECT_EQ(t, 2);
    EXPECT_EQ(v, Value("two"));

    s.SetElement(2, 4, Value(1.5));  // the top, changed in place
    s.Pop(t, v);
    EXPECT_EQ(t, 4);
    EXPECT_EQ(v, Value(1.5));
    EXPECT_EQ(s.Count(), 2);
    s.Pop(t, v);
    s.Pop(t, v);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(v, Value(7));
    EXPECT_EQ(s.Count(), 0);
}

// A change to the variable that was pushed, or to one filled by GetElement, must not reach back
// into the stack.
TEST(StackTest, CellsAreCopiesNotAliases) {
    cStack s;
    Value v("abc");
    s.Push(2, v);
    v = Value(5);  // the caller's variable changes; the cell does not
    EXPECT_EQ(s.Element(0).vValue, Value("abc"));
    Value out;
    std::int32_t t = 0;
    s.GetElement(0, t, out);
    out = Value(9);
    EXPECT_EQ(s.Element(0).vValue, Value("abc"));
}

// As in the byte code store, Size() is the highest index, so 101 cells fit into 100. The total of
// 502 cells ends at index 501, which needs a room of 600. That last cell holds 1000 + 399 = 1399.
TEST(StackTest, GrowthPast101CellsKeepsEveryCell) {
    cStack s;
    EXPECT_EQ(s.Size(), 100);
    for (int i = 0; i < 101; ++i) s.Push(1, Value(i));
    EXPECT_EQ(s.Count(), 101);
    EXPECT_EQ(s.Size(), 100);
    s.Push(2, Value("top"));
    EXPECT_EQ(s.Size(), 200);
    for (int i = 0; i < 400; ++i) s.Push(1, Value(1000 + i));
    EXPECT_EQ(s.Size(), 600);
    EXPECT_EQ(s.Element(0).vValue, Value(0));
    EXPECT_EQ(s.Element(100).vValue, Value(100));
    EXPECT_EQ(s.Element(101).vValue, Value("top"));
    EXPECT_EQ(s.Element(501).vValue, Value(1399));
    // The room never shrinks.
    std::int32_t t = 0;
    Value v;
    while (s.Count() > 0) s.Pop(t, v);
    EXPECT_EQ(s.Size(), 600);
}

// There is no fixture here, so the test must put the separator back itself. The EXPECT checks
// carry on after a failure and reach that last line; a failing ASSERT would return before it.
TEST(StackTest, Listing) {
    cStack s;
    LineList l;
    l.AddItem("stale");
    s.Output(l);
    EXPECT_TRUE(l.Lines().empty());

    Value::SetDecimalSeparator(',');
    // The type printed is the code given to Push and not the kind of the Value: this Int16 zero is
    // listed as type 0.
    s.Push(0, Value(std::int16_t{0}));
    s.Push(2, Value("a b"));
    s.Push(4, Value(0.5));
    s.Push(1, Value(42));
    EXPECT_THAT(Listing(s), ElementsAre("00000 Type:0, Val:0", "00001 Type:2, Val:a b", "00002 Type:4, Val:0,5",
                                        "00003 Type:1, Val:42"));
    Value::ResetDecimalSeparator();
}

// Valid indices run from 0 to Count() - 1, so with one cell both 1 and -1 are refused. Only Pop
// has its own message for an empty stack; GetTopElement reports an index out of range.
TEST(StackTest, BadAccessFailsAndChangesNothing) {
    cStack s;
    std::int32_t t = 0;
    Value v;
    ExpectStackError([&] { s.Pop(t, v); }, "cStack.Pop", "Stack Empty");
    ExpectStackError([&] { s.GetTopElement(t, v); }, "cStack.GetTopElement", "Stack Index Out Of Range");
    ExpectStackError([&] { s.GetElement(0, t, v); }, "cStack.GetElement", "Stack Index Out Of Range");
    s.Push(1, Value(1));
    ExpectStackError([&] { s.GetElement(1, t, v); }, "cStack.GetElement", "Stack Index Out Of Range");
    ExpectStackError([&] { s.GetElement(-1, t, v); }, "cStack.GetElement", "Stack Index Out Of Range");
    ExpectStackError([&] { s.SetElement(1, 2, Value(2)); }, "cStack.SetElement", "Stack Index Out Of Range");
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(s.Element(0).vValue, Value(1));
}

TEST(StackTest, LimitStopsPushes) {
    cStack s;
    s.SetLimit(150);
    for (int i = 0; i < 150; ++i) s.Push(1, Value(i));
    // 150 cells are allowed and the next push fails. The room has already grown past that size, so
    // it is the limit that stops the push and not a lack of room.
    ExpectStackError([&] { s.Push(1, Value(0)); }, "cStack.Push", "Out of stack space");
    EXPECT_EQ(s.Count(), 150);
    EXPECT_EQ(s.Element(149).vValue, Value(149));
}

}  // namespace
}  // namespace nbx
