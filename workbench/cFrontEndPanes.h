#pragma once
// The front end of a text made visible in three panes: Tokens (the tokenizer's
// cut, white space and comments marked), Parse Tree (each node's rule as the
// grammar writes it, its span and the instructions it produced) and Parser (the
// driver's steps: state stack, look-ahead, action). The panes stand side by side
// in a splitter or as tabs, as the user chooses.
//
// The user selects a token, a node or a step: the panes tell its source span and
// its instructions (spanSelected, addressesSelected). The owner selects source or
// an instruction: the panes select the innermost node there, silently.
//
// The parse can also be walked like the machine (cParseStepper): one action, to
// the next reduction or statement, on to the end, or animated. After each walk
// command the Parser pane selects the step taken, the tree its node, and
// parseMarksChanged tells the editor the look-ahead token and the reduced text.
//
// During a walk the Parse Tree pane grows: it holds only what the steps taken
// have reduced, the parse stack as a forest (inspect/ParseForest.h); its "Fold
// one-child chains" box (off at first) draws each chain of one-child nodes as
// one node. Clicking a state number in the Parser pane (the stack's top state
// or the state an action enters) tells stateClicked.
//
// What the panes show is a tFrontEnd (inspect/FrontEndModel.h), worked out in
// the core; the panes only draw it.

#include "inspect/FrontEndModel.h"
#include "inspect/ParseForest.h"
#include "inspect/cParseStepper.h"

#include <QColor>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QModelIndex;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTimer;
class QTreeView;

namespace nbx {

class cByteCode;
class cSourceMap;
class cTextRowsModel;

class cFrontEndPanes : public QWidget {
    Q_OBJECT
public:
    explicit cFrontEndPanes(QWidget* oParent = nullptr);
    ~cFrontEndPanes() override;

    void SetTabbed(bool bTabbed);
    bool IsTabbed() const { return mbTabbed; }

    void Show(tFrontEnd oFrontEnd);
    void Clear();
    bool IsEmpty() const { return moFrontEnd.tSteps.empty() && moFrontEnd.tTokens.empty(); }
    const tFrontEnd& FrontEnd() const { return moFrontEnd; }
    // One line: where the parse ended, or where the walk stands.
    QString Status() const;

    // Selections from outside: the innermost node at a position (lines and
    // columns from 1) or holding an instruction. No signal follows.
    bool SelectNodeAt(int iLine, int iColumn);
    bool SelectNodeOfAddress(std::int32_t lAddr);
    // The node selected in the tree, or -1.
    std::int32_t SelectedNode() const;

    // Walking the parse. The first command after Show starts at the first step.
    void StepAction();
    void StepReduction();
    void StepStatement();
    void ContinueParse();
    void Animate();
    void StopAnimation();
    // Back over the last walk command by its own unit (cParseStepper::StepBack).
    void StepBackWalk();
    // "action", "reduction", "statement" or "continue": what StepBackWalk undoes.
    QString StepBackUnit() const;
    // Back to before the first step; the marks go.
    void RestartWalk();
    bool IsAnimating() const;
    // True once a walk command has taken a step, until RestartWalk or Show.
    bool IsWalking() const { return mbWalking; }
    const cParseStepper& Stepper() const { return moStepper; }
    // The animation's interval in milliseconds, asked at each start.
    void SetIntervalSource(std::function<int()> fnInterval) { mfnInterval = std::move(fnInterval); }

    void SetDark(bool bDark);
    QColor LookaheadColour() const { return mcLookahead; }
    QColor ReducedColour() const { return mcReduced; }

    // Words added to steps' actions (per step, "" for none), as a grammar with
    // resolved conflicts marks the steps that took a resolved action; Show
    // clears them.
    void SetStepNotes(std::vector<std::string> tNotes);
    // One-child chains of the tree folded into one node (off at first).
    void SetFolded(bool bFolded);
    bool IsFolded() const { return mbFolded; }
    QCheckBox* FoldBox() const { return chkFold; }
    // The state a step's column names: the stack's top (the state the step
    // works in) for the stack, the state a shift or a reduction's goto enters
    // for the action; -1 for none.
    int StateOfStepCell(int iRow, int iColumn) const;

