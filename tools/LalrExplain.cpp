/*
 * Turns one parser state into text by joining two structures indexed by the same state number: the
 * automaton gives items, lookaheads and conflicts, the tables give symbol names and actions. State
 * drives the work, passing items to Lookaheads and actions to ActionText, which both name symbols
 * through SymbolAt.
 */
#include "tools/LalrExplain.h"

#include "tools/TableText.h"

namespace nbx {

std::string LalrExplain::SymbolAt(const GrammarTables& tables, int s) {
    if (s < 0 || static_cast<std::size_t>(s) >= tables.symbols.size()) return "?";
    const auto& symbol = tables.symbols[static_cast<std::size_t>(s)];
    return SymbolText(symbol.name, symbol.kind);
}

std::string LalrExplain::Lookaheads(const GrammarTables& tables, const LalrAutomaton::Item& item) {
    std::string out = "{";
    // The space goes before each lookahead but the first, so an empty list gives "{}".
    for (std::size_t i = 0; i < item.lookaheads.size(); ++i)
        out += (i > 0 ? " " : "") + SymbolAt(tables, item.lookaheads[i]);
    return out + "}";
}

std::string LalrExplain::ActionText(const GrammarTables& tables, const GrammarTables::Action& action) {
    std::string out = SymbolAt(tables, action.symbol) + "  ";
    switch (action.action) {
        case kActionShift: return out + "shift " + std::to_string(action.target);
        case kActionReduce:
            return out + "reduce " + std::to_string(action.target) + " " + TableText::RuleText(tables, action.target);
        case kActionGoto: return out + "goto " + std::to_string(action.target);
        case kActionAccept: return out + "accept";
        // An unlisted action code is printed as raw numbers, so the entry still shows.
        default: return out + "action " + std::to_string(action.action) + " " + std::to_string(action.target);
    }
}

std::string LalrExplain::State(const GrammarTables& tables, const LalrAutomaton& automaton, int state) {
    if (state < 0 || static_cast<std::size_t>(state) >= automaton.states.size()) return "";
    const LalrAutomaton::State& s = automaton.states[static_cast<std::size_t>(state)];
    std::string out = "State " + std::to_string(state) + "\n";
    bool kernel = true;
    out += "  Kernel items\n";
    for (const LalrAutomaton::Item& item : s.items) {
        // The flag drops at the first non-kernel item, so the heading appears once. This relies on
        // kernel items coming first: a later one would be listed under "Closure items".
        if (kernel && !item.kernel) {
            out += "  Closure items\n";
            kernel = false;
        }
        out += "    " + TableText::ItemText(tables, item.rule, item.dot) + "  " + Lookaheads(tables, item) + "\n";
    }
    out += "  Actions\n";
    // The table is bounds-checked separately from the automaton; a state without a row ends at the
    // "Actions" heading.
    if (static_cast<std::size_t>(state) < tables.lalrStates.size())
        for (const GrammarTables::Action& action : tables.lalrStates[static_cast<std::size_t>(state)]) {
            const LalrAutomaton::Conflict* conflict = automaton.ConflictAt(state, action.symbol);
            if (conflict == nullptr) {
                out += "    " + ActionText(tables, action) + "\n";
                continue;
            }
            // The conflict's list replaces the table's single action. chosen indexes it: with
            // shift 4, reduce 2 and chosen 0, shift 4 is marked taken.
            for (std::size_t i = 0; i < conflict->actions.size(); ++i)
                out += "    " + ActionText(tables, conflict->actions[i]) +
                       (static_cast<int>(i) == conflict->chosen ? "  [conflict: taken]\n" : "  [conflict: not taken]\n");
        }
    return out;
}

}  // namespace nbx
