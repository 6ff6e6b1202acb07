#pragma once
// The runner's host: a program's print goes to standard output (one "\n" per
// line), msgbox to standard error as one line, and inputbox writes its prompt as
// a line on standard error and reads one line from standard input, the end of
// input counting as Cancel.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/Host.h"

namespace nbx {

// An output box that streams into a stdio file instead of keeping the text;
// the CR LF that ends each printed line becomes "\n". Clear and Text have nothing to act on.
class StdioOutputBox : public OutputBox {
public:
    explicit StdioOutputBox(std::FILE* pOut) : mpOut(pOut) {}
    void Clear() override {}
    void SetReadOnly(bool) override {}
    void InsertAtCaret(std::string_view sText) override;
    std::string Text() const override { return std::string(); }

private:
    std::FILE* mpOut;
};

class StdioHost : public Host {
public:
    StdioHost(std::FILE* pIn, std::FILE* pOut, std::FILE* pErr) : mpIn(pIn), mpOut(pOut), mpErr(pErr) {}
    void MessageBox(std::string_view sText, std::string_view sCaption) override;
    std::optional<std::string> InputBox(std::string_view sPrompt, std::string_view sCaption) override;

private:
    std::FILE* mpIn;
    std::FILE* mpOut;
    std::FILE* mpErr;
};

}  // namespace nbx
