/*
 * Pins down the set arithmetic of CharClass by comparing exact range lists. Of adds ranges in the
 * order given and Show prints the result, so a missed merge or a wrong order shows up even where
 * membership would be the same. Both bounds of a range are inclusive.
 */
#include "tools/CharClass.h"

#include <gtest/gtest.h>

namespace nbx {
namespace {

std::string Show(const CharClass& s) {
    std::string out;
    for (const auto& r : s.Ranges()) out += "[" + std::to_string(r.first) + "," + std::to_string(r.second) + "]";
    return out;
}

CharClass Of(std::initializer_list<CharClass::Range> ranges) {
    CharClass s;
    for (const auto& r : ranges) s.AddRange(r.first, r.second);
    return s;
}

TEST(CharClass, AddRangeMergesOverlappingAndTouchingRanges) {
    // 20 and 21 are neighbours, so the ranges join without sharing a member. In the last case 21
    // is missing and the gap stays.
    EXPECT_EQ(Show(Of({{10, 20}, {21, 30}})), "[10,30]");
    EXPECT_EQ(Show(Of({{10, 20}, {5, 12}})), "[5,20]");
    EXPECT_EQ(Show(Of({{10, 20}, {30, 40}, {15, 35}})), "[10,40]");
    EXPECT_EQ(Show(Of({{30, 40}, {10, 20}})), "[10,20][30,40]");
    EXPECT_EQ(Show(Of({{10, 20}, {22, 30}})), "[10,20][22,30]");
}

TEST(CharClass, MinusCutsHolesAndEnds) {
    const CharClass all = Of({{1, 100}});
    EXPECT_EQ(Show(all.Minus(Of({{10, 20}}))), "[1,9][21,100]");
    EXPECT_EQ(Show(all.Minus(Of({{1, 5}, {96, 100}}))), "[6,95]");
    EXPECT_EQ(Show(all.Minus(Of({{0, 200}}))), "");
    // One cut can trim two ranges: 4 to 11 takes the tail of the first and the head of the second.
    EXPECT_EQ(Show(Of({{1, 5}, {10, 15}}).Minus(Of({{4, 11}}))), "[1,3][12,15]");
    EXPECT_EQ(Show(Of({{1, 5}}).Minus(Of({{7, 9}}))), "[1,5]");
    // The quote is 34, so the hole lies between 33 and 35.
    EXPECT_EQ(Show(Of({{1, 0xFFFF}}).Minus(Of({{'"', '"'}}))), "[1,33][35,65535]");
}

TEST(CharClass, UnionIntersectContains) {
    const CharClass a = Of({{'a', 'f'}}), b = Of({{'d', 'k'}});
    EXPECT_EQ(Show(a.Union(b)), "[97,107]");
    EXPECT_EQ(Show(a.Intersect(b)), "[100,102]");
    EXPECT_TRUE(a.Contains('a'));
    EXPECT_TRUE(a.Contains('f'));
    EXPECT_FALSE(a.Contains('g'));
    // The backquote is 96, directly below 'a' at 97.
    EXPECT_FALSE(a.Contains('`'));
    EXPECT_EQ(a.Units(), u"abcdef");
}

TEST(CharClass, FoldCaseAddsTheOtherCaseOfAsciiAndLatin1Letters) {
    EXPECT_EQ(CharClass::Single('q').FoldCase().Units(), u"Qq");
    EXPECT_EQ(CharClass::Single('Q').FoldCase().Units(), u"Qq");
    EXPECT_EQ(CharClass::Single(0xE9).FoldCase().Units(), u"\u00C9\u00E9");
    // Not letters: the multiplication and division signs sit where letters would be.
    EXPECT_EQ(CharClass::Single(0xD7).FoldCase().Units(), u"\u00D7");
    EXPECT_EQ(CharClass::Single(0xF7).FoldCase().Units(), u"\u00F7");
    EXPECT_EQ(CharClass::Single('_').FoldCase().Units(), u"_");
    // The range runs from 120 to 125. Its three letters gain capitals, which sort first, and the
    // three signs stay as they are.
    EXPECT_EQ(Of({{'x', '}'}}).FoldCase().Units(), u"XYZxyz{|}");
}

}  // namespace
}  // namespace nbx
