/*
 * Replays a recorded parse one step at a time. The stepping commands all go through Take, which
 * advances the position, adds the step to the tree and keeps the stack of node numbers in line
 * with the shifts and reductions taken. The commands differ only in which halts they run past.
 * Restart must reset position, tree, stack and current node together, because ReducedSpans uses
 * the numbers on the stack as indexes into the tree.
 */
#include "inspect/cParseStepper.h"

#include <algorithm>
#include <utility>

namespace nbx {

cParseStepper::cParseStepper(std::vector<ParseStep> tSteps, std::vector<std::string> tStatementSymbols)
    : mtSteps(std::move(tSteps)), mtStatementSymbols(std::move(tStatementSymbols)) {}

void cParseStepper::Restart() {
    mlDone = 0;
    moTree = ParseTree();
    mtStackNodes.clear();
    mlCurrentNode = -1;
}

bool cParseStepper::IsStatement(const ParseStep& oStep) const {
    if (oStep.What != ParseStep::Kind::Reduce) return false;
    // The left-hand side is the text before " ::=", so "<Line> ::= <X>" gives "<Line>". Without
    // that separator find returns npos and the whole text is compared.
    const std::string sLeft = oStep.RuleText.substr(0, oStep.RuleText.find(" ::="));
    return std::find(mtStatementSymbols.begin(), mtStatementSymbols.end(), sLeft) != mtStatementSymbols.end();
}

cParseStepper::eHalt cParseStepper::Take() {
    if (AtEnd()) return eHalt::End;
    const ParseStep& oStep = mtSteps[mlDone++];
    moTree.Add(oStep);
    switch (oStep.What) {
    case ParseStep::Kind::Shift:
        mlCurrentNode = static_cast<std::int32_t>(moTree.Nodes().size()) - 1;
        mtStackNodes.push_back(mlCurrentNode);
        return eHalt::Shift;
    case ParseStep::Kind::Reduce: {
        // A negative length counts as 0 and the count never exceeds the stack, so the subtraction
        // below cannot wrap. With three nodes and a rule of length 2, one stays and the new node
        // makes two; an empty rule pops nothing but still pushes.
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

cParseStepper::eHalt cParseStepper::Step() { return Take(); }

cParseStepper::eHalt cParseStepper::StepToReduction() {
    for (;;) {
        const eHalt eWhat = Take();
        if (eWhat != eHalt::Shift) return eWhat;
    }
}

cParseStepper::eHalt cParseStepper::StepToStatement() {
    for (;;) {
        const eHalt eWhat = Take();
        if (eWhat != eHalt::Shift && eWhat != eHalt::Reduction) return eWhat;
    }
}

cParseStepper::eHalt cParseStepper::Continue() {
    // End comes back only when no step was left at the call; otherwise the halt of the last step
    // taken is returned.
    eHalt eWhat = eHalt::End;
    for (;;) {
        const eHalt eNext = Take();
        if (eNext == eHalt::End) return eWhat;
        eWhat = eNext;
        if (eWhat == eHalt::Accept || eWhat == eHalt::Error) return eWhat;
    }
}

bool cParseStepper::Lookahead(SourceSpan& oSpan) const {
    if (mtSteps.empty()) return false;
    const ParseStep& oStep = AtEnd() ? mtSteps.back() : mtSteps[mlDone];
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
        // Leaves are passed over by the rule test, and a span that starts where it ends covers no
        // text to mark.
        if (oNode.Rule >= 0 && (o.StartLine != o.EndLine || o.StartColumn != o.EndColumn)) tSpans.push_back(o);
    }
    return tSpans;
}

}  // namespace nbx
