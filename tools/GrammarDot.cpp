/*
 * Turns a grammar's tables into DOT text by appending statements to one string, with the state
 * nodes ahead of the edges between them. Dfa needs the tables alone, while Lalr takes items and
 * edges from the automaton but symbol names and accept actions from the tables, so both arguments
 * must describe the same grammar and state numbering. Grammar text passes through Escape, directly
 * or by way of Quoted, before it lands between quotes. No state is kept between calls.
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
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            // A label whose last line also ends in '\n' gets that line left-aligned too, which is
            // why Lalr ends each line of a label this way.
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
    for (std::size_t s = 0; s < tables.dfaStates.size(); ++s) {
        const auto& state = tables.dfaStates[s];
        // Only accepting states need a node statement; the others appear through their edges as
        // default circles labelled with their number. The line break after the number is written
        // outside Escape, which would double its backslash.
        if (state.acceptSymbol >= 0)
            out += "  " + std::to_string(s) + " [shape=doublecircle, label=\"" + std::to_string(s) + "\\n" +
                   Escape(LalrExplain::SymbolAt(tables, state.acceptSymbol)) + "\"];\n";
    }
    for (std::size_t s = 0; s < tables.dfaStates.size(); ++s) {
        for (const auto& edge : tables.dfaStates[s].edges) {
            // An edge whose character set index is outside the table is still drawn, labelled "?".
            const std::string set = edge.charSet >= 0 && static_cast<std::size_t>(edge.charSet) < tables.charSets.size()
                                        ? TableText::CharSetText(tables.charSets[static_cast<std::size_t>(edge.charSet)])
                                        : "?";
            out += "  " + std::to_string(s) + " -> " + std::to_string(edge.target) + " [label=" + Quoted(set) + "];\n";
        }
    }
    return out + "}\n";
}

std::string GrammarDot::Lalr(const GrammarTables& tables, const LalrAutomaton& automaton) {
    return Lalr(tables, automaton, LalrDotOptions{});
}

std::string GrammarDot::Lalr(const GrammarTables& tables, const LalrAutomaton& automaton, const LalrDotOptions& options) {
    const std::size_t count = automaton.states.size();
    // With no states asked for, every flag starts true. Otherwise all start false and the loop
    // sets those listed, so duplicates do no harm and numbers out of range are ignored.
    std::vector<bool> drawn(count, options.states.empty());
    for (int s : options.states)
        if (s >= 0 && static_cast<std::size_t>(s) < count) drawn[static_cast<std::size_t>(s)] = true;
    // A state with an edge to or from a state left out is dashed.
    std::vector<bool> cut(count, false);
    for (std::size_t s = 0; s < count; ++s)
        for (const auto& edge : automaton.states[s].edges) {
            const auto t = static_cast<std::size_t>(edge.second);
            // Only an edge with exactly one end drawn gets past this test, and the next two lines
            // mark that end. With edges 0 -> 1 -> 2 and only state 1 drawn, both edges mark state
            // 1.
            if (t >= count || drawn[s] == drawn[t]) continue;
            cut[s] = cut[s] || drawn[s];
            cut[t] = cut[t] || drawn[t];
        }
    // An initial state outside the automaton falls back to the flag of state 0; the count test
    // comes first because an empty automaton has no flag to read.
    const bool start = count > 0 && drawn[static_cast<std::size_t>(tables.initialLalrState) < count
                                              ? static_cast<std::size_t>(tables.initialLalrState)
                                              : 0];
    std::string out = "digraph LALR {\n  node [shape=box];\n";
    if (start) out += "  start [shape=point];\n  start -> " + std::to_string(tables.initialLalrState) + ";\n";
    bool accepts = false;
    for (std::size_t s = 0; s < count; ++s) {
        if (!drawn[s]) continue;
        std::string label = "State " + std::to_string(s) + "\n";
        // With maxLookaheads at 3, a set of three is written whole and a set of four becomes "{4
        // terminals}".
        for (const LalrAutomaton::Item& item : automaton.states[s].items)
            if (options.allItems || item.kernel)
                label += TableText::ItemText(tables, item.rule, item.dot) + "  " +
                         (options.maxLookaheads >= 0 && item.lookaheads.size() > static_cast<std::size_t>(options.maxLookaheads)
                              ? "{" + std::to_string(item.lookaheads.size()) + " terminals}"
                              : LalrExplain::Lookaheads(tables, item)) +
                         "\n";
        const bool lit = static_cast<int>(s) == options.current;
        std::string style;
        // Both looks share one style attribute as a comma-separated list: a current state that is
        // also cut gets "filled,bold,dashed".
        if (lit || cut[s])
            style = std::string(", style=\"") + (lit ? "filled,bold" : "") + (lit && cut[s] ? "," : "") +
                    (cut[s] ? "dashed" : "") + "\"" + (lit ? ", fillcolor=\"#ffe08a\"" : "");
        if (options.ids) style += ", id=\"state" + std::to_string(s) + "\"";
        out += "  " + std::to_string(s) + " [label=" + Quoted(label) + style + "];\n";
    }
    for (std::size_t s = 0; s < count; ++s) {
        if (!drawn[s]) continue;
        for (const auto& [symbol, target] : automaton.states[s].edges)
            if (target >= 0 && static_cast<std::size_t>(target) < count && drawn[static_cast<std::size_t>(target)])
                out += "  " + std::to_string(s) + " -> " + std::to_string(target) + " [label=" +
                       Quoted(LalrExplain::SymbolAt(tables, symbol)) + "];\n";
        // Accepting is an action of the table and not a goto edge of the automaton, so it is
        // looked up separately.
        if (s < tables.lalrStates.size())
            for (const GrammarTables::Action& action : tables.lalrStates[s])
                if (action.action == kActionAccept) {
                    out += "  " + std::to_string(s) + " -> accept [label=" + Quoted(LalrExplain::SymbolAt(tables, action.symbol)) + "];\n";
                    accepts = true;
                }
    }
    // The node is declared only once an edge leads to it, so a partial drawing without an
    // accepting state shows no stray "accept".
    if (accepts) out += "  accept [shape=plaintext];\n";
    return out + "}\n";
}

}  // namespace nbx
