#pragma once
// The narrow interface through which the machine, the compiler and the grammar
// engine reach the outside world. The core never prints, shows a window or reads
// the keyboard itself: the workbench implements these over Qt, the command-line
// runner over stdio, and the tests with recording fakes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nbx {

// The multi-line text box a running program prints into. Texts are UTF-8.
class OutputBox {
public:
    virtual ~OutputBox() = default;
    virtual void Clear() = 0;
    virtual void SetReadOnly(bool bReadOnly) = 0;
    // Inserts at the caret, replacing any selection; the caret ends behind the text.
    virtual void InsertAtCaret(std::string_view sText) = 0;
    virtual std::string Text() const = 0;
};

// A list box: one text line per item. Listings (bytecode, stacks, symbol table)
// and the compile log fill one. Appending never moves a selection or scrolls.
class ListBox {
public:
    virtual ~ListBox() = default;
    virtual void Clear() = 0;
    virtual void AddItem(std::string_view sLine) = 0;
};

// Plain in-memory implementations, for the command-line runner and the tests.
class LineList : public ListBox {
public:
    void Clear() override { mtLines.clear(); }
    void AddItem(std::string_view sLine) override { mtLines.emplace_back(sLine); }
    const std::vector<std::string>& Lines() const { return mtLines; }

private:
    std::vector<std::string> mtLines;
};

class TextBuffer : public OutputBox {
public:
    void Clear() override { msText.clear(); }
    void SetReadOnly(bool bReadOnly) override { mbReadOnly = bReadOnly; }
    void InsertAtCaret(std::string_view sText) override { msText += sText; }
    std::string Text() const override { return msText; }
    // The text without a copy; valid until the next change.
    std::string_view View() const { return msText; }
    bool ReadOnly() const { return mbReadOnly; }

private:
    std::string msText;
    bool mbReadOnly = false;
};

// Modal boxes and event pumping. Every default does nothing, so a host only
// overrides what it can offer.
class Host {
public:
    virtual ~Host() = default;
    // A modal message box with an OK button and no icon; returns when closed.
    virtual void MessageBox(std::string_view sText, std::string_view sCaption) {
        (void)sText;
        (void)sCaption;
    }
    // A modal input box with an empty entry field; nullopt means Cancel.
    virtual std::optional<std::string> InputBox(std::string_view sPrompt, std::string_view sCaption) {
        (void)sPrompt;
        (void)sCaption;
        return std::nullopt;
    }
    // Lets the user interface process pending events during long operations.
    virtual void PumpEvents() {}
};

// The application's title, used as the caption of the program's boxes.
inline constexpr std::string_view kAppTitle = "NimbraComp3";

}  // namespace nbx
