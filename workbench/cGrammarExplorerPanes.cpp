/*
 * Shows a grammar's parser automaton in four panels: one state with its items and actions, the
 * whole ACTION/GOTO table, the FIRST and FOLLOW sets, and a Graphviz drawing. SetExplorer hands in
 * the built automaton and refills the table and sets, then opens state 0. Changes of state from
 * the spin box, links, table, drawing or a walk go through ShowState, which refills the State
 * panel and marks the drawing stale. FollowWalk records where a parse stands before it calls
 * ShowState, because the marks are worked out from that shared place. The drawing is laid out only
 * while its panel is visible; otherwise it waits for the panel's next show event.
 */
#include "workbench/cGrammarExplorerPanes.h"

#include "grammar/Symbol.h"
#include "inspect/cParseStepper.h"
#include "workbench/cGraphvizView.h"

#include <QAbstractTableModel>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>

namespace nbx {

namespace {

// Reads the bytes as UTF-8, so symbol names outside ASCII come through whole.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The walk's marks: its state and cell in the colour the automaton lights it in.
const QColor kWalkColour(255, 224, 138);
const QColor kWalkLineColour(255, 243, 204);
const QColor kConflictColour(255, 205, 205);

// Turns symbol numbers into names with one space between them; an empty set gives an empty string,
// so its cell stays blank.
QString SetText(const cGrammarExplorer& o, const std::vector<std::int32_t>& tSymbols) {
    QStringList t;
    for (const std::int32_t s : tSymbols) t << Q(o.SymbolName(s));
    return t.join(QLatin1Char(' '));
}

// Makes a read-only table without rows that selects whole rows, one at a time. The last column
// stretches by default; the State panel's tables turn that off again because their columns follow
// their contents.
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
    oTable->verticalHeader()->setDefaultSectionSize(oTable->fontMetrics().height() + 4);
    return oTable;
}

// The tooltip repeats the text, so a cell cut off by a narrow column can still be read. The table
// owns the item once setItem has taken it.
QTableWidgetItem* Cell(const QString& s) {
    auto* o = new QTableWidgetItem(s);
    o->setToolTip(s);
    return o;
}

QLabel* NewLabel(const char* sName, const QString& sText = {}) {
    auto* o = new QLabel(sText);
    o->setObjectName(QString::fromLatin1(sName));
    o->setWordWrap(true);
    return o;
}

}  // namespace

