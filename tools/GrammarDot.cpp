/*
 * Renders the finished tables as Graphviz text, one graph for the DFA and one for the LALR
 * automaton. Both functions write nodes first and edges after, and pass names, sets and items
 * through Escape so that they cannot end a quoted label early.
 */
#include "tools/GrammarDot.h"

#include "tools/LalrExplain.h"
#include "tools/TableText.h"

namespace nbx {

namespace {

std::string Quoted(std::string_view text) { return "\"" + GrammarDot::Escape(text) + "\""; }

}  // namespace

std::string GrammarDot::Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A name such as a"b becomes a\"b.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            // Graphviz reads \l as a line break that left-aligns the line before it.
            out += "\\l";
        } else {
            out += c;
        }
    }
    return out;
}

std::string GrammarDot::Dfa(const GrammarTables& tables) {
    std::string out = "digraph DFA {\n  rankdir=LR;\n  node [shape=circle];\n  start [shape=point];\n";
    out += "  start -> " + std::to_string(tables.initialDfaState) + ";\n";
    // Only accepting states need a line here; the others appear through their edges, with the
    // default circle and their number as label.
    for (std::size_t s = 0; s < tables.dfaStates.size(); ++s) {
        const auto& state = tables.dfaStates[s];
        if (state.acceptSymbol >= 0)
            out += "  " + std::to_string(s) + " [shape=doublecircle, label=\"" + std::to_string(s) + "\\n" +
                   Escape(LalrExplain::SymbolAt(tables, state.acceptSymbol)) + "\"];\n";
    }
    for (std::size_t s = 0; s < tables.dfaStates.size(); ++s) {
        for (const auto& edge : tables.dfaStates[s].edges) {
            // A set index outside charSets is drawn as "?" instead of being used to read the
            // vector.
            const std::string set = edge.charSet >= 0 && static_cast<std::size_t>(edge.charSet) < tables.charSets.size()
                                        ? TableText::CharSetText(tables.charSets[static_cast<std::size_t>(edge.charSet)])
                                        : "?";
            out += "  " + std::to_string(s) + " -> " + std::to_string(edge.target) + " [label=" + Quoted(set) + "];\n";
        }
    }
    return out + "}\n";
}

// States and edges come from automaton but accept actions from tables, so both must number the
// states alike.
std::string GrammarDot::Lalr(const GrammarTables& tables, const LalrAutomaton& automaton) {
    std::string out = "digraph LALR {\n  node [shape=box];\n  start [shape=point];\n  start -> " +
                      std::to_string(tables.initialLalrState) + ";\n";
    bool accepts = false;
    for (std::size_t s = 0; s < automaton.states.size(); ++s) {
        // Uses plain newlines, which Quoted turns into \l. Writing \l here would have its
        // backslash doubled.
        std::string label = "State " + std::to_string(s) + "\n";
        for (const LalrAutomaton::Item& item : automaton.states[s].items)
            label += TableText::ItemText(tables, item.rule, item.dot) + "  " + LalrExplain::Lookaheads(tables, item) + "\n";
        out += "  " + std::to_string(s) + " [label=" + Quoted(label) + "];\n";
    }
    for (std::size_t s = 0; s < automaton.states.size(); ++s) {
        for (const auto& [symbol, target] : automaton.states[s].edges)
            out += "  " + std::to_string(s) + " -> " + std::to_string(target) + " [label=" +
                   Quoted(LalrExplain::SymbolAt(tables, symbol)) + "];\n";
        // Guards the lookup in case the tables hold fewer states than the automaton.
        if (s < tables.lalrStates.size())
            for (const GrammarTables::Action& action : tables.lalrStates[s])
                if (action.action == kActionAccept) {
                    out += "  " + std::to_string(s) + " -> accept [label=" + Quoted(LalrExplain::SymbolAt(tables, action.symbol)) + "];\n";
                    accepts = true;
                }
    }
    // Declared only when an edge leads to it; otherwise a loose accept node would be drawn.
    if (accepts) out += "  accept [shape=plaintext];\n";
    return out + "}\n";
}

}  // namespace nbx
