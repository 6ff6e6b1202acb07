// The program editor on its own: syntax colouring, the gutter and its
// breakpoints, indentation kept on Enter, Go to line, find and replace, zoom and
// the line marks.

#include "workbench/cCodeEditor.h"
#include "workbench/cLineNumberArea.h"
#include "workbench/cNbxHighlighter.h"
#include "grammar/GrammarParser.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QMimeData>
#include <QTextBlock>
#include <QtTest>

using namespace nbx;

namespace {

const char* ClassName(eTokenClass eClass) {
    switch (eClass) {
        case eTokenClass::Plain: return "plain";
        case eTokenClass::Keyword: return "kw";
        case eTokenClass::Literal: return "lit";
        case eTokenClass::String: return "str";
        case eTokenClass::Comment: return "rem";
        case eTokenClass::Operator: return "op";
        case eTokenClass::Builtin: return "fn";
    }
    return "?";
}

// A line's classed pieces as one string: "kw[If] op[<>] ...".
QString Render(const QString& sLine) {
    QStringList tParts;
    for (const tSpan& oSpan : cNbxHighlighter::Spans(sLine))
        tParts << QStringLiteral("%1[%2]").arg(QLatin1String(ClassName(oSpan.eClass)), sLine.mid(oSpan.iStart, oSpan.iLength));
    return tParts.join(' ');
}

GrammarParser& Dialect() {
    static GrammarParser oParser;
    return oParser;
}

// The foreground the highlighter gave the character at iPos of line iLine.
QColor ColourAt(const cCodeEditor& oEditor, int iLine, int iPos) {
    const QTextBlock oBlock = oEditor.document()->findBlockByNumber(iLine - 1);
    for (const QTextLayout::FormatRange& oRange : oBlock.layout()->formats())
        if (iPos >= oRange.start && iPos < oRange.start + oRange.length) return oRange.format.foreground().color();
    return QColor();
}

}  // namespace

class tst_cCodeEditor : public QObject {
    Q_OBJECT

private slots:
    // The words come from the dialect's table, as the workbench's start gives them.
    void initTestCase() {
        QVERIFY(Dialect().LoadCompiledGrammar(NBX_BIN_DIR "/nbx.cgt"));
        cNbxHighlighter::UseGrammar(Dialect());
    }

    // Without a table only the built-ins of the compiler's list are known; the
    // keywords, word operators, literals and Rem are the table's own.
    void wordsComeFromTheGrammar() {
        GrammarParser oNoTable;
        cNbxHighlighter::UseGrammar(oNoTable);
        const QString sLine = QStringLiteral("If Not x Then print(True) Rem y");
        QCOMPARE(Render(sLine), QStringLiteral("fn[print] op[(] op[)]"));
        cNbxHighlighter::UseGrammar(Dialect());
        QCOMPARE(Render(sLine), QStringLiteral("kw[If] op[Not] kw[Then] fn[print] op[(] lit[True] op[)] rem[Rem y]"));
        // A name the table reads as an identifier stays plain, even when a token is so named.
        QCOMPARE(Render(QStringLiteral("Integer = Identifier + String")), QStringLiteral("op[=] op[+]"));
    }

