#include "cli/StdioHost.h"

namespace nbx {

void StdioOutputBox::InsertAtCaret(std::string_view sText) {
    std::size_t lStart = 0;
    for (std::size_t i = 0; i + 1 < sText.size(); ++i) {
        if (sText[i] == '\r' && sText[i + 1] == '\n') {
            std::fwrite(sText.data() + lStart, 1, i - lStart, mpOut);
            std::fputc('\n', mpOut);
            lStart = ++i + 1;
        }
    }
    std::fwrite(sText.data() + lStart, 1, sText.size() - lStart, mpOut);
}

void StdioHost::MessageBox(std::string_view sText, std::string_view) {
    std::fflush(mpOut);  // keep the order of output and messages on a shared terminal
    std::fwrite(sText.data(), 1, sText.size(), mpErr);
    std::fputc('\n', mpErr);
    std::fflush(mpErr);
}

std::optional<std::string> StdioHost::InputBox(std::string_view sPrompt, std::string_view) {
    std::fflush(mpOut);
    std::fwrite(sPrompt.data(), 1, sPrompt.size(), mpErr);
    std::fputc('\n', mpErr);
    std::fflush(mpErr);
    std::string sLine;
    int c;
    bool bAny = false;
    while ((c = std::fgetc(mpIn)) != EOF) {
        bAny = true;
        if (c == '\n') break;
        sLine += static_cast<char>(c);
    }
    if (!bAny) return std::nullopt;
    if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
    return sLine;
}

}  // namespace nbx
