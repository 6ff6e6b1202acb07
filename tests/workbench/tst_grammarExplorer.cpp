// The grammar explorer in the Grammar window: the State pane follows a walk (its
// state, the items the look-ahead selects, the row and column of the table, the
// state lit in the drawn automaton), the Parse Tree pane grows with the walk and
// folds its one-child chains on request, and a state number clicked in the
// Parser pane opens that state, also from the program's walk for the dialect.

#include "cRunFixture.h"
#include "inspect/ParseForest.h"
#include "workbench/cFrontEndPanes.h"
#include "workbench/cGrammarExplorerPanes.h"
#include "workbench/cGrammarWindow.h"
#include "workbench/cGraphvizView.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QSvgWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>

using namespace nbx;
using namespace nbx::test;

namespace {

const QString kGrammars = QStringLiteral(NBX_TEST_GRAMMAR_DIR);

// The tree pane as drawn, in the form tParseForest::Text writes: a node per
// line, two spaces per level.
QString TreeText(const QTreeView* oView) {
    QString s;
    const QAbstractItemModel* oModel = oView->model();
    std::vector<std::pair<QModelIndex, int>> tWork;
    for (int i = oModel->rowCount() - 1; i >= 0; --i) tWork.emplace_back(oModel->index(i, 0), 0);
    while (!tWork.empty()) {
        const auto [o, iDepth] = tWork.back();
        tWork.pop_back();
        s += QString(2 * iDepth, QLatin1Char(' ')) + o.data().toString() + QLatin1Char('\n');
        for (int i = oModel->rowCount(o) - 1; i >= 0; --i) tWork.emplace_back(oModel->index(i, 0, o), iDepth + 1);
    }
    return s;
}

QString Forest(const cFrontEndPanes* oPanes) {
    return QString::fromStdString(WalkForest(oPanes->Stepper(), oPanes->IsFolded()).Text());
}

// The rows of the items table marked as selected by the look-ahead.
std::vector<bool> MarkedItems(const QTableWidget* oItems) {
    std::vector<bool> t;
    for (int i = 0; i < oItems->rowCount(); ++i) t.push_back(oItems->item(i, 0)->text().startsWith(QChar(0x25B6)));
    return t;
}

void ClickCell(QTableView* oView, int iRow, int iColumn) {
    const QModelIndex o = oView->model()->index(iRow, iColumn);
    oView->scrollTo(o);
    QTest::mouseClick(oView->viewport(), Qt::LeftButton, {}, oView->visualRect(o).center());
}

}  // namespace

class tst_grammarExplorer : public QObject {
    Q_OBJECT
    cRunFixture f;

private slots:
    void init() { f.Init(); }