// The ACTION/GOTO table: a row per state, a column per symbol, each cell made
// only when the view draws it.
class cParseTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Keeps the pointer only if the automaton is built, so the other methods need to test for null
    // alone. The change stands between beginResetModel and endResetModel because row and column
    // counts change with it, and views must drop their old indexes.
    void SetExplorer(const cGrammarExplorer* o) {
        beginResetModel();
        moExplorer = o && o->IsBuilt() ? o : nullptr;
        moPlace = {};
        endResetModel();
    }
    // An unchanged place returns at once and spares a repaint. Otherwise the whole table is
    // announced as changed, since both the old and the new row and column change colour. The
    // headers need signals of their own: dataChanged does not cover them, and the bold section
    // would stay where it was.
    void SetPlace(const tWalkPlace& oPlace) {
        if (oPlace == moPlace) return;
        moPlace = oPlace;
        if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Horizontal, 0, std::max(columnCount() - 1, 0));
        emit headerDataChanged(Qt::Vertical, 0, std::max(rowCount() - 1, 0));
    }
    // The table is flat: a valid parent is a cell, and cells have no children. Without an
    // automaton there are no rows either.
    int rowCount(const QModelIndex& oParent = QModelIndex()) const override {
        return oParent.isValid() || !moExplorer ? 0 : moExplorer->StateCount();
    }
    int columnCount(const QModelIndex& oParent = QModelIndex()) const override {
        return oParent.isValid() || !moExplorer ? 0 : static_cast<int>(moExplorer->Columns().size());
    }
    QVariant data(const QModelIndex& oIndex, int iRole) const override {
        if (!moExplorer || !oIndex.isValid()) return {};
        const int r = oIndex.row();
        const int c = oIndex.column();
        switch (iRole) {
        case Qt::DisplayRole: return Q(moExplorer->CellText(r, c));
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        // Lists each action the cell holds. Only a cell with two or more says which one was
        // chosen, so a shift/reduce conflict reads as one "(chosen)" and one "(not taken)"; an
        // empty cell reads as ": error".
        case Qt::ToolTipRole: {
            QStringList t;
            const auto& tCell = moExplorer->Cell(r, c);
            for (const tCellAction& a : tCell)
                t << Q(moExplorer->ActionText(a)) + (tCell.size() > 1 ? (a.bChosen ? QStringLiteral(" (chosen)")
                                                                                   : QStringLiteral(" (not taken)"))
                                                                      : QString());
            const QString sWhere = QStringLiteral("State %1, %2").arg(r).arg(
                Q(moExplorer->SymbolName(moExplorer->Columns()[static_cast<std::size_t>(c)])));
            return t.isEmpty() ? sWhere + QStringLiteral(": error") : sWhere + QStringLiteral(": ") + t.join("; ");
        }
        // The order of the tests is the order of precedence: the walk's own cell, then a conflict,
        // then the paler tint of the walk's row and column. A conflict in the walk's row therefore
        // stays red unless the walk stands on that very cell.
        case Qt::BackgroundRole:
            if (r == moPlace.lState && c == moPlace.lColumn) return kWalkColour;
            if (moExplorer->Cell(r, c).size() > 1) return kConflictColour;
            if (r == moPlace.lState || c == moPlace.lColumn) return kWalkLineColour;
            return {};
        // Covers the same cells that get a background above. Those backgrounds are pale whatever
        // the palette, so the text is forced to black; with a dark palette's light text it would
        // be hard to read.
        case Qt::ForegroundRole:
            if (r == moPlace.lState || c == moPlace.lColumn || moExplorer->Cell(r, c).size() > 1) return QColor(Qt::black);
            return {};
        default: return {};
        }
    }
    QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole) const override {
        if (!moExplorer) return {};
        // A horizontal section is a symbol's column and a vertical one a state, so each is
        // compared with its own half of the walk's place.
        const bool bMarked = eOrientation == Qt::Horizontal ? iSection == moPlace.lColumn : iSection == moPlace.lState;
        if (iRole == Qt::DisplayRole) {
            if (eOrientation == Qt::Vertical) return QString::number(iSection);
            if (iSection >= 0 && iSection < static_cast<int>(moExplorer->Columns().size()))
                return Q(moExplorer->SymbolName(moExplorer->Columns()[static_cast<std::size_t>(iSection)]));
        }
        if (iRole == Qt::FontRole && bMarked) {
            QFont oFont;
            oFont.setBold(true);
            return oFont;
        }
        // Terminal columns come before nonterminal ones, so the index alone tells the half: with 5
        // terminal columns, index 4 is ACTION and index 5 is GOTO.
        if (iRole == Qt::ToolTipRole && eOrientation == Qt::Horizontal && iSection >= 0 &&
            iSection < static_cast<int>(moExplorer->Columns().size()))
            return Q(moExplorer->SymbolName(moExplorer->Columns()[static_cast<std::size_t>(iSection)])) +
                   (iSection < moExplorer->TerminalColumns() ? QStringLiteral(": ACTION") : QStringLiteral(": GOTO"));
        return {};
    }

private:
    const cGrammarExplorer* moExplorer = nullptr;
    tWalkPlace moPlace;
};

