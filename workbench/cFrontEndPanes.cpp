/*
 * Shows a recorded parse as a token list, a parse tree and a list of parser steps, and walks
 * through it step by step. Show takes a new record, replays its steps into a tree and points the
 * list models at the record's own vectors. Choosing a row emits the source span, and where there
 * is code also its addresses; mbSilent holds those signals back while the code itself moves a
 * selection. A walk moves moStepper, and ShowWalk then brings the step list, the growing tree, the
 * status line and the editor's marks into line with it. Show has to run again before a different
 * record can be walked.
 */
#include "workbench/cFrontEndPanes.h"


#include <QAbstractTableModel>
#include <QBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace nbx {

// Rows of text, some of them dimmed: as many rows as a long parse has steps, each
// made only when the view draws it.
class cTextRowsModel : public QAbstractTableModel {
public:
    cTextRowsModel(QStringList tHeaders, QObject* oParent) : QAbstractTableModel(oParent), mtHeaders(std::move(tHeaders)) {}
    // The row function, the dim function and the count change inside one model reset, so a view
    // cannot pair the new count with the old functions. fnDim may be empty, which dims no row.
    // mfnTip is not touched here: it stays until it is assigned anew.
    void SetRows(std::function<QStringList(int)> fnRow, int iCount, std::function<bool(int)> fnDim) {
        beginResetModel();
        mfnRow = std::move(fnRow);
        mfnDim = std::move(fnDim);
        miCount = iCount;
        endResetModel();
    }
    // The rows are made again when next drawn: what they show has changed.
    void Refresh() {
        // A reset makes the view ask for its cells again, but it also drops the view's current row
        // and selection, and does so without a currentChanged signal.
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& oParent = QModelIndex()) const override { return oParent.isValid() ? 0 : miCount; }
    int columnCount(const QModelIndex& oParent = QModelIndex()) const override {
        return oParent.isValid() ? 0 : static_cast<int>(mtHeaders.size());
    }
    QVariant data(const QModelIndex& oIndex, int iRole) const override {
        // An unused model has miCount 0, so this test also keeps the unset mfnRow from being
        // called. The whole row is built for each cell asked for, and value() gives an empty
        // string for a column the row does not have; row functions should therefore stay cheap.
        if (!oIndex.isValid() || oIndex.row() >= miCount) return {};
        if (iRole == Qt::DisplayRole) return mfnRow(oIndex.row()).value(oIndex.column());
        if (iRole == Qt::ToolTipRole) return mfnTip ? mfnTip(oIndex.row(), oIndex.column()) : mfnRow(oIndex.row()).value(oIndex.column());
        if (iRole == Qt::ForegroundRole && mfnDim && mfnDim(oIndex.row())) return QColor(Qt::gray);
        return {};
    }
    QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole) const override {
        if (eOrientation == Qt::Horizontal && iRole == Qt::DisplayRole) return mtHeaders.value(iSection);
        return {};
    }

private:
    QStringList mtHeaders;
    std::function<QStringList(int)> mfnRow;
    std::function<bool(int)> mfnDim;
    int miCount = 0;

public:
    // Optional tool tip by row and column; without it the tip repeats the cell's text. It is read
    // when the tip is asked for, so setting it needs no reset.
    std::function<QString(int, int)> mfnTip;
};

namespace {

constexpr int kRoleNode = Qt::UserRole + 1;    // the tree node a row shows (a folded chain's top)
constexpr int kRoleBottom = Qt::UserRole + 2;  // a folded chain's bottom, which names the row while the tree grows

// The state stack's column cuts its text at the left, where the bottom of the
// stack is: the top is what a step works on.
class cStackColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* oOption, const QModelIndex& oIndex) const override {
        QStyledItemDelegate::initStyleOption(oOption, oIndex);
        oOption->textElideMode = Qt::ElideLeft;
    }
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Builds a read-only list that selects whole rows. The model goes in before the resize modes,
// since a header has sections to set a mode on only once it knows the model's columns; tModes
// therefore may not be longer than the column count. The fixed row height, the font's height plus
// 4, spares the view measuring the rows of a long parse.
QTableView* NewRowsView(const char* sName, cTextRowsModel* oModel, const std::vector<QHeaderView::ResizeMode>& tModes) {
    auto* oView = new QTableView;
    oView->setObjectName(QString::fromLatin1(sName));
    oView->setModel(oModel);
    oView->setSelectionBehavior(QAbstractItemView::SelectRows);
    oView->setSelectionMode(QAbstractItemView::SingleSelection);
    oView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    oView->setShowGrid(false);
    oView->setWordWrap(false);
    oView->verticalHeader()->hide();
    oView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    oView->verticalHeader()->setDefaultSectionSize(oView->fontMetrics().height() + 4);
    for (int i = 0; i < static_cast<int>(tModes.size()); ++i)
        oView->horizontalHeader()->setSectionResizeMode(i, tModes[static_cast<std::size_t>(i)]);
    return oView;
}

// Puts a caption above the content. ArrangePanes later takes the page's first QLabel for the
// caption and for the tab's title, so the caption has to be a direct child of the page, added
// before the content, which may hold labels of its own.
QWidget* NewPage(const char* sName, const QString& sCaption, QWidget* oContent) {
    auto* oPage = new QWidget;
    oPage->setObjectName(QString::fromLatin1(sName));
    auto* oLayout = new QVBoxLayout(oPage);
    oLayout->setContentsMargins(0, 0, 0, 0);
    oLayout->setSpacing(2);
    auto* oLabel = new QLabel(sCaption);
    oLabel->setObjectName(QString::fromLatin1(sName) + QStringLiteral("Caption"));
    oLabel->setBuddy(oContent);
    oLayout->addWidget(oLabel);
    oLayout->addWidget(oContent, 1);
    return oPage;
}

QString KindText(tViewToken::eClass eWhat) { return Q(TokenKindText(eWhat)); }
QString ActionText(const ParseStep& oStep) { return Q(StepActionText(oStep)); }
QString StackTop(const ParseStep& oStep) { return Q(StepStackTop(oStep)); }
QString LookaheadText(const ParseStep& oStep) { return Q(StepLookaheadText(oStep)); }