    // Step by step through "2 * (a + 1)": the State pane shows the state on top
    // of the stack, the items the look-ahead selects marked as the core marks
    // them, the table the walk's cell, the automaton the state lit.
    void stateViewFollowsTheWalk() {
        cScriptedDialogs oDialogs;
        cGrammarWindow oWindow(oDialogs);
        QVERIFY(oWindow.OpenGrammar(kGrammars + "/arith.grm"));
        cGrammarExplorerPanes* oExplorer = oWindow.ExplorerPanes();
        QCOMPARE(oExplorer->ItemsTable()->rowCount(),
                 static_cast<int>(oWindow.Explorer().State(0).tItems.size()));  // state 0 at first
        QVERIFY(oExplorer->SetsTable()->rowCount() == 3);  // <Sum>, <Product>, <Factor>
        QCOMPARE(oExplorer->SetsTable()->item(0, 2)->text(), QStringLiteral("Number Name '('"));
        oWindow.SetInput("2 * (a + 1)");
        cFrontEndPanes* oPanes = oWindow.Panes();
        const std::vector<ParseStep>& tSteps = oPanes->FrontEnd().tSteps;
        QVERIFY(tSteps.size() > 10);
        for (std::size_t i = 0; i + 1 < tSteps.size(); ++i) {
            oPanes->StepAction();
            const ParseStep& oNext = tSteps[i + 1];
            const int iState = oNext.Stack.back().first;
            QCOMPARE(oExplorer->ShownState(), iState);
            QCOMPARE(oExplorer->WalkPlace().lState, iState);
            QCOMPARE(oExplorer->WalkPlace().lLookahead, static_cast<std::int32_t>(oNext.LookaheadSymbol));
            const tStateView v = oWindow.Explorer().State(iState, oNext.LookaheadSymbol);
            QCOMPARE(MarkedItems(oExplorer->ItemsTable()), v.tSelected);
            QVERIFY(std::find(v.tSelected.begin(), v.tSelected.end(), true) != v.tSelected.end());
            // The walk's cell is marked in the table, in the state's row and the look-ahead's column.
            const QAbstractItemModel* oTable = oExplorer->ParseTableView()->model();
            const QModelIndex oCell = oTable->index(iState, oExplorer->WalkPlace().lColumn);
            QVERIFY(oCell.data(Qt::BackgroundRole).isValid());
            QCOMPARE(oTable->headerData(iState, Qt::Vertical, Qt::FontRole).value<QFont>().bold(), true);
            QVERIFY(!oTable->index((iState + 1) % oTable->rowCount(), 0).data(Qt::BackgroundRole).isValid() ||
                    oExplorer->WalkPlace().lColumn == 0);
        }
        // The automaton drawn by Graphviz, the walk's state lit.
        oWindow.ExplorerTabs()->setCurrentWidget(oExplorer->AutomatonPage());
        oExplorer->DrawAutomaton();
        const QString sLit = QStringLiteral("  %1 [label=").arg(oExplorer->WalkPlace().lState);
        const QString sDot = QString::fromStdString(oExplorer->AutomatonDot());
        const int iAt = static_cast<int>(sDot.indexOf(sLit));
        QVERIFY2(iAt >= 0, qPrintable(sDot));
        QVERIFY(sDot.mid(iAt, sDot.indexOf('\n', iAt) - iAt).contains("fillcolor"));
        QVERIFY2(oExplorer->AutomatonView()->Svg().contains("<svg"), qPrintable(oExplorer->AutomatonView()->Error()));
        QVERIFY(oExplorer->AutomatonView()->SvgWidget()->width() > 100);
        // Every state is drawn where a click on it opens it.
        for (int s = 0; s < oWindow.Explorer().StateCount(); ++s)
            QVERIFY2(!oExplorer->AutomatonView()->ElementRect(QStringLiteral("state%1").arg(s)).isEmpty(), qPrintable(QString::number(s)));
        const int iOther = (oExplorer->WalkPlace().lState + 1) % oWindow.Explorer().StateCount();
        const QRectF oOther = oExplorer->AutomatonView()->ElementRect(QStringLiteral("state%1").arg(iOther));
        QTest::mouseClick(oExplorer->AutomatonView()->SvgWidget(), Qt::LeftButton, {}, oOther.center().toPoint());
        QCOMPARE(oExplorer->ShownState(), iOther);
        // The tokenizer's DFA instead, drawn too.
        oExplorer->AutomatonPage()->findChild<QCheckBox*>("chkAutomatonDfa")->setChecked(true);
        oExplorer->DrawAutomaton();  // the window is not shown: the page draws when asked
        QVERIFY(QString::fromStdString(oExplorer->AutomatonDot()).startsWith("digraph DFA {"));
        QVERIFY2(oExplorer->AutomatonView()->Svg().contains("<svg"), qPrintable(oExplorer->AutomatonView()->Error()));
        oExplorer->AutomatonPage()->findChild<QCheckBox*>("chkAutomatonDfa")->setChecked(false);
        oExplorer->DrawAutomaton();
        QVERIFY(QString::fromStdString(oExplorer->AutomatonDot()).startsWith("digraph LALR {"));
        // The walk ends: the marks go.
        oPanes->RestartWalk();
        QCOMPARE(oExplorer->WalkPlace().lState, -1);
        QVERIFY(!oExplorer->ParseTableView()->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
    }

    // The tree holds only what the steps taken made, the stack as a forest, drawn
    // the same after every step as the core computes it, folded or not, also
    // after a step back; the end of the walk shows the finished tree again.
    void treeGrowsWithTheWalk() {
        cScriptedDialogs oDialogs;
        cGrammarWindow oWindow(oDialogs);
        QVERIFY(oWindow.OpenGrammar(kGrammars + "/arith.grm"));
        oWindow.SetInput("2 * (a + 1) + b");
        cFrontEndPanes* oPanes = oWindow.Panes();
        QCheckBox* chkFold = oPanes->FoldBox();
        QVERIFY(!chkFold->isChecked());
        const QString sFinished = TreeText(oPanes->TreeView());
        QVERIFY(sFinished.startsWith("<Sum> ::= <Sum> '+' <Product>\n"));
        oPanes->StepAction();
        QCOMPARE(TreeText(oPanes->TreeView()), QStringLiteral("Number \"2\"\n"));
        std::size_t lMost = 0;
        while (!oPanes->Stepper().AtEnd()) {
            QCOMPARE(TreeText(oPanes->TreeView()), Forest(oPanes));
            lMost = std::max(lMost, oPanes->Stepper().StackNodes().size());
            oPanes->StepAction();
        }
        QVERIFY(lMost >= 5);  // 2 * ( a + at its deepest
        QCOMPARE(TreeText(oPanes->TreeView()), sFinished);
        // Folded while walking, a step back, and several steps at once.
        oPanes->RestartWalk();
        oPanes->StepReduction();
        oPanes->StepReduction();
        chkFold->setChecked(true);
        QVERIFY(oPanes->IsFolded());
        QCOMPARE(TreeText(oPanes->TreeView()), Forest(oPanes));
        QCOMPARE(TreeText(oPanes->TreeView()), QString::fromUtf8("<Product> \u2026 Number \"2\"\n"));
        oPanes->StepStatement();  // to the end: the grammar has no statements
        QCOMPARE(TreeText(oPanes->TreeView()), Forest(oPanes));
        oPanes->StepBackWalk();
        QCOMPARE(TreeText(oPanes->TreeView()), Forest(oPanes));
        oPanes->StepAction();
        oPanes->StepAction();
        QCOMPARE(TreeText(oPanes->TreeView()), Forest(oPanes));
        // Folded, step by step: a reduction of one child makes the chain longer
        // and the row it has is named anew.
        oPanes->RestartWalk();
        QStringList tSeen;
        while (!oPanes->Stepper().AtEnd()) {
            oPanes->StepAction();
            QCOMPARE(TreeText(oPanes->TreeView()), Forest(oPanes));
            tSeen << TreeText(oPanes->TreeView());
        }
        QVERIFY(tSeen.contains(QString::fromUtf8("<Factor> \u2026 Number \"2\"\n")));
        QVERIFY(tSeen.contains(QString::fromUtf8("<Product> \u2026 Number \"2\"\n")));
        chkFold->setChecked(false);
        QCOMPARE(TreeText(oPanes->TreeView()), Forest(oPanes));
        // Not walking, the finished tree, folded on request.
        oPanes->RestartWalk();
        QCOMPARE(TreeText(oPanes->TreeView()), sFinished);
        chkFold->setChecked(true);
        QVERIFY(TreeText(oPanes->TreeView()).count('\n') < sFinished.count('\n'));
    }

    // A state number clicked in the Parser pane opens the state: the stack's top
    // in the State stack column, the state entered in the Action column.
    void clickingAStateNumberOpensIt() {
        cScriptedDialogs oDialogs;
        cGrammarWindow oWindow(oDialogs);
        oWindow.resize(1200, 800);
        oWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&oWindow));
        QVERIFY(oWindow.OpenGrammar(kGrammars + "/arith.grm"));
        oWindow.SetInput("2 * (a + 1)");
        cFrontEndPanes* oPanes = oWindow.Panes();
        const std::vector<ParseStep>& tSteps = oPanes->FrontEnd().tSteps;
        std::size_t lShift = 0;
        while (lShift < tSteps.size() && (tSteps[lShift].What != ParseStep::Kind::Shift || tSteps[lShift].State == 0)) ++lShift;
        QVERIFY(lShift < tSteps.size());
        oWindow.ExplorerTabs()->setCurrentIndex(1);
        ClickCell(oPanes->StepsView(), static_cast<int>(lShift), 3);
        QCOMPARE(oWindow.ExplorerPanes()->ShownState(), tSteps[lShift].State);
        QCOMPARE(oWindow.ExplorerTabs()->currentWidget(), oWindow.ExplorerPanes()->StatePage());
        const std::size_t lLater = tSteps.size() - 2;
        ClickCell(oPanes->StepsView(), static_cast<int>(lLater), 1);
        QCOMPARE(oWindow.ExplorerPanes()->ShownState(), static_cast<int>(tSteps[lLater].Stack.back().first));
        // The path's links open the states along it.
        const tStateView& v = oWindow.ExplorerPanes()->ShownView();
        QVERIFY(oWindow.ExplorerPanes()->PathLabel()->text().contains(QStringLiteral("<a href=\"0\">0</a>")));
        if (v.tPathStates.size() > 1) {
            emit oWindow.ExplorerPanes()->PathLabel()->linkActivated(QString::number(v.tPathStates[1]));
            QCOMPARE(oWindow.ExplorerPanes()->ShownState(), v.tPathStates[1]);
        }
        // A shift row of the action table opens the state it enters.
        QTableWidget* oActions = oWindow.ExplorerPanes()->ActionsTable();
        oWindow.ExplorerPanes()->ShowState(0);
        for (int i = 0; i < oActions->rowCount(); ++i)
            if (oActions->item(i, 1)->text().startsWith("shift to state ")) {
                const int iTarget = oActions->item(i, 1)->text().mid(15).toInt();
                emit oActions->cellClicked(i, 1);
                QCOMPARE(oWindow.ExplorerPanes()->ShownState(), iTarget);
                break;
            }
    }

    // A grammar with a conflict still shows its states and table: the conflicting
    // cell holds both actions, the chosen one said; a walk through it stands in it.
    void aConflictingGrammarShowsItsStates() {
        cScriptedDialogs oDialogs;
        cGrammarWindow oWindow(oDialogs);
        QVERIFY(oWindow.OpenGrammar(kGrammars + "/ambiguous.grm"));
        const cGrammarExplorer& o = oWindow.Explorer();
        QVERIFY(o.IsBuilt());
        const std::vector<std::int32_t> tConflicts = o.ConflictStates();
        QCOMPARE(tConflicts.size(), std::size_t{1});
        oWindow.OpenState(tConflicts[0]);
        QStringList tActions;
        for (int i = 0; i < oWindow.ExplorerPanes()->ActionsTable()->rowCount(); ++i)
            tActions << oWindow.ExplorerPanes()->ActionsTable()->item(i, 1)->text();
        QVERIFY2(tActions.filter("(conflict: chosen)").size() == 1 && tActions.filter("(conflict: not taken)").size() == 1,
                 qPrintable(tActions.join('\n')));
        QVERIFY(tActions.filter("(conflict: chosen)")[0].startsWith("shift to state"));
        const QAbstractItemModel* oTable = oWindow.ExplorerPanes()->ParseTableView()->model();
        bool bShown = false;
        for (int c = 0; c < oTable->columnCount(); ++c)
            bShown |= oTable->index(tConflicts[0], c).data().toString().contains('/');
        QVERIFY(bShown);
        QVERIFY(oWindow.findChild<QLabel*>("lblGrammar")->text().contains("Table marks it red"));
        oWindow.SetInput("n+n+n");
        cFrontEndPanes* oPanes = oWindow.Panes();
        while (!oPanes->Stepper().AtEnd() && oWindow.ExplorerPanes()->WalkPlace().lState != tConflicts[0]) oPanes->StepAction();
        QCOMPARE(oWindow.ExplorerPanes()->ShownState(), tConflicts[0]);
        QCOMPARE(o.SymbolName(oWindow.ExplorerPanes()->WalkPlace().lLookahead), std::string("'+'"));
        QVERIFY(oWindow.ExplorerPanes()->ActionsTable()->item(0, 1)->font().bold() ||
                oWindow.ExplorerPanes()->ActionsTable()->item(1, 1)->font().bold());
    }

    // The program's walk in the dialect's grammar: the Grammar window follows it,
    // and a state clicked in the program's Parser pane opens there.
    void dialectWalkOpensItsStates() {
        QVERIFY(QFile::copy(QStringLiteral(NBX_BIN_DIR "/nbx.grm"), f.moFolder->File("nbx.grm")));
        auto oWindow = f.MakeWindow();
        oWindow->ShowGrammarWindow();
        cGrammarWindow* oGrammar = oWindow->GrammarWindow();
        QVERIFY(oGrammar && oGrammar->IsBuilt());
        f.Load(*oWindow, "x = 1 + 2 * 3\r\n");
        oWindow->ParseStepStatement();
        cFrontEndPanes* oPanes = oWindow->DebugWindow()->FrontEnd();
        const cParseStepper& oStepper = oPanes->Stepper();
        const ParseStep& oNext = oStepper.Steps()[oStepper.Done()];
        QCOMPARE(oGrammar->ExplorerPanes()->ShownState(), static_cast<int>(oNext.Stack.back().first));
        QCOMPARE(oGrammar->ExplorerPanes()->WalkPlace().lLookahead, static_cast<std::int32_t>(oNext.LookaheadSymbol));
        QVERIFY(oGrammar->ExplorerPanes()->StatePage()->findChild<QLabel*>("lblStateInfo")->text().contains(
            "the program's walk stands here"));
        // The tree of the statement so far, folded: a handful of nodes.
        oPanes->FoldBox()->setChecked(true);
        QCOMPARE(TreeText(oPanes->TreeView()), Forest(oPanes));
        QVERIFY(TreeText(oPanes->TreeView()).count('\n') <= 15);
        oPanes->FoldBox()->setChecked(false);
        QVERIFY(TreeText(oPanes->TreeView()).count('\n') > 40);
        // The dialect's automaton is too big to draw whole: a drawing holds the
        // nearest states, however many edges around the state are asked for.
        cGrammarExplorerPanes* oExplorer = oGrammar->ExplorerPanes();
        QVERIFY(!oExplorer->AutomatonPage()->findChild<QCheckBox*>("chkWholeAutomaton")->isEnabled());
        oExplorer->AutomatonPage()->findChild<QSpinBox*>("spnAutomatonRadius")->setValue(9);
        oExplorer->ShowState(0);
        oExplorer->DrawAutomaton();
        QCOMPARE(static_cast<int>(oExplorer->AutomatonView()->Svg().count("<g id=\"state")), kDrawnStatesLimit);
        QVERIFY(oExplorer->AutomatonPage()->findChild<QLabel*>("lblAutomaton")->text().contains("a drawing holds no more"));
        // A click on a shift's action opens the state it entered.
        oWindow->DebugWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(oWindow->DebugWindow()));
        if (oPanes->IsTabbed()) oPanes->findChild<QTabWidget*>("tabFrontEnd")->setCurrentWidget(oPanes->findChild<QWidget*>("pnlParser"));
        std::size_t lShift = 1;
        while (oStepper.Steps()[lShift].What != ParseStep::Kind::Shift) ++lShift;
        ClickCell(oPanes->StepsView(), static_cast<int>(lShift), 3);
        QCOMPARE(oGrammar->ExplorerPanes()->ShownState(), oStepper.Steps()[lShift].State);
    }
};

QTEST_MAIN(tst_grammarExplorer)
#include "tst_grammarExplorer.moc"
