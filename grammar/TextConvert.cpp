/*
 * Converts between UTF-8 and UTF-16 by way of single code points. Both directions from UTF-8 rest
 * on DecodeUtf8At, which checks a sequence and marks a bad byte with kInvalidUtf8; DecodeUtf8
 * passes that mark on, while AppendUtf8AsUtf16 replaces it. The two single-character encoders
 * check nothing, so their callers must hand them a real code point. No state is kept between
 * calls.
 */
#include "grammar/TextConvert.h"

#include <cstdint>

namespace nbx {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

// Points from 0x10000 up need a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper ten
// bits (0x3D) give D83D and lower ten (0x200) give DE00.
void AppendUtf16(std::u16string& sOut, char32_t cPoint) {
    if (cPoint < 0x10000) {
        sOut.push_back(static_cast<char16_t>(cPoint));
    } else {
        cPoint -= 0x10000;
        sOut.push_back(static_cast<char16_t>(0xD800 + (cPoint >> 10)));
        sOut.push_back(static_cast<char16_t>(0xDC00 + (cPoint & 0x3FF)));
    }
}

// The lead byte tells the length and each further byte carries six bits: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& sOut, char32_t cPoint) {
    if (cPoint < 0x80) {
        sOut.push_back(static_cast<char>(cPoint));
    } else if (cPoint < 0x800) {
        sOut.push_back(static_cast<char>(0xC0 | (cPoint >> 6)));
        sOut.push_back(static_cast<char>(0x80 | (cPoint & 0x3F)));
    } else if (cPoint < 0x10000) {
        sOut.push_back(static_cast<char>(0xE0 | (cPoint >> 12)));
        sOut.push_back(static_cast<char>(0x80 | ((cPoint >> 6) & 0x3F)));
        sOut.push_back(static_cast<char>(0x80 | (cPoint & 0x3F)));
    } else {
        sOut.push_back(static_cast<char>(0xF0 | (cPoint >> 18)));
        sOut.push_back(static_cast<char>(0x80 | ((cPoint >> 12) & 0x3F)));
        sOut.push_back(static_cast<char>(0x80 | ((cPoint >> 6) & 0x3F)));
        sOut.push_back(static_cast<char>(0x80 | (cPoint & 0x3F)));
    }
}

// lPos must lie inside sText, since the first byte is read without a check.
char32_t DecodeUtf8At(std::string_view sText, std::size_t& lPos) {
    const std::size_t n = sText.size();
    const auto b0 = static_cast<std::uint8_t>(sText[lPos]);
    if (b0 < 0x80) {
        ++lPos;
        return b0;
    }
    int iMore = 0;
    char32_t cPoint = 0;
    // The smallest value that needs this many bytes; C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t cMin = 0;
    if ((b0 & 0xE0) == 0xC0) {
        iMore = 1, cPoint = b0 & 0x1F, cMin = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        iMore = 2, cPoint = b0 & 0x0F, cMin = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        iMore = 3, cPoint = b0 & 0x07, cMin = 0x10000;
    } else {
        ++lPos;
        return kInvalidUtf8;
    }
    std::size_t j = lPos + 1;
    for (int k = 0; k < iMore; ++k, ++j) {
        // The end test comes first, so a sequence cut off by the end of the text is invalid and
        // nothing is read past it.
        if (j >= n || (static_cast<std::uint8_t>(sText[j]) & 0xC0) != 0x80) {
            ++lPos;  // resynchronise on the next byte
            return kInvalidUtf8;
        }
        cPoint = (cPoint << 6) | (static_cast<std::uint8_t>(sText[j]) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (cPoint < cMin || cPoint > 0x10FFFF || (cPoint >= 0xD800 && cPoint <= 0xDFFF)) {
        ++lPos;
        return kInvalidUtf8;
    }
    lPos = j;
    return cPoint;
}

std::vector<char32_t> DecodeUtf8(std::string_view sText) {
    std::vector<char32_t> tOut;
    tOut.reserve(sText.size());
    for (std::size_t i = 0; i < sText.size();) tOut.push_back(DecodeUtf8At(sText, i));
    return tOut;
}

std::u16string Utf8ToUtf16(std::string_view sText) {
    std::u16string sOut;
    // Enough for any input: a UTF-8 sequence never yields more code units than it has bytes, and a
    // bad byte yields one.
    sOut.reserve(sText.size());
    AppendUtf8AsUtf16(sText, sOut);
    return sOut;
}

void AppendUtf8AsUtf16(std::string_view sText, std::u16string& sOut) {
    for (std::size_t i = 0; i < sText.size();) {
        // ASCII, most of any program text, skips the decoder and is widened a whole
        // run at a time.
        std::size_t j = i;
        while (j < sText.size() && static_cast<std::uint8_t>(sText[j]) < 0x80) ++j;
        if (j > i) {
            const std::size_t lAt = sOut.size();
            sOut.resize(lAt + (j - i));
            char16_t* pOut = sOut.data() + lAt;
            for (std::size_t k = i; k < j; ++k) *pOut++ = static_cast<std::uint8_t>(sText[k]);
            i = j;
            continue;
        }
        const char32_t cPoint = DecodeUtf8At(sText, i);
        AppendUtf16(sOut, cPoint == kInvalidUtf8 ? kReplacement : cPoint);
    }
}

std::string Utf16ToUtf8(std::u16string_view sText) {
    std::string sOut;
    // Only a starting size, as one code unit can take up to three bytes.
    sOut.reserve(sText.size());
    const std::size_t n = sText.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = sText[i];
        // A high half counts only with a low half right behind it; any other surrogate falls to
        // the next branch and is replaced alone.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && sText[i + 1] >= 0xDC00 && sText[i + 1] <= 0xDFFF) {
            const char32_t cPoint = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                                    (static_cast<char32_t>(sText[i + 1]) - 0xDC00);
            AppendUtf8(sOut, cPoint);
            // The low half is used up here as well, or the next round would take it for a lone
            // surrogate.
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(sOut, kReplacement);
        } else {
            AppendUtf8(sOut, c);
        }
    }
    return sOut;
}

}  // namespace nbx
