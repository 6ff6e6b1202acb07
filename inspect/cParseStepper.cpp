/*
 * Replays a recorded parse one step at a time. The walk commands go through Command, which calls
 * Take until the wanted kind of step has been taken; Take moves the position, the tree and the
 * node stack together, so the three always describe the same prefix of the steps. Going back
 * replays that prefix from an empty tree.
 */
#include "inspect/cParseStepper.h"

#include <algorithm>
#include <utility>

namespace nbx {

cParseStepper::cParseStepper(std::vector<ParseStep> tSteps, std::vector<std::string> tStatementSymbols)
    : mtSteps(std::move(tSteps)), mtStatementSymbols(std::move(tStatementSymbols)) {}

void cParseStepper::Restart() {
    mtUndo.clear();
    mlDone = 0;
    moTree = ParseTree();
    mtStackNodes.clear();
    mlCurrentNode = -1;
}

// The left-hand side is the text before " ::=", so "<Line> ::= ..." is looked up as "<Line>"; text
// without that mark is compared whole.
bool cParseStepper::IsStatement(const ParseStep& oStep) const {
    if (oStep.What != ParseStep::Kind::Reduce) return false;
    const std::string sLeft = oStep.RuleText.substr(0, oStep.RuleText.find(" ::="));
    return std::find(mtStatementSymbols.begin(), mtStatementSymbols.end(), sLeft) != mtStatementSymbols.end();
}

cParseStepper::eHalt cParseStepper::Take() {
    if (AtEnd()) return eHalt::End;
    const ParseStep& oStep = mtSteps[mlDone++];
    moTree.Add(oStep);
    switch (oStep.What) {
    case ParseStep::Kind::Shift:
        // Adding a shift appends its leaf, so the leaf is the last node.
        mlCurrentNode = static_cast<std::int32_t>(moTree.Nodes().size()) - 1;
        mtStackNodes.push_back(mlCurrentNode);
        return eHalt::Shift;
    case ParseStep::Kind::Reduce: {
        // A reduction replaces its right-hand side by one node: with five nodes stacked and a rule
        // of length 3, two stay and the new one makes three. An empty rule pops nothing and still
        // pushes. The clamp keeps the resize below from wrapping under zero.
        const std::size_t lPopped = std::min(mtStackNodes.size(), static_cast<std::size_t>(std::max(oStep.RuleLength, 0)));
        mtStackNodes.resize(mtStackNodes.size() - lPopped);
        mlCurrentNode = moTree.Root();
        mtStackNodes.push_back(mlCurrentNode);
        return IsStatement(oStep) ? eHalt::Statement : eHalt::Reduction;
    }
    case ParseStep::Kind::Accept: mlCurrentNode = moTree.Root(); return eHalt::Accept;
    default: mlCurrentNode = -1; return eHalt::Error;
    }
}

cParseStepper::eHalt cParseStepper::Step() { return Command(eUnit::Action); }
cParseStepper::eHalt cParseStepper::StepToReduction() { return Command(eUnit::Reduction); }
cParseStepper::eHalt cParseStepper::StepToStatement() { return Command(eUnit::Statement); }
cParseStepper::eHalt cParseStepper::Continue() { return Command(eUnit::Continue); }

cParseStepper::eHalt cParseStepper::Command(eUnit eWhat) {
    const std::size_t lBefore = mlDone;
    eHalt e = eHalt::End;
    switch (eWhat) {
    case eUnit::Action: e = Take(); break;
    case eUnit::Reduction:
        do e = Take();
        while (e == eHalt::Shift);
        break;
    case eUnit::Statement:
        do e = Take();
        while (e == eHalt::Shift || e == eHalt::Reduction);
        break;
    case eUnit::Continue:
        // End is not stored in e, so a recording that runs out without an accept or error reports
        // its last step; End comes back only when nothing was left to take.
        for (eHalt eNext = Take(); eNext != eHalt::End; eNext = Take()) {
            e = eNext;
            if (e == eHalt::Accept || e == eHalt::Error) break;
        }
        break;
    }
    // A command that took no step leaves no entry, so each undo moves the position.
    if (mlDone != lBefore) mtUndo.emplace_back(lBefore, eWhat);
    return e;
}

bool cParseStepper::StepBack() {
    if (mlDone == 0) return false;
    std::size_t lTo = mlDone - 1;
    if (!mtUndo.empty()) {
        lTo = mtUndo.back().first;
        mtUndo.pop_back();
    }
    // The tree and the stack nodes are made again from the start: a walk is
    // short next to what rebuilding them backwards would take to get right.
    std::vector<std::pair<std::size_t, eUnit>> tUndo = std::move(mtUndo);
    // Restart clears mtUndo, hence the move out beforehand. The replay calls Take, not Command, so
    // it records nothing: from entries at 0 and 1 with five steps done, it replays one step and
    // keeps the entry at 0.
    Restart();
    while (mlDone < lTo) Take();
    mtUndo = std::move(tUndo);
    return true;
}

std::string cParseStepper::StepBackUnit() const {
    if (mtUndo.empty()) return "action";
    switch (mtUndo.back().second) {
    case eUnit::Action: return "action";
    case eUnit::Reduction: return "reduction";
    case eUnit::Statement: return "statement";
    case eUnit::Continue: return "continue";
    }
    return "action";
}

bool cParseStepper::Lookahead(SourceSpan& oSpan) const {
    if (mtSteps.empty()) return false;
    const ParseStep& oStep = AtEnd() ? mtSteps.back() : mtSteps[mlDone];
    // A negative symbol means no token; oSpan is then left untouched.
    if (oStep.LookaheadSymbol < 0) return false;
    oSpan = oStep.LookaheadSpan;
    return true;
}

std::vector<SourceSpan> cParseStepper::ReducedSpans() const {
    std::vector<SourceSpan> tSpans;
    const std::vector<ParseTreeNode>& tNodes = moTree.Nodes();
    for (const std::int32_t lNode : mtStackNodes) {
        const ParseTreeNode& oNode = tNodes[static_cast<std::size_t>(lNode)];
        const SourceSpan& o = oNode.Span;
        if (oNode.Rule >= 0 && (o.StartLine != o.EndLine || o.StartColumn != o.EndColumn)) tSpans.push_back(o);
    }
    return tSpans;
}

}  // namespace nbx