// Spans end just behind their last character, so equal ends mean no text: 3:5 to 3:5 is empty, 3:5
// to 3:6 holds one character.
bool IsEmpty(const SourceSpan& o) { return o.StartLine == o.EndLine && o.StartColumn == o.EndColumn; }

bool Contains(const SourceSpan& o, int iLine, int iColumn) { return SpanContains(o, iLine, iColumn); }

// Deletes items taken out of their model with their subtrees, from the leaves up.
void DeleteItems(std::vector<QStandardItem*> tWork) {
    // The vector serves as a stack. An item with rows left stays on it while its last row is
    // pushed above it, so it comes up again once that row is gone and is deleted when no row is
    // left. An item with one row of three cells is thus deleted after those three. The items must
    // not be null, which holds because MakeRow fills all three columns.
    while (!tWork.empty()) {
        QStandardItem* oItem = tWork.back();
        if (oItem->rowCount() > 0) {
            for (QStandardItem* o : oItem->takeRow(oItem->rowCount() - 1)) tWork.push_back(o);
            continue;
        }
        tWork.pop_back();
        delete oItem;
    }
}

}  // namespace

// ---------------------------------------------------------------- the data

QTextCursor SpanCursor(const QPlainTextEdit& oEditor, const SourceSpan& oSpan) {
    const QTextDocument* oDocument = oEditor.document();
    const QTextBlock oStart = oDocument->findBlockByNumber(oSpan.StartLine - 1);
    const QTextBlock oEnd = oDocument->findBlockByNumber(oSpan.EndLine - 1);
    if (!oStart.isValid()) return {};
    // QTextCursor takes a non-const document, hence the cast; the cursor is used here to set
    // positions, not to edit.
    QTextCursor oCursor(const_cast<QTextDocument*>(oDocument));
    // The character count includes the final paragraph separator, so the last position a cursor
    // can take is one less. Both ends are clamped to it, since setPosition refuses a position out
    // of range.
    const int iLast = oDocument->characterCount() - 1;
    oCursor.setPosition(std::min(oStart.position() + std::max(oSpan.StartColumn - 1, 0), iLast));
    // A span that ends past the last line ends with the text.
    const int iEnd = oEnd.isValid() ? oEnd.position() + std::max(oSpan.EndColumn - 1, 0) : iLast;
    oCursor.setPosition(std::min(iEnd, iLast), QTextCursor::KeepAnchor);
    return oCursor;
}

QList<QTextEdit::ExtraSelection> ParseMarks(const QPlainTextEdit& oEditor, bool bLookahead,
                                            const SourceSpan& oLookahead, const std::vector<SourceSpan>& tReduced,
                                            const QColor& cLookahead, const QColor& cReduced) {
    QList<QTextEdit::ExtraSelection> tMarks;
    auto add = [&](const SourceSpan& oSpan, const QColor& cColour, bool bUnderline) {
        QTextEdit::ExtraSelection oMark;
        oMark.cursor = SpanCursor(oEditor, oSpan);
        if (oMark.cursor.isNull()) return;
        oMark.format.setBackground(cColour);
        if (bUnderline) oMark.format.setFontUnderline(true);
        tMarks.append(oMark);
    };
    // The reduced spans go in first and the look-ahead last, so that the look-ahead's colour comes
    // out on top where the two overlap. Spans whose start line is not in the text are left out by
    // add.
    for (const SourceSpan& oSpan : tReduced) add(oSpan, cReduced, false);
    if (bLookahead) {
        // The end of the text has no character: the mark then covers the place.
        SourceSpan oSpan = oLookahead;
        if (IsEmpty(oSpan)) ++oSpan.EndColumn;
        add(oSpan, cLookahead, true);
    }
    return tMarks;
}

// ---------------------------------------------------------------- the panes

