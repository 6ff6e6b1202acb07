/*
 * Turns a grammar, and a text parsed with it, into the JSON a page draws: tables, states,
 * conflicts, error states and a step-by-step walk of the parse. A ParseWalk holds one shared
 * grammar (the dialect's or one built from given source), the choices made for its conflicts and a
 * stepper over recorded steps. UseGrammar, UseDialect and Choose close the walk, so Open must
 * follow before Command has steps to move through. Open records the whole parse in one go; Command
 * then only moves the position in it, and MomentJson describes where it stands.
 */
#include "web/wasm/ParseWalk.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/TextFile.h"
#include "common/cError.h"
#include "inspect/FrontEndModel.h"
#include "inspect/ParseForest.h"
#include "inspect/cGrammarExplorer.h"
#include "tools/TableText.h"
#include "web/wasm/DataFiles.h"
#include "web/wasm/FrontEndJson.h"
#include "web/wasm/Json.h"

namespace nbx {

namespace {

}  // namespace

// A grammar the explorer shows: its build (conflicts resolved in memory; the
// explorer finds the counterexamples and the error catalogue when first asked)
// and, for a grammar opened in the page, the engine its texts are parsed with.
struct ParseWalk::tGrammar {
    std::string sName;
    bool bDialect = false;
    cGrammarExplorer oExplorer;
    std::string sMessages;
    bool bOk = false;
    std::unique_ptr<cViewGrammar> pView;  // null for the dialect: its table file parses

