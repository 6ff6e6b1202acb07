/*
 * Connects a program's printing and dialog boxes to plain streams. Printed text goes to the output
 * stream with its line ends shortened, while messages and prompts flush that stream and then use
 * the error stream.
 */
#include "cli/StdioHost.h"

namespace nbx {

void StdioOutputBox::InsertAtCaret(std::string_view sText) {
    std::size_t lStart = 0;
    // Writing i + 1 < size() rather than i < size() - 1 keeps empty text from wrapping the
    // unsigned size.
    for (std::size_t i = 0; i + 1 < sText.size(); ++i) {
        if (sText[i] == '\r' && sText[i + 1] == '\n') {
            moOut.write(sText.data() + lStart, static_cast<std::streamsize>(i - lStart));
            moOut.put('\n');
            // Skips both bytes: for "ab\r\nc", i is 2 here and lStart becomes 4, the index of "c".
            lStart = ++i + 1;
        }
    }
    moOut.write(sText.data() + lStart, static_cast<std::streamsize>(sText.size() - lStart));
}

void StdioHost::MessageBox(std::string_view sText, std::string_view) {
    moOut.flush();  // keep the order of output and messages on a shared terminal
    moErr.write(sText.data(), static_cast<std::streamsize>(sText.size()));
    moErr.put('\n');
    moErr.flush();
}

std::optional<std::string> StdioHost::InputBox(std::string_view sPrompt, std::string_view) {
    moOut.flush();
    moErr.write(sPrompt.data(), static_cast<std::streamsize>(sPrompt.size()));
    moErr.put('\n');
    moErr.flush();
    std::string sLine;
    bool bAny = false;
    for (char c; moIn.get(c);) {
        bAny = true;
        if (c == '\n') break;
        sLine += c;
    }
    // An empty line still sets bAny and returns "", so only end of input counts as Cancel.
    if (!bAny) return std::nullopt;
    if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
    return sLine;
}

}  // namespace nbx
