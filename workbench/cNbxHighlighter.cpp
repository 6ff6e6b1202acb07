/*
 * Colours source lines in two steps: Spans cuts a line into classed pieces, and highlightBlock,
 * called by Qt for a block of text, applies the format stored for each class. The word table is
 * one static shared by every highlighter, while the formats belong to each instance. UseGrammar
 * replaces the shared table but repaints nothing, so a document coloured earlier keeps its old
 * colours until it is highlighted again, for instance by SetScheme.
 */
#include "workbench/cNbxHighlighter.h"

#include "compiler/NbxRules.h"
#include "compiler/cResSymbols.h"
#include "grammar/GrammarParser.h"

#include <QHash>

#include <cctype>

namespace nbx {

namespace {

using tWords = QHash<QString, eTokenClass>;

// The built-in procedures of the compiler's list.
tWords BuiltinWords() {
    // The names go in as the compiler's list spells them, while Spans looks words up in lower
    // case, so a name has to be in lower case there to be found.
    tWords t;
    for (const tBuiltinName& b : kBuiltinNames)
        t.insert(QString::fromUtf8(b.sName.data(), static_cast<qsizetype>(b.sName.size())), eTokenClass::Builtin);
    return t;
}

// The words Spans classes, in lower case: the dialect ignores letter case.
tWords& Words() {
    // Filled on first use, so Spans already knows the built-ins before a grammar is loaded. The
    // reference lets UseGrammar replace the whole table.
    static tWords t = BuiltinWords();
    return t;
}

// Keeps symbols such as "+" out of the word table, since Spans looks up only runs that begin with
// a letter. The casts matter because isalpha and isalnum are undefined for negative char values.
bool IsWordName(const std::string& sName) {
    if (sName.empty() || !std::isalpha(static_cast<unsigned char>(sName[0]))) return false;
    for (const char c : sName)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// The grammar's lexer reads the symbol's own name as that symbol: it is a keyword,
// unlike a named token such as Integer, whose name reads as an identifier.
bool ReadsAsItself(GrammarParser& oParser, const Symbol& oSymbol) {
    // Replaces whatever text the parser held, which is why UseGrammar resets it at the end.
    oParser.OpenTextString(oSymbol.Name());
    if (oParser.Parse() != GrammarParser::MessageTokenRead) return false;
    const auto oToken = oParser.CurrentToken();
    return oToken && oToken->TableIndex() == oSymbol.TableIndex();
}

// What a keyword standing in rule lRule is: the words of the expression rules are
// operators, those of the literal rules values.
eTokenClass ClassInRule(std::int32_t lRule) {
    if (lRule >= kRuleFirstExpression && lRule <= kRuleLastExpression) return eTokenClass::Operator;
    if (lRule >= kRuleLiteralBoolean && lRule <= kRuleBooleanLiteralFalse) return eTokenClass::Literal;
    return eTokenClass::Keyword;
}

// QChar::isDigit would also accept the digits of other scripts; numbers here take only 0 to 9.
bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsHexDigit(QChar c) {
    return IsAsciiDigit(c) || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
}
bool IsOctDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('7'); }
bool IsIdTail(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

}  // namespace

void cNbxHighlighter::UseGrammar(GrammarParser& oParser) {
    // Built aside and moved into place at the end, so the shared table is never half filled.
    tWords tNew = BuiltinWords();
    // The identifier token reads as itself too; it is the one <Name> stands for.
    std::int32_t lIdentifier = -1;
    if (const auto oNameRule = oParser.RuleTableEntry(kRuleName); oNameRule && oNameRule->SymbolCount() == 1)
        if (const auto& oSymbol = oNameRule->Symbols(0)) lIdentifier = oSymbol->TableIndex();
    // Keyword rules are skipped, so a word that also stands in such a rule keeps its operator or
    // literal class. If a symbol occurs in both of those groups, the later rule wins.
    QHash<std::int32_t, eTokenClass> tClassOf;
    for (std::int32_t r = 0; r < oParser.RuleTableCount(); ++r) {
        const auto oRule = oParser.RuleTableEntry(r);
        const eTokenClass eClass = ClassInRule(r);
        if (!oRule || eClass == eTokenClass::Keyword) continue;
        for (std::int16_t i = 0; i < oRule->SymbolCount(); ++i)
            if (const auto& oSymbol = oRule->Symbols(i)) tClassOf.insert(oSymbol->TableIndex(), eClass);
    }
    for (std::int32_t i = 0; i < oParser.SymbolTableCount(); ++i) {
        const auto oSymbol = oParser.SymbolTableEntry(i);
        if (!oSymbol || !IsWordName(oSymbol->Name())) continue;
        const QString sWord = QString::fromStdString(oSymbol->Name()).toLower();
        // Classing the word as Comment makes Spans colour the rest of the line from it, not just
        // the word.
        if (oSymbol->Kind() == kSymbolCommentLine) {
            tNew.insert(sWord, eTokenClass::Comment);
        } else if (oSymbol->Kind() == kSymbolTerminal && oSymbol->TableIndex() != lIdentifier &&
                   ReadsAsItself(oParser, *oSymbol)) {
            // A symbol that no operator or literal rule uses falls back to Keyword. insert
            // replaces an existing entry, so the grammar's class wins over Builtin for the same
            // word.
            tNew.insert(sWord, tClassOf.value(oSymbol->TableIndex(), eTokenClass::Keyword));
        }
    }
    oParser.Reset();
    Words() = std::move(tNew);
}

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
    // Formats already applied to the text do not follow mtFormats, so the document must be
    // coloured anew.
    rehighlight();
}

// Characters outside the spans keep the default format, which is how plain names and blanks are
// drawn.
void cNbxHighlighter::highlightBlock(const QString& sText) {
    for (const tSpan& oSpan : Spans(sText))
        setFormat(oSpan.iStart, oSpan.iLength, mtFormats[static_cast<std::size_t>(oSpan.eClass)]);
}

// Scans left to right, and each branch either moves i forward or ends the scan. For x = &HFF ' hi
// the spans are {2,1,Operator}, {4,4,Literal} and {9,4,Comment}; the unknown name x gets none.
std::vector<tSpan> cNbxHighlighter::Spans(const QString& sLine) {
    std::vector<tSpan> tSpans;
    const int n = static_cast<int>(sLine.size());
    // Past the end this gives a null character, which passes none of the tests below, so looking
    // one or two places ahead needs no bounds check.
    auto at = [&](int i) { return i < n ? sLine[i] : QChar(); };
    int i = 0;
    while (i < n) {
        const QChar c = sLine[i];
        const int iStart = i;
        // An apostrophe inside a string never gets here, because the string branch consumes the
        // whole string first.
        if (c == QLatin1Char('\'')) {
            tSpans.push_back({i, n - i, eTokenClass::Comment});
            break;
        }
        // Takes the whole name including its digits, so the 1 in a1 is not coloured as a number.
        if (c.isLetter()) {
            while (i < n && IsIdTail(sLine[i])) ++i;
            const auto it = Words().constFind(sLine.mid(iStart, i - iStart).toLower());
            if (it == Words().cend()) continue;
            if (*it == eTokenClass::Comment) {
                tSpans.push_back({iStart, n - iStart, eTokenClass::Comment});
                break;
            }
            tSpans.push_back({iStart, i - iStart, *it});
            continue;
        }
        if (IsAsciiDigit(c)) {
            while (IsAsciiDigit(at(i))) ++i;
            // The point belongs to the number only when a digit follows: in "1." the literal is
            // just "1".
            if (at(i) == QLatin1Char('.') && IsAsciiDigit(at(i + 1))) {
                i += 1;
                while (IsAsciiDigit(at(i))) ++i;
            }
            if (at(i).toLower() == QLatin1Char('e')) {
                int j = i + 1;
                if (at(j) == QLatin1Char('+') || at(j) == QLatin1Char('-')) ++j;
                // The exponent is looked at through j and taken only if it has a digit. "1.5e-3"
                // is one literal of 6 characters, but in "2e+" the literal is "2", and the e is
                // then read as a word.
                if (IsAsciiDigit(at(j))) {
                    i = j;
                    while (IsAsciiDigit(at(i))) ++i;
                }
            }
            tSpans.push_back({iStart, i - iStart, eTokenClass::Literal});
            continue;
        }
        // The sign either starts a hexadecimal or octal number or joins strings. "&HFF" becomes
        // one literal of 4 characters; "&o8" has no octal digit after the prefix, so only the sign
        // is taken, as an operator.
        if (c == QLatin1Char('&')) {
            const QChar cBase = at(i + 1).toLower();
            const bool bHex = cBase == QLatin1Char('h') && IsHexDigit(at(i + 2));
            const bool bOct = cBase == QLatin1Char('o') && IsOctDigit(at(i + 2));
            if (bHex || bOct) {
                i += 2;
                while (bHex ? IsHexDigit(at(i)) : IsOctDigit(at(i))) ++i;
                tSpans.push_back({iStart, i - iStart, eTokenClass::Literal});
            } else {
                // A braced list is evaluated left to right and i++ yields the old index, so the
                // span starts at the sign itself.
                tSpans.push_back({i++, 1, eTokenClass::Operator});
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            ++i;
            // "" inside a string stands for one quote; an unclosed string runs to
            // the end of the line.
            while (i < n) {
                // For "a""b" the quote at 2 is followed by another, so i jumps to 4; the quote at
                // 5 closes the string with a length of 6.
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
            // Joins <=, <>, >=, += and -= into one span of 2. Other neighbours, such as the two
            // signs of *=, become separate spans.
            const bool bPair = (c == QLatin1Char('<') && (cNext == QLatin1Char('=') || cNext == QLatin1Char('>'))) ||
                               (c == QLatin1Char('>') && cNext == QLatin1Char('=')) ||
                               ((c == QLatin1Char('+') || c == QLatin1Char('-')) && cNext == QLatin1Char('='));
            i += bPair ? 2 : 1;
            tSpans.push_back({iStart, i - iStart, eTokenClass::Operator});
            continue;
        }
        // Blanks and unknown characters get no span, but i must still advance or the loop would
        // not end.
        ++i;
    }
    return tSpans;
}

}  // namespace nbx