    void spansOfEachTokenClass_data() {
        QTest::addColumn<QString>("sLine");
        QTest::addColumn<QString>("sExpected");
        QTest::newRow("keywords, any case") << "Public Function f(ByVal a, byref b)"
                                            << "kw[Public] kw[Function] op[(] kw[ByVal] op[,] kw[byref] op[)]";
        QTest::newRow("block words") << "ElseIf x Then Else End If Wend While Dim Var Const Sub Private Reserved"
                                     << "kw[ElseIf] kw[Then] kw[Else] kw[End] kw[If] kw[Wend] kw[While] kw[Dim] "
                                        "kw[Var] kw[Const] kw[Sub] kw[Private] kw[Reserved]";
        QTest::newRow("numbers") << "x = 12 + 3.25 - 1e-3 * 2.5E+10 / &H1f \\ &O17"
                                 << "op[=] lit[12] op[+] lit[3.25] op[-] lit[1e-3] op[*] lit[2.5E+10] op[/] lit[&H1f] "
                                    "op[\\] lit[&O17]";
        QTest::newRow("word literals") << "a = True Or false And EMPTY"
                                       << "op[=] lit[True] op[Or] lit[false] op[And] lit[EMPTY]";
        QTest::newRow("word operators") << "Not a Xor b Eqv c Imp d Mod e"
                                        << "op[Not] op[Xor] op[Eqv] op[Imp] op[Mod]";
        QTest::newRow("two-character operators") << "a += 1 : b -= 2 : c <= d >= e <> f ^ g"
                                                  << "op[+=] lit[1] op[-=] lit[2] op[<=] op[>=] op[<>] op[^]";
        QTest::newRow("ampersand joins, &H needs a digit") << "s = a & b &Hz"
                                                           << "op[=] op[&] op[&]";
        QTest::newRow("strings with doubled quotes") << "print(\"say \"\"hi\"\"\" & x)"
                                                     << "fn[print] op[(] str[\"say \"\"hi\"\"\"] op[&] op[)]";
        QTest::newRow("unclosed string runs to the end") << "s = \"open ' not a comment"
                                                         << "op[=] str[\"open ' not a comment]";
        QTest::newRow("quote comment after code") << "x = 1 ' set x = 2"
                                                  << "op[=] lit[1] rem[' set x = 2]";
        QTest::newRow("Rem comment") << "rem Dim x = 1" << "rem[rem Dim x = 1]";
        QTest::newRow("Remark is a name") << "Remark = Rem2" << "op[=]";
        QTest::newRow("names with digits and underscores stay plain") << "x_1 = y2 + endx"
                                                                       << "op[=] op[+]";
        QTest::newRow("built-ins") << "MsgBox(CStr(Rnd()) & InputBox(\"?\"))"
                                   << "fn[MsgBox] op[(] fn[CStr] op[(] fn[Rnd] op[(] op[)] op[)] op[&] "
                                      "fn[InputBox] op[(] str[\"?\"] op[)] op[)]";
        QTest::newRow("empty line") << "" << "";
    }
    void spansOfEachTokenClass() {
        QFETCH(QString, sLine);
        QFETCH(QString, sExpected);
        QCOMPARE(Render(sLine), sExpected);
    }

    // The classes reach the document: each piece is drawn in its class's colour.
    void documentCarriesTheColours() {
        cCodeEditor oEditor;
        oEditor.setPlainText(QStringLiteral("x = 1\nIf x < 2 Then print(\"s\") ' c"));
        const cColourScheme oScheme = cColourScheme::Light();
        QCOMPARE(ColourAt(oEditor, 2, 0), oScheme.cKeyword);    // If
        QCOMPARE(ColourAt(oEditor, 2, 5), oScheme.cOperator);   // <
        QCOMPARE(ColourAt(oEditor, 2, 7), oScheme.cLiteral);    // 2
        QCOMPARE(ColourAt(oEditor, 2, 14), oScheme.cBuiltin);   // print
        QCOMPARE(ColourAt(oEditor, 2, 20), oScheme.cString);    // "s"
        QCOMPARE(ColourAt(oEditor, 2, 25), oScheme.cComment);   // ' c
        QVERIFY(!ColourAt(oEditor, 2, 3).isValid());            // the name x
        oEditor.SetScheme(cColourScheme::Dark());
        QCOMPARE(ColourAt(oEditor, 2, 0), cColourScheme::Dark().cKeyword);
        QCOMPARE(oEditor.palette().color(QPalette::Base), cColourScheme::Dark().cBase);
    }

