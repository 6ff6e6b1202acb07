#pragma once
// Syntax colouring of the dialect in the editor. Every token the dialect knows
// lies on one line (strings and comments never span lines), so each line is
// coloured on its own: Spans() cuts a line into classed pieces and the
// highlighter gives each class its format.

#include "workbench/cColourScheme.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <array>
#include <vector>

namespace nbx {

class GrammarParser;

enum class eTokenClass { Plain, Keyword, Literal, String, Comment, Operator, Builtin };
inline constexpr int kTokenClassCount = 7;

struct tSpan {
    int iStart;
    int iLength;
    eTokenClass eClass;
    bool operator==(const tSpan&) const = default;
};

class cNbxHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit cNbxHighlighter(QTextDocument* oDocument);

    // The classed pieces of one line; plain text (names, blanks) is left out.
    static std::vector<tSpan> Spans(const QString& sLine);
    // Takes the words to colour from the loaded grammar: its keywords, the word
    // operators and literals among them, and its comment words; the built-in
    // procedures come from the compiler's list. Until then only those are known.
    // Leaves oParser reset.
    static void UseGrammar(GrammarParser& oParser);

    void SetScheme(const cColourScheme& oScheme);
    QTextCharFormat Format(eTokenClass eClass) const { return mtFormats[static_cast<std::size_t>(eClass)]; }

protected:
    void highlightBlock(const QString& sText) override;

private:
    std::array<QTextCharFormat, kTokenClassCount> mtFormats;
};

}  // namespace nbx
