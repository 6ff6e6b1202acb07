#pragma once
// Conversions between the UTF-8 texts the rest of the workbench uses and the UTF-16
// code units the grammar engine works in. Invalid input never fails: a malformed UTF-8
// sequence or a lone surrogate becomes U+FFFD, so every text converts to something.

#include <string>
#include <string_view>

namespace nbx {

std::u16string Utf8ToUtf16(std::string_view sText);
// The same, appended to sOut: a caller that reserves room first converts a long text
// without a second buffer.
void AppendUtf8AsUtf16(std::string_view sText, std::u16string& sOut);
std::string Utf16ToUtf8(std::u16string_view sText);

}  // namespace nbx
