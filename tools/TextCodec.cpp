/*
 * Converts between UTF-8 and UTF-16 by way of single code points. Utf8ToUtf16 runs DecodeUtf8 and
 * AppendUtf16, replacing each kInvalid with U+FFFD; Utf16ToUtf8 joins surrogate pairs and calls
 * AppendUtf8. Direct callers of DecodeUtf8 have to deal with kInvalid themselves.
 */
#include "tools/TextCodec.h"

namespace nbx {

std::vector<char32_t> TextCodec::DecodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) { out.push_back(b); ++i; continue; }
        int len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // The lead byte gives the length and the top bits; min is the smallest code point that
        // needs that length. E2 82 AC starts with cp = 2, then becomes 0x82 and finally 0x20AC.
        if ((b & 0xE0) == 0xC0) { len = 2; cp = b & 0x1F; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { len = 3; cp = b & 0x0F; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { len = 4; cp = b & 0x07; min = 0x10000; }
        // len is still 0 for a byte that cannot lead a sequence. The length check keeps the loop
        // below inside the text.
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= text.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (c & 0x3F);
        }
        // C0 80 decodes to 0, below min 0x80, and is rejected as overlong.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        // Moves on by one byte only, so a valid character right after a broken lead byte is still
        // decoded.
        if (!ok) { out.push_back(kInvalid); ++i; continue; }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// Does not check cp: the caller must pass a valid code point, never kInvalid.
void TextCodec::AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void TextCodec::AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // U+1F600 leaves 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

std::u16string TextCodec::Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    for (char32_t cp : DecodeUtf8(text)) AppendUtf16(out, cp == kInvalid ? U'\uFFFD' : cp);
    return out;
}

std::string TextCodec::Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace nbx