cFrontEndPanes::cFrontEndPanes(QWidget* oParent) : QWidget(oParent) {
    setObjectName(QStringLiteral("pnlFrontEnd"));
    moTokensModel = new cTextRowsModel({QStringLiteral("Symbol"), QStringLiteral("Text"), QStringLiteral("Span"),
                                        QStringLiteral("Kind")},
                                       this);
    lstTokens = NewRowsView("lstTokens", moTokensModel,
                            {QHeaderView::ResizeToContents, QHeaderView::Stretch, QHeaderView::ResizeToContents,
                             QHeaderView::ResizeToContents});
    moStepsModel = new cTextRowsModel({QStringLiteral("#"), QStringLiteral("State stack"), QStringLiteral("Look-ahead"),
                                       QStringLiteral("Action")},
                                      this);
    lstSteps = NewRowsView("lstParserSteps", moStepsModel,
                           {QHeaderView::ResizeToContents, QHeaderView::Stretch, QHeaderView::Interactive,
                            QHeaderView::Stretch});
    // An Interactive column does not size itself to its text, so it gets a starting width here.
    lstSteps->horizontalHeader()->resizeSection(2, 110);
    // A view does not take ownership of a delegate; the parent given here is what deletes it.
    lstSteps->setItemDelegateForColumn(1, new cStackColumnDelegate(lstSteps));
    moTreeModel = new QStandardItemModel(this);
    tvwTree = new QTreeView;
    tvwTree->setObjectName(QStringLiteral("tvwParseTree"));
    tvwTree->setModel(moTreeModel);
    tvwTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row and use its height for the rest, which holds as long as every
    // row is a single line in the same font.
    tvwTree->setUniformRowHeights(true);
    tvwTree->header()->setStretchLastSection(false);
    tvwTree->setIndentation(10);  // trees of a program run deep

    pnlTokens = NewPage("pnlTokens", QStringLiteral("Tokens"), lstTokens);
    // A deep node's text lies far to the right: the one selected is repeated below.
    auto* pnlTreeView = new QWidget;
    auto* oTreeLayout = new QVBoxLayout(pnlTreeView);
    oTreeLayout->setContentsMargins(0, 0, 0, 0);
    oTreeLayout->setSpacing(2);
    lblNode = new QLabel;
    lblNode->setObjectName(QStringLiteral("lblParseNode"));
    lblNode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblNode->setTextFormat(Qt::PlainText);  // a rule's "<S>" is no strike-through tag
    chkFold = new QCheckBox(QStringLiteral("&Fold one-child chains"));
    chkFold->setObjectName(QStringLiteral("chkFoldChains"));
    chkFold->setToolTip(QStringLiteral("Draw each chain of nodes with one child each as one node: "
                                       "\"<Expr> \u2026 Integer\" for the levels between"));
    connect(chkFold, &QCheckBox::toggled, this, &cFrontEndPanes::SetFolded);
    oTreeLayout->addWidget(chkFold);
    oTreeLayout->addWidget(tvwTree, 1);
    oTreeLayout->addWidget(lblNode);
    pnlTree = NewPage("pnlParseTree", QStringLiteral("Parse Tree"), pnlTreeView);
    pnlSteps = NewPage("pnlParser", QStringLiteral("Parser"), lstSteps);
    tabPanes = new QTabWidget;
    tabPanes->setObjectName(QStringLiteral("tabFrontEnd"));
    splPanes = new QSplitter(Qt::Horizontal);
    splPanes->setObjectName(QStringLiteral("splFrontEnd"));
    splPanes->setChildrenCollapsible(false);

    lblStatus = new QLabel;
    lblStatus->setObjectName(QStringLiteral("lblParseStatus"));
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setWordWrap(true);
    lblMarks = new QLabel;
    lblMarks->setObjectName(QStringLiteral("lblParseMarks"));
    lblMarks->setToolTip(QStringLiteral("The marks of a parse walk in the editor"));
    auto* oTop = new QHBoxLayout;
    oTop->addWidget(lblStatus, 1);
    oTop->addWidget(lblMarks);
    auto* oLayout = new QVBoxLayout(this);
    oLayout->setContentsMargins(0, 0, 0, 0);
    oLayout->setSpacing(2);
    oLayout->addLayout(oTop);
    oLayout->addWidget(tabPanes, 1);
    oLayout->addWidget(splPanes, 1);
    // SetDark writes to lblMarks, and ArrangePanes moves the three pages between the two
    // containers, so both calls have to come after these widgets exist.
    SetDark(false);
    ArrangePanes();

    // These connections hang on the selection models that setModel created. Giving one of the
    // views another model later would replace its selection model and leave the connection behind
    // on the old one.
    connect(lstTokens->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& o) { if (o.isValid()) OnTokenChosen(o.row()); });
    connect(lstSteps->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& o) { if (o.isValid()) OnStepChosen(o.row()); });
    // A click is handled apart from the change of the current row, so that clicking a row that is
    // already current still opens its state, while moving by keyboard opens none.
    connect(lstSteps, &QTableView::clicked, this, [this](const QModelIndex& o) {
        const int iState = StateOfStepCell(o.row(), o.column());
        if (iState >= 0) emit stateClicked(iState);
    });
    // The node line follows the selection even while mbSilent is set; OnNodeChosen does the check
    // for silence itself. The node number is kept in column 0, so a click on the span or the code
    // has to look there.
    connect(tvwTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& o) {
        ShowNodeLine(o);
        if (o.isValid()) OnNodeChosen(o.siblingAtColumn(0).data(kRoleNode).toInt());
    });
    moAnimTimer = new QTimer(this);
    connect(moAnimTimer, &QTimer::timeout, this, &cFrontEndPanes::AnimationTick);
    // Last, because Show uses both list models, the tree, the status label and the timer.
    Clear();
}

// The model is a child object, deleted only after this body has run, so it can still be emptied
// here in the cheap way.
cFrontEndPanes::~cFrontEndPanes() { ClearTree(); }

// QStandardItemModel::clear() and the model's destructor walk each item's whole
// subtree again on every level above it: on the deep chain a long statement list
// makes (each list node holds the one before) that takes half a minute. Taken
// apart from the leaves up, each item is walked once: an item is deleted only
// once its children are taken out of it.
void cFrontEndPanes::ClearTree() {
    // The earlier value is put back at the end rather than false, so that a caller that is already
    // silent stays so.
    const bool bWasSilent = mbSilent;
    mbSilent = true;  // the current node goes: no selection to tell
    std::vector<QStandardItem*> tWork;
    while (moTreeModel->rowCount() > 0)
        for (QStandardItem* o : moTreeModel->takeRow(moTreeModel->rowCount() - 1)) tWork.push_back(o);
    DeleteItems(tWork);
    // These pointers would dangle once the items are deleted. The size is kept and the entries
    // become null, which SelectNodeSilently takes for a node that is not shown.
    mtItems.assign(mtItems.size(), nullptr);
    mtShownRoots.clear();
    mbSilent = bWasSilent;
}

void cFrontEndPanes::SetTabbed(bool bTabbed) {
    if (bTabbed == mbTabbed) return;
    mbTabbed = bTabbed;
    ArrangePanes();
}

void cFrontEndPanes::ArrangePanes() {
    // Read before the pages move. It is -1 when the tab widget holds no page, as on the change
    // from the split view to tabs, and the tab widget's own choice of page then stands.
    const int iCurrent = tabPanes->currentIndex();
    for (QWidget* oPage : {pnlTokens, pnlTree, pnlSteps}) {
        // A tab has its title; a pane shows its caption above it.
        oPage->findChild<QLabel*>()->setVisible(!mbTabbed);
        // Adding a page to one container gives it a new parent and thereby takes it out of the
        // other, so no explicit removal is needed. The hidden caption still supplies the tab's
        // title.
        if (mbTabbed) tabPanes->addTab(oPage, oPage->findChild<QLabel*>()->text());
        else splPanes->addWidget(oPage);
    }
    if (mbTabbed && iCurrent >= 0) tabPanes->setCurrentIndex(iCurrent);
    // The stretch factors come out as 2, 3 and 4 for Tokens, Parse Tree and Parser. They can be
    // set only after the pages are in the splitter, because the splitter finds the widget by its
    // index.
    if (!mbTabbed) {
        // The Parser pane, with the stack and the action, is the widest.
        for (int i = 0; i < 3; ++i) splPanes->setStretchFactor(i, 2 + i);
        splPanes->setSizes({250, 330, 420});
    }
    tabPanes->setVisible(mbTabbed);
    splPanes->setVisible(!mbTabbed);
}

