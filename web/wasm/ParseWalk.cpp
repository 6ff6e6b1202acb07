#include "web/wasm/ParseWalk.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/TextFile.h"
#include "common/cError.h"
#include "inspect/FrontEndModel.h"
#include "inspect/ParseForest.h"
#include "inspect/cGrammarExplorer.h"
#include "web/wasm/DataFiles.h"
#include "web/wasm/Json.h"

namespace nbx {

namespace {

struct tDialect {
    cGrammarExplorer oExplorer;
    std::string sMessages;
    bool bOk = false;
};

// The dialect's grammar, built from its source once.
const tDialect& Dialect() {
    static const tDialect o = [] {
        tDialect x;
        try {
            x.bOk = x.oExplorer.Build(ReadTextFile(DataFile("nbx.grm")), x.sMessages, "nbx.grm");
        } catch (const cError& e) {
            x.sMessages = e.what();
        }
        return x;
    }();
    return o;
}

const cGrammarExplorer& Explorer() { return Dialect().oExplorer; }

// The engine the walk's steps are recorded with: the table the module carries,
// made by nbxgram from the same source.
cViewGrammar* WalkGrammar() {
    static cViewGrammar oGrammar;
    static const bool bLoaded = [] {
        std::string sError;
        return oGrammar.Load(DataFile("nbx.cgt"), sError);
    }();
    return bLoaded ? &oGrammar : nullptr;
}

std::string SpanJson(const SourceSpan& o) {
    return JsonArray().Number(o.StartLine).Number(o.StartColumn).Number(o.EndLine).Number(o.EndColumn).Done();
}

std::string NamesJson(const std::vector<std::int32_t>& tSymbols) {
    JsonArray a;
    for (const std::int32_t l : tSymbols) a.Text(Explorer().SymbolName(l));
    return a.Done();
}

const char* KindWord(tCellAction::eKind e) {
    switch (e) {
        case tCellAction::eKind::Shift: return "shift";
        case tCellAction::eKind::Reduce: return "reduce";
        case tCellAction::eKind::Accept: return "accept";
        case tCellAction::eKind::Goto: return "goto";
    }
    return "";
}

// [{symbol, column, conflict, actions: [{kind, target, chosen, text}]}...]; target
// is the state a shift or goto enters, -1 for others.
std::string RowJson(const std::vector<tTableCell>& tCells) {
    const cGrammarExplorer& x = Explorer();
    JsonArray a;
    for (const tTableCell& c : tCells) {
        JsonArray tActions;
        for (const tCellAction& o : c.tActions) {
            const bool bState = o.eWhat == tCellAction::eKind::Shift || o.eWhat == tCellAction::eKind::Goto;
            tActions.Raw(JsonObject()
                             .Text("kind", KindWord(o.eWhat))
                             .Number("target", bState ? o.lTarget : -1)
                             .Bool("chosen", o.bChosen)
                             .Text("text", x.ActionText(o))
                             .Done());
        }
        a.Raw(JsonObject()
                  .Text("symbol", x.SymbolName(c.lSymbol))
                  .Number("column", x.ColumnOf(c.lSymbol))
                  .Bool("conflict", c.IsConflict())
                  .Raw("actions", tActions.Done())
                  .Done());
    }
    return a.Done();
}

// {state, lookahead, items: [{text, left, right, dot, kernel, lookaheads,
// selected}], actions, gotos, path: {symbols, states}}.
std::string StateJson(std::int32_t lState, std::int32_t lLookahead) {
    const cGrammarExplorer& x = Explorer();
    if (lState < 0 || lState >= x.StateCount()) return "null";
    const tStateView v = x.State(lState, lLookahead);
    JsonArray tItems;
    for (std::size_t i = 0; i < v.tItems.size(); ++i) {
        const tItemView& o = v.tItems[i];
        tItems.Raw(JsonObject()
                       .Text("text", o.Text())
                       .Text("left", o.sLeft)
                       .Raw("right", JsonLines(o.tRight))
                       .Number("dot", o.lDot)
                       .Bool("kernel", o.bKernel)
                       .Raw("lookaheads", NamesJson(o.tLookaheads))
                       .Bool("selected", i < v.tSelected.size() && v.tSelected[i])
                       .Done());
    }
    return JsonObject()
        .Number("state", v.lState)
        .Text("lookahead", v.lLookahead >= 0 ? x.SymbolName(v.lLookahead) : std::string())
        .Raw("items", tItems.Done())
        .Raw("actions", RowJson(v.tActions))
        .Raw("gotos", RowJson(v.tGotos))
        .Raw("path", JsonObject()
                         .Raw("symbols", NamesJson(v.tPathSymbols))
                         .Raw("states", [&] {
                             JsonArray a;
                             for (const std::int32_t l : v.tPathStates) a.Number(l);
                             return a.Done();
                         }())
                         .Done())
        .Done();
}

const char* HaltWord(cParseStepper::eHalt e) {
    switch (e) {
        case cParseStepper::eHalt::Shift: return "shift";
        case cParseStepper::eHalt::Reduction: return "reduction";
        case cParseStepper::eHalt::Statement: return "statement";
        case cParseStepper::eHalt::Accept: return "accept";
        case cParseStepper::eHalt::Error: return "error";
        case cParseStepper::eHalt::End: return "end";
    }
    return "";
}

// The forest in pre-order: [depth, text, span, current, folded] per node;
// current marks the node the step taken last made, folded the number of tree
// nodes a folded chain stands for (1 when it is no chain).
std::string ForestJson(const cParseStepper& oWalk, bool bFold) {
    const tParseForest f = WalkForest(oWalk, bFold);
    const std::vector<ParseTreeNode>& tTree = oWalk.Tree().Nodes();
    const std::int32_t lCurrent = oWalk.CurrentNode();
    const std::int32_t lLit = lCurrent >= 0 && static_cast<std::size_t>(lCurrent) < f.tShownBy.size()
                                  ? f.tShownBy[static_cast<std::size_t>(lCurrent)]
                                  : -1;
    JsonArray a;
    std::vector<std::pair<std::int32_t, int>> tWork;
    for (auto it = f.tRoots.rbegin(); it != f.tRoots.rend(); ++it) tWork.emplace_back(*it, 0);
    while (!tWork.empty()) {
        const auto [n, iDepth] = tWork.back();
        tWork.pop_back();
        const tForestNode& o = f.tNodes[static_cast<std::size_t>(n)];
        a.Raw(JsonArray()
                  .Number(iDepth)
                  .Text(o.sText)
                  .Raw(SpanJson(tTree[static_cast<std::size_t>(o.Top())].Span))
                  .Raw(n == lLit ? "true" : "false")
                  .Number(static_cast<long long>(o.tChain.size()))
                  .Done());
        for (auto it = o.tChildren.rbegin(); it != o.tChildren.rend(); ++it) tWork.emplace_back(*it, iDepth + 1);
    }
    return a.Done();
}

}  // namespace

std::string ParseWalk::Grammar() const {
    const tDialect& d = Dialect();
    const cGrammarExplorer& x = d.oExplorer;
    JsonArray tNullable, tFirst, tFollow, tConflicts;
    const tGrammarSets& s = x.Sets();
    for (std::int32_t l = 0; l < static_cast<std::int32_t>(s.tFirst.size()); ++l) {
        if (x.IsTerminal(l)) continue;
        const auto u = static_cast<std::size_t>(l);
        if (s.tNullable[u]) tNullable.Text(x.SymbolName(l));
        tFirst.Raw(JsonArray().Text(x.SymbolName(l)).Raw(NamesJson(s.tFirst[u])).Done());
        tFollow.Raw(JsonArray().Text(x.SymbolName(l)).Raw(NamesJson(s.tFollow[u])).Done());
    }
    for (const std::int32_t l : x.ConflictStates()) tConflicts.Number(l);
    return JsonObject()
        .Bool("ok", d.bOk && x.IsBuilt())
        .Text("messages", d.sMessages)
        .Number("states", x.StateCount())
        .Raw("conflictStates", tConflicts.Done())
        .Raw("sets", JsonObject()
                         .Raw("nullable", tNullable.Done())
                         .Raw("first", tFirst.Done())
                         .Raw("follow", tFollow.Done())
                         .Done())
        .Done();
}

std::string ParseWalk::Table() const {
    const cGrammarExplorer& x = Explorer();
    const std::int32_t lColumns = static_cast<std::int32_t>(x.Columns().size());
    JsonArray tRows, tConflicts;
    for (std::int32_t r = 0; r < x.StateCount(); ++r) {
        JsonArray tRow;
        for (std::int32_t c = 0; c < lColumns; ++c) {
            tRow.Text(x.CellText(r, c));
            const std::vector<tCellAction>& tCell = x.Cell(r, c);
            if (tCell.size() < 2) continue;
            JsonArray tTexts;
            for (const tCellAction& o : tCell) tTexts.Text(x.ActionText(o));
            tConflicts.Raw(JsonArray().Number(r).Number(c).Raw(tTexts.Done()).Done());
        }
        tRows.Raw(tRow.Done());
    }
    return JsonObject()
        .Raw("columns", NamesJson(x.Columns()))
        .Number("terminalColumns", x.TerminalColumns())
        .Raw("rows", tRows.Done())
        .Raw("conflicts", tConflicts.Done())
        .Done();
}

std::string ParseWalk::State(int lState, int lLookahead) const { return StateJson(lState, lLookahead); }

std::string ParseWalk::Dot(int lCentre, int lRadius, int lCurrent, bool bAllItems) const {
    tDotRequest o;
    o.lCentre = lCentre;
    o.lRadius = lRadius;
    o.lCurrent = lCurrent;
    o.bAllItems = bAllItems;
    return Explorer().IsBuilt() ? Explorer().Dot(o) : std::string();
}

std::string ParseWalk::Open(const std::string& sText) {
    cViewGrammar* pGrammar = WalkGrammar();
    if (pGrammar) {
        tFrontEnd o = ComputeFrontEnd(*pGrammar, sText);
        moWalk = cParseStepper(std::move(o.tSteps), std::move(o.tStatementSymbols));
    } else {
        moWalk = cParseStepper();
    }
    mbOpen = true;
    msHalt.clear();
    return MomentJson();
}

std::string ParseWalk::Command(const std::string& sWhat) {
    if (sWhat == "restart") {
        moWalk.Restart();
        msHalt.clear();
    } else if (sWhat == "back") {
        moWalk.StepBack();
        msHalt.clear();
    } else if (sWhat == "step") {
        msHalt = HaltWord(moWalk.Step());
    } else if (sWhat == "reduction") {
        msHalt = HaltWord(moWalk.StepToReduction());
    } else if (sWhat == "statement") {
        msHalt = HaltWord(moWalk.StepToStatement());
    } else if (sWhat == "continue") {
        msHalt = HaltWord(moWalk.Continue());
    }
    return MomentJson();
}

std::string ParseWalk::Moment(bool bFold, bool bWhole) {
    mbFold = bFold;
    mbWhole = bWhole;
    return MomentJson();
}

void ParseWalk::SetRadius(int lRadius) { mlRadius = std::clamp(lRadius, 1, 4); }

std::string ParseWalk::MomentJson() const {
    const cGrammarExplorer& x = Explorer();
    const tWalkPlace p = x.WalkPlace(moWalk);
    const std::int32_t lCurrent = moWalk.Current();
    SourceSpan oLookahead;
    const bool bLookahead = moWalk.Lookahead(oLookahead);
    tDotRequest oDot;
    oDot.lCurrent = p.lState;
    oDot.lCentre = mbWhole ? -1 : std::max(p.lState, 0);
    oDot.lRadius = mlRadius;
    return JsonObject()
        .Bool("open", mbOpen)
        .Number("total", static_cast<long long>(moWalk.Steps().size()))
        .Number("done", static_cast<long long>(moWalk.Done()))
        .Number("current", lCurrent)
        .Text("halt", msHalt)
        .Bool("atEnd", moWalk.AtEnd())
        .Bool("canStepBack", moWalk.Done() > 0)
        .Text("stepBackUnit", moWalk.StepBackUnit())
        .Text("step", lCurrent >= 0 ? StepText(moWalk.Steps()[static_cast<std::size_t>(lCurrent)]) : std::string())
        .Raw("lookaheadSpan", bLookahead ? SpanJson(oLookahead) : "null")
        .Raw("place", JsonObject()
                          .Number("state", p.lState)
                          .Text("lookahead", p.lLookahead >= 0 ? x.SymbolName(p.lLookahead) : std::string())
                          .Number("lookaheadSymbol", p.lLookahead)
                          .Number("column", p.lColumn)
                          .Done())
        .Raw("view", StateJson(p.lState, p.lLookahead))
        .Bool("folded", mbFold)
        .Raw("forest", ForestJson(moWalk, mbFold))
        .Bool("whole", mbWhole)
        .Number("radius", mlRadius)
        .Text("dot", x.IsBuilt() ? x.Dot(oDot) : std::string())
        .Done();
}

}  // namespace nbx
