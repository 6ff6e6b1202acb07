#pragma once
// The grammar explorer drawn (inspect/cGrammarExplorer.h): four pages for the
// Grammar window's tabs.
//  - State: a state's kernel and closure items with the dot and their lookahead
//    sets, its ACTION and GOTO row (a conflicting cell's actions each on a row,
//    the chosen one said), and the shortest path of symbols from state 0 with its
//    states as links; during a walk, the walk's state with the items its
//    look-ahead selects marked.
//  - Table: the whole ACTION/GOTO table, the walk's row and column marked.
//  - Sets: FIRST and FOLLOW of each nonterminal and whether it is nullable.
//  - Automaton: the LALR(1) automaton drawn by Graphviz, a state's neighbourhood
//    or the whole of it, the walk's state lit; or the tokenizer's DFA.
// Everything shown is the core's; the pages only draw it.

#include "inspect/cGrammarExplorer.h"

#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QSpinBox;
class QTableView;
class QTableWidget;

namespace nbx {

class cGraphvizView;
class cParseStepper;
class cParseTableModel;

class cGrammarExplorerPanes : public QObject {
    Q_OBJECT
public:
    explicit cGrammarExplorerPanes(QObject* oParent = nullptr);
    ~cGrammarExplorerPanes() override;

    QWidget* StatePage() const { return pnlState; }
    QWidget* TablePage() const { return pnlTable; }
    QWidget* SetsPage() const { return pnlSets; }
    QWidget* AutomatonPage() const { return pnlAutomaton; }

    // The grammar to show; nullptr (or one without an automaton) shows none.
    // The explorer must outlive its showing.
    void SetExplorer(const cGrammarExplorer* oExplorer);
    const cGrammarExplorer* Explorer() const { return moExplorer; }

    // Opens a state in the State page (and centres the automaton on it).
    void ShowState(int iState);
    int ShownState() const { return miState; }
    // Selects a cell of the shown state's row: in the State page the first of
    // the symbol's actions (the chosen one), in the Table page its cell.
    void SelectCell(int iSymbol);
    // The symbol of the State page's selected action row, -1 for none.
    int SelectedCellSymbol() const;
    const tStateView& ShownView() const { return moView; }
    // Follows a walk: its state opened with its look-ahead's items marked, its
    // cell marked in the table, its state lit in the automaton. Without a walk
    // (nullptr, or bWalking false) the marks go.
    // sWhose names the walk in the words shown: "the walk", "the program's walk".
    void FollowWalk(const cParseStepper* oStepper, bool bWalking, const QString& sWhose = QStringLiteral("the walk"));
    const tWalkPlace& WalkPlace() const { return moPlace; }

    QTableWidget* ItemsTable() const { return tblItems; }
    QTableWidget* ActionsTable() const { return tblActions; }
    QTableView* ParseTableView() const { return tvwTable; }
    QTableWidget* SetsTable() const { return tblSets; }
    cGraphvizView* AutomatonView() const { return moGraph; }
    QLabel* PathLabel() const { return lblPath; }
    // The DOT text last drawn.
    const std::string& AutomatonDot() const { return msDot; }
    // Draws the automaton now (it is otherwise drawn when its page is shown).
    void DrawAutomaton();

signals:
    void stateShown(int iState);

protected:
    bool eventFilter(QObject* oWatched, QEvent* oEvent) override;

private:
    void FillState();
    void FillSets();
    void AutomatonChanged();

    const cGrammarExplorer* moExplorer = nullptr;
    int miState = -1;
    tStateView moView;
    tWalkPlace moPlace;
    bool mbWalking = false;
    QString msWhose = QStringLiteral("the walk");
    bool mbAutomatonStale = true;
    bool mbWholeDrawable = true;  // few enough states to draw them all
    std::string msDot;

    QWidget* pnlState = nullptr;
    QWidget* pnlTable = nullptr;
    QWidget* pnlSets = nullptr;
    QWidget* pnlAutomaton = nullptr;
    QSpinBox* spnState = nullptr;
    QLabel* lblState = nullptr;
    QLabel* lblPath = nullptr;
    QTableWidget* tblItems = nullptr;
    QTableWidget* tblActions = nullptr;
    QLabel* lblTable = nullptr;
    QTableView* tvwTable = nullptr;
    cParseTableModel* moTableModel = nullptr;
    QTableWidget* tblSets = nullptr;
    QLabel* lblAutomaton = nullptr;
    QCheckBox* chkWhole = nullptr;
    QCheckBox* chkAllItems = nullptr;
    QCheckBox* chkDfa = nullptr;
    QSpinBox* spnRadius = nullptr;
    cGraphvizView* moGraph = nullptr;
};

}  // namespace nbx