    // Leaves pView null for the dialect, for a build that gave no whole tables and for tables the
    // parser refuses. bOk is not consulted for this: whenever the explorer has tables they are
    // loaded, even if its Build returned false.
    void Build(std::string_view sSource) {
        try {
            bOk = oExplorer.Build(sSource, sMessages, sName);
        } catch (const cError& e) {
            // Appended rather than assigned, so that whatever the builder had already written
            // stays in front of the error that ended it.
            sMessages += e.what();
            bOk = false;
        }
        if (bDialect || !oExplorer.IsBuilt() || !oExplorer.HasTables()) return;
        auto p = std::make_unique<cViewGrammar>();
        p->oTables = oExplorer.Tables();
        if (!p->oParser.LoadGrammarTables(p->oTables)) return;
        // The statement rules, as cViewGrammar::Load finds them.
        std::vector<std::string> tStatements;
        for (const GrammarTables::Symbol& o : p->oTables.symbols) {
            if (o.kind != kSymbolNonterminal) continue;
            if (o.name == "Line") p->tStatementSymbols = {"<Line>"};
            if (o.name.ends_with("Statement")) tStatements.push_back("<" + o.name + ">");
        }
        // A nonterminal named Line wins alone: with Line and IfStatement the list is just <Line>,
        // without Line it is <IfStatement>. With neither the list stays empty and the view is
        // still kept.
        if (p->tStatementSymbols.empty()) p->tStatementSymbols = std::move(tStatements);
        pView = std::move(p);
    }
};

namespace {

using tGrammar = ParseWalk::tGrammar;

// The dialect's grammar, built from its source once.
const std::shared_ptr<const tGrammar>& Dialect() {
    // The lambda runs on the first call only, and each ParseWalk on the dialect shares its result.
    // A cError from reading the source leaves a grammar with bOk false and the error in sMessages,
    // so callers get a grammar to report on instead of an exception. The failure is kept as well:
    // a later call does not try again.
    static const std::shared_ptr<const tGrammar> p = [] {
        auto x = std::make_shared<tGrammar>();
        x->sName = "nbx.grm";
        x->bDialect = true;
        try {
            x->Build(ReadTextFile(DataFile("nbx.grm")));
        } catch (const cError& e) {
            x->sMessages = e.what();
        }
        return std::shared_ptr<const tGrammar>(std::move(x));
    }();
    return p;
}

// The engine the walk's steps are recorded with: the table the module carries,
// made by nbxgram from the same source.
cViewGrammar* WalkGrammar() {
    // One parser for all walks of the dialect, loaded on the first call. A failed load is
    // remembered too: its error text is dropped, each call then returns null, and Open goes on
    // with an empty stepper.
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

std::string NamesJson(const cGrammarExplorer& x, const std::vector<std::int32_t>& tSymbols) {
    JsonArray a;
    for (const std::int32_t l : tSymbols) a.Text(x.SymbolName(l));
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
std::string RowJson(const cGrammarExplorer& x, const std::vector<tTableCell>& tCells) {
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
std::string StateJson(const cGrammarExplorer& x, std::int32_t lState, std::int32_t lLookahead) {
    // A state outside the automaton gives JSON null instead of an object. MomentJson relies on
    // this, since the place it passes on can have a negative state when the walk stands in none.
    if (lState < 0 || lState >= x.StateCount()) return "null";
    const tStateView v = x.State(lState, lLookahead);
    JsonArray tItems;
    // tSelected may be shorter than tItems; an item past its end counts as not selected.
    for (std::size_t i = 0; i < v.tItems.size(); ++i) {
        const tItemView& o = v.tItems[i];
        tItems.Raw(JsonObject()
                       .Text("text", o.Text())
                       .Text("left", o.sLeft)
                       .Raw("right", JsonLines(o.tRight))
                       .Number("dot", o.lDot)
                       .Bool("kernel", o.bKernel)
                       .Raw("lookaheads", NamesJson(x, o.tLookaheads))
                       .Bool("selected", i < v.tSelected.size() && v.tSelected[i])
                       .Done());
    }
    return JsonObject()
        .Number("state", v.lState)
        .Text("lookahead", v.lLookahead >= 0 ? x.SymbolName(v.lLookahead) : std::string())
        .Raw("items", tItems.Done())
        .Raw("actions", RowJson(x, v.tActions))
        .Raw("gotos", RowJson(x, v.tGotos))
        .Raw("path", JsonObject()
                         .Raw("symbols", NamesJson(x, v.tPathSymbols))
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
    // tShownBy leads from a tree node to the forest node that shows it, so a current node folded
    // into a chain lights the row of that chain. With no current node, or one the forest does not
    // cover, the result is -1, which equals no forest index, and no row is marked.
    const std::int32_t lLit = lCurrent >= 0 && static_cast<std::size_t>(lCurrent) < f.tShownBy.size()
                                  ? f.tShownBy[static_cast<std::size_t>(lCurrent)]
                                  : -1;
    JsonArray a;
    std::vector<std::pair<std::int32_t, int>> tWork;
    // The work list is a stack, so roots and children are pushed last first to come off in reading
    // order, a parent before its children. Roots A and B, where A has children a1 and a2, give the
    // rows A, a1, a2, B with depths 0, 1, 1, 0.
    for (auto it = f.tRoots.rbegin(); it != f.tRoots.rend(); ++it) tWork.emplace_back(*it, 0);
    while (!tWork.empty()) {
        const auto [n, iDepth] = tWork.back();
        tWork.pop_back();
        // Two index spaces meet here: n and the children index the forest's nodes, while Top()
        // indexes the stepper's tree. The span of a folded chain is therefore that of its Top
        // node.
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


// "shift to state 4", "reduce by rule 2 <E> ::= <T>", "accept": an action of the tables.
std::string TableActionText(const cGrammarExplorer& x, const GrammarTables::Action& o) {
    // Recasts a table action as an explorer action, so that ActionText words both alike. An action
    // that is not a shift, reduce or accept is taken for a goto. Only the kind and the target are
    // filled in, bChosen keeps its default.
    tCellAction a;
    a.eWhat = o.action == kActionShift    ? tCellAction::eKind::Shift
              : o.action == kActionReduce ? tCellAction::eKind::Reduce
              : o.action == kActionAccept ? tCellAction::eKind::Accept
                                          : tCellAction::eKind::Goto;
    a.lTarget = o.target;
    return x.ActionText(a);
}

// "1 conflicting cell", "2 conflicting cells".
std::string Counted(std::size_t n, const std::string& sOne, const std::string& sMany) {
    return std::to_string(n) + " " + (n == 1 ? sOne : sMany);
}

// The conflict of the cell a step is taken in, as words: "" when the cell has one
// action; else the action the resolution took and the others it left.
std::string ResolvedText(const cGrammarExplorer& x, std::int32_t lState, std::int32_t lLookahead) {
    const LalrAutomaton::Conflict* c = x.Automaton().ConflictAt(lState, lLookahead);
    if (!c || c->actions.empty()) return {};
    // Keeps the index inside the list even if chosen is not: with three actions, 5 becomes 2 and
    // -1 becomes 0. The test for an empty list has to come first, because the upper bound would
    // then be -1, below the lower one, which std::clamp does not allow.
    const auto lChosen = static_cast<std::size_t>(std::clamp(c->chosen, 0, static_cast<int>(c->actions.size()) - 1));
    // The reason in brackets is "shift over reduce" only when action 0 of a shift-reduce conflict
    // was taken; each other case reads "the earlier rule". The words come from the automaton's own
    // resolution, so an action picked through Choose does not change them; Open puts that into the
    // step's note instead.
    std::string s = "resolved conflict in state " + std::to_string(lState) + " on " + x.SymbolName(lLookahead) +
                    ": " + TableActionText(x, c->actions[lChosen]) + " taken (" +
                    (c->IsShiftReduce() && lChosen == 0 ? "shift over reduce" : "the earlier rule") + "), not ";
    bool bFirst = true;
    for (std::size_t i = 0; i < c->actions.size(); ++i) {
        if (i == lChosen) continue;
        s += (bFirst ? "" : " or ") + TableActionText(x, c->actions[i]);
        bFirst = false;
    }
    return s;
}

// A derivation in pre-order: [[depth, text, kind, rule text]...] with kind "node",
// "partial" or "leaf"; dot: the row of the leaf the dot stands before, -1 after the last.
std::string DerivationJson(const cGrammarExplorer& x, const Derivation& oRoot, std::size_t lAt) {
    const GrammarTables& t = x.Tables();
    JsonArray a;
    // lAt counts leaves from the left while the result counts rows, so both are tracked. For S
    // with children a, T and c, where T holds b, the rows are S 0, a 1, T 2, b 3, c 4. With lAt 1
    // the second leaf, b, is meant and the dot is row 3; with lAt 3 no leaf matches and the dot
    // stays -1.
    std::size_t lLeaves = 0, lRow = 0;
    long long lDot = -1;
    std::vector<std::pair<const Derivation*, int>> tWork{{&oRoot, 0}};
    while (!tWork.empty()) {
        const auto [p, iDepth] = tWork.back();
        tWork.pop_back();
        // Having no children is not enough for a leaf: a node with a rule and no children is an
        // empty reduction. It gets a row of its own but must not be counted, or the dot would slip
        // by one leaf.
        const bool bLeaf = p->children.empty() && p->rule < 0;
        if (bLeaf && lLeaves++ == lAt) lDot = static_cast<long long>(lRow);
        std::string sRule;
        // The rule text stays empty for a node without a rule and for a rule number outside the
        // table, so RuleText is never given an index it has no rule for.
        if (p->rule >= 0 && p->rule < static_cast<int>(t.rules.size())) sRule = TableText::RuleText(t, p->rule);
        a.Raw(JsonArray()
                  .Number(iDepth)
                  .Text(p->symbol < 0 ? std::string("(the stack)") : x.SymbolName(p->symbol))
                  .Text(bLeaf ? "leaf" : p->partial ? "partial" : "node")
                  .Text(sRule)
                  .Done());
        ++lRow;
        for (auto it = p->children.rbegin(); it != p->children.rend(); ++it) tWork.emplace_back(&*it, iDepth + 1);
    }
    return JsonObject().Raw("rows", a.Done()).Number("dot", lDot).Done();
}

// Each conflict with its actions and its counterexample.
std::string ConflictsJson(const tGrammar& g) {
    const cGrammarExplorer& x = g.oExplorer;
    const GrammarTables& t = x.Tables();
    const std::vector<LalrAutomaton::Conflict>& tConflicts = x.Automaton().conflicts;
    JsonArray a;
    for (std::size_t i = 0; i < tConflicts.size(); ++i) {
        const LalrAutomaton::Conflict& c = tConflicts[i];
        JsonArray tActions;
        // Only a shift enters a state directly, so the other actions carry -1 as their target.
        for (std::size_t k = 0; k < c.actions.size(); ++k)
            tActions.Raw(JsonObject()
                             .Text("text", TableActionText(x, c.actions[k]))
                             .Bool("chosen", static_cast<int>(k) == c.chosen)
                             .Number("target", c.actions[k].action == kActionShift ? c.actions[k].target : -1)
                             .Done());
        std::string sExample = "null";
        // The example is asked for by the conflict's position in the automaton's list. One with an
        // empty input counts as not found and is sent as null, so a reader of the JSON has to
        // expect either null or an object here.
        const Counterexample& e = x.ConflictExample(i);
        if (!e.input.empty()) {
            JsonArray tInput;
            for (const int l : e.input) tInput.Text(x.SymbolName(l));
            sExample = JsonObject()
                           .Bool("unifying", e.unifying)
                           .Text("input", CounterexampleFinder::InputText(t, e))
                           .Raw("symbols", tInput.Done())
                           .Number("at", static_cast<long long>(e.at))
                           .Text("firstAction", TableActionText(x, e.firstAction))
                           .Text("secondAction", TableActionText(x, e.secondAction))
                           .Raw("first", DerivationJson(x, e.first, e.at))
                           .Raw("second", DerivationJson(x, e.second, e.at))
                           .Text("text", CounterexampleFinder::Text(t, e))
                           .Done();
        }
        a.Raw(JsonObject()
                  .Number("state", c.state)
                  .Text("lookahead", x.SymbolName(c.lookahead))
                  .Number("column", x.ColumnOf(c.lookahead))
                  .Text("kind", c.IsShiftReduce() ? "shift-reduce" : "reduce-reduce")
                  .Raw("actions", tActions.Done())
                  .Text("resolution", ResolvedText(x, c.state, c.lookahead))
                  .Raw("example", sExample)
                  .Done());
    }
    return a.Done();
}

// The builder's messages, [kind, text] each: kind "error", "warning" or "note";
// the indented lines under a message (a counterexample) belong to it.
std::string MessageLinesJson(const std::string& sMessages) {
    std::vector<std::pair<std::string, std::string>> tMessages;
    std::size_t lFrom = 0;
    // The last line needs no newline: lEnd then becomes the length of the text, lFrom goes one
    // past it and the loop ends. "g: warning: x", an indented "a b" and a blank line make one
    // entry of kind warning with two lines of text.
    while (lFrom < sMessages.size()) {
        std::size_t lEnd = sMessages.find('\n', lFrom);
        if (lEnd == std::string::npos) lEnd = sMessages.size();
        const std::string sLine = sMessages.substr(lFrom, lEnd - lFrom);
        lFrom = lEnd + 1;
        if (sLine.empty()) continue;
        // An indented line with no message before it has nothing to belong to, so it falls through
        // and starts an entry of its own.
        if (sLine.front() == ' ' && !tMessages.empty()) {
            tMessages.back().second += "\n" + sLine;
            continue;
        }
        // The error mark is looked for first, so a line with both marks is an error. Text with
        // neither mark becomes a note, and so does a caught exception's text if it carries no
        // mark.
        const char* sKind = sLine.find(": error: ") != std::string::npos     ? "error"
                            : sLine.find(": warning: ") != std::string::npos ? "warning"
                                                                             : "note";
        tMessages.emplace_back(sKind, sLine);
    }
    JsonArray a;
    for (const auto& [sKind, sText] : tMessages) a.Raw(JsonArray().Text(sKind).Text(sText).Done());
    return a.Done();
}

const char* SymbolKindWord(int lKind) {
    switch (lKind) {
        case kSymbolTerminal: return "terminal";
        case kSymbolWhitespace: return "white space";
        case kSymbolEnd: return "end of file";
        case kSymbolCommentStart: return "comment start";
        case kSymbolCommentEnd: return "comment end";
        case kSymbolCommentLine: return "line comment";
        case kSymbolError: return "error";
    }
    // Reached for a kind not listed above. Grammar leaves nonterminals out before it calls this,
    // so they do not turn up as "other" in its terminals.
    return "other";
}

}  // namespace

// Begins on the shared dialect with no text open. The first ParseWalk made pays for building that
// grammar.
ParseWalk::ParseWalk() : mpGrammar(Dialect()) {}
ParseWalk::~ParseWalk() = default;

const cGrammarExplorer& ParseWalk::X() const { return mpGrammar->oExplorer; }

// Takes the new grammar over even when its build failed, because the returned JSON is what carries
// the messages. The choices go since they are indexed by the old grammar's conflicts, and the walk
// is closed since its steps hold the old grammar's states and symbols.
std::string ParseWalk::UseGrammar(const std::string& sSource, const std::string& sName) {
    auto p = std::make_shared<tGrammar>();
    p->sName = sName.empty() ? std::string("grammar") : sName;
    p->Build(sSource);
    mpGrammar = std::move(p);
    mtChoices.clear();
    mpChoiceView.reset();
    Close();
    return Grammar();
}

// Records an action for one conflict and rebuilds the walk's tables from all the choices together.
// An index out of range changes no choice, but the tables are still rebuilt, the walk closed and
// the grammar returned. The explorer's own tables stay as they are, so what it shows remains the
// conventional resolution.
std::string ParseWalk::Choose(int lConflict, int lAction) {
    const cGrammarExplorer& x = X();
    const std::vector<LalrAutomaton::Conflict>& tConflicts = x.Conflicts();
    // A length that differs from the conflict list means no choice was made since the grammar
    // changed. Each entry then starts at the conventional action, so that setting one leaves the
    // others as they were.
    if (mtChoices.size() != tConflicts.size()) {
        mtChoices.clear();
        for (const LalrAutomaton::Conflict& c : tConflicts) mtChoices.push_back(c.chosen);
    }
    if (lConflict >= 0 && static_cast<std::size_t>(lConflict) < tConflicts.size() && lAction >= 0 &&
        static_cast<std::size_t>(lAction) < tConflicts[static_cast<std::size_t>(lConflict)].actions.size())
        mtChoices[static_cast<std::size_t>(lConflict)] = lAction;
    // The tables with every conflicting cell set to its choice, for the walk alone.
    mpChoiceView.reset();
    bool bOwn = false;
    // A view of its own is needed only if some choice departs from the convention. With two
    // conflicts both resolved to action 0, the choices 0 and 1 build one, while going back to 0
    // and 0 leaves mpChoiceView null and the walk returns to the grammar's own view.
    for (std::size_t i = 0; i < tConflicts.size(); ++i) bOwn = bOwn || mtChoices[i] != tConflicts[i].chosen;
    // The dialect has no pView, so choices made on it are listed by Grammar but its walk keeps to
    // the module's table.
    if (bOwn && mpGrammar->pView) {
        auto p = std::make_unique<cViewGrammar>();
        p->oTables = x.Tables();
        // Each pass starts from the tables the last one returned, so the choices add up. Starting
        // from x.Tables() every time would keep only the last.
        for (std::size_t i = 0; i < tConflicts.size(); ++i)
            p->oTables = TablesWithChoice(std::move(p->oTables), tConflicts[i], mtChoices[i]);
        p->tStatementSymbols = mpGrammar->pView->tStatementSymbols;
        // If the parser refuses the changed tables, mpChoiceView stays null and Open falls back to
        // pView, while mtChoices keeps what was picked.
        if (p->oParser.LoadGrammarTables(p->oTables)) mpChoiceView = std::move(p);
    }
    Close();
    return Grammar();
}

std::string ParseWalk::UseDialect() {
    // Shares the grammar already built; nothing is parsed or built again after the first use.
    mpGrammar = Dialect();
    mtChoices.clear();
    mpChoiceView.reset();
    Close();
    return Grammar();
}

// Drops what belongs to one text: the steps, the halt, the panes and the notes. The grammar, the
// choices and the display settings (fold, whole, radius) survive, so the next Open is shown in the
// same way.
void ParseWalk::Close() {
    moWalk = cParseStepper();
    mbOpen = false;
    msHalt.clear();
    msViews = "null";
    mtNotes.clear();
}

std::string ParseWalk::Grammar() const {
    const tGrammar& d = *mpGrammar;
    const cGrammarExplorer& x = d.oExplorer;
    const GrammarTables& t = x.Tables();
    JsonArray tNullable, tFirst, tFollow, tConflicts, tRules, tTerminals;
    const tGrammarSets& s = x.Sets();
    // The sets are indexed by symbol number and cover terminals too; those are skipped, so only
    // nonterminals are listed. FIRST and FOLLOW go out as pairs of a name and its list of names.
    for (std::int32_t l = 0; l < static_cast<std::int32_t>(s.tFirst.size()); ++l) {
        if (x.IsTerminal(l)) continue;
        const auto u = static_cast<std::size_t>(l);
        if (s.tNullable[u]) tNullable.Text(x.SymbolName(l));
        tFirst.Raw(JsonArray().Text(x.SymbolName(l)).Raw(NamesJson(x, s.tFirst[u])).Done());
        tFollow.Raw(JsonArray().Text(x.SymbolName(l)).Raw(NamesJson(x, s.tFollow[u])).Done());
    }
    for (const std::int32_t l : x.ConflictStates()) tConflicts.Number(l);
    for (int i = 0; i < static_cast<int>(t.rules.size()); ++i) tRules.Text(TableText::RuleText(t, i));
    for (std::int32_t l = 0; l < static_cast<std::int32_t>(t.symbols.size()); ++l)
        if (t.symbols[static_cast<std::size_t>(l)].kind != kSymbolNonterminal)
            tTerminals.Raw(
                JsonArray().Text(x.SymbolName(l)).Text(SymbolKindWord(t.symbols[static_cast<std::size_t>(l)].kind)).Done());
    const std::size_t lConflicts = x.Automaton().conflicts.size();
    std::string sSummary;
    if (!x.IsBuilt())
        sSummary = d.sName + " did not build: the messages say why.";
    else
        sSummary = d.sName + ": " + Counted(t.rules.size(), "rule", "rules") + ", " +
                   Counted(static_cast<std::size_t>(x.StateCount()), "LALR state", "LALR states") + ", " +
                   (lConflicts ? Counted(lConflicts, "conflict", "conflicts") + " resolved the conventional way"
                               : std::string("no conflicts")) +
                   (x.HasTables() ? "." : "; its table is not whole, so no text can be parsed with it.");
    // "ok" asks more than "built": the builder must also have reported success. "canParse" wants
    // whole tables and something to parse with, which is pView for a grammar of the page. For the
    // dialect the flag is set without loading the module's table, which is first read when a text
    // is opened.
    return JsonObject()
        .Text("name", d.sName)
        .Bool("dialect", d.bDialect)
        .Bool("ok", d.bOk && x.IsBuilt())
        .Bool("built", x.IsBuilt())
        .Bool("canParse", x.HasTables() && (d.bDialect || d.pView != nullptr))
        .Text("summary", sSummary)
        .Text("messages", d.sMessages)
        .Raw("messageLines", MessageLinesJson(d.sMessages))
        .Number("states", x.StateCount())
        .Raw("rules", tRules.Done())
        .Raw("terminals", tTerminals.Done())
        .Raw("conflictStates", tConflicts.Done())
        .Raw("conflicts", ConflictsJson(d))
        .Raw("choices", [&] {
            JsonArray a;
            // mtChoices is empty until the first Choose, so the conventional action stands in for
            // it. The array thus has one entry for each conflict, in the same order, whether or
            // not a choice was made.
            for (std::size_t i = 0; i < x.Conflicts().size(); ++i)
                a.Number(i < mtChoices.size() ? mtChoices[i] : x.Conflicts()[i].chosen);
            return a.Done();
        }())
        .Raw("sets", JsonObject()
                         .Raw("nullable", tNullable.Done())
                         .Raw("first", tFirst.Done())
                         .Raw("follow", tFollow.Done())
                         .Done())
        .Done();
}

std::string ParseWalk::Table() const {
    const cGrammarExplorer& x = X();
    const std::int32_t lColumns = static_cast<std::int32_t>(x.Columns().size());
    JsonArray tRows, tConflicts;
    std::size_t lCount = 0;
    for (std::int32_t r = 0; r < x.StateCount(); ++r) {
        JsonArray tRow;
        for (std::int32_t c = 0; c < lColumns; ++c) {
            tRow.Text(x.CellText(r, c));
            const std::vector<tCellAction>& tCell = x.Cell(r, c);
            // The text of a cell with fewer than two actions already says all there is. The others
            // also get an entry in "conflicts" holding row, column, the action texts, the index of
            // the one taken and the words for the resolution.
            if (tCell.size() < 2) continue;
            JsonArray tTexts;
            long long lChosen = -1;
            for (std::size_t k = 0; k < tCell.size(); ++k) {
                tTexts.Text(x.ActionText(tCell[k]));
                // Takes the first action marked chosen; if none is, -1 is sent.
                if (tCell[k].bChosen && lChosen < 0) lChosen = static_cast<long long>(k);
            }
            // c is a position among the columns, but conflicts are looked up by symbol number, so
            // it has to be translated first.
            const std::int32_t lSymbol = x.Columns()[static_cast<std::size_t>(c)];
            tConflicts.Raw(JsonArray()
                               .Number(r)
                               .Number(c)
                               .Raw(tTexts.Done())
                               .Number(lChosen)
                               .Text(ResolvedText(x, r, lSymbol))
                               .Done());
            ++lCount;
        }
        tRows.Raw(tRow.Done());
    }
    return JsonObject()
        .Raw("columns", NamesJson(x, x.Columns()))
        .Number("terminalColumns", x.TerminalColumns())
        .Raw("rows", tRows.Done())
        .Raw("conflicts", tConflicts.Done())
        .Text("conflictNote", lCount ? Counted(lCount, "conflicting cell shows", "conflicting cells show") +
                                           " all its actions, the one taken marked."
                                     : std::string("no conflicts."))
        .Done();
}

std::string ParseWalk::State(int lState, int lLookahead) const { return StateJson(X(), lState, lLookahead); }

// Gives an empty string while no grammar is built. The radius goes on as received: the range
// SetRadius keeps holds only for the drawing MomentJson makes.
std::string ParseWalk::Dot(int lCentre, int lRadius, int lCurrent, bool bAllItems) const {
    tDotRequest o;
    o.lCentre = lCentre;
    o.lRadius = lRadius;
    o.lCurrent = lCurrent;
    o.bAllItems = bAllItems;
    return X().IsBuilt() ? X().Dot(o) : std::string();
}

std::string ParseWalk::Errors() const {
    const tGrammar& g = *mpGrammar;
    const cGrammarExplorer& x = g.oExplorer;
    // The catalogue is not asked for without whole tables. The answer keeps the three keys of the
    // full one, so it can be read in the same way.
    if (!x.HasTables()) return JsonObject().Bool("complete", false).Raw("entries", "[]").Text("note", "The grammar has no whole table.").Done();
    const ErrorCatalogue& c = x.ErrorStates();
    JsonArray a;
    for (const ErrorCatalogue::Entry& e : c.entries) {
        JsonArray tInput, tExpected, tUnexpected;
        for (const int l : e.input) tInput.Text(x.SymbolName(l));
        for (const int l : e.expected) tExpected.Text(x.SymbolName(l));
        for (const int l : e.unexpected) tUnexpected.Text(x.SymbolName(l));
        a.Raw(JsonObject()
                  .Number("state", e.state)
                  .Raw("input", tInput.Done())
                  .Raw("expected", tExpected.Done())
                  .Raw("unexpected", tUnexpected.Done())
                  .Done());
    }
    // One entry in a grammar of 12 states reads "1 state of 12 states can meet a syntax error".
    // When the search was cut short the number is only a lower bound, and the note's ending says
    // so.
    const std::size_t n = c.entries.size();
    return JsonObject()
        .Bool("complete", c.complete)
        .Raw("entries", a.Done())
        .Text("note", Counted(n, "state", "states") + " of " +
                          Counted(static_cast<std::size_t>(x.StateCount()), "state", "states") + " can meet a syntax error" +
                          (c.complete ? "." : "; the search stopped at its bound, so more may."))
        .Done();
}

std::string ParseWalk::Open(const std::string& sText) {
    const tGrammar& g = *mpGrammar;
    // The dialect is walked with the module's table, another grammar with the tables of the
    // choices if there are any, else with its own. The pointer is null when none of them could be
    // loaded; the walk then has no steps but still counts as open.
    cViewGrammar* pGrammar = g.bDialect ? WalkGrammar() : mpChoiceView ? mpChoiceView.get() : g.pView.get();
    msViews = "null";
    mtNotes.clear();
    if (pGrammar) {
        tFrontEnd o = ComputeFrontEnd(*pGrammar, sText);
        // A step taken in a conflicting cell, in the explorer's words.
        mtNotes = g.oExplorer.ResolvedStepNotes(o.tSteps);
        // A cell set to another of its actions: that one is taken there.
        for (std::size_t i = 0; i < o.tSteps.size() && mpChoiceView; ++i) {
            const ParseStep& p = o.tSteps[i];
            if (p.Stack.empty()) continue;
            const std::vector<LalrAutomaton::Conflict>& tConflicts = g.oExplorer.Conflicts();
            // A step is matched by the state on top of its stack and its lookahead. Say state 7 on
            // ELSE is conventionally a shift and the reduce was chosen: a step with 7 on top and
            // ELSE ahead has its note replaced by one naming the reduce as taken and the shift as
            // the conventional action. A conflict left at its convention keeps the explorer's
            // note.
            for (std::size_t k = 0; k < tConflicts.size(); ++k)
                if (tConflicts[k].state == p.Stack.back().first && tConflicts[k].lookahead == p.LookaheadSymbol &&
                    mtChoices[k] != tConflicts[k].chosen)
                    mtNotes[i] = "conflict: the walk takes " +
                                 TableActionText(g.oExplorer, tConflicts[k].actions[static_cast<std::size_t>(mtChoices[k])]) +
                                 " here, as chosen, not the conventional " +
                                 TableActionText(g.oExplorer, tConflicts[k].actions[static_cast<std::size_t>(tConflicts[k].chosen)]);
        }
        // For the dialect msViews keeps the "null" set above, so Views has panes only for a
        // grammar opened in the page.
        if (!g.bDialect) {
            // The input's own panes: the tokens and steps of this grammar's parse,
            // a step taken in a resolved cell marked.
            static const char* const kClass[] = {"terminal", "whitespace", "comment", "end", "error"};
            JsonArray tTokens, tSteps;
            // eWhat indexes kClass directly, so the words there must stay in the order of that
            // enumeration and grow with it.
            for (const tViewToken& t : o.tTokens)
                tTokens.Raw(JsonArray()
                                .Text(kClass[static_cast<int>(t.eWhat)])
                                .Text(t.sSymbol)
                                .Text(t.sText)
                                .Raw(SpanJson(t.oSpan))
                                .Done());
            for (std::size_t i = 0; i < o.tSteps.size(); ++i)
                tSteps.Raw(JsonArray()
                               .Text(StepText(o.tSteps[i]))
                               .Raw(SpanJson(o.tSteps[i].LookaheadSpan))
                               .Raw(StepPartsJson(o.tSteps[i]))
                               .Text(i < mtNotes.size() ? mtNotes[i] : std::string())
                               .Done());
            msViews = JsonObject()
                          .Raw("tokens", tTokens.Done())
                          .Raw("steps", tSteps.Done())
                          .Bool("accepted", o.bAccepted)
                          .Done();
        }
        // The steps leave o here, so everything that reads them, the notes and the panes, has to
        // be made before this line.
        moWalk = cParseStepper(std::move(o.tSteps), std::move(o.tStatementSymbols));
    } else {
        moWalk = cParseStepper();
    }
    mbOpen = true;
    msHalt.clear();
    return MomentJson();
}

std::string ParseWalk::Views() const { return msViews; }

// Moves the walk and answers with the new moment. Only a forward move sets msHalt, to the reason
// it stopped; restart and back clear it, since the old reason would not fit the new position. An
// unknown word moves nothing and keeps the last halt, but still gets an answer.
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

// Both settings are kept, so later answers from Open and Command use them as well.
std::string ParseWalk::Moment(bool bFold, bool bWhole) {
    mbFold = bFold;
    mbWhole = bWhole;
    return MomentJson();
}

// Holds the radius within 1 to 4: 0 becomes 1 and 9 becomes 4. Nothing is drawn here; the next
// moment uses it.
void ParseWalk::SetRadius(int lRadius) { mlRadius = std::clamp(lRadius, 1, 4); }

// Builds the whole picture afresh from the stepper and the settings and changes nothing, so it can
// be called in any state. Without steps or with no text open, the step text and the note are empty
// and the span is null.
std::string ParseWalk::MomentJson() const {
    const cGrammarExplorer& x = X();
    const tWalkPlace p = x.WalkPlace(moWalk);
    const std::int32_t lCurrent = moWalk.Current();
    SourceSpan oLookahead;
    const bool bLookahead = moWalk.Lookahead(oLookahead);
    tDotRequest oDot;
    oDot.lCurrent = p.lState;
    // A centre of -1 is kept for the whole automaton. A walk that stands in no state has a
    // negative lState, so it is raised to 0, or the drawing would be asked for as a whole although
    // mbWhole is off.
    oDot.lCentre = mbWhole ? -1 : std::max(p.lState, 0);
    oDot.lRadius = mlRadius;
    // The step taken last, when the cell it was taken in holds a conflict.
    const std::string sResolved =
        lCurrent >= 0 && static_cast<std::size_t>(lCurrent) < mtNotes.size() ? mtNotes[static_cast<std::size_t>(lCurrent)]
                                                                             : std::string();
    // Two conflicts can be told of at once: "resolved" is the note of the step taken last, while
    // "resolution" inside "place" is about the cell the walk stands at now. Numbers use -1 for
    // nothing there, and the text fields next to them are then empty.
    return JsonObject()
        .Text("grammar", mpGrammar->sName)
        .Bool("dialect", mpGrammar->bDialect)
        .Bool("open", mbOpen)
        .Number("total", static_cast<long long>(moWalk.Steps().size()))
        .Number("done", static_cast<long long>(moWalk.Done()))
        .Number("current", lCurrent)
        .Text("halt", msHalt)
        .Bool("atEnd", moWalk.AtEnd())
        .Bool("canStepBack", moWalk.Done() > 0)
        .Text("stepBackUnit", moWalk.StepBackUnit())
        .Text("step", lCurrent >= 0 ? StepText(moWalk.Steps()[static_cast<std::size_t>(lCurrent)]) : std::string())
        .Text("resolved", sResolved)
        .Raw("lookaheadSpan", bLookahead ? SpanJson(oLookahead) : "null")
        .Raw("place", JsonObject()
                          .Number("state", p.lState)
                          .Text("lookahead", p.lLookahead >= 0 ? x.SymbolName(p.lLookahead) : std::string())
                          .Number("lookaheadSymbol", p.lLookahead)
                          .Number("column", p.lColumn)
                          .Text("resolution", p.lState >= 0 ? ResolvedText(x, p.lState, p.lLookahead) : std::string())
                          .Done())
        .Raw("view", StateJson(x, p.lState, p.lLookahead))
        .Bool("folded", mbFold)
        .Raw("forest", ForestJson(moWalk, mbFold))
        .Bool("whole", mbWhole)
        .Number("radius", mlRadius)
        .Text("dot", x.IsBuilt() ? x.Dot(oDot) : std::string())
        .Done();
}

}  // namespace nbx
