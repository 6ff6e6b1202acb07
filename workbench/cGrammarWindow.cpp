/*
 * Builds a grammar from its source text and shows the result in one window: its rules, terminals,
 * messages, conflicts and error states, its automaton, and how it reads a text typed beside it. A
 * file or a caller's text ends in Build, which fills the pages from moExplorer and then loads the
 * written tables into moGrammar, the copy that ParseInput parses with. The two have separate
 * fates: moExplorer can hold an automaton to look at while moGrammar is null and there is nothing
 * to parse with. Clicks on conflicts, error rows and states all come together in OpenState, and
 * walks in ShowWalk, which draws either this window's walk or the one in moFollowed. Signal
 * blockers keep selections made by code from coming back as if the user had made them.
 */
#include "workbench/cGrammarWindow.h"

#include "common/TextFile.h"
#include "common/cError.h"
#include "grammar/TableFile.h"
#include "tools/GrammarBuilder.h"
#include "tools/GrammarReader.h"
#include "tools/TableText.h"
#include "workbench/iDialogs.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <sstream>

namespace nbx {

namespace {

// The bytes are read as UTF-8, which is also what toStdString gives on the way back.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Makes a read-only list of whole rows with no rows yet. Selection is by single rows, and the
// handlers count on it: selectedItems() then holds cells of one row only, so the first one's row()
// is the selected row.
QTableWidget* NewTable(const char* sName, const QStringList& tHeaders) {
    auto* oTable = new QTableWidget(0, static_cast<int>(tHeaders.size()));
    oTable->setObjectName(QString::fromLatin1(sName));
    oTable->setHorizontalHeaderLabels(tHeaders);
    oTable->verticalHeader()->hide();
    oTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    oTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    oTable->setSelectionMode(QAbstractItemView::SingleSelection);
    oTable->setWordWrap(false);
    oTable->setShowGrid(false);
    oTable->horizontalHeader()->setStretchLastSection(true);
    return oTable;
}

// The row must already be there, by setRowCount. Each call puts new items in place of the old
// ones, which the table deletes, so a tool tip or data of the caller's own has to be set after
// this call, as FillConflicts and FillErrors do.
void SetRow(QTableWidget* oTable, int iRow, const QStringList& tCells) {
    for (int i = 0; i < tCells.size(); ++i) {
        auto* oItem = new QTableWidgetItem(tCells[i]);
        oItem->setToolTip(tCells[i]);
        oTable->setItem(iRow, i, oItem);
    }
}

// Any kind without a case of its own, an unknown one included, reads as a nonterminal.
QString KindName(int iKind) {
    switch (iKind) {
    case kSymbolTerminal: return QStringLiteral("token");
    case kSymbolWhitespace: return QStringLiteral("white space");
    case kSymbolEnd: return QStringLiteral("end of text");
    case kSymbolCommentStart: return QStringLiteral("comment start");
    case kSymbolCommentEnd: return QStringLiteral("comment end");
    case kSymbolCommentLine: return QStringLiteral("line comment");
    case kSymbolError: return QStringLiteral("error");
    default: return QStringLiteral("nonterminal");
    }
}

// The source lines of a definition: from its first line to the ';' that ends it.
QString DefinitionText(const std::vector<std::string>& tLines, int iLine) {
    // iLine counts from 1, the vector from 0. At most nine lines are taken, so a definition whose
    // ';' is not found cannot pull in the rest of the file: for iLine 5 the indexes are 4 to 12.
    // An iLine of 0 starts at -1 and gives an empty text.
    QString s;
    for (int i = iLine - 1; i >= 0 && i < static_cast<int>(tLines.size()) && i < iLine + 8; ++i) {
        // Simplifying also strips trailing blanks and a carriage return, which would otherwise
        // hide the ';' from the test for the last line.
        QString sLine = Q(tLines[static_cast<std::size_t>(i)]).simplified();
        const bool bLast = sLine.endsWith(QLatin1Char(';'));
        s += (s.isEmpty() ? QString() : QStringLiteral(" ")) + sLine;
        if (bLast) break;
    }
    return s;
}

// Symbol numbers to names with a blank between them; an empty list gives an empty text, for which
// FillErrors puts its own words.
QString Symbols(const cGrammarExplorer& oExplorer, const std::vector<int>& tSymbols) {
    QStringList t;
    for (const int i : tSymbols) t << Q(oExplorer.SymbolName(i));
    return t.join(QLatin1Char(' '));
}

// Uniform row heights let Qt measure one row for all, which keeps expanding a large derivation
// cheap.
QTreeWidget* NewTree(const char* sName) {
    auto* oTree = new QTreeWidget;
    oTree->setObjectName(QString::fromLatin1(sName));
    oTree->setColumnCount(1);
    oTree->setHeaderHidden(true);
    oTree->setUniformRowHeights(true);
    return oTree;
}

// A derivation as tree items: a node by its symbol (its rule in the tool tip, a
// partial one ending in an ellipsis), the at-th leaf marked by the dot and bold;
// iLeaf counts the leaves met.
void AddDerivation(const cGrammarExplorer& oExplorer, const Derivation& o, QTreeWidgetItem* oParent, std::size_t lAt,
                   std::size_t& lLeaf) {
    // Only a symbol that was not expanded counts as a leaf. A node with a rule but no children is
    // a reduction of nothing and takes up no place in the input, and a negative symbol stands for
    // the stack, so neither may advance the count.
    const bool bLeaf = o.children.empty() && o.rule < 0 && o.symbol >= 0;
    QString sText = o.symbol < 0 ? QStringLiteral("(the parser's stack)") : Q(oExplorer.SymbolName(o.symbol));
    if (o.partial) sText += QStringLiteral(" …");
    // Constructed with its parent, the item is appended there and owned by the tree; children
    // therefore appear in the order of the derivation.
    auto* oItem = new QTreeWidgetItem(oParent, {sText});
    // The start rule is tested first and gets fixed words; RuleText is asked only about the other
    // rules.
    if (o.rule >= 0)
        oItem->setToolTip(0, o.rule == oExplorer.StartRule()
                                 ? QStringLiteral("the start")
                                 : Q(TableText::RuleText(oExplorer.Tables(), o.rule)) +
                                       (o.partial ? QStringLiteral(" (only partly there)") : QString()));
    // The count is shared by the whole recursion through the reference, so leaves are numbered
    // from left to right across all branches. With lAt 1 and the leaves a, b, c, the counter is 0
    // at a, 1 at b, which gets the dot, and 2 at c.
    if (bLeaf) {
        if (lLeaf == lAt) {
            oItem->setText(0, QStringLiteral("• ") + sText);
            QFont oFont = oItem->font(0);
            oFont.setBold(true);
            oItem->setFont(0, oFont);
        }
        ++lLeaf;
    }
    for (const Derivation& c : o.children) AddDerivation(oExplorer, c, oItem, lAt, lLeaf);
}

// Replaces the tree's content with one derivation and opens all of it. lAt is the index of the
// leaf that the dot stands before.
void ShowDerivation(const cGrammarExplorer& oExplorer, QTreeWidget* oTree, const Derivation& o, std::size_t lAt) {
    oTree->clear();
    std::size_t lLeaf = 0;
    AddDerivation(oExplorer, o, oTree->invisibleRootItem(), lAt, lLeaf);
    // After the recursion lLeaf is the number of leaves. With three leaves, lAt 2 has marked the
    // last one and 3 <= 2 fails; lAt 3 matched none, 3 <= 3 holds, and the dot becomes a last
    // child of the root.
    if (lLeaf <= lAt && oTree->topLevelItemCount() > 0)  // the conflict stands after the last leaf
        new QTreeWidgetItem(oTree->topLevelItem(0), {QStringLiteral("•")});
    oTree->expandAll();
}

}  // namespace

// Qt::Window makes this a window of its own even when it has a parent. Most widgets are created
// without a parent and get one when a layout, splitter or tab widget takes them in, which also
// settles who deletes them.
cGrammarWindow::cGrammarWindow(iDialogs& oDialogs, QWidget* oParent) : QWidget(oParent, Qt::Window), moDialogs(oDialogs) {
    setObjectName(QStringLiteral("frmGrammar"));
    setWindowTitle(QStringLiteral("Grammar"));
    lblGrammar = new QLabel;
    lblGrammar->setObjectName(QStringLiteral("lblGrammar"));
    lblGrammar->setWordWrap(true);
    auto* btnOpen = new QPushButton(QStringLiteral("&Open Grammar..."));
    btnOpen->setObjectName(QStringLiteral("btnOpenGrammar"));
    connect(btnOpen, &QPushButton::clicked, this, &cGrammarWindow::OpenFile);

    tblRules = NewTable("tblRules", {QStringLiteral("#"), QStringLiteral("Rule")});
    tblTerminals = NewTable("tblTerminals", {QStringLiteral("Terminal"), QStringLiteral("Kind"), QStringLiteral("Definition")});
    lstMessages = new QListWidget;
    lstMessages->setObjectName(QStringLiteral("lstGrammarMessages"));
    lstMessages->setWordWrap(true);
    tabGrammar = new QTabWidget;
    tabGrammar->setObjectName(QStringLiteral("tabGrammar"));
    tabGrammar->addTab(tblRules, QStringLiteral("&Rules"));
    tabGrammar->addTab(tblTerminals, QStringLiteral("&Terminals"));
    tabGrammar->addTab(lstMessages, QStringLiteral("&Messages"));

    // Conflicts: the list above, the selected one's counterexample below it.
    tblConflicts = NewTable("tblConflicts", {QStringLiteral("State"), QStringLiteral("Lookahead"), QStringLiteral("Kind"),
                                             QStringLiteral("Chosen"), QStringLiteral("Actions")});
    lblExample = new QLabel;
    lblExample->setObjectName(QStringLiteral("lblCounterexample"));
    lblExample->setWordWrap(true);
    // Rich text, for the bold dot and lookahead; every symbol name put into it must be escaped
    // first, as SelectConflict does.
    lblExample->setTextFormat(Qt::RichText);
    trvFirst = NewTree("trvFirstDerivation");
    trvSecond = NewTree("trvSecondDerivation");
    lblFirst = new QLabel;
    lblFirst->setObjectName(QStringLiteral("lblFirstDerivation"));
    lblFirst->setWordWrap(true);
    lblSecond = new QLabel;
    lblSecond->setObjectName(QStringLiteral("lblSecondDerivation"));
    lblSecond->setWordWrap(true);
    lblFirst->setTextFormat(Qt::PlainText);  // a rule's "<S>" is no strike-through tag
    lblSecond->setTextFormat(Qt::PlainText);
    // Each derivation under the words of its action, the two side by side.
    auto* pnlTrees = new QWidget;
    auto* oTrees = new QVBoxLayout(pnlTrees);
    oTrees->setContentsMargins(0, 0, 0, 0);
    oTrees->addWidget(lblExample);
    auto* oWords = new QHBoxLayout;  // the two labels in one row, so that the trees start level
    auto* oSides = new QHBoxLayout;
    // The loop fills both rows in step, with equal stretch, so each label keeps the width of the
    // tree below it.
    for (const auto& [oLabel, oTree] : {std::pair{lblFirst, trvFirst}, std::pair{lblSecond, trvSecond}}) {
        oLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        oWords->addWidget(oLabel, 1);
        oSides->addWidget(oTree, 1);
    }
    oTrees->addLayout(oWords);
    oTrees->addLayout(oSides, 1);
    auto* splConflicts = new QSplitter(Qt::Vertical);
    splConflicts->setObjectName(QStringLiteral("splConflicts"));
    splConflicts->setChildrenCollapsible(false);
    splConflicts->addWidget(tblConflicts);
    splConflicts->addWidget(pnlTrees);
    splConflicts->setStretchFactor(0, 1);
    splConflicts->setStretchFactor(1, 4);
    splConflicts->setSizes({100, 400});  // most of the height for the trees
    // Each column as wide as its text, the table scrolling sideways rather than cutting it.
    tblConflicts->horizontalHeader()->setStretchLastSection(false);
    tblConflicts->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    pnlConflicts = splConflicts;
    tabGrammar->addTab(pnlConflicts, QStringLiteral("&Conflicts"));
    // An empty selection is passed over here: clearing the details is left to SelectConflict(-1),
    // which clears the selection itself.
    connect(tblConflicts, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> t = tblConflicts->selectedItems();
        if (!t.isEmpty()) SelectConflict(t.front()->row());
    });
    // A click on the conflict already selected opens its state again.
    connect(tblConflicts, &QTableWidget::cellClicked, this, [this](int iRow, int) { SelectConflict(iRow); });