    void gutterNumbersAndBreakpoints() {
        cCodeEditor oEditor;
        oEditor.resize(400, 300);
        oEditor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&oEditor));
        oEditor.setPlainText(QStringLiteral("a\nb\nc\nd"));
        auto* oGutter = oEditor.findChild<cLineNumberArea*>();
        QVERIFY(oGutter);
        QCOMPARE(oGutter->width(), oEditor.GutterWidth());
        QCOMPARE(oEditor.viewport()->x(), oEditor.contentsRect().x() + oEditor.GutterWidth());
        // A click beside line 3 asks for its breakpoint; the editor keeps none of
        // its own: it draws the lines it is given (the model's).
        QSignalSpy oAsked(&oEditor, &cCodeEditor::breakpointToggleRequested);
        const QRect oLine3 = oEditor.cursorRect(QTextCursor(oEditor.document()->findBlockByNumber(2)));
        QCOMPARE(oEditor.LineAt(oLine3.center().y()), 3);
        QTest::mouseClick(oGutter, Qt::LeftButton, {}, QPoint(5, oLine3.center().y()));
        QCOMPARE(oAsked.count(), 1);
        QCOMPARE(oAsked.at(0).at(0).toInt(), 3);
        QVERIFY(oEditor.Breakpoints().empty());
        QVERIFY(!oEditor.ToggleBreakpoint(99));  // no such line: nothing asked
        QCOMPARE(oAsked.count(), 1);
        // The gutter draws a dot in the breakpoint's colour beside the lines given, and none elsewhere.
        const auto dotAt = [&](int iLine) {
            const QRect oLine = oEditor.cursorRect(QTextCursor(oEditor.document()->findBlockByNumber(iLine - 1)));
            const QImage oImage = oGutter->grab().toImage();
            const QPoint oAt(3 + qMin(12, oEditor.fontMetrics().height() - 4) / 2,
                             oLine.top() + oEditor.fontMetrics().height() / 2);
            return oImage.pixelColor(oAt * oImage.devicePixelRatio()) == oEditor.Scheme().cBreakpoint;
        };
        QVERIFY(!dotAt(3));
        oEditor.SetBreakpoints({3});
        QCOMPARE(oEditor.Breakpoints(), (std::set<std::int32_t>{3}));
        QVERIFY(dotAt(3));
        QVERIFY(!dotAt(4));
        oEditor.SetBreakpoints({});
        QVERIFY(!dotAt(3));
        // Below the last line there is none to click.
        QCOMPARE(oEditor.LineAt(oEditor.viewport()->height() - 1), 0);
        // The gutter widens when the numbers get more digits.
        const int iNarrow = oEditor.GutterWidth();
        oEditor.setPlainText(QString(QStringLiteral("x\n")).repeated(12000));
        QVERIFY(oEditor.GutterWidth() > iNarrow);
    }

    void enterKeepsTheIndentation_data() {
        QTest::addColumn<QString>("sText");
        QTest::addColumn<int>("iCaret");
        QTest::addColumn<QString>("sExpected");
        QTest::newRow("spaces") << "    If x Then" << 13 << "    If x Then\n    ";
        QTest::newRow("tabs and spaces") << "\t  y = 1" << 8 << "\t  y = 1\n\t  ";
        QTest::newRow("no indentation") << "z = 2" << 5 << "z = 2\n";
        QTest::newRow("in the middle of a line") << "  ab" << 3 << "  a\n  b";
        QTest::newRow("inside the indentation") << "      x" << 2 << "  \n      x";
    }
    void enterKeepsTheIndentation() {
        QFETCH(QString, sText);
        QFETCH(int, iCaret);
        QFETCH(QString, sExpected);
        cCodeEditor oEditor;
        oEditor.setPlainText(sText);
        QTextCursor oCursor = oEditor.textCursor();
        oCursor.setPosition(iCaret);
        oEditor.setTextCursor(oCursor);
        QTest::keyClick(&oEditor, Qt::Key_Return);
        QCOMPARE(oEditor.toPlainText(), sExpected);
        // One undo step takes the whole line break back.
        oEditor.undo();
        QCOMPARE(oEditor.toPlainText(), sText);
    }

    void enterReplacesASelection() {
        cCodeEditor oEditor;
        oEditor.setPlainText(QStringLiteral("    abcdef"));
        QTextCursor oCursor = oEditor.textCursor();
        oCursor.setPosition(6);
        oCursor.setPosition(8, QTextCursor::KeepAnchor);
        oEditor.setTextCursor(oCursor);
        QTest::keyClick(&oEditor, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(oEditor.toPlainText(), QStringLiteral("    ab\n    ef"));
        // A read-only editor takes no line break.
        oEditor.setReadOnly(true);
        QTest::keyClick(&oEditor, Qt::Key_Return);
        QCOMPARE(oEditor.toPlainText(), QStringLiteral("    ab\n    ef"));
    }

    void goToLineClampsToTheText_data() {
        QTest::addColumn<int>("iLine");
        QTest::addColumn<int>("iColumn");
        QTest::addColumn<int>("iWantLine");
        QTest::addColumn<int>("iWantColumn");
        QTest::newRow("inside") << 3 << 4 << 3 << 4;
        QTest::newRow("start of the text") << 1 << 1 << 1 << 1;
        QTest::newRow("column past the end") << 2 << 99 << 2 << 3;
        QTest::newRow("line past the end") << 40 << 1 << 4 << 1;
        QTest::newRow("line 0 and column 0") << 0 << 0 << 1 << 1;
    }
    void goToLineClampsToTheText() {
        QFETCH(int, iLine);
        QFETCH(int, iColumn);
        QFETCH(int, iWantLine);
        QFETCH(int, iWantColumn);
        cCodeEditor oEditor;
        oEditor.setPlainText(QStringLiteral("first\nab\nthird line\nlast"));
        oEditor.GoToLine(iLine, iColumn);
        QCOMPARE(oEditor.CurrentLine(), iWantLine);
        QCOMPARE(oEditor.CurrentColumn(), iWantColumn);
    }

    void findWrapsAndHonoursTheOptions() {
        cCodeEditor oEditor;
        oEditor.setPlainText(QStringLiteral("Dim total\ntotal = total + 1\nprint(TOTAL)\nsubtotal = 0"));
        oEditor.GoToLine(2, 1);
        // Forward from line 2, case ignored.
        QVERIFY(oEditor.Find(QStringLiteral("total"), {}));
        QCOMPARE(oEditor.CurrentLine(), 2);
        QVERIFY(oEditor.Find(QStringLiteral("total"), {}));
        QVERIFY(oEditor.Find(QStringLiteral("total"), {}));
        QCOMPARE(oEditor.CurrentLine(), 3);
        QCOMPARE(oEditor.textCursor().selectedText(), QStringLiteral("TOTAL"));
        // Whole words skip "subtotal" and wrap round to line 1.
        QVERIFY(oEditor.Find(QStringLiteral("total"), QTextDocument::FindWholeWords));
        QCOMPARE(oEditor.CurrentLine(), 1);
        // Case-sensitive search never stops at TOTAL; backwards wraps to the end.
        QVERIFY(oEditor.Find(QStringLiteral("total"), QTextDocument::FindCaseSensitively | QTextDocument::FindBackward));
        QCOMPARE(oEditor.CurrentLine(), 4);
        QCOMPARE(oEditor.textCursor().selectionStart(), oEditor.toPlainText().indexOf(QStringLiteral("subtotal")) + 3);
        // Nothing found: the selection stays.
        const QTextCursor oWas = oEditor.textCursor();
        QVERIFY(!oEditor.Find(QStringLiteral("missing"), {}));
        QCOMPARE(oEditor.textCursor(), oWas);
        QVERIFY(!oEditor.Find(QString(), {}));
    }

    void replaceNextAndReplaceAll() {
        cCodeEditor oEditor;
        const QString sText = QStringLiteral("a = a + 1\nb = A\nab = 2");
        oEditor.setPlainText(sText);
        oEditor.GoToLine(1, 1);
        const auto eWords = QTextDocument::FindWholeWords;
        // The first call only finds; the second replaces that match and finds on.
        QVERIFY(oEditor.ReplaceNext(QStringLiteral("a"), QStringLiteral("x"), eWords));
        QCOMPARE(oEditor.toPlainText(), sText);
        QVERIFY(oEditor.ReplaceNext(QStringLiteral("a"), QStringLiteral("x"), eWords));
        QCOMPARE(oEditor.toPlainText(), QStringLiteral("x = a + 1\nb = A\nab = 2"));
        QCOMPARE(oEditor.textCursor().selectionStart(), 4);
        // Replace All as one undo step; "ab" is not a whole-word match.
        oEditor.document()->clearUndoRedoStacks();
        oEditor.setPlainText(sText);
        QCOMPARE(oEditor.ReplaceAll(QStringLiteral("a"), QStringLiteral("count"), eWords), 3);
        QCOMPARE(oEditor.toPlainText(), QStringLiteral("count = count + 1\nb = count\nab = 2"));
        oEditor.undo();
        QCOMPARE(oEditor.toPlainText(), sText);
        // Replacing a text by one that contains it ends.
        QCOMPARE(oEditor.ReplaceAll(QStringLiteral("b"), QStringLiteral("bb"), QTextDocument::FindCaseSensitively), 2);
        QCOMPARE(oEditor.toPlainText(), QStringLiteral("a = a + 1\nbb = A\nabb = 2"));
        oEditor.setReadOnly(true);
        QCOMPARE(oEditor.ReplaceAll(QStringLiteral("a"), QStringLiteral("z"), {}), 0);
    }

    // An X clipboard that nobody owns holds data without any format; Qt's own paste
    // crashed on it, by the Edit menu and by Ctrl+V alike.
    void pastingAnEmptyClipboardLeavesTheText() {
        cCodeEditor oEditor;
        oEditor.setPlainText(QStringLiteral("print(1)"));
        QGuiApplication::clipboard()->setMimeData(new QMimeData);
        oEditor.paste();
        QTest::keyClick(&oEditor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(oEditor.toPlainText(), QStringLiteral("print(1)"));
        QVERIFY(!oEditor.canPaste());
        QGuiApplication::clipboard()->setText(QStringLiteral("x = 2"));
        oEditor.moveCursor(QTextCursor::End);
        oEditor.paste();
        QCOMPARE(oEditor.toPlainText(), QStringLiteral("print(1)x = 2"));
    }

    void zoomChangesTheFontWithinLimits() {
        cCodeEditor oEditor;
        const qreal dBase = oEditor.BaseFont().pointSizeF();
        QCOMPARE(oEditor.font().pointSizeF(), dBase);
        // The font the editor asks for, not the one the installed fonts resolve it to
        // (a fixed-width family may well report proportional metrics).
        QCOMPARE(oEditor.font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        QCOMPARE(oEditor.font().styleHint(), QFont::Monospace);
        const int iGutter = oEditor.GutterWidth();
        oEditor.SetZoom(4);
        QCOMPARE(oEditor.font().pointSizeF(), dBase + 4);
        QVERIFY(oEditor.GutterWidth() > iGutter);
        oEditor.SetZoom(1000);
        QCOMPARE(oEditor.Zoom(), cCodeEditor::kMaxZoom);
        oEditor.SetZoom(-1000);
        QCOMPARE(oEditor.Zoom(), cCodeEditor::kMinZoom);
        QVERIFY(oEditor.font().pointSizeF() >= 4);
    }

    // The caret's line is highlighted; an error, the machine's line and the tied
    // line carry marks of their own.
    void lineMarks() {
        cCodeEditor oEditor;
        oEditor.setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
        oEditor.GoToLine(2);
        auto marks = [&oEditor] {
            QMap<int, QColor> tMarks;
            for (const QTextEdit::ExtraSelection& oMark : oEditor.extraSelections())
                tMarks.insert(oMark.cursor.blockNumber() + 1, oMark.format.background().color());
            return tMarks;
        };
        const cColourScheme o = cColourScheme::Light();
        QCOMPARE(marks(), (QMap<int, QColor>{{2, o.cCurrentLine}}));
        oEditor.MarkErrorLine(3);
        oEditor.SetExecutionLine(4);
        oEditor.SetTiedLine(1);
        QCOMPARE(marks(), (QMap<int, QColor>{{1, o.cTiedLine}, {2, o.cCurrentLine}, {3, o.cErrorLine}, {4, o.cExecLine}}));
        QCOMPARE(oEditor.CurrentLine(), 2);  // marking moves no caret
        oEditor.MarkErrorLine(0);
        oEditor.SetExecutionLine(0);
        oEditor.SetTiedLine(0);
        QCOMPARE(marks(), (QMap<int, QColor>{{2, o.cCurrentLine}}));
        oEditor.MarkErrorLine(77);  // past the text: no mark
        QCOMPARE(marks().size(), 1);
    }
};

QTEST_MAIN(tst_cCodeEditor)
#include "tst_cCodeEditor.moc"
