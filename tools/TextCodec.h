#pragma once
// UTF-8 / UTF-16 conversions for the builder: grammar sources are UTF-8, the table file
// holds UTF-16 code units.

#include <string>
#include <string_view>
#include <vector>

namespace nbx {

class TextCodec {
public:
    static constexpr char32_t kInvalid = 0xFFFFFFFFu;

    // Decodes UTF-8; every malformed sequence (overlong forms, surrogates, stray or missing
    // continuation bytes) becomes one kInvalid per offending byte, so positions stay sane.
    static std::vector<char32_t> DecodeUtf8(std::string_view text);
    static void AppendUtf8(std::string& out, char32_t cp);
    static void AppendUtf16(std::u16string& out, char32_t cp);
    static std::u16string Utf8ToUtf16(std::string_view text);
    // Lone surrogates become U+FFFD.
    static std::string Utf16ToUtf8(std::u16string_view text);
};

}  // namespace nbx
