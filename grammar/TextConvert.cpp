#include "grammar/TextConvert.h"

#include <cstdint>

namespace nbx {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& sOut, char32_t cPoint) {
    if (cPoint < 0x10000) {
        sOut.push_back(static_cast<char16_t>(cPoint));
    } else {
        cPoint -= 0x10000;
        sOut.push_back(static_cast<char16_t>(0xD800 + (cPoint >> 10)));
        sOut.push_back(static_cast<char16_t>(0xDC00 + (cPoint & 0x3FF)));
    }
}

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

}  // namespace

std::u16string Utf8ToUtf16(std::string_view sText) {
    std::u16string sOut;
    sOut.reserve(sText.size());
    AppendUtf8AsUtf16(sText, sOut);
    return sOut;
}

void AppendUtf8AsUtf16(std::string_view sText, std::u16string& sOut) {
    std::size_t i = 0;
    const std::size_t n = sText.size();
    while (i < n) {
        const auto b0 = static_cast<std::uint8_t>(sText[i]);
        if (b0 < 0x80) {
            sOut.push_back(b0);
            ++i;
            continue;
        }
        int iMore = 0;
        char32_t cPoint = 0;
        char32_t cMin = 0;
        if ((b0 & 0xE0) == 0xC0) {
            iMore = 1, cPoint = b0 & 0x1F, cMin = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            iMore = 2, cPoint = b0 & 0x0F, cMin = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            iMore = 3, cPoint = b0 & 0x07, cMin = 0x10000;
        } else {
            sOut.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool bOk = true;
        for (int k = 0; k < iMore; ++k, ++j) {
            if (j >= n || (static_cast<std::uint8_t>(sText[j]) & 0xC0) != 0x80) {
                bOk = false;
                break;
            }
            cPoint = (cPoint << 6) | (static_cast<std::uint8_t>(sText[j]) & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (!bOk || cPoint < cMin || cPoint > 0x10FFFF || (cPoint >= 0xD800 && cPoint <= 0xDFFF)) {
            sOut.push_back(static_cast<char16_t>(kReplacement));
            ++i;  // resynchronise on the next byte
            continue;
        }
        AppendUtf16(sOut, cPoint);
        i = j;
    }
}

std::string Utf16ToUtf8(std::u16string_view sText) {
    std::string sOut;
    sOut.reserve(sText.size());
    const std::size_t n = sText.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = sText[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && sText[i + 1] >= 0xDC00 && sText[i + 1] <= 0xDFFF) {
            const char32_t cPoint = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                                    (static_cast<char32_t>(sText[i + 1]) - 0xDC00);
            AppendUtf8(sOut, cPoint);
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