// Builds the four panels and wires their signals. The panels get no parent here and the destructor
// does not delete them; a widget they are placed in takes them over, as Qt does with children.
// Their child widgets belong to them through the layouts.
cGrammarExplorerPanes::cGrammarExplorerPanes(QObject* oParent) : QObject(oParent) {
    // ---- State
    pnlState = new QWidget;
    pnlState->setObjectName(QStringLiteral("pnlState"));
    spnState = new QSpinBox;
    spnState->setObjectName(QStringLiteral("spnState"));
    spnState->setRange(0, 0);
    auto* lblChoose = new QLabel(QStringLiteral("&State"));
    lblChoose->setBuddy(spnState);
    lblState = NewLabel("lblStateInfo");
    lblPath = NewLabel("lblStatePath");
    lblPath->setTextFormat(Qt::RichText);
    lblPath->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    tblItems = NewTable("tblStateItems", {QStringLiteral("Kind"), QStringLiteral("Item"), QStringLiteral("Lookaheads")});
    // Items and lookahead sets as wide as they are: the table scrolls sideways
    // rather than cut a set short.
    tblItems->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < 3; ++c) tblItems->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    tblActions = NewTable("tblStateActions", {QStringLiteral("Symbol"), QStringLiteral("Action")});
    tblActions->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < 2; ++c) tblActions->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    auto* lblItems = new QLabel(QStringLiteral("&Items (kernel, then closure) with their lookahead sets"));
    lblItems->setBuddy(tblItems);
    auto* lblActions = new QLabel(QStringLiteral("&ACTION and GOTO row (a row to shift or go to opens its state)"));
    lblActions->setBuddy(tblActions);
    auto* oChoose = new QHBoxLayout;
    oChoose->addWidget(lblChoose);
    oChoose->addWidget(spnState);
    oChoose->addWidget(lblState, 1);
    auto* oState = new QVBoxLayout(pnlState);
    oState->setContentsMargins(4, 4, 4, 4);
    oState->addLayout(oChoose);
    oState->addWidget(lblPath);
    oState->addWidget(lblItems);
    oState->addWidget(tblItems, 3);
    oState->addWidget(lblActions);
    oState->addWidget(tblActions, 2);
    // ShowState sets miState before it moves the spin box, so this test, like the signal blocker
    // there, keeps a state from being shown twice.
    connect(spnState, &QSpinBox::valueChanged, this, [this](int i) {
        if (i != miState) ShowState(i);
    });
    // The link's target is the bare state number that FillState writes into the href.
    connect(lblPath, &QLabel::linkActivated, this, [this](const QString& s) { ShowState(s.toInt()); });
    connect(tblActions, &QTableWidget::cellClicked, this, [this](int iRow, int) {
        // Column 0 carries the state to open, whichever column was clicked. FillState stores -1
        // there for reductions and accepts, so clicking those does nothing.
        const QVariant v = tblActions->item(iRow, 0)->data(Qt::UserRole);
        if (v.isValid() && v.toInt() >= 0) ShowState(v.toInt());
    });

    // ---- Table
    pnlTable = new QWidget;
    pnlTable->setObjectName(QStringLiteral("pnlParseTable"));
    lblTable = NewLabel("lblParseTable");
    moTableModel = new cParseTableModel(this);
    tvwTable = new QTableView;
    tvwTable->setObjectName(QStringLiteral("tvwParseTable"));
    tvwTable->setModel(moTableModel);
    tvwTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvwTable->setSelectionMode(QAbstractItemView::SingleSelection);
    tvwTable->setWordWrap(false);
    // Row heights are fixed to one text line, which spares the view from measuring a row per state
    // in a large table.
    tvwTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tvwTable->verticalHeader()->setDefaultSectionSize(tvwTable->fontMetrics().height() + 4);
    tvwTable->horizontalHeader()->setDefaultSectionSize(tvwTable->fontMetrics().horizontalAdvance(QStringLiteral("s000/r000")));
    auto* oTable = new QVBoxLayout(pnlTable);
    oTable->setContentsMargins(4, 4, 4, 4);
    oTable->addWidget(lblTable);
    oTable->addWidget(tvwTable, 1);
    connect(tvwTable, &QTableView::doubleClicked, this, [this](const QModelIndex& o) { ShowState(o.row()); });
    connect(tvwTable->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int i) { ShowState(i); });

    // ---- Sets
    pnlSets = new QWidget;
    pnlSets->setObjectName(QStringLiteral("pnlSets"));
    tblSets = NewTable("tblGrammarSets", {QStringLiteral("Nonterminal"), QStringLiteral("Nullable"), QStringLiteral("FIRST"),
                                          QStringLiteral("FOLLOW")});
    tblSets->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tblSets->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The FIRST column can be dragged by the user; FillSets only gives it a starting width.
    // FOLLOW, the last column, stretches over what is left.
    tblSets->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Interactive);
    auto* lblSets = NewLabel("lblGrammarSets",
                             QStringLiteral("FIRST: the terminals a nonterminal's text can begin with; FOLLOW: those "
                                            "that can come right after it; nullable: it can derive the empty text."));
    auto* oSets = new QVBoxLayout(pnlSets);
    oSets->setContentsMargins(4, 4, 4, 4);
    oSets->addWidget(lblSets);
    oSets->addWidget(tblSets, 1);

    // ---- Automaton
    pnlAutomaton = new QWidget;
    pnlAutomaton->setObjectName(QStringLiteral("pnlAutomaton"));
    chkWhole = new QCheckBox(QStringLiteral("&Whole automaton"));
    chkWhole->setObjectName(QStringLiteral("chkWholeAutomaton"));
    spnRadius = new QSpinBox;
    spnRadius->setObjectName(QStringLiteral("spnAutomatonRadius"));
    spnRadius->setRange(0, 9);
    spnRadius->setValue(1);
    auto* lblRadius = new QLabel(QStringLiteral("&Edges around the state"));
    lblRadius->setBuddy(spnRadius);
    auto* chkFit = new QCheckBox(QStringLiteral("F&it to the pane"));
    chkFit->setObjectName(QStringLiteral("chkAutomatonFit"));
    chkAllItems = new QCheckBox(QStringLiteral("&Closure items too"));
    chkDfa = new QCheckBox(QStringLiteral("&Tokenizer's DFA instead"));
    chkDfa->setObjectName(QStringLiteral("chkAutomatonDfa"));
    chkAllItems->setObjectName(QStringLiteral("chkAutomatonItems"));
    lblAutomaton = NewLabel("lblAutomaton");
    moGraph = new cGraphvizView;
    moGraph->setObjectName(QStringLiteral("viwAutomaton"));
    auto* oControls = new QHBoxLayout;
    oControls->addWidget(lblRadius);
    oControls->addWidget(spnRadius);
    oControls->addWidget(chkWhole);
    oControls->addStretch(1);
    auto* oLook = new QHBoxLayout;
    oLook->addWidget(chkAllItems);
    oLook->addWidget(chkFit);
    oLook->addWidget(chkDfa);
    oLook->addStretch(1);
    auto* oAutomaton = new QVBoxLayout(pnlAutomaton);
    oAutomaton->setContentsMargins(4, 4, 4, 4);
    oAutomaton->addLayout(oControls);
    oAutomaton->addLayout(oLook);
    oAutomaton->addWidget(lblAutomaton);
    oAutomaton->addWidget(moGraph, 1);
    connect(chkWhole, &QCheckBox::toggled, this, &cGrammarExplorerPanes::AutomatonChanged);
    // Fitting changes only how the finished drawing is shown, so it goes straight to the view and
    // does not start a new layout as the other controls do.
    connect(chkFit, &QCheckBox::toggled, this, [this](bool bFit) { moGraph->SetFit(bFit); });
    connect(chkAllItems, &QCheckBox::toggled, this, &cGrammarExplorerPanes::AutomatonChanged);
    connect(chkDfa, &QCheckBox::toggled, this, &cGrammarExplorerPanes::AutomatonChanged);
    connect(spnRadius, &QSpinBox::valueChanged, this, &cGrammarExplorerPanes::AutomatonChanged);
    // The panel's show event is the moment to make up for a drawing that was put off while the
    // panel was hidden; eventFilter waits for it.
    pnlAutomaton->installEventFilter(this);
    // A state clicked in the drawing opens it.
    connect(moGraph, &cGraphvizView::nodeClicked, this, [this](const QString& sId) {
        // Node ids are "state" and the number, as DrawAutomaton builds them: mid(5) of "state12"
        // leaves "12". Both places must keep the same prefix.
        ShowState(sId.mid(5).toInt());
    });

    // Puts all panels into their empty state. It has to come last, because it touches the spin
    // box, the tables, the labels and the model made above.
    SetExplorer(nullptr);
}