    QTableView* TokensView() const { return lstTokens; }
    QTreeView* TreeView() const { return tvwTree; }
    QTableView* StepsView() const { return lstSteps; }

signals:
    void spanSelected(const nbx::SourceSpan& oSpan);
    void addressesSelected(const std::vector<std::int32_t>& tAddresses);
    // The walk's marks: the look-ahead token (bLookahead false for none) and the
    // reduced text; both empty when the walk is over or restarted.
    void parseMarksChanged(bool bLookahead, const nbx::SourceSpan& oLookahead,
                           const std::vector<nbx::SourceSpan>& tReduced);
    // A walk step reduced by rule iRule; -1 when the step was no reduction.
    void ruleReduced(int iRule);
    void walkChanged();
    // A state number of the Parser pane was clicked.
    void stateClicked(int iState);

private:
    using tCommand = cParseStepper::eHalt (cParseStepper::*)();
    void Walk(tCommand pCommand);
    void ShowWalk();
    void AnimationTick();
    void FillTree();
    // The tree of the walk so far; after forward steps only what changed is drawn again.
    void GrowTree();
    void DrawForest(const tParseForest& oForest);
    QList<QStandardItem*> MakeRow(const tParseForest& oForest, std::int32_t lNode,
                                  std::vector<QList<QStandardItem*>>& tDetached);
    void LabelRow(const QList<QStandardItem*>& tRow, const tForestNode& oNode);
    void ClearTree();
    void SelectNodeSilently(std::int32_t lNode);
    void ScrollToNodeText(const QModelIndex& oIndex);
    void ShowNodeLine(const QModelIndex& oIndex);
    void OnTokenChosen(int iRow);
    void OnNodeChosen(std::int32_t lNode);
    void OnStepChosen(int iRow);
    std::int32_t NodeWithCode(std::int32_t lNode) const;
    std::int32_t InnermostAt(int iLine, int iColumn, bool bWithCode) const;
    std::vector<std::int32_t> Roots() const;
    void ArrangePanes();

    tFrontEnd moFrontEnd;
    ParseTree moTree;
    std::vector<std::int32_t> mtParents;
    std::vector<std::int32_t> mtStepNodes;  // the node each step made, -1 for none
    std::vector<std::string> mtStepNotes;   // per step, words after its action
    std::vector<QStandardItem*> mtItems;     // per node
    cParseStepper moStepper;
    bool mbWalking = false;
    bool mbTabbed = false;
    bool mbSilent = false;
    bool mbFolded = false;
    // What the tree pane draws now: the walk's forest after this many steps (-1:
    // the finished tree, drawn whole), and its top-level rows' bottom and top nodes.
    std::int64_t mlGrownTo = -1;
    std::vector<std::pair<std::int32_t, std::int32_t>> mtShownRoots;
    std::function<int()> mfnInterval;
    QColor mcLookahead;
    QColor mcReduced;

    QTimer* moAnimTimer = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblMarks = nullptr;
    QLabel* lblNode = nullptr;
    QCheckBox* chkFold = nullptr;
    QTabWidget* tabPanes = nullptr;
    QSplitter* splPanes = nullptr;
    QWidget* pnlTokens = nullptr;
    QWidget* pnlTree = nullptr;
    QWidget* pnlSteps = nullptr;
    QTableView* lstTokens = nullptr;
    QTreeView* tvwTree = nullptr;
    QTableView* lstSteps = nullptr;
    cTextRowsModel* moTokensModel = nullptr;
    cTextRowsModel* moStepsModel = nullptr;
    QStandardItemModel* moTreeModel = nullptr;
};

// A span of the text as a cursor of the editor that shows it (lines of the text
// are the editor's blocks); a null cursor when the span lies outside the text.
QTextCursor SpanCursor(const QPlainTextEdit& oEditor, const SourceSpan& oSpan);
// The walk's marks for an editor: the reduced text, then the look-ahead over it.
QList<QTextEdit::ExtraSelection> ParseMarks(const QPlainTextEdit& oEditor, bool bLookahead,
                                            const SourceSpan& oLookahead, const std::vector<SourceSpan>& tReduced,
                                            const QColor& cLookahead, const QColor& cReduced);

}  // namespace nbx
