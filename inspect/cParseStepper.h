#pragma once
// A cursor over a parse's recorded steps, for watching the parse the way the
// machine is watched: one driver action at a time, to the next reduction, to the
// next statement, or on to the end. The steps are computed beforehand (RecordParse);
// the cursor only walks them, so a step never runs the engine and the same parse
// can be walked again from its start.
//
// Beside the position it keeps the parse tree of the steps taken and the nodes the
// state stack holds, so a viewer can mark the look-ahead token and the text that
// is already reduced to the nonterminals on the stack.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "grammar/ParseSteps.h"
#include "grammar/ParseTree.h"

namespace nbx {

class cParseStepper {
public:
    // Why a command stopped: the kind of the step it took last, or End when no step
    // was left to take.
    enum class eHalt { Shift, Reduction, Statement, Accept, Error, End };

    // A statement is the reduction of a rule whose left-hand side (as a rule writes
    // it, "<Line>") is one of tStatementSymbols.
    explicit cParseStepper(std::vector<ParseStep> tSteps = {},
                           std::vector<std::string> tStatementSymbols = {"<Line>"});

    const std::vector<ParseStep>& Steps() const { return mtSteps; }
    // The number of steps taken; the next step to take has this index.
    std::size_t Done() const { return mlDone; }
    bool AtEnd() const { return mlDone >= mtSteps.size(); }
    // The index of the step taken last, or -1 before the first.
    std::int32_t Current() const { return static_cast<std::int32_t>(mlDone) - 1; }

    eHalt Step();
    eHalt StepToReduction();
    eHalt StepToStatement();
    // To the accept, the error or the last recorded step.
    eHalt Continue();
    void Restart();
    // Back over the last walk command by its own unit (one action after Step, to
    // before the last reduction's run after StepToReduction, ...), or one step
    // when none is left to undo; false at the start. The tree and the stack are
    // those of the steps still taken.
    bool StepBack();
    // "action", "reduction", "statement", "continue": what StepBack undoes now.
    std::string StepBackUnit() const;

    bool IsStatement(const ParseStep& oStep) const;

    // The token the driver looks at now: the look-ahead of the next step, or of the
    // last one once all are taken. False when there is none (no steps, or an
    // error before any token was read).
    bool Lookahead(SourceSpan& oSpan) const;
    // The text each nonterminal on the state stack was reduced from, bottom first;
    // empty reductions are left out.
    std::vector<SourceSpan> ReducedSpans() const;
    // The tree of the steps taken. Its node numbers are those of a ParseTree built
    // from all the steps, since nodes are numbered in the order steps make them.
    const ParseTree& Tree() const { return moTree; }
    // The node the step taken last made (a token's leaf or a reduction's node), or -1.
    std::int32_t CurrentNode() const { return mlCurrentNode; }
    // The tree nodes on the state stack, bottom first: the roots of the forest the
    // steps taken have built so far (inspect/ParseForest.h).
    const std::vector<std::int32_t>& StackNodes() const { return mtStackNodes; }

private:
    enum class eUnit { Action, Reduction, Statement, Continue };
    eHalt Take();
    eHalt Command(eUnit eWhat);

    std::vector<ParseStep> mtSteps;
    std::vector<std::string> mtStatementSymbols;
    std::size_t mlDone = 0;
    ParseTree moTree;
    std::vector<std::int32_t> mtStackNodes;  // the tree nodes on the state stack, bottom first
    std::int32_t mlCurrentNode = -1;
    // Per walk command that moved, the steps taken before it and its unit.
    std::vector<std::pair<std::size_t, eUnit>> mtUndo;
};

}  // namespace nbx