    // Syntax errors: the error catalogue, made when the tab is first shown.
    tblErrors = NewTable("tblErrorStates",
                         {QStringLiteral("State"), QStringLiteral("Shortest input"), QStringLiteral("Expected")});
    // The expected tokens wrapped onto as many lines as they need, never cut.
    tblErrors->setWordWrap(true);
    tblErrors->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // the width the rows were sized for stays
    tblErrors->setTextElideMode(Qt::ElideNone);
    // Column 2 holds the wrapped expected tokens and stretches with the window, so a change of its
    // width changes the number of lines each row needs.
    connect(tblErrors->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int iColumn) {
        if (iColumn == 2) tblErrors->resizeRowsToContents();
    });
    lblErrors = new QLabel;
    lblErrors->setObjectName(QStringLiteral("lblErrorStates"));
    lblErrors->setWordWrap(true);
    pnlErrors = new QWidget;
    auto* oErrors = new QVBoxLayout(pnlErrors);
    oErrors->setContentsMargins(0, 0, 0, 0);
    oErrors->addWidget(lblErrors);
    oErrors->addWidget(tblErrors, 1);
    tabGrammar->addTab(pnlErrors, QStringLiteral("Syntax &Errors"));
    // The state comes from the data FillErrors stored in the row's first cell, not from the row
    // number, since rows are catalogue entries and not states.
    connect(tblErrors, &QTableWidget::cellClicked, this, [this](int iRow, int) {
        if (QTableWidgetItem* o = tblErrors->item(iRow, 0)) OpenState(o->data(Qt::UserRole).toInt());
    });
    // The catalogue is worked out only when someone looks at it, and once per build. Build sees to
    // the other case, where the tab is already in front and no change of tab will come.
    connect(tabGrammar, &QTabWidget::currentChanged, this, [this] {
        if (tabGrammar->currentWidget() == pnlErrors && mbErrorsStale) FillErrors();
    });
    moExplorer = std::make_unique<cGrammarExplorer>();
    // The panes object is not a widget itself: it belongs to this window, while its four pages are
    // handed to the tab widget below.
    moExplorerPanes = new cGrammarExplorerPanes(this);
    // The automaton's pages below the grammar's: a state beside the rule a walk reduces.
    tabExplorer = new QTabWidget;
    tabExplorer->setObjectName(QStringLiteral("tabExplorer"));
    tabExplorer->addTab(moExplorerPanes->StatePage(), QStringLiteral("&State"));
    tabExplorer->addTab(moExplorerPanes->TablePage(), QStringLiteral("T&able"));
    tabExplorer->addTab(moExplorerPanes->SetsPage(), QStringLiteral("&FIRST/FOLLOW"));
    tabExplorer->addTab(moExplorerPanes->AutomatonPage(), QStringLiteral("A&utomaton"));
    auto* splLeft = new QSplitter(Qt::Vertical);
    splLeft->setObjectName(QStringLiteral("splGrammarLeft"));
    splLeft->setChildrenCollapsible(false);
    splLeft->addWidget(tabGrammar);
    splLeft->addWidget(tabExplorer);
    // Half the height each: the Conflicts tab's two trees need it as the State tab does.
    splLeft->setStretchFactor(0, 1);
    splLeft->setStretchFactor(1, 1);

    txtInput = new QPlainTextEdit;
    txtInput->setObjectName(QStringLiteral("txtGrammarInput"));
    txtInput->setPlaceholderText(QStringLiteral("Type a text for this grammar to tokenize and parse"));
    txtInput->setLineWrapMode(QPlainTextEdit::NoWrap);
    moPanes = new cFrontEndPanes;
    auto* tbrWalk = new QToolBar;
    tbrWalk->setObjectName(QStringLiteral("tbrGrammarWalk"));
    tbrWalk->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Caption and command in pairs. The caption also gives the action its object name, with blanks
    // removed: "End Walk" becomes actGrammarEndWalk, so changing a caption changes the name the
    // action is found by.
    const std::pair<const char*, void (cFrontEndPanes::*)()> tWalk[] = {
        {"Step", &cFrontEndPanes::StepAction},           {"Reduction", &cFrontEndPanes::StepReduction},
        {"Statement", &cFrontEndPanes::StepStatement},   {"Continue", &cFrontEndPanes::ContinueParse},
        {"Animate", &cFrontEndPanes::Animate},           {"End Walk", &cFrontEndPanes::RestartWalk}};
    for (const auto& [sCaption, pCommand] : tWalk) {
        QAction* oAction = tbrWalk->addAction(QString::fromLatin1(sCaption));
        oAction->setObjectName(QStringLiteral("actGrammar") + QString::fromLatin1(sCaption).remove(QLatin1Char(' ')));
        connect(oAction, &QAction::triggered, moPanes, pCommand);
    }
    auto* pnlInput = new QWidget;
    auto* oInputLayout = new QVBoxLayout(pnlInput);
    oInputLayout->setContentsMargins(0, 0, 0, 0);
    auto* lblInput = new QLabel(QStringLiteral("&Input"));
    lblInput->setBuddy(txtInput);
    oInputLayout->addWidget(lblInput);
    oInputLayout->addWidget(txtInput, 1);
    oInputLayout->addWidget(tbrWalk);
    auto* splRight = new QSplitter(Qt::Vertical);
    splRight->setChildrenCollapsible(false);
    splRight->addWidget(pnlInput);
    splRight->addWidget(moPanes);
    splRight->setStretchFactor(0, 1);
    splRight->setStretchFactor(1, 3);
    auto* splMain = new QSplitter(Qt::Horizontal);
    splMain->setObjectName(QStringLiteral("splGrammar"));
    splMain->setChildrenCollapsible(false);
    splMain->addWidget(splLeft);
    splMain->addWidget(splRight);
    splMain->setStretchFactor(0, 1);
    splMain->setStretchFactor(1, 1);

    auto* oTop = new QHBoxLayout;
    oTop->addWidget(lblGrammar, 1);
    oTop->addWidget(btnOpen);
    auto* oLayout = new QVBoxLayout(this);
    oLayout->setContentsMargins(4, 4, 4, 4);
    oLayout->addLayout(oTop);
    oLayout->addWidget(splMain, 1);

    // Each edit parses the whole text again; setting the text from code comes this way too.
    connect(txtInput, &QPlainTextEdit::textChanged, this, &cGrammarWindow::ParseInput);
    // A negative rule is dropped here because SelectRule would take it as a request to clear, and
    // the rule reduced last would lose its mark.
    connect(moPanes, &cFrontEndPanes::ruleReduced, this, [this](int iRule) {
        if (iRule >= 0) SelectRule(iRule);
    });
    // Selects in the input what was picked in the panes. A span with no place in the text gives a
    // null cursor and leaves the user's selection alone; the blocker keeps the input from
    // announcing the new cursor position and selection.
    connect(moPanes, &cFrontEndPanes::spanSelected, this, [this](const SourceSpan& oSpan) {
        const QTextCursor oCursor = SpanCursor(*txtInput, oSpan);
        if (oCursor.isNull()) return;
        const QSignalBlocker oQuiet(txtInput);
        txtInput->setTextCursor(oCursor);
    });
    // Starting a walk here ends the following of another one. A change without a walk here, such
    // as a parse after an edit, leaves a followed walk on show.
    connect(moPanes, &cFrontEndPanes::walkChanged, this, [this] {
        if (moPanes->IsWalking()) moFollowed = nullptr;  // a walk of the input is the window's own
        if (!moFollowed) ShowWalk();
    });
    connect(moPanes, &cFrontEndPanes::stateClicked, this, &cGrammarWindow::OpenState);
    connect(moPanes, &cFrontEndPanes::parseMarksChanged, this,
            [this](bool bLookahead, const SourceSpan& oLookahead, const std::vector<SourceSpan>& tReduced) {
                txtInput->setExtraSelections(ParseMarks(*txtInput, bLookahead, oLookahead, tReduced,
                                                        moPanes->LookaheadColour(), moPanes->ReducedColour()));
            });
    resize(1100, 700);
}

