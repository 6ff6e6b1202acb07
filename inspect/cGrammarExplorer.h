#pragma once
// The grammar explorer: a grammar's LALR(1) automaton made visible, for every
// front end alike. Built from a grammar source by the table builder library
// (tools/GrammarBuilder.h), it holds
//  - for any state its view: the kernel and closure items with the dot and each
//    item's lookahead set, its ACTION row (terminal -> shift, reduce, accept) and
//    GOTO row, and a shortest path of symbols from state 0 that reaches it;
//  - the whole ACTION/GOTO table as rows (states) by columns (terminals, then
//    nonterminals) for a scrollable grid;
//  - FIRST and FOLLOW sets and the nullable nonterminals (GrammarSets.h);
//  - the automaton in DOT for a layout library, whole or a neighbourhood of one
//    state, the current state lit (tools/GrammarDot.h writes it);
//  - during a parse walk (cParseStepper), where the walk stands: the state, the
//    look-ahead, its table row and column, and which items the look-ahead selects;
//  - each conflict's counterexample (tools/Counterexample.h) and the error
//    catalogue (tools/ErrorCatalogue.h), each found when first asked for.
//
// The table is made from the automaton itself, not from the builder's action
// list, so a grammar with conflicts still has its states and its table: a
// conflicting cell holds all its actions, and the one the builder's resolution
// takes (shift over reduce, the earlier rule between two reductions) is marked
// as chosen. The tables are built with that resolution, so that such a grammar
// can also be tried on texts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/GrammarTables.h"
#include "grammar/ParseSteps.h"
#include "inspect/GrammarSets.h"
#include "tools/Counterexample.h"
#include "tools/ErrorCatalogue.h"
#include "tools/LalrAutomaton.h"

namespace nbx {

class cParseStepper;

// One action of a table cell.
struct tCellAction {
    enum class eKind { Shift, Reduce, Accept, Goto };
    eKind eWhat = eKind::Shift;
    std::int32_t lTarget = 0;  // Shift, Goto: the state entered; Reduce: the rule's table index; Accept: 0
    // The action a parser takes: the only one of a cell, or the one the
    // conventional resolution keeps in a conflicting cell.
    bool bChosen = true;
    bool operator==(const tCellAction&) const = default;
};

// A cell of the table: the symbol of its column and its actions (none: an error
// entry; two or more: a conflict), the chosen one first.
struct tTableCell {
    std::int32_t lSymbol = -1;
    std::vector<tCellAction> tActions;
    bool IsConflict() const { return tActions.size() > 1; }
};

// An LR item as runs a front end can draw: the left side, the right side's
// symbols as a rule writes them, and the dot's place among them.
struct tItemView {
    std::int32_t lRule = -1;  // a rule's table index, or the explorer's StartRule()
    std::string sLeft;        // "<E>"; "(Start)" for the added start rule
    std::vector<std::string> tRight;
    std::int32_t lDot = 0;  // symbols of tRight before the dot
    bool bKernel = false;
    std::vector<std::int32_t> tLookaheads;  // symbol indices, ascending
    // "<E> ::= <E> • '+' <T>" (the dot U+2022 in UTF-8).
    std::string Text() const;
};

struct tStateView {
    std::int32_t lState = -1;
    std::vector<tItemView> tItems;    // kernel first, then the closure
    std::vector<tTableCell> tActions;  // the ACTION row: terminals with any action, by symbol index
    std::vector<tTableCell> tGotos;    // the GOTO row: nonterminals with an edge, by symbol index
    // A shortest path from state 0: its symbols, and the states it passes, 0
    // first and this state last (one state more than symbols).
    std::vector<std::int32_t> tPathSymbols;
    std::vector<std::int32_t> tPathStates;
    // With a look-ahead (a symbol index, else -1): per item, true when the
    // look-ahead selects it, that is when the look-ahead can come next with the
    // item: it is in FIRST of what follows the dot, or that is nullable and the
    // look-ahead is in the item's lookahead set.
    std::int32_t lLookahead = -1;
    std::vector<bool> tSelected;
};

// Where a parse walk stands in the automaton: the state on top of the stack, the
// token the driver looks at, and the table cell they name (-1 for none).
struct tWalkPlace {
    std::int32_t lState = -1;
    std::int32_t lLookahead = -1;
    std::int32_t lColumn = -1;
    bool operator==(const tWalkPlace&) const = default;
};

// The most states a drawing holds: Graphviz lays out 60 states of the dialect's
// automaton in half a second, 80 in up to 13 s and all 199 not within minutes.
inline constexpr std::int32_t kDrawnStatesLimit = 60;

// How much of the automaton a DOT text draws.
struct tDotRequest {
    std::int32_t lCurrent = -1;  // the state lit, -1 for none
    // A neighbourhood: the states within lRadius edges (either way) of lCentre;
    // lCentre -1 draws every state.
    std::int32_t lCentre = -1;
    std::int32_t lRadius = 1;
    // A state's label: its number and kernel items, or all its items.
    bool bAllItems = false;
    // Lookahead sets of more terminals than this are written by their size; -1: whole.
    std::int32_t lMaxLookaheads = 8;
    // A neighbourhood of at most this many states, the nearest; -1: all of it.
    std::int32_t lMaxStates = -1;
};

class cGrammarExplorer {
public:
    // Builds the grammar (source text in the notation of tools/nbxgram.md).
    // True when the automaton was made, which it is also for a grammar with
    // conflicts; the builder's messages, formatted with sName, go to sMessages.
    // bResolve: conflicts are resolved (and reported as warnings), so that the
    // tables are whole; else they are errors, as a table file build has them.
    bool Build(std::string_view sSource, std::string& sMessages, std::string_view sName = "grammar",
               bool bResolve = true);
    bool IsBuilt() const { return !moAutomaton.states.empty(); }
    // True when the builder found no error and no conflict.
    bool IsClean() const { return mbClean; }
    // True when the build found no error (conflicts resolved or none): the
    // tables are whole and a parser can use them.
    bool HasTables() const { return mbTables; }