cGrammarExplorerPanes::~cGrammarExplorerPanes() = default;

// Draws when the panel appears and something has changed since the last drawing. The event is only
// watched, not swallowed: the base class's answer is returned, so the panel still handles it.
bool cGrammarExplorerPanes::eventFilter(QObject* oWatched, QEvent* oEvent) {
    if (oWatched == pnlAutomaton && oEvent->type() == QEvent::Show && mbAutomatonStale) DrawAutomaton();
    return QObject::eventFilter(oWatched, oEvent);
}

// Takes a new automaton, or none when the pointer is null or the automaton is not built. Only the
// pointer is kept, here and in the table model, so the explorer must outlive its use here and be
// set again after a rebuild. The walk's place is reset because its state and column numbers belong
// to the former automaton.
void cGrammarExplorerPanes::SetExplorer(const cGrammarExplorer* oExplorer) {
    moExplorer = oExplorer && oExplorer->IsBuilt() ? oExplorer : nullptr;
    moPlace = {};
    mbWalking = false;
    moTableModel->SetExplorer(moExplorer);
    const int iStates = moExplorer ? moExplorer->StateCount() : 0;
    {
        // Narrowing the range can clamp the value and emit valueChanged: with the box at 30 and a
        // new automaton of 12 states, it drops to 11. Unblocked, that would open a state before
        // the sets and labels are filled.
        const QSignalBlocker oQuiet(spnState);
        spnState->setRange(0, std::max(iStates - 1, 0));
        spnState->setEnabled(iStates > 0);
    }
    {
        // A small automaton is drawn whole; a big one around a state, and one
        // too big for Graphviz to lay out in a moment only so.
        const QSignalBlocker oQuiet(chkWhole);
        // 30 states are still drawn whole at first, 31 are not. The blocker keeps this preset from
        // counting as a user's click and starting a drawing for a state not yet chosen.
        chkWhole->setChecked(iStates > 0 && iStates <= 30);
        mbWholeDrawable = iStates <= kDrawnStatesLimit;
        chkWhole->setToolTip(mbWholeDrawable ? QString()
                                             : QStringLiteral("%1 states are too many to lay out at once: a drawing "
                                                              "holds at most %2, the nearest to the state")
                                                   .arg(iStates)
                                                   .arg(kDrawnStatesLimit));
    }
    if (moExplorer) {
        const auto tConflicts = moExplorer->ConflictStates();
        QString sConflicts;
        if (!tConflicts.empty()) {
            QStringList t;
            for (const std::int32_t s : tConflicts) t << QString::number(s);
            // One conflicting state gives "in state 7.", two give "in states 7, 12.". Without
            // conflicts the string stays empty and the label below ends after its last sentence.
            sConflicts = QStringLiteral(" Conflicting cells (red, all their actions shown) in state%1 %2.")
                             .arg(tConflicts.size() == 1 ? QString() : QStringLiteral("s"), t.join(QStringLiteral(", ")));
        }
        lblTable->setText(QStringLiteral("%1 states by %2 terminals (ACTION: s shift, r reduce by rule, acc accept) and "
                                         "%3 nonterminals (GOTO: the state entered). Double-click a row to open its "
                                         "state; the walk's state and look-ahead are marked.%4")
                              .arg(iStates)
                              .arg(moExplorer->TerminalColumns())
                              .arg(static_cast<int>(moExplorer->Columns().size()) - moExplorer->TerminalColumns())
                              .arg(sConflicts));
        // Must follow the model's reset above, since the widths are measured from the new
        // automaton's cells and headers.
        tvwTable->resizeColumnsToContents();
    } else {
        lblTable->setText(QStringLiteral("No table: the grammar has no automaton."));
    }
    FillSets();
    miState = -1;
    // State 0 is the start state. An automaton without states passes -1, which empties the State
    // panel.
    ShowState(iStates > 0 ? 0 : -1);
}

