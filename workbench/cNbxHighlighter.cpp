#include "workbench/cNbxHighlighter.h"

#include <QSet>

namespace nbx {

namespace {

// Names are compared in lower case: the dialect ignores letter case.
const QSet<QString>& Keywords() {
    static const QSet<QString> t = {"byref", "byval", "const", "dim",  "else",     "elseif",
                                    "end",   "function", "if", "private", "public", "reserved",
                                    "sub",   "then", "var",   "wend", "while"};
    return t;
}
const QSet<QString>& WordOperators() {
    static const QSet<QString> t = {"and", "or", "not", "xor", "eqv", "imp", "mod"};
    return t;
}
const QSet<QString>& WordLiterals() {
    static const QSet<QString> t = {"true", "false", "empty"};
    return t;
}
const QSet<QString>& Builtins() {
    static const QSet<QString> t = {"print", "msgbox", "clng", "cstr", "inputbox", "rnd"};
    return t;
}

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsHexDigit(QChar c) {
    return IsAsciiDigit(c) || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
}
bool IsOctDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('7'); }
bool IsIdTail(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

}  // namespace

cNbxHighlighter::cNbxHighlighter(QTextDocument* oDocument) : QSyntaxHighlighter(oDocument) {
    SetScheme(cColourScheme::Light());
}

void cNbxHighlighter::SetScheme(const cColourScheme& oScheme) {
    auto set = [this](eTokenClass eClass, const QColor& cColour, bool bBold, bool bItalic) {
        QTextCharFormat oFormat;
        oFormat.setForeground(cColour);
        if (bBold) oFormat.setFontWeight(QFont::Bold);
        oFormat.setFontItalic(bItalic);
        mtFormats[static_cast<std::size_t>(eClass)] = oFormat;
    };
    mtFormats[static_cast<std::size_t>(eTokenClass::Plain)] = QTextCharFormat();
    set(eTokenClass::Keyword, oScheme.cKeyword, true, false);
    set(eTokenClass::Literal, oScheme.cLiteral, false, false);
    set(eTokenClass::String, oScheme.cString, false, false);
    set(eTokenClass::Comment, oScheme.cComment, false, true);
    set(eTokenClass::Operator, oScheme.cOperator, false, false);
    set(eTokenClass::Builtin, oScheme.cBuiltin, false, false);
    rehighlight();
}

void cNbxHighlighter::highlightBlock(const QString& sText) {
    for (const tSpan& oSpan : Spans(sText))
        setFormat(oSpan.iStart, oSpan.iLength, mtFormats[static_cast<std::size_t>(oSpan.eClass)]);
}

std::vector<tSpan> cNbxHighlighter::Spans(const QString& sLine) {
    std::vector<tSpan> tSpans;
    const int n = static_cast<int>(sLine.size());
    auto at = [&](int i) { return i < n ? sLine[i] : QChar(); };
    int i = 0;
    while (i < n) {
        const QChar c = sLine[i];
        const int iStart = i;
        if (c == QLatin1Char('\'')) {
            tSpans.push_back({i, n - i, eTokenClass::Comment});
            break;
        }
        if (c.isLetter()) {
            while (i < n && IsIdTail(sLine[i])) ++i;
            const QString sWord = sLine.mid(iStart, i - iStart).toLower();
            if (sWord == QLatin1String("rem")) {
                tSpans.push_back({iStart, n - iStart, eTokenClass::Comment});
                break;
            }
            if (Keywords().contains(sWord)) tSpans.push_back({iStart, i - iStart, eTokenClass::Keyword});
            else if (WordOperators().contains(sWord)) tSpans.push_back({iStart, i - iStart, eTokenClass::Operator});
            else if (WordLiterals().contains(sWord)) tSpans.push_back({iStart, i - iStart, eTokenClass::Literal});
            else if (Builtins().contains(sWord)) tSpans.push_back({iStart, i - iStart, eTokenClass::Builtin});
            continue;
        }
        if (IsAsciiDigit(c)) {
            while (IsAsciiDigit(at(i))) ++i;
            if (at(i) == QLatin1Char('.') && IsAsciiDigit(at(i + 1))) {
                i += 1;
                while (IsAsciiDigit(at(i))) ++i;
            }
            if (at(i).toLower() == QLatin1Char('e')) {
                int j = i + 1;
                if (at(j) == QLatin1Char('+') || at(j) == QLatin1Char('-')) ++j;
                if (IsAsciiDigit(at(j))) {
                    i = j;
                    while (IsAsciiDigit(at(i))) ++i;
                }
            }
            tSpans.push_back({iStart, i - iStart, eTokenClass::Literal});
            continue;
        }
        if (c == QLatin1Char('&')) {
            const QChar cBase = at(i + 1).toLower();
            const bool bHex = cBase == QLatin1Char('h') && IsHexDigit(at(i + 2));
            const bool bOct = cBase == QLatin1Char('o') && IsOctDigit(at(i + 2));
            if (bHex || bOct) {
                i += 2;
                while (bHex ? IsHexDigit(at(i)) : IsOctDigit(at(i))) ++i;
                tSpans.push_back({iStart, i - iStart, eTokenClass::Literal});
            } else {
                tSpans.push_back({i++, 1, eTokenClass::Operator});
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            ++i;
            // "" inside a string stands for one quote; an unclosed string runs to
            // the end of the line.
            while (i < n) {
                if (sLine[i] == QLatin1Char('"')) {
                    if (at(i + 1) == QLatin1Char('"')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            tSpans.push_back({iStart, i - iStart, eTokenClass::String});
            continue;
        }
        static const QString sOperators = QStringLiteral("=+-*/\\^<>(),");
        if (sOperators.contains(c)) {
            const QChar cNext = at(i + 1);
            const bool bPair = (c == QLatin1Char('<') && (cNext == QLatin1Char('=') || cNext == QLatin1Char('>'))) ||
                               (c == QLatin1Char('>') && cNext == QLatin1Char('=')) ||
                               ((c == QLatin1Char('+') || c == QLatin1Char('-')) && cNext == QLatin1Char('='));
            i += bPair ? 2 : 1;
            tSpans.push_back({iStart, i - iStart, eTokenClass::Operator});
            continue;
        }
        ++i;
    }
    return tSpans;
}

}  // namespace nbx
