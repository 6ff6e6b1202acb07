#include "grammar/TextConvert.h"

#include <gtest/gtest.h>

namespace nbx {
namespace {

TEST(TextConvert, RoundTripsEveryEncodingLength) {
    const std::string sText = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
    const std::u16string sWide = Utf8ToUtf16(sText);
    EXPECT_EQ(sWide, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, u'z'}));
    EXPECT_EQ(Utf16ToUtf8(sWide), sText);
}

TEST(TextConvert, MalformedInputBecomesReplacementCharacters) {
    struct Case {
        std::string sIn;
        std::u16string sOut;
    };
    const Case tCases[] = {
        {"\xFF" "a", u"\uFFFDa"},               // byte that starts nothing
        {"\xE2\x82" "a", u"\uFFFD\uFFFDa"},     // truncated sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong slash
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xE2\x82", u"\uFFFD\uFFFD"},          // cut at the end of the text
    };
    for (const Case& c : tCases) {
        EXPECT_EQ(Utf8ToUtf16(c.sIn), c.sOut) << c.sIn;
        // Appending converts the same, after what the target already holds.
        std::u16string sAppended = u"<";
        AppendUtf8AsUtf16(c.sIn, sAppended);
        EXPECT_EQ(sAppended, u"<" + c.sOut) << c.sIn;
    }
    // A lone surrogate, as an error token may hold, still gives valid UTF-8.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'x', 0xD83D}), "x\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDE00, u'y'}), "\xEF\xBF\xBDy");
}

TEST(TextConvert, DecodingMarksEveryOffendingByteForReadersThatRefuseThem) {
    constexpr char32_t X = kInvalidUtf8;
    struct Case {
        std::string sIn;
        std::vector<char32_t> tOut;
    };
    const Case tCases[] = {
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {U'a', 0xE9, 0x20AC, 0x1F600}},
        {"\xFF" "a", {X, U'a'}},
        {"\xE2\x82" "a", {X, X, U'a'}},
        {"\xC0\xAF", {X, X}},
        {"\xED\xA0\x80", {X, X, X}},
        {"\xF4\x90\x80\x80", {X, X, X, X}},  // past U+10FFFF
        {"", {}},
    };
    for (const Case& c : tCases) EXPECT_EQ(DecodeUtf8(c.sIn), c.tOut) << c.sIn;
}

TEST(TextConvert, EncodersMeetAtEveryLengthBoundary) {
    for (const char32_t cPoint : {U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\U00010000', U'\U0010FFFF'}) {
        std::string s8;
        AppendUtf8(s8, cPoint);
        EXPECT_EQ(DecodeUtf8(s8), std::vector<char32_t>{cPoint}) << static_cast<unsigned>(cPoint);
        std::u16string s16;
        AppendUtf16(s16, cPoint);
        EXPECT_EQ(s16, Utf8ToUtf16(s8)) << static_cast<unsigned>(cPoint);
        EXPECT_EQ(Utf16ToUtf8(s16), s8) << static_cast<unsigned>(cPoint);
    }
}

}  // namespace
}  // namespace nbx