// Writes one row per nonterminal, in symbol order. The loop index is the symbol's number, and the
// same number indexes the nullable, FIRST and FOLLOW vectors.
void cGrammarExplorerPanes::FillSets() {
    tblSets->setRowCount(0);
    if (!moExplorer) return;
    const tGrammarSets& o = moExplorer->Sets();
    const auto& tSymbols = moExplorer->Tables().symbols;
    for (std::size_t s = 0; s < tSymbols.size(); ++s) {
        if (tSymbols[s].kind != kSymbolNonterminal) continue;
        const int iRow = tblSets->rowCount();
        tblSets->insertRow(iRow);
        tblSets->setItem(iRow, 0, Cell(Q(moExplorer->SymbolName(static_cast<std::int32_t>(s)))));
        // The size tests here and below guard against a set vector shorter than the symbol table;
        // a symbol beyond its end gets an empty cell.
        tblSets->setItem(iRow, 1, Cell(s < o.tNullable.size() && o.tNullable[s] ? QStringLiteral("yes") : QString()));
        tblSets->setItem(iRow, 2, Cell(s < o.tFirst.size() ? SetText(*moExplorer, o.tFirst[s]) : QString()));
        tblSets->setItem(iRow, 3, Cell(s < o.tFollow.size() ? SetText(*moExplorer, o.tFollow[s]) : QString()));
    }
    tblSets->resizeColumnToContents(2);
}

// Opens a state in the State panel and brings the spin box, table and drawing along. A number out
// of range, or no automaton, clears the State panel and returns early: the spin box stays as it is
// and stateShown is not emitted.
void cGrammarExplorerPanes::ShowState(int iState) {
    if (!moExplorer || iState < 0 || iState >= moExplorer->StateCount()) {
        miState = -1;
        moView = {};
        FillState();
        return;
    }
    miState = iState;
    // The look-ahead is passed only when the walk stands in this very state. For another state -1
    // goes in, and FillState then marks no items or actions.
    moView = moExplorer->State(iState, mbWalking && iState == moPlace.lState ? moPlace.lLookahead : -1);
    {
        const QSignalBlocker oQuiet(spnState);
        spnState->setValue(iState);
    }
    FillState();
    // Scrolls to the walk's column if it has one, else to the first column, so the row is in view
    // even without a walk.
    tvwTable->scrollTo(moTableModel->index(iState, std::max(moPlace.lColumn, 0)));
    AutomatonChanged();
    emit stateShown(iState);
}

