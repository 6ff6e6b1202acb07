// The Grammar window: the dialect's rules and terminals, a grammar of one's own
// built and parsed with no compiler involved, conflicts with their shortest
// example, and the rule a walk of the program reduces selected; the conflicts
// as a list that opens each one's state and cell, with its counterexample's two
// trees, and the states where a syntax error can happen.

#include "cRunFixture.h"
#include "workbench/cFrontEndPanes.h"
#include "workbench/cGrammarWindow.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "workbench/cGrammarExplorerPanes.h"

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

QStringList Row(const QTableWidget* oTable, int iRow) {
    QStringList t;
    for (int i = 0; i < oTable->columnCount(); ++i) t << oTable->item(iRow, i)->text();
    return t;
}

// A tree as "<S>(if C then <S> • else <S>)"; every node with children expanded.
QString TreeText(const QTreeWidgetItem* o, bool& bCollapsed) {
    QString s = o->text(0);
    if (o->childCount() == 0) return s;
    if (!o->isExpanded()) bCollapsed = true;
    QStringList t;
    for (int i = 0; i < o->childCount(); ++i) t << TreeText(o->child(i), bCollapsed);
    return s + "(" + t.join(' ') + ")";
}

QString TreeText(const QTreeWidget* oTree) {
    if (oTree->topLevelItemCount() != 1) return QStringLiteral("%1 roots").arg(oTree->topLevelItemCount());
    bool bCollapsed = false;
    const QString s = TreeText(oTree->topLevelItem(0), bCollapsed);
    return bCollapsed ? s + " (not all expanded)" : s;
}