void cFrontEndPanes::SetDark(bool bDark) {
    mcLookahead = bDark ? QColor(0x8a, 0x5a, 0x10) : QColor(0xff, 0xc8, 0x60);
    mcReduced = bDark ? QColor(0x2a, 0x4a, 0x38) : QColor(0xcc, 0xee, 0xd6);
    // Named like the Legend names its codes: a swatch and what it stands for.
    lblMarks->setText(QStringLiteral("<span style='background:%1'>&nbsp;look-ahead&nbsp;</span> "
                                     "<span style='background:%2'>&nbsp;reduced text&nbsp;</span>")
                          .arg(mcLookahead.name(), mcReduced.name()));
    // parseMarksChanged carries spans and no colours; showing the walk again repeats the signal,
    // so that whoever draws the marks gets an occasion to use the new colours.
    if (mbWalking) ShowWalk();
}

void cFrontEndPanes::Clear() { Show(tFrontEnd{}); }

// The animation stops and the walk ends before the record is replaced, since the stepper and the
// status line refer to steps of the old one. Whether marks were showing is remembered, so that the
// signal clearing them goes out at the end, when every member already fits the new record.
void cFrontEndPanes::Show(tFrontEnd oFrontEnd) {
    StopAnimation();
    const bool bHadMarks = mbWalking;
    mbWalking = false;
    moFrontEnd = std::move(oFrontEnd);
    moTree = ParseTree();
    // Maps a step to the tree node it made, with -1 for a step that made none. The numbering
    // counts on moTree adding one node for each shift and each reduction, in that order: Shift,
    // Reduce, Shift, Accept give 0, 1, 2 and the root. OnStepChosen relies on it to find the text
    // a reduction covered.
    mtStepNodes.assign(moFrontEnd.tSteps.size(), -1);
    std::int32_t lNodes = 0;
    for (std::size_t i = 0; i < moFrontEnd.tSteps.size(); ++i) {
        const ParseStep& oStep = moFrontEnd.tSteps[i];
        moTree.Add(oStep);
        if (oStep.What == ParseStep::Kind::Shift || oStep.What == ParseStep::Kind::Reduce) mtStepNodes[i] = lNodes++;
        else if (oStep.What == ParseStep::Kind::Accept) mtStepNodes[i] = moTree.Root();
    }
    // The tree stores children only; this turns the links round so that NodeWithCode can climb. -1
    // marks a root, a node that no other node lists as its child.
    mtParents.assign(moTree.Nodes().size(), -1);
    for (std::size_t n = 0; n < moTree.Nodes().size(); ++n)
        for (const std::int32_t c : moTree.Nodes()[n].Children) mtParents[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(n);
    moStepper = cParseStepper(moFrontEnd.tSteps, moFrontEnd.tStatementSymbols);

    const std::vector<tViewToken>& tTokens = moFrontEnd.tTokens;
    // The functions hold references into moFrontEnd instead of copies, which works because
    // moFrontEnd is a member that outlives the models' use of them. Whoever changes these vectors
    // must call SetRows again before a view next draws, or the row count no longer fits them.
    moTokensModel->SetRows(
        [&tTokens](int i) {
            const tViewToken& o = tTokens[static_cast<std::size_t>(i)];
            const SourceSpan& s = o.oSpan;
            return QStringList{Q(o.sSymbol), o.eWhat == tViewToken::eClass::End ? QString() : Q(QuotedText(o.sText)),
                               Q(SpanText(s)), KindText(o.eWhat)};
        },
        static_cast<int>(tTokens.size()),
        [&tTokens](int i) {
            const auto eWhat = tTokens[static_cast<std::size_t>(i)].eWhat;
            return eWhat == tViewToken::eClass::Whitespace || eWhat == tViewToken::eClass::Comment;
        });
    const std::vector<ParseStep>& tSteps = moFrontEnd.tSteps;
    mtStepNotes.clear();
    // Looks the note up when the row is drawn, so notes that arrive later need just a Refresh. The
    // list of notes may be shorter than the list of steps, and an empty note adds nothing; a note
    // "abc" is appended as " (abc)".
    auto action = [this, &tSteps](int i) {
        const auto n = static_cast<std::size_t>(i);
        const QString sNote = n < mtStepNotes.size() && !mtStepNotes[n].empty()
                                  ? QStringLiteral(" (") + Q(mtStepNotes[n]) + QStringLiteral(")")
                                  : QString();
        return ActionText(tSteps[n]) + sNote;
    };
    moStepsModel->SetRows(
        [&tSteps, action](int i) {
            const ParseStep& o = tSteps[static_cast<std::size_t>(i)];
            return QStringList{QString::number(i + 1), StackTop(o), LookaheadText(o), action(i)};
        },
        static_cast<int>(tSteps.size()), {});
    // The cell in column 1 shows the top of the stack, so its tip gives the stack in full.
    // StateOfStepCell also decides what a click opens, which keeps the offer in the tip and the
    // click in agreement.
    moStepsModel->mfnTip = [this, &tSteps, action](int i, int iColumn) {
        const ParseStep& o = tSteps[static_cast<std::size_t>(i)];
        const int iState = StateOfStepCell(i, iColumn);
        const QString sOpen = iState < 0 ? QString() : QStringLiteral("\nClick to open state %1").arg(iState);
        return (iColumn == 1 ? Q(StackText(o)) : iColumn == 2 ? LookaheadText(o) : action(i)) + sOpen;
    };
    FillTree();
    lblStatus->setText(Status());
    if (bHadMarks) emit parseMarksChanged(false, {}, {});
    emit walkChanged();
}

// The tree with each node's rule (or token), span and code. A syntax error leaves
// a forest: the nodes no reduction took in yet.
void cFrontEndPanes::FillTree() {
    // -1 says that the tree shown is not one grown by a walk, so the next GrowTree draws from
    // scratch instead of trying to keep rows of the finished tree.
    mlGrownTo = -1;
    DrawForest(MakeParseForest(moTree, Roots(), mbFolded));
    // The top levels open: a program's lines are what a reader looks for first.
    tvwTree->expandToDepth(2);
}

// ClearTree goes first because clear() is slow on deep trees. clear() also removes the columns and
// their labels, so the labels are set again here, and the resize modes after them, once the header
// has sections again. mtItems gets a place for each node of the full tree, even when the forest
// shows just a part of it.
void cFrontEndPanes::DrawForest(const tParseForest& oForest) {
    ClearTree();
    moTreeModel->clear();
    lblNode->clear();
    moTreeModel->setHorizontalHeaderLabels({QStringLiteral("Node"), QStringLiteral("Span"), QStringLiteral("Code")});
    mtItems.assign(moTree.Nodes().size(), nullptr);
    std::vector<QList<QStandardItem*>> tNone;
    for (const std::int32_t r : oForest.tRoots) {
        moTreeModel->appendRow(MakeRow(oForest, r, tNone));
        const tForestNode& o = oForest.tNodes[static_cast<std::size_t>(r)];
        mtShownRoots.emplace_back(o.Bottom(), o.Top());
    }
    QHeaderView* oHeader = tvwTree->header();
    oHeader->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    oHeader->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    oHeader->setSectionResizeMode(2, QHeaderView::Interactive);
    oHeader->resizeSection(2, 56);
}

// A forest node's row, its children's rows under it. A row taken out of the
// tree before (tDetached, by the chain's bottom) is put back as it is, only its
// label made new: its children are those it had, since a node's children are
// fixed once a reduction made it. No recursion: the forest can be deep.
QList<QStandardItem*> cFrontEndPanes::MakeRow(const tParseForest& oForest, std::int32_t lNode,
                                              std::vector<QList<QStandardItem*>>& tDetached) {
    // Fetches the row for a forest node, reusing a detached one with the same bottom. The bottom
    // is a steady key: when a folded chain gains a level, its top changes and its bottom does not.
    // The entry used is emptied, so whatever is still filled in tDetached afterwards was not taken
    // back.
    auto make = [&](std::int32_t n, bool& bNew) {
        const tForestNode& o = oForest.tNodes[static_cast<std::size_t>(n)];
        QList<QStandardItem*> tRow;
        for (QList<QStandardItem*>& t : tDetached)
            if (!t.isEmpty() && t[0]->data(kRoleBottom).toInt() == o.Bottom()) {
                tRow = t;
                t.clear();
                break;
            }
        bNew = tRow.isEmpty();
        if (bNew) tRow = {new QStandardItem, new QStandardItem, new QStandardItem};
        LabelRow(tRow, o);
        // Each node of a folded chain points to the one row that stands for them, so a node hidden
        // by folding can still be selected by its number.
        for (const std::int32_t t : o.tChain)
            if (static_cast<std::size_t>(t) < mtItems.size()) mtItems[static_cast<std::size_t>(t)] = tRow[0];
        return tRow;
    };
    bool bNew = false;
    const QList<QStandardItem*> tTop = make(lNode, bNew);
    std::vector<std::pair<std::int32_t, QStandardItem*>> tWork;  // forest node, the item it goes under
    // Pushed in reverse, so that the first child is popped first. With children A and B the stack
    // holds B, A; A is appended, its own children go above B and are finished before B comes up.
    auto children = [&](std::int32_t n, QStandardItem* oParent) {
        const auto& tKids = oForest.tNodes[static_cast<std::size_t>(n)].tChildren;
        for (auto c = tKids.rbegin(); c != tKids.rend(); ++c) tWork.emplace_back(*c, oParent);
    };
    // A reused row still has its child rows under it; queueing the children again would add them
    // twice.
    if (bNew) children(lNode, tTop[0]);
    while (!tWork.empty()) {
        const auto [n, oParent] = tWork.back();
        tWork.pop_back();
        const QList<QStandardItem*> tRow = make(n, bNew);
        oParent->appendRow(tRow);
        if (bNew) children(n, tRow[0]);
    }
    return tTop;
}

// The span and the code come from the chain's top node, while the tool tip lists the text of the
// folded levels one below the other. tCodeText may be shorter than the node list, and a node
// beyond it gets an empty code cell. Reused rows pass through here too, so whatever depends on the
// top has to be set here.
void cFrontEndPanes::LabelRow(const QList<QStandardItem*>& tRow, const tForestNode& oNode) {
    const auto n = static_cast<std::size_t>(oNode.Top());
    const QString sText = Q(oNode.sText);
    tRow[0]->setText(sText);
    tRow[0]->setData(oNode.Top(), kRoleNode);
    tRow[0]->setData(oNode.Bottom(), kRoleBottom);
    QStringList tChain;
    for (const std::int32_t c : oNode.tChain) tChain << Q(TreeNodeText(moTree.Nodes()[static_cast<std::size_t>(c)]));
    tRow[0]->setToolTip(tChain.size() > 1 ? tChain.join(QStringLiteral("\n")) : sText);
    tRow[1]->setText(n < moTree.Nodes().size() ? Q(SpanText(moTree.Nodes()[n].Span)) : QString());
    const QString sCode = n < moFrontEnd.tCodeText.size() ? Q(moFrontEnd.tCodeText[n]) : QString();
    tRow[2]->setText(sCode);
    tRow[2]->setToolTip(sCode);
}

// The walk's forest. After forward steps the rows of the stack's bottom that did
// not change stay as they are; those above are taken out and come back under the
// nodes the new reductions made; a step back draws the forest anew.
void cFrontEndPanes::GrowTree() {
    const tParseForest oForest = WalkForest(moStepper, mbFolded);
    const auto lDone = static_cast<std::int64_t>(moStepper.Done());
    // Rows can be reused only when the walk went forward from a tree it grew itself. With
    // mlGrownTo at 12, 13 steps done keep the unchanged rows, while 11 draw the forest anew.
    if (mlGrownTo < 0 || lDone < mlGrownTo) {
        DrawForest(oForest);
        mlGrownTo = lDone;
        tvwTree->expandAll();
        return;
    }
    mlGrownTo = lDone;
    // Counts the roots at the front that are unchanged in both bottom and top. If 0, 1 and 2 are
    // shown and a reduction joins 1 and 2 into 3, the new roots are 0 and 3: one row stays, and
    // the rows of 1 and 2 are taken out to come back under 3. mtShownRoots has to mirror the
    // model's top rows for this to work.
    std::size_t lKeep = 0;
    while (lKeep < mtShownRoots.size() && lKeep < oForest.tRoots.size()) {
        const tForestNode& o = oForest.tNodes[static_cast<std::size_t>(oForest.tRoots[lKeep])];
        if (mtShownRoots[lKeep] != std::make_pair(o.Bottom(), o.Top())) break;
        ++lKeep;
    }
    // takeRow hands the items over to the caller, so each row collected here must either go back
    // into the model through MakeRow or be deleted below.
    std::vector<QList<QStandardItem*>> tDetached;
    while (static_cast<std::size_t>(moTreeModel->rowCount()) > lKeep) tDetached.push_back(moTreeModel->takeRow(moTreeModel->rowCount() - 1));
    mtShownRoots.resize(lKeep);
    for (std::size_t i = lKeep; i < oForest.tRoots.size(); ++i) {
        const std::int32_t r = oForest.tRoots[i];
        moTreeModel->appendRow(MakeRow(oForest, r, tDetached));
        const tForestNode& o = oForest.tNodes[static_cast<std::size_t>(r)];
        mtShownRoots.emplace_back(o.Bottom(), o.Top());
        // The view forgets that a row was open once the row is taken out, so the branch just put
        // in is opened again, to a limited depth.
        tvwTree->expandRecursively(moTreeModel->index(moTreeModel->rowCount() - 1, 0), 3);
    }
    // Rows no new node took back: there are none while steps only go forward;
    // should there be, the forest is drawn anew.
    std::vector<QStandardItem*> tLeft;
    for (const QList<QStandardItem*>& t : tDetached)
        for (QStandardItem* o : t) tLeft.push_back(o);
    if (!tLeft.empty()) {
        DeleteItems(tLeft);
        DrawForest(oForest);
        tvwTree->expandAll();
    }
}

void cFrontEndPanes::ShowNodeLine(const QModelIndex& oIndex) {
    if (!oIndex.isValid()) {
        lblNode->clear();
        return;
    }
    const QString sCode = oIndex.siblingAtColumn(2).data().toString();
    const QString sText = oIndex.siblingAtColumn(1).data().toString() + (sCode.isEmpty() ? QString() : "  @" + sCode) +
                          "  " + oIndex.siblingAtColumn(0).data().toString();
    // A label that has not been laid out yet can report a small width, so at least 200 pixels are
    // assumed. The tool tip keeps the line uncut.
    lblNode->setText(lblNode->fontMetrics().elidedText(sText, Qt::ElideRight, std::max(lblNode->width(), 200)));
    lblNode->setToolTip(sText);
    ScrollToNodeText(oIndex);
}

// The node's text in view: the tree scrolls sideways past its indentation, which
// QTreeView::scrollTo leaves alone once any of the column shows.
void cFrontEndPanes::ScrollToNodeText(const QModelIndex& oIndex) {
    // visualRect is relative to the visible part, so its left edge is added to the present scroll
    // value, less two indentations of margin. With the bar at 100, the node at 260 and an
    // indentation of 10, the bar goes to 340. The scroll bar itself clamps values out of its
    // range.
    QScrollBar* oBar = tvwTree->horizontalScrollBar();
    oBar->setValue(oBar->value() + tvwTree->visualRect(oIndex.siblingAtColumn(0)).left() - 2 * tvwTree->indentation());
}

std::vector<std::int32_t> cFrontEndPanes::Roots() const {
    std::vector<std::int32_t> tRoots;
    for (std::size_t n = 0; n < mtParents.size(); ++n)
        if (mtParents[n] < 0) tRoots.push_back(static_cast<std::int32_t>(n));
    return tRoots;
}

// The order of the tests matters: an empty parse comes first because the code below reads the last
// step, and a walk in progress comes before the summaries of the finished parse. Before a walk's
// first step Current is -1, which shows as step 0 and without an action.
QString cFrontEndPanes::Status() const {
    const std::vector<ParseStep>& tSteps = moFrontEnd.tSteps;
    const QString sHead =
        moFrontEnd.lHeadLines == 0
            ? QString()
            : QStringLiteral("This program is too long to show its whole parse (%1 lines): the first %2 lines are "
                             "shown, %3 tokens. ")
                  .arg(moFrontEnd.lLines)
                  .arg(moFrontEnd.lHeadLines)
                  .arg(moFrontEnd.tTokens.size());
    if (tSteps.empty()) return moFrontEnd.tTokens.empty() ? QStringLiteral("No front end yet: Run or a Parse command fills it.")
                                                          : sHead + QStringLiteral("The parse took no step.");
    if (mbWalking) {
        const std::int32_t lAt = moStepper.Current();
        QString s = sHead + QStringLiteral("Parse step %1 of %2").arg(lAt + 1).arg(tSteps.size());
        if (lAt >= 0) s += QStringLiteral(": ") + ActionText(tSteps[static_cast<std::size_t>(lAt)]);
        return s;
    }
    const ParseStep& oLast = tSteps.back();
    // When only the head of a program was parsed, the steps may simply end at a shift or a
    // reduction; that is not reported as a stop at an error.
    if (moFrontEnd.lHeadLines != 0 && (oLast.What == ParseStep::Kind::Shift || oLast.What == ParseStep::Kind::Reduce))
        return sHead + QStringLiteral("%1 parse steps.").arg(tSteps.size());
    if (oLast.What == ParseStep::Kind::Accept)
        return QStringLiteral("Accepted: %1 tokens, %2 parse steps.").arg(moFrontEnd.tTokens.size()).arg(tSteps.size());
    return sHead + QStringLiteral("Stopped at %1:%2 after %3 steps: %4")
        .arg(oLast.LookaheadSpan.StartLine)
        .arg(oLast.LookaheadSpan.StartColumn)
        .arg(tSteps.size())
        .arg(ActionText(oLast));
}

// ---------------------------------------------------------------- selecting

std::int32_t cFrontEndPanes::SelectedNode() const {
    // On a folded row this is the top node of the chain. -1 means that no row is current.
    const QModelIndex o = tvwTree->currentIndex();
    return o.isValid() ? o.siblingAtColumn(0).data(kRoleNode).toInt() : -1;
}

void cFrontEndPanes::SelectNodeSilently(std::int32_t lNode) {
    // A number out of range, or a node the present tree does not show, leaves the selection as it
    // is; during a walk many nodes have no row yet.
    if (lNode < 0 || static_cast<std::size_t>(lNode) >= mtItems.size() || !mtItems[static_cast<std::size_t>(lNode)]) return;
    mbSilent = true;
    const QModelIndex o = mtItems[static_cast<std::size_t>(lNode)]->index();
    tvwTree->selectionModel()->setCurrentIndex(o, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The node may lie in a branch that was closed: scrollTo opens it, and only
    // then does the node have a place to scroll to.
    tvwTree->scrollTo(o);
    ScrollToNodeText(o);
    mbSilent = false;
}

// The deepest node whose span holds the place; with bWithCode, the deepest of
// those that produced instructions.
std::int32_t cFrontEndPanes::InnermostAt(int iLine, int iColumn, bool bWithCode) const {
    // Goes down from the roots, at each level into the child whose span holds the place, the later
    // one if two do. With bWithCode the descent still passes through nodes without instructions
    // and remembers the last one that had some: an expression without code inside a statement with
    // code yields the statement.
    const std::vector<ParseTreeNode>& tNodes = moTree.Nodes();
    std::int32_t lFound = -1;
    std::vector<std::int32_t> tLevel = Roots();
    while (!tLevel.empty()) {
        std::int32_t lNext = -1;
        for (const std::int32_t n : tLevel)
            if (Contains(tNodes[static_cast<std::size_t>(n)].Span, iLine, iColumn)) lNext = n;
        if (lNext < 0) break;
        const auto n = static_cast<std::size_t>(lNext);
        if (!bWithCode || (n < moFrontEnd.tAddresses.size() && !moFrontEnd.tAddresses[n].empty())) lFound = lNext;
        tLevel = tNodes[n].Children;
    }
    return lFound;
}

bool cFrontEndPanes::SelectNodeAt(int iLine, int iColumn) {
    const std::int32_t lNode = InnermostAt(iLine, iColumn, false);
    if (lNode < 0) return false;
    SelectNodeSilently(lNode);
    return true;
}

bool cFrontEndPanes::SelectNodeOfAddress(std::int32_t lAddr) {
    const std::vector<std::vector<std::int32_t>>& tAddresses = moFrontEnd.tAddresses;
    // The address lists may cover fewer nodes than the tree has; a node beyond them counts as
    // having no address. The descent goes on only through nodes that list the address, so the
    // deepest node is found only if its ancestors list that address as well.
    auto holds = [&](std::int32_t n) {
        const auto i = static_cast<std::size_t>(n);
        return i < tAddresses.size() && std::find(tAddresses[i].begin(), tAddresses[i].end(), lAddr) != tAddresses[i].end();
    };
    std::int32_t lFound = -1;
    std::vector<std::int32_t> tLevel = Roots();
    while (!tLevel.empty()) {
        std::int32_t lNext = -1;
        for (const std::int32_t n : tLevel)
            if (holds(n)) lNext = n;
        if (lNext < 0) break;
        lFound = lNext;
        tLevel = moTree.Nodes()[static_cast<std::size_t>(lNext)].Children;
    }
    if (lFound < 0) return false;
    SelectNodeSilently(lFound);
    return true;
}

// A node's instructions are its own, or those of the nearest node above it that
// has some: an expression's code is its statement's.
std::int32_t cFrontEndPanes::NodeWithCode(std::int32_t lNode) const {
    const std::vector<std::vector<std::int32_t>>& tAddresses = moFrontEnd.tAddresses;
    // The climb ends at -1, the parent of a root. A start of -1 skips the loop and also gives -1.
    for (std::int32_t n = lNode; n >= 0; n = mtParents[static_cast<std::size_t>(n)])
        if (static_cast<std::size_t>(n) < tAddresses.size() && !tAddresses[static_cast<std::size_t>(n)].empty()) return n;
    return -1;
}

void cFrontEndPanes::OnNodeChosen(std::int32_t lNode) {
    if (mbSilent || lNode < 0 || static_cast<std::size_t>(lNode) >= moTree.Nodes().size()) return;
    emit spanSelected(moTree.Nodes()[static_cast<std::size_t>(lNode)].Span);
    const std::int32_t lCode = NodeWithCode(lNode);
    if (lCode >= 0) emit addressesSelected(moFrontEnd.tAddresses[static_cast<std::size_t>(lCode)]);
}

void cFrontEndPanes::OnTokenChosen(int iRow) {
    if (mbSilent || iRow < 0 || static_cast<std::size_t>(iRow) >= moFrontEnd.tTokens.size()) return;
    const SourceSpan& oSpan = moFrontEnd.tTokens[static_cast<std::size_t>(iRow)].oSpan;
    emit spanSelected(oSpan);
    // A token has no node number of its own, so the node is sought by the place where the token
    // starts, and must be one with instructions.
    const std::int32_t lCode = InnermostAt(oSpan.StartLine, oSpan.StartColumn, true);
    if (lCode >= 0) emit addressesSelected(moFrontEnd.tAddresses[static_cast<std::size_t>(lCode)]);
}

// A step shows its look-ahead; a reduction, the text it reduced.
void cFrontEndPanes::OnStepChosen(int iRow) {
    if (mbSilent || iRow < 0 || static_cast<std::size_t>(iRow) >= moFrontEnd.tSteps.size()) return;
    const ParseStep& oStep = moFrontEnd.tSteps[static_cast<std::size_t>(iRow)];
    const std::int32_t lNode = mtStepNodes[static_cast<std::size_t>(iRow)];
    if (oStep.What == ParseStep::Kind::Reduce && lNode >= 0) {
        emit spanSelected(moTree.Nodes()[static_cast<std::size_t>(lNode)].Span);
        return;
    }
    // A negative symbol means that the step has no look-ahead, and then there is no span to show.
    if (oStep.LookaheadSymbol >= 0) emit spanSelected(oStep.LookaheadSpan);
}

// ---------------------------------------------------------------- walking the parse

void cFrontEndPanes::StepAction() { Walk(&cParseStepper::Step); }
void cFrontEndPanes::StepReduction() { Walk(&cParseStepper::StepToReduction); }
void cFrontEndPanes::StepStatement() { Walk(&cParseStepper::StepToStatement); }
void cFrontEndPanes::ContinueParse() { Walk(&cParseStepper::Continue); }

// The four step commands differ only in the stepper method passed in; stopping the animation,
// starting over and showing the result are common to them. A command given at the end restarts and
// at once takes its first step, so it does not stop at an empty start.
void cFrontEndPanes::Walk(tCommand pCommand) {
    StopAnimation();
    // A walk that reached its end begins anew.
    if (!mbWalking || moStepper.AtEnd()) moStepper.Restart();
    // Set before ShowWalk, because Status reads it to choose the text for a walk.
    mbWalking = true;
    const cParseStepper::eHalt eHalt = (moStepper.*pCommand)();
    if (eHalt == cParseStepper::eHalt::End || eHalt == cParseStepper::eHalt::Accept ||
        eHalt == cParseStepper::eHalt::Error)
        StopAnimation();
    ShowWalk();
}

void cFrontEndPanes::ShowWalk() {
    const std::int32_t lAt = moStepper.Current();
    // The step list is moved to the current step without OnStepChosen answering with a selected
    // span; the walk reports its place through parseMarksChanged instead.
    mbSilent = true;
    if (lAt >= 0) {
        const QModelIndex o = moStepsModel->index(lAt, 0);
        lstSteps->selectionModel()->setCurrentIndex(o, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        lstSteps->scrollTo(o);
    } else {
        lstSteps->selectionModel()->clearSelection();
    }
    mbSilent = false;
    // The tree has to grow before the node is selected, since the row of a node that the last step
    // made does not exist until then.
    GrowTree();
    SelectNodeSilently(moStepper.CurrentNode());
    lblStatus->setText(Status());
    SourceSpan oLookahead;
    const bool bLookahead = moStepper.Lookahead(oLookahead);
    emit parseMarksChanged(bLookahead, oLookahead, moStepper.ReducedSpans());
    const ParseStep* pStep = lAt >= 0 ? &moFrontEnd.tSteps[static_cast<std::size_t>(lAt)] : nullptr;
    // -1 tells listeners that the current step is no reduction, so that a rule marked earlier can
    // be let go.
    emit ruleReduced(pStep && pStep->What == ParseStep::Kind::Reduce ? pStep->Rule : -1);
    emit walkChanged();
}

// Notes are matched to steps by index. Show empties them, so they have to be given after the
// record they belong to.
void cFrontEndPanes::SetStepNotes(std::vector<std::string> tNotes) {
    mtStepNotes = std::move(tNotes);
    moStepsModel->Refresh();
}

void cFrontEndPanes::SetFolded(bool bFolded) {
    // The check box and mbFolded are kept equal by letting the box lead. A call from code that
    // differs from the box changes the box and returns; the toggled signal has by then called this
    // method again, with the two equal, and done the work. A call that changes nothing ends at the
    // next test.
    if (bFolded != chkFold->isChecked()) {
        chkFold->setChecked(bFolded);  // comes back here through toggled
        return;
    }
    if (bFolded == mbFolded) return;
    mbFolded = bFolded;
    // Read before the redraw, which clears the selection. Node numbers do not depend on folding,
    // so the same number finds its row afterwards, be it a row of its own or that of a chain.
    const std::int32_t lNode = SelectedNode();
    if (mbWalking) {
        // The step count has not changed, so without this GrowTree would keep the rows drawn with
        // the old folding.
        mlGrownTo = -1;
        GrowTree();
    } else {
        FillTree();
    }
    SelectNodeSilently(lNode);
}

// The state a cell leads to, or -1: the top of the stack in column 1, and in column 3 the state a
// shift enters or a reduction goes to. A shift into state 12 gives 12 there; other actions, and an
// empty stack, give -1.
int cFrontEndPanes::StateOfStepCell(int iRow, int iColumn) const {
    if (iRow < 0 || static_cast<std::size_t>(iRow) >= moFrontEnd.tSteps.size()) return -1;
    const ParseStep& o = moFrontEnd.tSteps[static_cast<std::size_t>(iRow)];
    if (iColumn == 1) return o.Stack.empty() ? -1 : o.Stack.back().first;
    if (iColumn == 3) return o.What == ParseStep::Kind::Shift ? o.State : o.What == ParseStep::Kind::Reduce ? o.Goto : -1;
    return -1;
}

void cFrontEndPanes::StepBackWalk() {
    StopAnimation();
    // StepBack returning false means that there was nothing to go back over, so nothing is
    // redrawn.
    if (!mbWalking || !moStepper.StepBack()) return;
    ShowWalk();
}

QString cFrontEndPanes::StepBackUnit() const { return Q(moStepper.StepBackUnit()); }

// Ends the walk, unlike the restart inside Walk, which goes on walking. The tree is filled again
// only if a walk had replaced it.
void cFrontEndPanes::RestartWalk() {
    StopAnimation();
    moStepper.Restart();
    const bool bHadMarks = mbWalking;
    mbWalking = false;
    if (bHadMarks) FillTree();  // the finished tree again
    lblStatus->setText(Status());
    if (bHadMarks) emit parseMarksChanged(false, {}, {});
    emit walkChanged();
}

void cFrontEndPanes::Animate() {
    if (moAnimTimer->isActive() || moFrontEnd.tSteps.empty()) return;
    // After a finished walk this goes back to the start and leaves the picture to the first tick.
    // A new walk shows its empty start at once, so that the first step is seen to happen.
    if (mbWalking && moStepper.AtEnd()) moStepper.Restart();
    if (!mbWalking) {
        moStepper.Restart();
        mbWalking = true;
        ShowWalk();
    }
    // Without a function for the interval, a step is taken every 250 milliseconds.
    moAnimTimer->start(mfnInterval ? mfnInterval() : 250);
    emit walkChanged();
}

void cFrontEndPanes::StopAnimation() {
    // The signal goes out only when a running animation really stops, so callers may call this
    // freely at the head of a command.
    if (!moAnimTimer || !moAnimTimer->isActive()) return;
    moAnimTimer->stop();
    emit walkChanged();
}

bool cFrontEndPanes::IsAnimating() const { return moAnimTimer->isActive(); }

void cFrontEndPanes::AnimationTick() {
    if (!mbWalking || moStepper.AtEnd()) {
        StopAnimation();
        return;
    }
    // The interval is asked for on each tick, so a changed speed takes effect during a running
    // animation.
    if (mfnInterval) moAnimTimer->setInterval(mfnInterval());
    moStepper.Step();
    // An error step ends the animation even if the stepper is not at its end. Current is a valid
    // index here, since a step has just been taken. Stopping comes before ShowWalk, so listeners
    // of its walkChanged already find IsAnimating false.
    if (moStepper.AtEnd() || IsErrorStep(moFrontEnd.tSteps[static_cast<std::size_t>(moStepper.Current())]))
        StopAnimation();
    ShowWalk();
}

}  // namespace nbx