// Rebuilds the State panel from moView, which ShowState must have filled for miState first. Both
// tables are emptied before anything else, so an early return leaves no rows of the former state.
void cGrammarExplorerPanes::FillState() {
    tblItems->setRowCount(0);
    tblActions->setRowCount(0);
    if (!moExplorer || miState < 0) {
        lblState->setText(moExplorer ? QString() : QStringLiteral("No states: the grammar has no automaton."));
        lblPath->clear();
        return;
    }
    const cGrammarExplorer& o = *moExplorer;
    const bool bMarks = moView.lLookahead >= 0;
    QString sInfo = QStringLiteral("(0 to %1)").arg(o.StateCount() - 1);
    // Three cases while a walk is on: it stands here with a look-ahead, it stands here without
    // one, or it stands elsewhere and the text offers a link to that state. Without a walk only
    // the range of state numbers is shown.
    if (mbWalking && miState == moPlace.lState)
        sInfo += bMarks ? QStringLiteral(" \u2014 %1 stands here, looking at %2: the items it selects are marked \u25B6.")
                              .arg(msWhose, Q(o.SymbolName(moView.lLookahead)).toHtmlEscaped())
                        : QStringLiteral(" \u2014 %1 stands here.").arg(msWhose);
    else if (mbWalking && moPlace.lState >= 0)
        sInfo += QStringLiteral(" \u2014 %1 stands in state <a href=\"%2\">%2</a>.").arg(msWhose).arg(moPlace.lState);
    // Rich text is needed for the link, and for that reason symbol names are escaped: a name such
    // as <E> would otherwise be taken for a tag and vanish.
    lblState->setTextFormat(Qt::RichText);
    lblState->setText(sInfo);
    // FillState runs at each change of state, so the property makes sure the link is connected
    // once. Further connections would each call ShowState again on a single click.
    if (!lblState->property("linked").toBool()) {
        lblState->setProperty("linked", true);
        connect(lblState, &QLabel::linkActivated, this, [this](const QString& s) { ShowState(s.toInt()); });
    }
    // The path as links: 0 -<E>-> 2 -'+'-> 6.
    QString sPath = QStringLiteral("Reached from state 0 by the shortest path: ");
    // A path has one state more than it has symbols: symbol i - 1 labels the edge into state i.
    // State 0 has a path of one state and no symbol, which the note after the loop tells.
    for (std::size_t i = 0; i < moView.tPathStates.size(); ++i) {
        if (i > 0)
            sPath += QStringLiteral(" \u2014%1\u2192 ").arg(Q(o.SymbolName(moView.tPathSymbols[i - 1])).toHtmlEscaped());
        sPath += QStringLiteral("<a href=\"%1\">%1</a>").arg(moView.tPathStates[i]);
    }
    if (moView.tPathSymbols.empty()) sPath += QStringLiteral(" (the start state)");
    lblPath->setText(sPath);

    tblItems->setRowCount(static_cast<int>(moView.tItems.size()));
    for (int i = 0; i < static_cast<int>(moView.tItems.size()); ++i) {
        const tItemView& oItem = moView.tItems[static_cast<std::size_t>(i)];
        // tSelected is read only when there is a look-ahead, and must then hold an entry for each
        // item.
        const bool bSelected = bMarks && moView.tSelected[static_cast<std::size_t>(i)];
        const QString sKind = (bSelected ? QStringLiteral("\u25B6 ") : QString()) +
                              (oItem.bKernel ? QStringLiteral("kernel") : QStringLiteral("closure"));
        QStringList tLookaheads;
        for (const std::int32_t s : oItem.tLookaheads) tLookaheads << Q(o.SymbolName(s));
        QTableWidgetItem* tCells[] = {Cell(sKind), Cell(Q(oItem.Text())),
                                      Cell(QStringLiteral("{") + tLookaheads.join(QLatin1Char(' ')) + QStringLiteral("}"))};
        for (int c = 0; c < 3; ++c) {
            if (oItem.bKernel) {
                QFont oFont = tCells[c]->font();
                oFont.setBold(true);
                tCells[c]->setFont(oFont);
            }
            if (bSelected) {
                tCells[c]->setBackground(kWalkColour);
                tCells[c]->setForeground(QColor(Qt::black));
            }
            tblItems->setItem(i, c, tCells[c]);
        }
    }

    // Adds a row per action, not per cell, so a conflict of a shift and a reduction takes two rows
    // with the same symbol.
    auto addRow = [&](const tTableCell& oCell) {
        for (const tCellAction& a : oCell.tActions) {
            const int iRow = tblActions->rowCount();
            tblActions->insertRow(iRow);
            QString sAction = Q(o.ActionText(a));
            if (oCell.IsConflict())
                sAction += a.bChosen ? QStringLiteral("  (conflict: chosen)") : QStringLiteral("  (conflict: not taken)");
            auto* oSymbol = Cell(Q(o.SymbolName(oCell.lSymbol)));
            auto* oAction = Cell(sAction);
            const bool bOpens = a.eWhat == tCellAction::eKind::Shift || a.eWhat == tCellAction::eKind::Goto;
            // Only a shift or a goto has a state as its target. Other actions store -1, so that
            // their number is not mistaken for a state to open.
            oSymbol->setData(Qt::UserRole, bOpens ? a.lTarget : -1);
            // SelectCell and SelectedCellSymbol find a row's symbol by this number; the visible
            // name is not used for that.
            oSymbol->setData(Qt::UserRole + 1, oCell.lSymbol);
            for (QTableWidgetItem* x : {oSymbol, oAction}) {
                if (oCell.IsConflict()) {
                    x->setBackground(kConflictColour);
                    x->setForeground(QColor(Qt::black));
                }
                // Comes after the conflict colouring and overwrites it, so a conflicting row under
                // the look-ahead shows the walk's colour; its text still says that it is a
                // conflict.
                if (bMarks && oCell.lSymbol == moView.lLookahead) {
                    x->setBackground(kWalkColour);
                    x->setForeground(QColor(Qt::black));
                    QFont oFont = x->font();
                    oFont.setBold(true);
                    x->setFont(oFont);
                }
            }
            tblActions->setItem(iRow, 0, oSymbol);
            tblActions->setItem(iRow, 1, oAction);
        }
    };
    for (const tTableCell& c : moView.tActions) addRow(c);
    for (const tTableCell& c : moView.tGotos) addRow(c);
}

