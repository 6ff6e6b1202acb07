#pragma once
// The runner's host: a program's print goes to standard output (one "\n" per
// line), msgbox to standard error as one line, and inputbox writes its prompt as
// a line on standard error and reads one line from standard input, the end of
// input counting as Cancel. The streams are the caller's: the terminal's for nbx,
// text in memory for the browser's runner.

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/Host.h"

namespace nbx {

// An output box that streams instead of keeping the text; the CR LF that ends
// each printed line becomes "\n". Clear and Text have nothing to act on.
class StdioOutputBox : public OutputBox {
public:
    explicit StdioOutputBox(std::ostream& oOut) : moOut(oOut) {}
    void Clear() override {}
    void SetReadOnly(bool) override {}
    void InsertAtCaret(std::string_view sText) override;
    std::string Text() const override { return std::string(); }

private:
    std::ostream& moOut;
};

class StdioHost : public Host {
public:
    StdioHost(std::istream& oIn, std::ostream& oOut, std::ostream& oErr) : moIn(oIn), moOut(oOut), moErr(oErr) {}
    void MessageBox(std::string_view sText, std::string_view sCaption) override;
    std::optional<std::string> InputBox(std::string_view sPrompt, std::string_view sCaption) override;

private:
    std::istream& moIn;
    std::ostream& moOut;
    std::ostream& moErr;
};

}  // namespace nbx
