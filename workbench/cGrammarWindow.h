#pragma once
// The Grammar window: a grammar's rules and terminals (each terminal with its
// definition as the grammar source writes it), the table builder's messages and
// conflicts (each with its shortest example), and an input box where text typed
// is tokenized and parsed by that grammar alone, no compiler involved, shown in
// the Tokens, Parse Tree and Parser panes and walked step by step.
//
// Beside them the grammar explorer (cGrammarExplorerPanes): any state's items,
// lookaheads, action and goto row and the path to it, the ACTION/GOTO table,
// FIRST/FOLLOW/nullable and the automaton drawn; during a walk (of the input, or
// of the program while the window shows the dialect's grammar) they follow the
// walk's state, and a state number clicked in the Parser pane opens that state.
// A grammar with conflicts has its states and table too, and is tried on texts
// with its conflicts resolved by convention, each step that takes a resolved
// action saying so. The Conflicts tab lists the automaton's conflicts (state,
// lookahead, the cell's actions, the chosen one); the one selected opens its
// state and cell in the explorer and shows its counterexample: the input with
// the conflict's place marked, and its two derivations as two trees side by
// side. The Syntax Errors tab lists the error catalogue: each state where a
// syntax error can happen, a shortest input to it and the tokens it expects
// (built when the tab is first shown); a row clicked opens its state.
//
// It opens on the dialect's own grammar; any other .grm file can be opened. The
// grammar is built in memory with the table builder library; the engine loads
// the tables from a file of the window's own.

#include "inspect/cGrammarExplorer.h"
#include "workbench/cFrontEndPanes.h"
#include "workbench/cGrammarExplorerPanes.h"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;
class QTreeWidget;

namespace nbx {

class iDialogs;

class cGrammarWindow : public QWidget {
    Q_OBJECT
public:
    explicit cGrammarWindow(iDialogs& oDialogs, QWidget* oParent = nullptr);
    ~cGrammarWindow() override;

    // Reads and builds a .grm file; false (with the reason in the messages) when it
    // cannot be read.
    bool OpenGrammar(const QString& sPath);
    // Builds a grammar from its source; sName names it in the messages.
    bool SetGrammarSource(const QString& sSource, const QString& sName);
    // Asks for a .grm file and opens it.
    void OpenFile();
    QString GrammarName() const { return msName; }
    // True when the tables were built: the input can then be parsed.
    bool IsBuilt() const { return moGrammar != nullptr; }
    QStringList Messages() const;
    // The builder's conflict messages.
    QStringList Conflicts() const;
    // The Conflicts tab: one row per conflict of the automaton (State, Lookahead,
    // Actions, Chosen), and the selected one's counterexample.
    QWidget* ConflictsPage() const { return pnlConflicts; }
    QTableWidget* ConflictsTable() const { return tblConflicts; }
    // Selects a conflict by its index in the explorer's Conflicts(): opens its
    // state and cell and shows its counterexample; -1 selects none.
    void SelectConflict(int iConflict);
    QLabel* ExampleLabel() const { return lblExample; }
    // The two derivations: by the conflict's first action, and by its second.
    QTreeWidget* FirstTree() const { return trvFirst; }
    QTreeWidget* SecondTree() const { return trvSecond; }
    // The Syntax Errors tab: one row per state of the error catalogue (State,
    // Shortest input, Expected), filled when the tab is first shown.
    QWidget* ErrorsPage() const { return pnlErrors; }
    QTableWidget* ErrorsTable() const { return tblErrors; }
    QTabWidget* GrammarTabs() const { return tabGrammar; }

    void SetInput(const QString& sText);
    cFrontEndPanes* Panes() const { return moPanes; }
    QTableWidget* RulesTable() const { return tblRules; }
    QTableWidget* TerminalsTable() const { return tblTerminals; }

    // Selects a rule of the grammar by its table index; -1 selects none.
    void SelectRule(int iRule);
    int SelectedRule() const;

    const cGrammarExplorer& Explorer() const { return *moExplorer; }
    cGrammarExplorerPanes* ExplorerPanes() const { return moExplorerPanes; }
    // The explorer's pages: State, Table, FIRST/FOLLOW, Automaton.
    QTabWidget* ExplorerTabs() const { return tabExplorer; }
    // Opens a state in the State tab.
    void OpenState(int iState);
    // The explorer follows a walk of another window's panes (the program's, for
    // the dialect's grammar); nullptr goes back to the window's own input.
    void FollowWalk(const cFrontEndPanes* oPanes);

private:
    void Build(const std::string& sSource);
    void FillTerminals(const std::string& sSource);
    void ParseInput();
    void ShowWalk();
    void FillConflicts();
    void FillErrors();

    iDialogs& moDialogs;
    QString msName;
    std::unique_ptr<cViewGrammar> moGrammar;
    std::unique_ptr<cGrammarExplorer> moExplorer;
    cGrammarExplorerPanes* moExplorerPanes = nullptr;
    const cFrontEndPanes* moFollowed = nullptr;  // the panes whose walk the explorer shows
    QTemporaryDir moTableDir;
    QLabel* lblGrammar = nullptr;
    QTabWidget* tabGrammar = nullptr;
    QTabWidget* tabExplorer = nullptr;
    QTableWidget* tblRules = nullptr;
    QTableWidget* tblTerminals = nullptr;
    QListWidget* lstMessages = nullptr;
    QWidget* pnlConflicts = nullptr;
    QTableWidget* tblConflicts = nullptr;
    QLabel* lblExample = nullptr;
    QLabel* lblFirst = nullptr;
    QLabel* lblSecond = nullptr;
    QTreeWidget* trvFirst = nullptr;
    QTreeWidget* trvSecond = nullptr;
    QWidget* pnlErrors = nullptr;
    QLabel* lblErrors = nullptr;
    QTableWidget* tblErrors = nullptr;
    bool mbErrorsStale = true;
    QPlainTextEdit* txtInput = nullptr;
    cFrontEndPanes* moPanes = nullptr;
};

}  // namespace nbx