// Selects a symbol's cell in the open state, both in the action list and in the full table. In a
// conflict the first of the symbol's rows is taken. A symbol without an action here leaves the
// list unselected, yet its empty cell in the full table is still made current.
void cGrammarExplorerPanes::SelectCell(int iSymbol) {
    tblActions->clearSelection();
    if (!moExplorer || miState < 0) return;
    for (int i = 0; i < tblActions->rowCount(); ++i)
        if (tblActions->item(i, 0)->data(Qt::UserRole + 1).toInt() == iSymbol) {
            tblActions->selectRow(i);
            tblActions->scrollToItem(tblActions->item(i, 0));
            break;
        }
    const int iColumn = moExplorer->ColumnOf(iSymbol);
    if (iColumn < 0) return;
    const QModelIndex oCell = moTableModel->index(miState, iColumn);
    tvwTable->setCurrentIndex(oCell);
    tvwTable->scrollTo(oCell);
}

// Gives the symbol number of the selected action row, or -1 for none. It is read from column 0
// because only that cell stores it.
int cGrammarExplorerPanes::SelectedCellSymbol() const {
    const QList<QTableWidgetItem*> t = tblActions->selectedItems();
    return t.isEmpty() ? -1 : tblActions->item(t.front()->row(), 0)->data(Qt::UserRole + 1).toInt();
}

// Brings the panels to where the parse stands; sWhose names the walker in the texts. Place and
// flag are set before ShowState, which reads both to decide on the marks.
void cGrammarExplorerPanes::FollowWalk(const cParseStepper* oStepper, bool bWalking, const QString& sWhose) {
    if (!moExplorer) return;
    msWhose = sWhose;
    mbWalking = bWalking && oStepper;
    moPlace = mbWalking ? moExplorer->WalkPlace(*oStepper) : tWalkPlace{};
    moTableModel->SetPlace(moPlace);
    if (mbWalking && moPlace.lState >= 0) {
        ShowState(moPlace.lState);
        if (moPlace.lColumn >= 0) tvwTable->scrollTo(moTableModel->index(moPlace.lState, moPlace.lColumn));
    } else {
        // The open state is shown again even though it does not change, so that marks left by the
        // former walk position go.
        ShowState(miState);
    }
}

// Called when the state or a control of the drawing changes. The DFA drawing has no centre, radius
// or items, so it disables those controls; the radius is also idle while the whole automaton is
// drawn. A hidden panel is only marked stale, so stepping through a parse does not run Graphviz
// for a drawing nobody sees.
void cGrammarExplorerPanes::AutomatonChanged() {
    spnRadius->setEnabled(!chkWhole->isChecked() && !chkDfa->isChecked());
    chkWhole->setEnabled(!chkDfa->isChecked() && mbWholeDrawable);
    chkAllItems->setEnabled(!chkDfa->isChecked());
    mbAutomatonStale = true;
    if (pnlAutomaton->isVisible()) DrawAutomaton();
}

