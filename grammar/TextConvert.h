#pragma once
// Conversions between the UTF-8 texts the rest of the workbench uses and the UTF-16
// code units the grammar engine works in. Invalid input never fails: a malformed UTF-8
// sequence or a lone surrogate becomes U+FFFD, so every text converts to something.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nbx {

std::u16string Utf8ToUtf16(std::string_view sText);
// The same, appended to sOut: a caller that reserves room first converts a long text
// without a second buffer.
void AppendUtf8AsUtf16(std::string_view sText, std::u16string& sOut);
std::string Utf16ToUtf8(std::u16string_view sText);

// What DecodeUtf8 gives for a byte that starts no character: a reader that must reject
// bad input (the grammar source) sees it, where the conversions above put U+FFFD.
inline constexpr char32_t kInvalidUtf8 = 0xFFFFFFFFu;

// Decodes the character at sText[lPos] and moves lPos past it. A malformed sequence
// (overlong form, surrogate, value past U+10FFFF, stray or missing continuation byte)
// gives kInvalidUtf8 and moves one byte on, so every offending byte counts once.
char32_t DecodeUtf8At(std::string_view sText, std::size_t& lPos);
std::vector<char32_t> DecodeUtf8(std::string_view sText);

void AppendUtf8(std::string& sOut, char32_t cPoint);
void AppendUtf16(std::u16string& sOut, char32_t cPoint);

}  // namespace nbx