cGrammarWindow::~cGrammarWindow() = default;

// The dialog comes through moDialogs, so whoever creates the window decides how files are asked
// for. An empty path means no file was chosen, and the present grammar stays.
void cGrammarWindow::OpenFile() {
    cFileDialogRequest oRequest;
    oRequest.sTitle = QStringLiteral("Open Grammar...");
    oRequest.tFilters = {{QStringLiteral("Grammar (*.grm)"), QStringLiteral("*.grm")},
                         {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")}};
    oRequest.lFlags = 0x81800;  // explorer style, file and path must exist
    const cFileDialogResult oResult = moDialogs.FileDialog(this, oRequest);
    if (!oResult.sPath.isEmpty()) OpenGrammar(oResult.sPath);
}

// True means more than a file that could be read: the grammar has to build as well, since the
// result is that of SetGrammarSource. A file that cannot be read is reported in the Messages tab
// instead of by an exception.
bool cGrammarWindow::OpenGrammar(const QString& sPath) {
    std::string sSource;
    try {
        sSource = ReadTextFile(sPath.toStdString());
    } catch (const cError& oError) {
        // Only the file name is kept as the grammar's name; the label below shows the full path,
        // which helps more when the file could not be read.
        msName = QFileInfo(sPath).fileName();
        moGrammar.reset();
        lstMessages->clear();
        lstMessages->addItem(Q(oError.Description()));
        lblGrammar->setText(QStringLiteral("%1 cannot be read").arg(sPath));
        tabGrammar->setCurrentWidget(lstMessages);
        return false;
    }
    return SetGrammarSource(Q(sSource), QFileInfo(sPath).fileName());
}

// The name has to be stored before Build, which passes it to the explorer and puts it into the
// summary line.
bool cGrammarWindow::SetGrammarSource(const QString& sSource, const QString& sName) {
    msName = sName;
    setWindowTitle(QStringLiteral("Grammar: ") + sName);
    Build(sSource.toStdString());
    return IsBuilt();
}

// Rebuilds everything the window shows from one source text. The order matters: the explorer
// first, since the rules, conflicts and error states are read from it, then the tables for
// parsing, then the pages that depend on both.
void cGrammarWindow::Build(const std::string& sSource) {
    // One build for the explorer and the input's tables. Conflicts are resolved
    // as a parser resolves them by convention, so that the grammar can be tried
    // on texts; the steps that take a resolved action say so.
    std::string sMessages;
    // The panes keep a pointer to the explorer and draw from it, so they let go before its content
    // is replaced and get it back once the new build is complete.
    moExplorerPanes->SetExplorer(nullptr);
    moExplorer->Build(sSource, sMessages, msName.toStdString(), true);
    // A reference into the explorer, not a copy: it is good for the rest of this function because
    // nothing here builds again.
    const GrammarTables& oTables = moExplorer->Tables();
    const bool bBuilt = moExplorer->HasTables();
    lstMessages->clear();
    // The builder's messages arrive as one text, a line for each; Conflicts() later searches these
    // same lines.
    std::istringstream oMessages(sMessages);
    for (std::string sLine; std::getline(oMessages, sLine);) lstMessages->addItem(Q(sLine));
    moExplorerPanes->SetExplorer(moExplorer.get());

    // The rules as the tables number them; a grammar that did not build still
    // shows what its reader understood of it.
    tblRules->setRowCount(static_cast<int>(oTables.rules.size()));
    for (int i = 0; i < static_cast<int>(oTables.rules.size()); ++i)
        SetRow(tblRules, i, {QString::number(i), Q(TableText::RuleText(oTables, i))});
    tblRules->resizeColumnToContents(0);
    // Takes the source and not the tables, because definitions and their line numbers are to be
    // found only there.
    FillTerminals(sSource);

    // Dropped before the attempt, so that a failed build, write or load leaves null and the input
    // is not parsed with the previous grammar's tables.
    moGrammar.reset();
    std::string sError;
    const std::string sTable = moTableDir.filePath(QStringLiteral("grammar.cgt")).toStdString();
    // The tables pass through a file because cViewGrammar loads from a path. The name is fixed, so
    // each build writes over the last one's file. sError is filled by whichever of the two steps
    // fails and stays empty when the grammar itself did not build, the messages above having said
    // why.
    if (bBuilt && WriteTableFile(oTables, sTable, sError)) {
        auto oGrammar = std::make_unique<cViewGrammar>();
        if (oGrammar->Load(sTable, sError)) moGrammar = std::move(oGrammar);
    }
    if (!sError.empty()) lstMessages->addItem(Q(sError));
    // Conflicts do not keep the grammar from being used, as they were resolved in the build, so
    // there are three outcomes to put into words: built with conflicts, built without, and not
    // built.
    const int iConflicts = static_cast<int>(moExplorer->Automaton().conflicts.size());
    if (IsBuilt() && iConflicts > 0) {
        // Each arg() fills the lowest place marker left, in all its places: the last one puts "it"
        // or "them" into both uses of %5. With one conflict the line reads "1 conflict resolved
        // ... Conflicts lists it".
        lblGrammar->setText(QStringLiteral("<b>%1</b>: %2 rules, %3 LALR states, %4 resolved as parsers do by "
                                           "convention (shift over reduce, the earlier rule between reductions): "
                                           "Conflicts lists %5 with a counterexample, Table marks %5 red, and a step that "
                                           "takes a resolved action says so.")
                                .arg(msName.toHtmlEscaped())
                                .arg(oTables.rules.size())
                                .arg(oTables.lalrStates.size())
                                .arg(iConflicts == 1 ? QStringLiteral("1 conflict")
                                                     : QStringLiteral("%1 conflicts").arg(iConflicts))
                                .arg(iConflicts == 1 ? QStringLiteral("it") : QStringLiteral("them")));
    } else if (IsBuilt()) {
        lblGrammar->setText(QStringLiteral("<b>%1</b>: %2 rules, %3 LALR states. Type a text under Input to see "
                                           "how this grammar reads it.")
                                .arg(msName.toHtmlEscaped())
                                .arg(oTables.rules.size())
                                .arg(oTables.lalrStates.size()));
    } else {
        // HasTables decided above whether there is anything to parse with; IsBuilt of the explorer
        // asks only for an automaton. A grammar can fail the first and pass the second, and then
        // the words point to the states that can still be looked at.
        lblGrammar->setText(QStringLiteral("<b>%1</b> did not build: %2. The Messages tab says why%3.")
                                .arg(msName.toHtmlEscaped(),
                                     iConflicts > 0 ? (iConflicts == 1 ? QStringLiteral("1 conflict")
                                                                       : QStringLiteral("%1 conflicts").arg(iConflicts))
                                                    : QStringLiteral("errors"),
                                     moExplorer->IsBuilt() ? QStringLiteral("; State, Table and Automaton show its %1 states")
                                                                 .arg(moExplorer->StateCount())
                                                           : QString()));
        tabGrammar->setCurrentWidget(lstMessages);
    }
    txtInput->setEnabled(IsBuilt());
    // The text already typed is parsed again at once with the new grammar, or the panes are
    // cleared if there is none.
    ParseInput();
    // With conflicts this brings the Conflicts tab to the front, even over the Messages tab chosen
    // just above for a grammar that did not build.
    FillConflicts();
    // Marked stale for every build, but filled now only if the tab is open; otherwise the search
    // waits until the tab is shown.
    mbErrorsStale = true;
    if (tabGrammar->currentWidget() == pnlErrors) FillErrors();
}

void cGrammarWindow::FillConflicts() {
    const cGrammarExplorer& o = *moExplorer;
    const auto& tConflicts = o.Conflicts();
    {
        // Changing the rows can change the selection, which would call SelectConflict while the
        // table is half filled. The blocker ends with this block, before the first conflict is
        // selected on purpose.
        const QSignalBlocker oQuiet(tblConflicts);
        tblConflicts->setRowCount(static_cast<int>(tConflicts.size()));
        for (int i = 0; i < static_cast<int>(tConflicts.size()); ++i) {
            const LalrAutomaton::Conflict& c = tConflicts[static_cast<std::size_t>(i)];
            // The actions in short, each in full in the tool tip.
            QStringList tActions, tFull;
            // Shift and reduce get a short form with the target's number; any other kind of action
            // uses its full text, the one just added to tFull.
            for (const GrammarTables::Action& a : c.actions) {
                const tCellAction x = cGrammarExplorer::CellAction(a);
                tFull << Q(o.ActionText(x));
                tActions << (x.eWhat == tCellAction::eKind::Shift    ? QStringLiteral("shift to state %1").arg(x.lTarget)
                             : x.eWhat == tCellAction::eKind::Reduce ? QStringLiteral("reduce by rule %1").arg(x.lTarget)
                                                                     : tFull.back());
            }
            // The chosen index is checked against the list, so a cell without a choice shows an
            // empty column.
            const QString sChosen =
                c.chosen >= 0 && static_cast<std::size_t>(c.chosen) < c.actions.size()
                    ? Q(o.ActionText(cGrammarExplorer::CellAction(c.actions[static_cast<std::size_t>(c.chosen)])))
                    : QString();
            SetRow(tblConflicts, i,
                   {QString::number(c.state), Q(o.SymbolName(c.lookahead)),
                    c.IsShiftReduce() ? QStringLiteral("shift-reduce") : QStringLiteral("reduce-reduce"), sChosen,
                    tActions.join(QStringLiteral("; "))});
            // Has to follow SetRow, which made the item and gave it the short text as its tool
            // tip.
            tblConflicts->item(i, 4)->setToolTip(tFull.join(QLatin1Char('\n')));
        }
    }
    tabGrammar->setTabText(tabGrammar->indexOf(pnlConflicts),
                           tConflicts.empty() ? QStringLiteral("&Conflicts") : QStringLiteral("&Conflicts (%1)").arg(tConflicts.size()));
    if (tConflicts.empty()) {
        // First the clearing, then the words: SelectConflict(-1) empties lblExample too and would
        // wipe out a text set before it.
        SelectConflict(-1);
        lblExample->setText(o.IsBuilt() ? QStringLiteral("The grammar has no conflicts: every cell of its table holds at most one action.")
                                        : QStringLiteral("The grammar has no automaton."));
        return;
    }
    tabGrammar->setCurrentWidget(pnlConflicts);
    SelectConflict(0);
}

// Shows one conflict in full: its state and cell in the explorer's pages, its example input, and a
// derivation for each of two actions. iConflict is both the table's row and the index in
// Conflicts(), so the table must stay in that order; a number outside the list clears the details
// and the selection.
void cGrammarWindow::SelectConflict(int iConflict) {
    const cGrammarExplorer& o = *moExplorer;
    trvFirst->clear();
    trvSecond->clear();
    lblFirst->clear();
    lblSecond->clear();
    if (iConflict < 0 || static_cast<std::size_t>(iConflict) >= o.Conflicts().size()) {
        const QSignalBlocker oQuiet(tblConflicts);
        tblConflicts->clearSelection();
        lblExample->clear();
        return;
    }
    {
        // Without the blocker, selecting the row would emit itemSelectionChanged and call this
        // function again from within itself.
        const QSignalBlocker oQuiet(tblConflicts);
        tblConflicts->selectRow(iConflict);
    }
    const LalrAutomaton::Conflict& c = o.Conflicts()[static_cast<std::size_t>(iConflict)];
    // The state first, then the cell: SelectCell looks for the symbol in the row of the state
    // being shown.
    OpenState(c.state);
    moExplorerPanes->SelectCell(c.lookahead);

    const Counterexample& x = o.ConflictExample(static_cast<std::size_t>(iConflict));
    // The input, the conflict's place marked by the dot before the lookahead.
    QStringList tInput;
    // Runs one past the last symbol so that the dot can stand at the end. For the input a b c, at
    // 1 gives "a • b c" with b in bold, and at 3 gives "a b c •".
    for (std::size_t i = 0; i <= x.input.size(); ++i) {
        if (i == x.at) tInput << QStringLiteral("<b>•</b>");
        if (i < x.input.size()) {
            // Names such as <S> would be read as tags by the rich text label and vanish from the
            // line.
            const QString s = Q(o.SymbolName(x.input[i])).toHtmlEscaped();
            tInput << (i == x.at ? QStringLiteral("<b>%1</b>").arg(s) : s);
        }
    }
    const QString sWhere = QStringLiteral("State %1 on lookahead %2: ").arg(c.state).arg(Q(o.SymbolName(c.lookahead)).toHtmlEscaped());
    // A unifying example is a single input that both actions can parse. Failing to find one proves
    // nothing about ambiguity, so the other text speaks of the search's bound only.
    if (x.unifying)
        lblExample->setText(sWhere + QStringLiteral("one input with two parse trees (the grammar is ambiguous): ") +
                            tInput.join(QLatin1Char(' ')));
    else
        lblExample->setText(sWhere + QStringLiteral("no input with two parse trees was found within the search's bound. "
                                                    "The shortest path to the state and the lookahead, ") +
                            tInput.join(QLatin1Char(' ')) +
                            QStringLiteral(", and below the parser's stack there, under each action's rule."));
    auto words = [&](const GrammarTables::Action& a, bool bChosen) {
        return (bChosen ? QStringLiteral("Chosen: ") : QStringLiteral("Not taken: ")) +
               Q(o.ActionText(cGrammarExplorer::CellAction(a)));
    };
    // The example's first and second action are matched with the indexes 0 and 1 of the conflict's
    // list; the order of the two has to agree for "Chosen" to stand over the right tree.
    lblFirst->setText(words(x.firstAction, c.chosen == 0));
    lblSecond->setText(words(x.secondAction, c.chosen == 1));
    // Both trees are marked at the same place, as the dot stands before the same lookahead in
    // each.
    ShowDerivation(o, trvFirst, x.first, x.at);
    ShowDerivation(o, trvSecond, x.second, x.at);
}

void cGrammarWindow::FillErrors() {
    // Cleared ahead of the early return as well, so a grammar without tables gets its message once
    // and is not asked again on each change of tab.
    mbErrorsStale = false;
    const cGrammarExplorer& o = *moExplorer;
    // Removes the previous grammar's rows, also when there are no tables to replace them from.
    tblErrors->setRowCount(0);
    if (!o.HasTables()) {
        lblErrors->setText(QStringLiteral("The grammar has no tables to find syntax errors in."));
        return;
    }
    const ErrorCatalogue& oCatalogue = o.ErrorStates();
    tblErrors->setRowCount(static_cast<int>(oCatalogue.entries.size()));
    for (int i = 0; i < static_cast<int>(oCatalogue.entries.size()); ++i) {
        const ErrorCatalogue::Entry& e = oCatalogue.entries[static_cast<std::size_t>(i)];
        SetRow(tblErrors, i,
               {QString::number(e.state), e.input.empty() ? QStringLiteral("(at the start)") : Symbols(o, e.input),
                Symbols(o, e.expected)});
        // Kept as a number for the click handler; it must be set after SetRow, which has just
        // replaced the item.
        tblErrors->item(i, 0)->setData(Qt::UserRole, e.state);
    }
    // Columns before rows: the last column gets the width the first two leave, and the row heights
    // follow from how its text wraps in that width.
    tblErrors->resizeColumnToContents(0);
    tblErrors->resizeColumnToContents(1);
    tblErrors->resizeRowsToContents();
    // Again once the tab is laid out, its last column then as wide as it will be.
    QTimer::singleShot(0, tblErrors, [this] { tblErrors->resizeRowsToContents(); });
    lblErrors->setText(QStringLiteral("%1 states where a syntax error can happen: a shortest input that brings the parser "
                                      "there, and the tokens it expects. Click a row to open its state.%2")
                           .arg(oCatalogue.entries.size())
                           .arg(oCatalogue.complete ? QString()
                                                    : QStringLiteral(" The search stopped at its bound: states it did "
                                                                     "not reach are not listed.")));
}

// Each terminal with its definition line; a literal used in a rule is its own definition.
void cGrammarWindow::FillTerminals(const std::string& sSource) {
    // Reads the source a second time, for the terminals as they were written; the diagnostics are
    // collected only because the reader asks for a place to put them.
    GrammarDefinition oDefinition;
    std::vector<GrammarDiagnostic> tDiagnostics;
    GrammarReader().Read(sSource, oDefinition, tDiagnostics);
    std::vector<std::string> tLines;
    // Split in the same way as the reader's line numbers count, from 1, with DefinitionText taking
    // off the one.
    std::istringstream oIn(sSource);
    for (std::string sLine; std::getline(oIn, sLine);) tLines.push_back(sLine);
    tblTerminals->setRowCount(static_cast<int>(oDefinition.terminals.size()));
    for (int i = 0; i < static_cast<int>(oDefinition.terminals.size()); ++i) {
        const TerminalDef& o = oDefinition.terminals[static_cast<std::size_t>(i)];
        const QString sName = Q(SymbolText(o.name, o.kind));
        // A literal with no expression has no definition line to quote. One that has an expression
        // is shown by its line like any other terminal.
        const QString sDefinition = o.literal && o.expr == nullptr ? QStringLiteral("the text %1 in a rule").arg(sName)
                                                                   : DefinitionText(tLines, o.line);
        SetRow(tblTerminals, i, {sName, KindName(o.kind), sDefinition});
    }
    tblTerminals->resizeColumnToContents(0);
    tblTerminals->resizeColumnToContents(1);
}

// Runs the whole front end over the input and hands the result to the panes. Called for each edit
// and after each build, also with an empty text.
void cGrammarWindow::ParseInput() {
    if (!moGrammar) {
        moPanes->Clear();
        return;
    }
    moPanes->Show(ComputeFrontEnd(*moGrammar, txtInput->toPlainText().toStdString()));
    // The notes are made from the steps of the parse just shown, so they come after Show. Without
    // conflicts no step can have taken a resolved action, and the work is saved.
    if (!moExplorer->Automaton().conflicts.empty())
        moPanes->SetStepNotes(moExplorer->ResolvedStepNotes(moPanes->FrontEnd().tSteps));
    // The marks belong to positions in the former text or to a walk that is over.
    txtInput->setExtraSelections({});
}

// Replacing the text emits textChanged, which runs ParseInput, so the new text has been parsed
// when this returns.
void cGrammarWindow::SetInput(const QString& sText) { txtInput->setPlainText(sText); }

// The common way in for conflicts, error rows and clicks in the panes. It needs only an automaton,
// not tables to parse with; numbers outside 0 to StateCount() - 1 are ignored and leave the page
// as it was.
void cGrammarWindow::OpenState(int iState) {
    if (!moExplorer->IsBuilt() || iState < 0 || iState >= moExplorer->StateCount()) return;
    moExplorerPanes->ShowState(iState);
    tabExplorer->setCurrentWidget(moExplorerPanes->StatePage());
}

// Shows another window's walk in this one's pages; nullptr goes back to the walk of the input
// here. The panes stay their owner's, and only a pointer to them is kept.
void cGrammarWindow::FollowWalk(const cFrontEndPanes* oPanes) {
    // Being called again for the same panes just refreshes the view, without connecting to
    // destroyed a second time.
    if (moFollowed == oPanes) {
        ShowWalk();
        return;
    }
    moFollowed = oPanes;
    // The panes may go before this window does. The handler compares the pointer and does not use
    // it, since the object is already being destroyed, and it leaves moFollowed alone if other
    // panes are followed by then.
    if (oPanes)
        connect(oPanes, &QObject::destroyed, this, [this, oPanes] {
            if (moFollowed == oPanes) moFollowed = nullptr;
        });
    ShowWalk();
}

// The one place that decides whose walk is drawn. It also runs when no walk is under way, and
// IsWalking() then tells the pages to remove their marks.
void cGrammarWindow::ShowWalk() {
    const cFrontEndPanes* oPanes = moFollowed ? moFollowed : moPanes;
    moExplorerPanes->FollowWalk(&oPanes->Stepper(), oPanes->IsWalking(),
                                moFollowed ? QStringLiteral("the program's walk") : QStringLiteral("the walk"));
}

QStringList cGrammarWindow::Messages() const {
    QStringList t;
    for (int i = 0; i < lstMessages->count(); ++i) t << lstMessages->item(i)->text();
    return t;
}

// Picks the conflicts out by a phrase in the message text, so it depends on the builder's wording:
// if that changes, this list comes out empty although Automaton().conflicts does not.
QStringList cGrammarWindow::Conflicts() const {
    return Messages().filter(QStringLiteral(" conflict on lookahead "));
}

// A number outside the table clears the selection, so callers can pass -1 for none.
void cGrammarWindow::SelectRule(int iRule) {
    if (iRule < 0 || iRule >= tblRules->rowCount()) {
        tblRules->clearSelection();
        return;
    }
    tblRules->selectRow(iRule);
    // The item is there for every row, as Build fills both columns whenever it sets the row count.
    tblRules->scrollToItem(tblRules->item(iRule, 0));
}

// Either cell of the selected row gives the same row number, so the first will do; -1 means no
// selection.
int cGrammarWindow::SelectedRule() const {
    const QList<QTableWidgetItem*> tSelected = tblRules->selectedItems();
    return tSelected.isEmpty() ? -1 : tSelected.front()->row();
}

}  // namespace nbx