void cGrammarExplorerPanes::DrawAutomaton() {
    // Cleared before the early returns below, so the empty and the DFA drawing count as up to date
    // too.
    mbAutomatonStale = false;
    if (!moExplorer || miState < 0) {
        msDot.clear();
        moGraph->SetDot({});
        lblAutomaton->setText(QStringLiteral("No automaton."));
        return;
    }
    if (chkDfa->isChecked()) {
        msDot = moExplorer->DfaDot();
        const bool bDrawn = moGraph->SetDot(QByteArray::fromStdString(msDot));
        // The DFA's nodes are states of the tokenizer. Making them clickable would open parser
        // states that merely share their numbers.
        moGraph->SetClickableIds({});
        lblAutomaton->setText(QStringLiteral("The tokenizer's DFA: %1 states; a doubled circle accepts the terminal it "
                                             "names, edges are labelled with their character sets.%2")
                                  .arg(moExplorer->Tables().dfaStates.size())
                                  .arg(bDrawn ? QString() : QStringLiteral(" Graphviz could not draw it: ") + moGraph->Error()));
        return;
    }
    tDotRequest oRequest;
    // The lit state and the centre can differ: during a walk the walk's state is lit, while the
    // drawing stays centred on the open one. A centre of -1 goes with the whole automaton.
    oRequest.lCurrent = mbWalking ? moPlace.lState : miState;
    oRequest.lCentre = chkWhole->isChecked() ? -1 : miState;
    oRequest.lRadius = spnRadius->value();
    oRequest.bAllItems = chkAllItems->isChecked();
    oRequest.lMaxStates = kDrawnStatesLimit;
    msDot = moExplorer->Dot(oRequest);
    const bool bDrawn = moGraph->SetDot(QByteArray::fromStdString(msDot));
    QStringList tIds;
    // Asks for the neighbourhood with the same state, radius and limit as the drawing request, so
    // that the clickable ids match the nodes drawn.
    const std::vector<std::int32_t> tDrawn =
        chkWhole->isChecked() ? std::vector<std::int32_t>{}
                              : moExplorer->Neighbourhood(miState, spnRadius->value(), kDrawnStatesLimit);
    for (std::int32_t s = 0; s < (chkWhole->isChecked() ? moExplorer->StateCount() : 0); ++s) tIds << QStringLiteral("state%1").arg(s);
    if (!chkWhole->isChecked()) {
        tIds.clear();
        for (const std::int32_t s : tDrawn) tIds << QStringLiteral("state%1").arg(s);
    }
    moGraph->SetClickableIds(tIds);
    // A walk without a state gives a negative lCurrent; the view then scrolls to the open state.
    moGraph->ScrollTo(QStringLiteral("state%1").arg(oRequest.lCurrent >= 0 ? oRequest.lCurrent : miState));
    const int iStates = moExplorer->StateCount();
    const QString sLit = mbWalking ? QStringLiteral("%1's state %2 lit").arg(msWhose).arg(moPlace.lState)
                                   : QStringLiteral("state %1 lit").arg(miState);
    QString sText;
    if (chkWhole->isChecked()) {
        sText = QStringLiteral("All %1 states, %2.").arg(iStates).arg(sLit);
    } else {
        // Counted a second time without the limit, to learn how many states the radius really
        // reaches. Only if that exceeds the limit does the text name both numbers; with 7 states
        // in reach out of 40 and no cut it says "7 of 40 states".
        const std::size_t lNear = moExplorer->Neighbourhood(miState, spnRadius->value()).size();
        const bool bCut = lNear > static_cast<std::size_t>(kDrawnStatesLimit);
        sText = QStringLiteral("State %1 and the states within %2 edge%3 of it: %4 of %5 states%6, %7; dashed: a state "
                               "with edges to states not drawn.")
                    .arg(miState)
                    .arg(spnRadius->value())
                    .arg(spnRadius->value() == 1 ? QString() : QStringLiteral("s"))
                    .arg(bCut ? kDrawnStatesLimit : static_cast<int>(lNear))
                    .arg(iStates)
                    .arg(bCut ? QStringLiteral(" (the nearest %1 of %2: a drawing holds no more)").arg(kDrawnStatesLimit).arg(lNear)
                              : QString())
                    .arg(sLit);
    }
    // The description is kept and Graphviz's message is added after it, so the reader still learns
    // which states were asked for.
    if (!bDrawn) sText += QStringLiteral(" Graphviz could not draw it: ") + moGraph->Error();
    lblAutomaton->setText(sText);
}

}  // namespace nbx