    const GrammarTables& Tables() const { return moTables; }
    const LalrAutomaton& Automaton() const { return moAutomaton; }
    std::int32_t StateCount() const { return static_cast<std::int32_t>(moAutomaton.states.size()); }
    // The added rule "(Start) ::= <start symbol>", one past the grammar's rules.
    std::int32_t StartRule() const { return moAutomaton.startRule; }
    // A symbol as a rule writes it: "'+'", "<E>", "(EOF)"; "?" out of range.
    std::string SymbolName(std::int32_t lSymbol) const;
    bool IsTerminal(std::int32_t lSymbol) const;

    tStateView State(std::int32_t lState, std::int32_t lLookahead = -1) const;

    // The table's columns: the terminals (end of file included), then the
    // nonterminals, each group by symbol index.
    const std::vector<std::int32_t>& Columns() const { return mtColumns; }
    std::int32_t TerminalColumns() const { return mlTerminalColumns; }
    // The column of a symbol, -1 when it has none.
    std::int32_t ColumnOf(std::int32_t lSymbol) const;
    // A cell's actions, the chosen one first; empty for an error entry or a cell
    // out of range.
    const std::vector<tCellAction>& Cell(std::int32_t lState, std::int32_t lColumn) const;
    // "s4", "r2", "acc", a goto's state "7"; a conflict's actions joined by "/"
    // ("s4/r2"); "" for an error entry.
    std::string CellText(std::int32_t lState, std::int32_t lColumn) const;
    // "shift to state 4", "reduce by rule 2 <E> ::= <T>", "accept", "go to state 7".
    std::string ActionText(const tCellAction& oAction) const;
    // The states with a conflicting cell, ascending.
    std::vector<std::int32_t> ConflictStates() const;
    // The automaton's conflicts: one per state and lookahead, by state, then
    // lookahead, each with all its actions and the one the resolution chose.
    const std::vector<LalrAutomaton::Conflict>& Conflicts() const { return moAutomaton.conflicts; }
    // A table action as a cell's action (bChosen as given).
    static tCellAction CellAction(const GrammarTables::Action& oAction, bool bChosen = true);
    // The counterexample of Conflicts()[lConflict], searched for on the first
    // call (a bounded search, up to a few tenths of a second) and kept; an empty
    // one out of range.
    const Counterexample& ConflictExample(std::size_t lConflict) const;
    // The error catalogue of the tables (conflicts resolved), built on the first
    // call (about half a second for the dialect's grammar) and kept; empty when
    // the grammar has no tables.
    const ErrorCatalogue& ErrorStates() const;

    const tGrammarSets& Sets() const { return moSets; }

    // The automaton in DOT (tools/GrammarDot.h); a neighbourhood's states with
    // edges to states left out are drawn dashed; state N's node has the id "stateN".
    std::string Dot(const tDotRequest& oRequest) const;
    // The tokenizer's DFA in DOT (tools/GrammarDot.h), as nbxgram --dot dfa writes it.
    std::string DfaDot() const;
    // The states within lRadius edges of lCentre, either way along an edge, ascending;
    // with lMaxStates >= 0, only that many of them, the nearest (ties by state number).
    std::vector<std::int32_t> Neighbourhood(std::int32_t lCentre, std::int32_t lRadius,
                                            std::int32_t lMaxStates = -1) const;

    // Per step of a parse with these tables (recorded with stacks): "" or, for
    // a step taken in a conflicting cell, what the resolution chose over what:
    // "conflict resolved: shift over reduce by rule 0".
    std::vector<std::string> ResolvedStepNotes(const std::vector<ParseStep>& tSteps) const;

    // Where the walk stands: the state on top of the stack before the next step
    // (after the last step once all are taken), and that step's look-ahead.
    // All -1 for a walk with no steps or steps recorded without their stacks.
    tWalkPlace WalkPlace(const cParseStepper& oStepper) const;

private:
    void MakeTable();

    GrammarTables moTables;
    LalrAutomaton moAutomaton;
    tGrammarSets moSets;
    bool mbClean = false;
    bool mbTables = false;
    std::vector<std::int32_t> mtColumns;
    std::vector<std::int32_t> mtColumnOf;  // per symbol, -1 for none
    std::int32_t mlTerminalColumns = 0;
    std::vector<std::vector<std::vector<tCellAction>>> mtCells;  // state, column
    std::vector<std::pair<std::int32_t, std::int32_t>> mtPathFrom;  // per state: previous state, symbol
    mutable std::vector<std::optional<Counterexample>> mtExamples;     // per conflict, once found
    mutable std::optional<ErrorCatalogue> moErrors;
};

}  // namespace nbx
