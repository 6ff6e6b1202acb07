/*
 * Turns a grammar's source into an LALR automaton and a parse table, and answers questions about
 * them for display: items, cells, conflicts, paths and graph text. Build comes first: it fills the
 * tables and the automaton, drops what was cached for the grammar before, and ends in MakeTable,
 * which derives the columns, the cells and the shortest paths. The queries read that result by
 * state and symbol index, with ColumnOf leading from a symbol to its column and Cell guarding the
 * bounds. Counterexamples and the error catalogue are worked out on first request and kept until
 * the next Build.
 */
#include "inspect/cGrammarExplorer.h"

#include <algorithm>
#include <map>

#include "grammar/Symbol.h"
#include "inspect/FrontEndModel.h"
#include "inspect/cParseStepper.h"
#include "tools/GrammarBuilder.h"
#include "tools/GrammarDot.h"
#include "tools/LalrExplain.h"
#include "tools/TableText.h"

namespace nbx {

namespace {

// Cell returns a reference, so its answer for a place outside the table has to be an object that
// outlives the call.
const std::vector<tCellAction> kNoActions;

// Orders a cell's actions as a parser resolves a conflict: a shift (or goto)
// first, then accept (the start rule's reduction), then reductions by rule.
int Rank(const tCellAction& o) {
    switch (o.eWhat) {
    case tCellAction::eKind::Shift:
    case tCellAction::eKind::Goto: return 0;
    case tCellAction::eKind::Accept: return 1;
    case tCellAction::eKind::Reduce: return 2;
    }
    // Reached only by a value outside the enumeration, which then sorts behind the known kinds.
    return 3;
}

}  // namespace

// The loop runs one past the last symbol so that a dot at the very end is written too. With the
// right side E + T, a dot of 2 stands before T and a dot of 3 after it; an empty right side with
// dot 0 shows the dot alone.
std::string tItemView::Text() const {
    std::string s = sLeft + " ::=";
    for (std::size_t i = 0; i <= tRight.size(); ++i) {
        if (static_cast<std::int32_t>(i) == lDot) s += std::string(" ") + TableText::kItemDot;
        if (i < tRight.size()) s += " " + tRight[i];
    }
    return s;
}

// The order matters: the example cache is sized by the conflicts BuildTables has just reported,
// and MakeTable reads the new tables and automaton. Starting from empty objects keeps a failed
// build from showing remains of the grammar before.
bool cGrammarExplorer::Build(std::string_view sSource, std::string& sMessages, std::string_view sName, bool bResolve) {
    moTables = GrammarTables();
    moAutomaton = LalrAutomaton();
    std::vector<GrammarDiagnostic> tDiagnostics;
    // The automaton keeps every action of a conflicting cell either way.
    mbTables = GrammarBuilder::BuildTables(sSource, moTables, tDiagnostics, &moAutomaton,
                                          bResolve ? GrammarBuilder::Conflicts::Resolve : GrammarBuilder::Conflicts::Refuse);
    // Tables alone do not make a grammar clean: when conflicts are resolved there can be tables
    // although the automaton still lists conflicts.
    mbClean = mbTables && moAutomaton.conflicts.empty();
    sMessages = GrammarBuilder::Format(tDiagnostics, sName);
    moSets = IsBuilt() ? ComputeGrammarSets(moTables) : tGrammarSets();
    // One empty slot per conflict, filled by ConflictExample on demand; references it handed out
    // earlier end here.
    mtExamples.assign(moAutomaton.conflicts.size(), std::nullopt);
    moErrors.reset();
    MakeTable();
    return IsBuilt();
}

std::string cGrammarExplorer::SymbolName(std::int32_t lSymbol) const { return LalrExplain::SymbolAt(moTables, lSymbol); }

// The end-of-input symbol counts as a terminal, because it is a lookahead with a column of its own
// among the actions. An index out of range, such as -1, is no terminal.
bool cGrammarExplorer::IsTerminal(std::int32_t lSymbol) const {
    if (lSymbol < 0 || static_cast<std::size_t>(lSymbol) >= moTables.symbols.size()) return false;
    const int iKind = moTables.symbols[static_cast<std::size_t>(lSymbol)].kind;
    return iKind == kSymbolTerminal || iKind == kSymbolEnd;
}

// The table as the textbook constructs it from the items (the Dragon Book's
// algorithm 4.56): an edge on a terminal shifts, on a nonterminal goes to; a
// complete item reduces on each of its lookaheads, the start rule's accepts.
void cGrammarExplorer::MakeTable() {
    const std::size_t lSymbols = moTables.symbols.size();
    mtColumns.clear();
    mtColumnOf.assign(lSymbols, -1);
    mtCells.clear();
    mtPathFrom.clear();
    // The first pass gives the terminals their columns, the second the nonterminals, so that one
    // number, mlTerminalColumns, divides the actions from the gotos. With terminals 0, 1 and 4 and
    // nonterminals 5 and 6, the columns are 0 to 4 and the division is at 3. Symbols of other
    // kinds keep -1 in mtColumnOf.
    for (int iPass = 0; iPass < 2; ++iPass)
        for (std::size_t s = 0; s < lSymbols; ++s) {
            const bool bTerminal = IsTerminal(static_cast<std::int32_t>(s));
            if (iPass == 0 ? !bTerminal : moTables.symbols[s].kind != kSymbolNonterminal) continue;
            mtColumnOf[s] = static_cast<std::int32_t>(mtColumns.size());
            mtColumns.push_back(static_cast<std::int32_t>(s));
            if (iPass == 0) mlTerminalColumns = static_cast<std::int32_t>(mtColumns.size());
        }
    // Without a terminal the first pass never sets the count, which would still hold the value of
    // an earlier grammar.
    if (std::none_of(mtColumns.begin(), mtColumns.end(), [&](std::int32_t s) { return IsTerminal(s); }))
        mlTerminalColumns = 0;
    mtCells.assign(moAutomaton.states.size(), std::vector<std::vector<tCellAction>>(mtColumns.size()));
    for (std::size_t s = 0; s < moAutomaton.states.size(); ++s) {
        const LalrAutomaton::State& oState = moAutomaton.states[s];
        // Adds an action once per cell: several complete items or a repeated edge may ask for the
        // same one, and a second copy would make the cell look like a conflict. A symbol without a
        // column is passed over.
        auto add = [&](std::int32_t lSymbol, tCellAction oAction) {
            const std::int32_t lColumn = ColumnOf(lSymbol);
            if (lColumn < 0) return;
            auto& tCell = mtCells[s][static_cast<std::size_t>(lColumn)];
            if (std::find(tCell.begin(), tCell.end(), oAction) == tCell.end()) tCell.push_back(oAction);
        };
        for (const auto& [lSymbol, lTarget] : oState.edges)
            add(lSymbol, {IsTerminal(lSymbol) ? tCellAction::eKind::Shift : tCellAction::eKind::Goto, lTarget, true});
        for (const LalrAutomaton::Item& oItem : oState.items) {
            const bool bStart = oItem.rule == moAutomaton.startRule;
            // The start rule has no entry to measure here; its right side is the start symbol
            // alone, so its length is 1.
            const std::size_t lLength =
                bStart ? 1
                       : (oItem.rule >= 0 && static_cast<std::size_t>(oItem.rule) < moTables.rules.size()
                              ? moTables.rules[static_cast<std::size_t>(oItem.rule)].symbols.size()
                              : 0);
            // Only an item with the dot at its end may reduce or accept. For an empty rule the
            // length is 0, so it is complete at dot 0 and reduces at once.
            if (static_cast<std::size_t>(oItem.dot) != lLength) continue;
            for (const int lLookahead : oItem.lookaheads)
                add(lLookahead, bStart ? tCellAction{tCellAction::eKind::Accept, 0, true}
                                       : tCellAction{tCellAction::eKind::Reduce, oItem.rule, true});
        }
        // Gives each cell a fixed order and marks its first action as chosen: r5, s3, r2 becomes
        // s3, r2, r5 with s3 chosen. For conflicts the builder reported, the loop further down
        // replaces this default.
        for (auto& tCell : mtCells[s]) {
            std::stable_sort(tCell.begin(), tCell.end(), [](const tCellAction& a, const tCellAction& b) {
                return Rank(a) != Rank(b) ? Rank(a) < Rank(b) : a.lTarget < b.lTarget;
            });
            for (std::size_t i = 0; i < tCell.size(); ++i) tCell[i].bChosen = i == 0;
        }
    }
    // Which action of a conflicting cell a parser takes is the builder's to say.
    for (const LalrAutomaton::Conflict& oConflict : moAutomaton.conflicts) {
        const std::int32_t lColumn = ColumnOf(oConflict.lookahead);
        if (oConflict.state < 0 || static_cast<std::size_t>(oConflict.state) >= mtCells.size() || lColumn < 0) continue;
        std::vector<tCellAction> tCell;
        for (std::size_t i = 0; i < oConflict.actions.size(); ++i) {
            tCell.push_back(CellAction(oConflict.actions[i], static_cast<int>(i) == oConflict.chosen));
        }
        // Moves the chosen action to the front and leaves the others in the builder's order.
        // ResolvedStepNotes takes the front action as the one the parser performs.
        std::stable_partition(tCell.begin(), tCell.end(), [](const tCellAction& o) { return o.bChosen; });
        mtCells[static_cast<std::size_t>(oConflict.state)][static_cast<std::size_t>(lColumn)] = std::move(tCell);
    }
    // Shortest paths from state 0: breadth first, edges tried by symbol index, so
    // that the path shown is always the same one.
    mtPathFrom.assign(moAutomaton.states.size(), {-1, -1});
    if (moAutomaton.states.empty()) return;
    std::vector<bool> tSeen(moAutomaton.states.size(), false);
    std::vector<std::int32_t> tQueue{0};
    // State 0 counts as seen from the start, so no edge back to it can give it a predecessor; its
    // entry stays {-1, -1} and ends every path.
    tSeen[0] = true;
    for (std::size_t lHead = 0; lHead < tQueue.size(); ++lHead) {
        const std::int32_t s = tQueue[lHead];
        for (const auto& [lSymbol, lTarget] : moAutomaton.states[static_cast<std::size_t>(s)].edges) {
            const auto t = static_cast<std::size_t>(lTarget);
            if (t >= tSeen.size() || tSeen[t]) continue;
            tSeen[t] = true;
            // Records the state and the symbol by which t was first reached. Breadth first, that
            // first arrival is by a shortest path, so a later one must not overwrite it.
            mtPathFrom[t] = {s, lSymbol};
            tQueue.push_back(lTarget);
        }
    }
}

std::int32_t cGrammarExplorer::ColumnOf(std::int32_t lSymbol) const {
    return lSymbol >= 0 && static_cast<std::size_t>(lSymbol) < mtColumnOf.size() ? mtColumnOf[static_cast<std::size_t>(lSymbol)]
                                                                                : -1;
}

// The reference points into the table and holds until the next Build; an index out of range gives
// the empty cell.
const std::vector<tCellAction>& cGrammarExplorer::Cell(std::int32_t lState, std::int32_t lColumn) const {
    if (lState < 0 || static_cast<std::size_t>(lState) >= mtCells.size() || lColumn < 0 ||
        static_cast<std::size_t>(lColumn) >= mtColumns.size())
        return kNoActions;
    return mtCells[static_cast<std::size_t>(lState)][static_cast<std::size_t>(lColumn)];
}

// Uses the short notation of printed tables: s5/r3 is a shift to state 5 in conflict with a
// reduction by rule 3, and a bare 7 is a goto to state 7. An empty cell gives an empty string.
std::string cGrammarExplorer::CellText(std::int32_t lState, std::int32_t lColumn) const {
    std::string s;
    for (const tCellAction& o : Cell(lState, lColumn)) {
        if (!s.empty()) s += "/";
        switch (o.eWhat) {
        case tCellAction::eKind::Shift: s += "s" + std::to_string(o.lTarget); break;
        case tCellAction::eKind::Reduce: s += "r" + std::to_string(o.lTarget); break;
        case tCellAction::eKind::Accept: s += "acc"; break;
        case tCellAction::eKind::Goto: s += std::to_string(o.lTarget); break;
        }
    }
    return s;
}

std::string cGrammarExplorer::ActionText(const tCellAction& o) const {
    switch (o.eWhat) {
    case tCellAction::eKind::Shift: return "shift to state " + std::to_string(o.lTarget);
    case tCellAction::eKind::Reduce:
        return "reduce by rule " + std::to_string(o.lTarget) + " " + TableText::RuleText(moTables, o.lTarget);
    case tCellAction::eKind::Accept: return "accept";
    case tCellAction::eKind::Goto: return "go to state " + std::to_string(o.lTarget);
    }
    return "";
}

// Any code other than shift, accept and goto is taken as a reduction. Accept gets target 0, the
// same value MakeTable gives it.
tCellAction cGrammarExplorer::CellAction(const GrammarTables::Action& a, bool bChosen) {
    if (a.action == kActionShift) return {tCellAction::eKind::Shift, a.target, bChosen};
    if (a.action == kActionAccept) return {tCellAction::eKind::Accept, 0, bChosen};
    if (a.action == kActionGoto) return {tCellAction::eKind::Goto, a.target, bChosen};
    return {tCellAction::eKind::Reduce, a.target, bChosen};
}

// The search runs at the first request for a conflict and its result is kept, so asking again
// costs nothing. An index out of range gives an empty example.
const Counterexample& cGrammarExplorer::ConflictExample(std::size_t lConflict) const {
    static const Counterexample kNone;
    if (lConflict >= moAutomaton.conflicts.size() || lConflict >= mtExamples.size()) return kNone;
    std::optional<Counterexample>& o = mtExamples[lConflict];
    if (!o) o = CounterexampleFinder::Find(moTables, moAutomaton, moAutomaton.conflicts[lConflict]);
    return *o;
}

// Built once per grammar, at the first call; without tables the catalogue is empty. The reference
// holds until the next Build, which resets the cache.
const ErrorCatalogue& cGrammarExplorer::ErrorStates() const {
    if (!moErrors) moErrors = mbTables ? ErrorCatalogue::Build(moTables) : ErrorCatalogue();
    return *moErrors;
}

// Lists the states in ascending order. Conflicts the builder resolved count too, since their cells
// keep the actions that lost.
std::vector<std::int32_t> cGrammarExplorer::ConflictStates() const {
    std::vector<std::int32_t> t;
    for (std::size_t s = 0; s < mtCells.size(); ++s)
        if (std::any_of(mtCells[s].begin(), mtCells[s].end(), [](const auto& c) { return c.size() > 1; }))
            t.push_back(static_cast<std::int32_t>(s));
    return t;
}

// Gathers all that is shown of one state; a state out of range gives the default view. A negative
// lookahead means none is chosen, and tSelected then stays empty.
tStateView cGrammarExplorer::State(std::int32_t lState, std::int32_t lLookahead) const {
    tStateView o;
    if (lState < 0 || lState >= StateCount()) return o;
    o.lState = lState;
    const LalrAutomaton::State& oState = moAutomaton.states[static_cast<std::size_t>(lState)];
    for (const LalrAutomaton::Item& oItem : oState.items) {
        tItemView v;
        v.lRule = oItem.rule;
        v.lDot = oItem.dot;
        v.bKernel = oItem.kernel;
        v.tLookaheads.assign(oItem.lookaheads.begin(), oItem.lookaheads.end());
        std::vector<int> tRight;
        // The start rule is no index to look up in the rules, so its left side gets a label and
        // its right side the start symbol.
        if (oItem.rule == moAutomaton.startRule) {
            v.sLeft = "(Start)";
            tRight = {moTables.startSymbol};
        } else if (oItem.rule >= 0 && static_cast<std::size_t>(oItem.rule) < moTables.rules.size()) {
            const GrammarTables::Rule& r = moTables.rules[static_cast<std::size_t>(oItem.rule)];
            v.sLeft = SymbolName(r.nonterminal);
            tRight = r.symbols;
        }
        for (const int x : tRight) v.tRight.push_back(SymbolName(x));
        o.tItems.push_back(std::move(v));
    }
    for (std::size_t c = 0; c < mtColumns.size(); ++c) {
        const auto& tCell = mtCells[static_cast<std::size_t>(lState)][c];
        if (tCell.empty()) continue;
        tTableCell oCell{mtColumns[c], tCell};
        (static_cast<std::int32_t>(c) < mlTerminalColumns ? o.tActions : o.tGotos).push_back(std::move(oCell));
    }
    // Walks back from the state to state 0 and turns both lists round afterwards. If 7 was reached
    // from 3 by B and 3 from 0 by a, the walk collects B, a and 7, 3; with 0 added and reversed,
    // the path reads a, B through 0, 3, 7. There is thus one state more than symbols.
    for (std::int32_t s = lState; s > 0 && mtPathFrom[static_cast<std::size_t>(s)].first >= 0;
         s = mtPathFrom[static_cast<std::size_t>(s)].first) {
        o.tPathSymbols.push_back(mtPathFrom[static_cast<std::size_t>(s)].second);
        o.tPathStates.push_back(s);
    }
    o.tPathStates.push_back(0);
    std::reverse(o.tPathSymbols.begin(), o.tPathSymbols.end());
    std::reverse(o.tPathStates.begin(), o.tPathStates.end());

    o.lLookahead = lLookahead;
    if (lLookahead >= 0) {
        // tSelected runs parallel to tItems, so an entry must be added for every item, selected or
        // not.
        for (std::size_t i = 0; i < oState.items.size(); ++i) {
            const LalrAutomaton::Item& oItem = oState.items[i];
            std::vector<std::int32_t> tAfter;
            if (oItem.rule == moAutomaton.startRule) {
                if (oItem.dot == 0) tAfter.push_back(moTables.startSymbol);
            } else if (oItem.rule >= 0 && static_cast<std::size_t>(oItem.rule) < moTables.rules.size()) {
                const auto& tSymbols = moTables.rules[static_cast<std::size_t>(oItem.rule)].symbols;
                for (std::size_t k = static_cast<std::size_t>(std::max(oItem.dot, 0)); k < tSymbols.size(); ++k)
                    tAfter.push_back(tSymbols[k]);
            }
            bool bNullable = false;
            // An item is selected when the lookahead can begin what follows its dot, or when all
            // of that can vanish and the lookahead is one of the item's own. With A b after the
            // dot, A nullable and starting with a, both a and b select it. A complete item has
            // nothing after its dot, so its lookaheads decide. Both binary searches need ascending
            // sequences.
            const std::vector<std::int32_t> tFirst = moSets.FirstOf(tAfter, bNullable);
            const bool bSelected =
                std::binary_search(tFirst.begin(), tFirst.end(), lLookahead) ||
                (bNullable && std::binary_search(oItem.lookaheads.begin(), oItem.lookaheads.end(), lLookahead));
            o.tSelected.push_back(bSelected);
        }
    }
    return o;
}

// Collects states breadth first from the centre, so that a limit cuts off the farthest ones first.
// Radius 0 gives the centre alone, a negative lMaxStates sets no limit, and a limit of 0 counts as
// 1. With centre 4, neighbours 1, 2 and 9 and a limit of 3, the result is 1, 2, 4.
std::vector<std::int32_t> cGrammarExplorer::Neighbourhood(std::int32_t lCentre, std::int32_t lRadius,
                                                         std::int32_t lMaxStates) const {
    const std::size_t lCount = moAutomaton.states.size();
    if (lCentre < 0 || static_cast<std::size_t>(lCentre) >= lCount) return {};
    std::vector<std::vector<std::int32_t>> tNext(lCount);  // either way along an edge
    for (std::size_t s = 0; s < lCount; ++s)
        for (const auto& oEdge : moAutomaton.states[s].edges) {
            const auto t = static_cast<std::size_t>(oEdge.second);
            if (t >= lCount) continue;
            tNext[s].push_back(oEdge.second);
            tNext[t].push_back(static_cast<std::int32_t>(s));
        }
    // Each state's neighbours by number, so that a cut keeps the same states every time.
    for (auto& t : tNext) std::sort(t.begin(), t.end());
    std::vector<std::int32_t> tDistance(lCount, -1);
    std::vector<std::int32_t> tQueue{lCentre};
    tDistance[static_cast<std::size_t>(lCentre)] = 0;
    const auto lMax = lMaxStates < 0 ? lCount : static_cast<std::size_t>(std::max(lMaxStates, 1));
    for (std::size_t lHead = 0; lHead < tQueue.size() && tQueue.size() < lMax; ++lHead) {
        const std::int32_t s = tQueue[lHead];
        if (tDistance[static_cast<std::size_t>(s)] >= lRadius) continue;
        // Two states may be listed as neighbours more than once, through several edges or edges
        // both ways; the distance, still -1 until a state is queued, lets each in only once.
        for (const std::int32_t t : tNext[static_cast<std::size_t>(s)])
            if (tDistance[static_cast<std::size_t>(t)] < 0 && tQueue.size() < lMax) {
                tDistance[static_cast<std::size_t>(t)] = tDistance[static_cast<std::size_t>(s)] + 1;
                tQueue.push_back(t);
            }
    }
    std::sort(tQueue.begin(), tQueue.end());
    return tQueue;
}

std::string cGrammarExplorer::Dot(const tDotRequest& oRequest) const {
    LalrDotOptions oOptions;
    oOptions.current = oRequest.lCurrent;
    oOptions.allItems = oRequest.bAllItems;
    oOptions.ids = true;
    oOptions.maxLookaheads = oRequest.lMaxLookaheads;
    // A negative centre asks for no neighbourhood and leaves the list of states unset.
    if (oRequest.lCentre >= 0) {
        oOptions.states = Neighbourhood(oRequest.lCentre, std::max(oRequest.lRadius, 0), oRequest.lMaxStates);
        if (oOptions.states.empty()) oOptions.states.push_back(-1);  // a centre out of range draws nothing
    }
    return GrammarDot::Lalr(moTables, moAutomaton, oOptions);
}

// Returns one note per step, at the same index, empty where no conflict was met. The cell is found
// from the state on top of the step's stack and its lookahead; a result reads "conflict resolved:
// shift over reduce by rule 4".
std::vector<std::string> cGrammarExplorer::ResolvedStepNotes(const std::vector<ParseStep>& tSteps) const {
    auto brief = [](const tCellAction& o) -> std::string {
        switch (o.eWhat) {
        case tCellAction::eKind::Shift: return "shift";
        case tCellAction::eKind::Reduce: return "reduce by rule " + std::to_string(o.lTarget);
        case tCellAction::eKind::Accept: return "accept";
        case tCellAction::eKind::Goto: return "go to state " + std::to_string(o.lTarget);
        }
        return "";
    };
    std::vector<std::string> tNotes(tSteps.size());
    for (std::size_t i = 0; i < tSteps.size(); ++i) {
        const ParseStep& o = tSteps[i];
        if (o.Stack.empty() || IsErrorStep(o)) continue;
        const std::vector<tCellAction>& tCell = Cell(o.Stack.back().first, ColumnOf(o.LookaheadSymbol));
        if (tCell.size() < 2) continue;
        std::string s = "conflict resolved: " + brief(tCell.front()) + " over ";
        for (std::size_t k = 1; k < tCell.size(); ++k) s += (k > 1 ? " and " : "") + brief(tCell[k]);
        tNotes[i] = s;
    }
    return tNotes;
}

std::string cGrammarExplorer::DfaDot() const { return IsBuilt() ? GrammarDot::Dfa(moTables) : std::string(); }

// Finds the table cell a stepped parse stands at. Before the end, Done() is the index of the step
// to come, whose stack and lookahead name the cell; at the end that index has no step, so the last
// one is used. Without steps or with an empty stack the default place is returned.
tWalkPlace cGrammarExplorer::WalkPlace(const cParseStepper& oStepper) const {
    tWalkPlace o;
    const std::vector<ParseStep>& tSteps = oStepper.Steps();
    if (tSteps.empty()) return o;
    const bool bAtEnd = oStepper.AtEnd();
    const ParseStep& oStep = bAtEnd ? tSteps.back() : tSteps[oStepper.Done()];
    if (oStep.Stack.empty()) return o;
    o.lState = oStep.Stack.back().first;
    // After the last step the state is the one it entered.
    if (bAtEnd) {
        // The stack's top is the state the last step started from, so a shift or a reduction has
        // to supply the state it led to. Other kinds of step keep the top.
        if (oStep.What == ParseStep::Kind::Shift) o.lState = oStep.State;
        else if (oStep.What == ParseStep::Kind::Reduce) o.lState = oStep.Goto;
    }
    o.lLookahead = oStep.LookaheadSymbol;
    o.lColumn = ColumnOf(o.lLookahead);
    return o;
}

}  // namespace nbx
