// The Grammar window: the dialect's rules and terminals, a grammar of one's own
// built and parsed with no compiler involved, conflicts with their shortest
// example, and the rule a walk of the program reduces selected.

#include "cRunFixture.h"
#include "workbench/cFrontEndPanes.h"
#include "workbench/cGrammarWindow.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>

using namespace nbx;
using namespace nbx::test;

namespace {

const QString kGrammars = QStringLiteral(NBX_TEST_GRAMMAR_DIR);

QStringList Column(const QTableWidget* oTable, int iColumn) {
    QStringList t;
    for (int i = 0; i < oTable->rowCount(); ++i) t << oTable->item(i, iColumn)->text();
    return t;
}

QString StepActions(const cFrontEndPanes* oPanes) {
    QStringList t;
    for (const ParseStep& o : oPanes->FrontEnd().tSteps) {
        const std::string s = StepText(o);
        t << QString::fromStdString(s.substr(s.rfind(" | ") + 3));
    }
    return t.join('\n');
}

}  // namespace

class tst_grammarWindow : public QObject {
    Q_OBJECT
    cRunFixture f;

private slots:
    void init() { f.Init(); }

    // A grammar of one's own: its rules in table order, its terminals with their
    // definitions, and typed input tokenized, parsed and walked by it alone.
    void ownGrammarParsesTypedInput() {
        cScriptedDialogs oDialogs;
        cGrammarWindow oWindow(oDialogs);
        QVERIFY(oWindow.OpenGrammar(kGrammars + "/arith.grm"));
        QCOMPARE(Column(oWindow.RulesTable(), 1),
                 (QStringList{"<Sum> ::= <Sum> '+' <Product>", "<Sum> ::= <Product>", "<Product> ::= <Product> '*' <Factor>",
                              "<Product> ::= <Factor>", "<Factor> ::= Number", "<Factor> ::= Name",
                              "<Factor> ::= '(' <Sum> ')'"}));
        const QStringList tTerminals = Column(oWindow.TerminalsTable(), 0);
        const int iNumber = static_cast<int>(tTerminals.indexOf("Number"));
        QVERIFY(iNumber >= 0);
        QCOMPARE(oWindow.TerminalsTable()->item(iNumber, 2)->text(), QStringLiteral("token Number = {digit}+;"));
        const int iPlus = static_cast<int>(tTerminals.indexOf("'+'"));
        QVERIFY(iPlus >= 0);
        QVERIFY(oWindow.Conflicts().isEmpty());

        oWindow.SetInput("2 * (a + 1)");
        cFrontEndPanes* oPanes = oWindow.Panes();
        QVERIFY(oPanes->FrontEnd().bAccepted);
        QStringList tSymbols;
        for (const tViewToken& o : oPanes->FrontEnd().tTokens)
            if (o.eWhat == tViewToken::eClass::Terminal) tSymbols << QString::fromStdString(o.sSymbol);
        QCOMPARE(tSymbols, (QStringList{"Number", "'*'", "'('", "Name", "'+'", "Number", "')'"}));
        ParseTree oTree;
        for (const ParseStep& o : oPanes->FrontEnd().tSteps) oTree.Add(o);
        QCOMPARE(QString::fromStdString(oTree.Nodes()[static_cast<std::size_t>(oTree.Root())].Text),
                 QStringLiteral("<Sum> ::= <Product>"));

        // Walking it selects each reduction's rule.
        oPanes->StepReduction();
        QCOMPARE(oWindow.SelectedRule(), 4);  // <Factor> ::= Number
        oPanes->StepReduction();
        QCOMPARE(oWindow.SelectedRule(), 3);  // <Product> ::= <Factor>

        // A text the grammar does not read stops with the tokens it expected.
        oWindow.SetInput("2 + + 3");
        QVERIFY(!oPanes->FrontEnd().bAccepted);
        QVERIFY2(StepActions(oPanes).endsWith("syntax error, expected: Number Name '('"), qPrintable(StepActions(oPanes)));
    }

    // An ambiguous grammar builds with its conflict resolved by convention: the
    // conflict comes with the shortest example, and input is parsed, the step
    // that takes the resolved action saying so.
    void conflictsAreListedWithTheirExample() {
        cScriptedDialogs oDialogs;
        cGrammarWindow oWindow(oDialogs);
        QVERIFY(oWindow.OpenGrammar(kGrammars + "/ambiguous.grm"));
        const QStringList tConflicts = oWindow.Conflicts();
        QCOMPARE(tConflicts.size(), 1);
        QVERIFY2(tConflicts[0].contains("shift-reduce conflict on lookahead '+'") &&
                     tConflicts[0].contains(QString::fromUtf8("shortest example: <E> '+' <E> \u2022 '+'")),
                 qPrintable(tConflicts[0]));
        // One conflict is counted in the singular.
        const QString sSummary = oWindow.findChild<QLabel*>("lblGrammar")->text();
        QVERIFY2(sSummary.contains(", 1 conflict resolved as parsers do by convention"), qPrintable(sSummary));
        QVERIFY(oWindow.findChild<QPlainTextEdit*>("txtGrammarInput")->isEnabled());
        oWindow.SetInput("n+n+n");
        QVERIFY(oWindow.Panes()->FrontEnd().bAccepted);
        const QAbstractItemModel* oSteps = oWindow.Panes()->StepsView()->model();
        QStringList tNoted;
        for (int i = 0; i < oSteps->rowCount(); ++i)
            if (oSteps->index(i, 3).data().toString().contains("conflict resolved"))
                tNoted << oSteps->index(i, 3).data().toString();
        QCOMPARE(tNoted, (QStringList{QStringLiteral("shift to state 3 (conflict resolved: shift over reduce by rule 0)")}));
        // A file that is not there says so.
        QVERIFY(!oWindow.OpenGrammar(kGrammars + "/missing.grm"));
        QVERIFY(!oWindow.Messages().isEmpty());
    }

    // From the Help menu it opens on the dialect's grammar, and walking the
    // program's parse selects the rule being reduced.
    void dialectGrammarFollowsTheWalk() {
        QVERIFY(QFile::copy(QStringLiteral(NBX_BIN_DIR "/nbx.grm"), f.moFolder->File("nbx.grm")));
        auto oWindow = f.MakeWindow();
        oWindow->ShowGrammarWindow();
        cGrammarWindow* oGrammar = oWindow->GrammarWindow();
        QVERIFY(oGrammar && oGrammar->IsBuilt());
        QCOMPARE(oGrammar->RulesTable()->item(0, 1)->text(), QStringLiteral("<Program> ::= <NL> <Top Lines>"));
        f.Load(*oWindow, "Dim x\r\n");
        oWindow->ParseStepStatement();
        const cParseStepper& oStepper = oWindow->DebugWindow()->FrontEnd()->Stepper();
        QCOMPARE(oGrammar->SelectedRule(), oStepper.Steps()[static_cast<std::size_t>(oStepper.Current())].Rule);
        QCOMPARE(oGrammar->RulesTable()->item(oGrammar->SelectedRule(), 1)->text(),
                 QStringLiteral("<Line> ::= <Declaration> <NL>"));
    }
};

QTEST_MAIN(tst_grammarWindow)
#include "tst_grammarWindow.moc"
