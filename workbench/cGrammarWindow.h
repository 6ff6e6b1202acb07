#pragma once
// The Grammar window: a grammar's rules and terminals (each terminal with its
// definition as the grammar source writes it), the table builder's messages and
// conflicts (each with its shortest example), and an input box where text typed
// is tokenized and parsed by that grammar alone, no compiler involved, shown in
// the Tokens, Parse Tree and Parser panes and walked step by step.
//
// It opens on the dialect's own grammar; any other .grm file can be opened. The
// grammar is built in memory with the table builder library; the engine loads
// the tables from a file of the window's own.

#include "workbench/cFrontEndPanes.h"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;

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
    QStringList Conflicts() const;

    void SetInput(const QString& sText);
    cFrontEndPanes* Panes() const { return moPanes; }
    QTableWidget* RulesTable() const { return tblRules; }
    QTableWidget* TerminalsTable() const { return tblTerminals; }

    // Selects a rule of the grammar by its table index; -1 selects none.
    void SelectRule(int iRule);
    int SelectedRule() const;

private:
    void Build(const std::string& sSource);
    void FillTerminals(const std::string& sSource);
    void ParseInput();

    iDialogs& moDialogs;
    QString msName;
    std::unique_ptr<cViewGrammar> moGrammar;
    QTemporaryDir moTableDir;
    QLabel* lblGrammar = nullptr;
    QTabWidget* tabGrammar = nullptr;
    QTableWidget* tblRules = nullptr;
    QTableWidget* tblTerminals = nullptr;
    QListWidget* lstMessages = nullptr;
    QPlainTextEdit* txtInput = nullptr;
    cFrontEndPanes* moPanes = nullptr;
};

}  // namespace nbx