void ClickRow(QTableWidget* oTable, int iRow) {
    const QRect oCell = oTable->visualItemRect(oTable->item(iRow, 0));
    QTest::mouseClick(oTable->viewport(), Qt::LeftButton, {}, oCell.center());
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

    // The dangling else: its conflict listed from the automaton with the action
    // chosen; clicked, it opens its state and cell; its counterexample is one
    // input with two trees, both expanded.
    void danglingElseConflictOpensItsStateAndShowsTwoTrees() {
        cScriptedDialogs oDialogs;
        cGrammarWindow oWindow(oDialogs);
        oWindow.show();
        QVERIFY(oWindow.OpenGrammar(kGrammars + "/dangling.grm"));
        QTableWidget* oConflicts = oWindow.ConflictsTable();
        QCOMPARE(oWindow.GrammarTabs()->currentWidget(), oWindow.ConflictsPage());
        QCOMPARE(oConflicts->rowCount(), 1);
        // Rules: 0 <S> ::= if C then <S>, 1 <S> ::= if C then <S> else <S>, 2 <S> ::= x;
        // state 6 is after "if C then <S>", state 7 after its else.
        QCOMPARE(Row(oConflicts, 0), (QStringList{"6", "else", "shift-reduce", "shift to state 7",
                                                  "shift to state 7; reduce by rule 0"}));
        QCOMPARE(oConflicts->item(0, 4)->toolTip(), QStringLiteral("shift to state 7\nreduce by rule 0 <S> ::= if C then <S>"));

        // Elsewhere first, then the conflict clicked: its state, its cell.
        oWindow.SelectConflict(-1);
        oWindow.OpenState(0);
        oWindow.ExplorerTabs()->setCurrentIndex(1);
        QVERIFY(oWindow.FirstTree()->topLevelItemCount() == 0);
        ClickRow(oConflicts, 0);
        cGrammarExplorerPanes* oPanes = oWindow.ExplorerPanes();
        QCOMPARE(oWindow.ExplorerTabs()->currentWidget(), oPanes->StatePage());
        QCOMPARE(oPanes->ShownState(), 6);
        const int iElse = static_cast<int>(oWindow.Explorer().Conflicts()[0].lookahead);
        QCOMPARE(QString::fromStdString(oWindow.Explorer().SymbolName(iElse)), QStringLiteral("else"));
        QCOMPARE(oPanes->SelectedCellSymbol(), iElse);
        const QModelIndex oCell = oPanes->ParseTableView()->currentIndex();
        QCOMPARE(oCell.row(), 6);
        QCOMPARE(oCell.column(), oWindow.Explorer().ColumnOf(iElse));
        QCOMPARE(oCell.data().toString(), QStringLiteral("s7/r0"));
        // Away again, and the same conflict clicked once more: its state again.
        oWindow.OpenState(2);
        ClickRow(oConflicts, 0);
        QCOMPARE(oPanes->ShownState(), 6);
        QCOMPARE(oPanes->SelectedCellSymbol(), iElse);

        QVERIFY2(oWindow.ExampleLabel()->text().contains("one input with two parse trees"),
                 qPrintable(oWindow.ExampleLabel()->text()));
        QVERIFY2(oWindow.ExampleLabel()->text().contains(QString::fromUtf8("if C then if C then &lt;S&gt; <b>\u2022</b> <b>else</b> &lt;S&gt;")),
                 qPrintable(oWindow.ExampleLabel()->text()));
        QCOMPARE(oWindow.findChild<QLabel*>("lblFirstDerivation")->text(), QStringLiteral("Chosen: shift to state 7"));
        QCOMPARE(oWindow.findChild<QLabel*>("lblSecondDerivation")->text(),
                 QStringLiteral("Not taken: reduce by rule 0 <S> ::= if C then <S>"));
        // The else joins the inner if, or the inner if is reduced and the else is the outer's.
        QCOMPARE(TreeText(oWindow.FirstTree()), QString::fromUtf8("<S>(if C then <S>(if C then <S> \u2022 else <S>))"));
        QCOMPARE(TreeText(oWindow.SecondTree()), QString::fromUtf8("<S>(if C then <S>(if C then <S>) \u2022 else <S>)"));
    }

    // Without one input for both actions, the two trees are the stacks at the
    // conflict, said so above them; a reduce-reduce conflict chooses the earlier rule.
    void conflictsWithoutAUnifyingExampleShowTheTwoStacks() {
        cScriptedDialogs oDialogs;
        cGrammarWindow oWindow(oDialogs);
        // LR(1) but not LALR(1): the merged state after "a c" / "b c" reduces c two ways.
        QVERIFY(oWindow.SetGrammarSource("<S> ::= 'a' <A> 'd' | 'b' <B> 'd' | 'a' <B> 'e' | 'b' <A> 'e';\n"
                                         "<A> ::= 'c';\n<B> ::= 'c';\n",
                                         "merged.grm"));
        QCOMPARE(oWindow.ConflictsTable()->rowCount(), 2);
        // Rules 0-3 <S>, 4 <A> ::= c, 5 <B> ::= c.
        const QStringList tFirst = Row(oWindow.ConflictsTable(), 0);
        QCOMPARE(tFirst.mid(1), (QStringList{"d", "reduce-reduce", "reduce by rule 4 <A> ::= c",
                                             "reduce by rule 4; reduce by rule 5"}));
        QCOMPARE(Row(oWindow.ConflictsTable(), 1).mid(0, 2), (QStringList{tFirst[0], "e"}));
        QCOMPARE(oWindow.ExplorerPanes()->ShownState(), tFirst[0].toInt());
        QVERIFY2(oWindow.ExampleLabel()->text().contains("no input with two parse trees was found"),
                 qPrintable(oWindow.ExampleLabel()->text()));
        QCOMPARE(TreeText(oWindow.FirstTree()), QString::fromUtf8("(the parser's stack)(a <A>(c) \u2022 d)"));
        QCOMPARE(TreeText(oWindow.SecondTree()), QString::fromUtf8("(the parser's stack)(a <B>(c) \u2022 d)"));
        QCOMPARE(oWindow.findChild<QLabel*>("lblSecondDerivation")->text(),
                 QStringLiteral("Not taken: reduce by rule 5 <B> ::= c"));
        // A grammar without conflicts lists none.
        QVERIFY(oWindow.OpenGrammar(kGrammars + "/arith.grm"));
        QCOMPARE(oWindow.ConflictsTable()->rowCount(), 0);
        QVERIFY(oWindow.FirstTree()->topLevelItemCount() == 0);
    }

    // The states where a syntax error can happen, found when the tab is first
    // shown: each with a shortest input to it and the tokens it expects; a row
    // clicked opens its state.
    void errorStatesListedAndOpened() {
        cScriptedDialogs oDialogs;
        cGrammarWindow oWindow(oDialogs);
        oWindow.show();
        // States: 0; 0 -Id-> 1 -'='-> 3 -Num-> 4; 3 -<E>-> 5 -'+'-> 6 -Num-> 7; 0 -<S>-> 2.
        QVERIFY(oWindow.SetGrammarSource("%start <S>;\ntoken Num = {digit}+;\ntoken Id = {letter}+;\n"
                                         "<S> ::= Id '=' <E>;\n<E> ::= <E> '+' Num | Num;\n",
                                         "assign.grm"));
        QTableWidget* oErrors = oWindow.ErrorsTable();
        QCOMPARE(oErrors->rowCount(), 0);  // not yet shown
        oWindow.GrammarTabs()->setCurrentWidget(oWindow.ErrorsPage());
        const QList<QStringList> tExpected = {
            {"0", "(at the start)", "Id"},       {"1", "Id", "="},
            {"3", "Id =", "Num"},                {"4", "Id = Num", "(EOF) '+'"},
            {"6", "Id = Num '+'", "Num"},        {"7", "Id = Num '+' Num", "(EOF) '+'"},
        };
        QCOMPARE(oErrors->rowCount(), static_cast<int>(tExpected.size()));
        for (int i = 0; i < oErrors->rowCount(); ++i) QCOMPARE(Row(oErrors, i), tExpected[i]);
        QVERIFY2(oWindow.findChild<QLabel*>("lblErrorStates")->text().startsWith("6 states where a syntax error can happen"),
                 qPrintable(oWindow.findChild<QLabel*>("lblErrorStates")->text()));
        oWindow.ExplorerTabs()->setCurrentIndex(1);
        ClickRow(oErrors, 4);
        QCOMPARE(oWindow.ExplorerTabs()->currentWidget(), oWindow.ExplorerPanes()->StatePage());
        QCOMPARE(oWindow.ExplorerPanes()->ShownState(), 6);
        // Another grammar, the tab still shown: its catalogue at once.
        QVERIFY(oWindow.SetGrammarSource("<E> ::= 'n';\n", "one.grm"));
        QCOMPARE(oErrors->rowCount(), 2);
        QCOMPARE(Row(oErrors, 1), (QStringList{"1", "n", "(EOF)"}));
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
        // No conflicts; over a hundred states where a syntax error can happen, the first at the start.
        QCOMPARE(oGrammar->ConflictsTable()->rowCount(), 0);
        oGrammar->GrammarTabs()->setCurrentWidget(oGrammar->ErrorsPage());
        QVERIFY2(oGrammar->ErrorsTable()->rowCount() > 100, qPrintable(QString::number(oGrammar->ErrorsTable()->rowCount())));
        QCOMPARE(oGrammar->ErrorsTable()->rowCount(), static_cast<int>(oGrammar->Explorer().ErrorStates().entries.size()));
        QCOMPARE(oGrammar->ErrorsTable()->item(0, 1)->text(), QStringLiteral("(at the start)"));
        oGrammar->GrammarTabs()->setCurrentIndex(0);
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
