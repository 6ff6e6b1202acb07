/*
 * Turns the text of a grammar into parser tables and, through BuildFile, into a table file. The
 * source is read into a definition, whose symbols and rules are laid out in the tables first,
 * because the DFA and LALR builders that fill in the rest are handed those symbol indices and rule
 * lines. The steps append to one shared list of diagnostics, where warnings let the build go on
 * and an error makes it fail. Format turns that list into text.
 */
#include "tools/GrammarBuilder.h"

#include "grammar/TableFile.h"
#include "tools/DfaBuilder.h"
#include "tools/GrammarReader.h"
#include "tools/LalrBuilder.h"

namespace nbx {

namespace {

// Every table index and record length of the file format is a signed 16-bit number.
constexpr std::size_t kMaxIndex = 32767;

// Looks only at entries from index from on, so errors the caller's list already held do not count.
bool HasError(const std::vector<GrammarDiagnostic>& diagnostics, std::size_t from) {
    for (std::size_t i = from; i < diagnostics.size(); ++i)
        if (!diagnostics[i].warning) return true;
    return false;
}

// Symbols and rules in table order: EOF, Error, terminals, nonterminals.
void AssembleSymbols(const GrammarDefinition& def, GrammarTables& tables, std::vector<int>& terminalSymbol,
                     std::vector<int>& ruleLines) {
    tables.name = def.name;
    tables.version = def.version;
    tables.author = def.author;
    tables.about = def.about;
    tables.caseSensitive = def.caseSensitive;
    tables.symbols = {{"EOF", kSymbolEnd}, {"Error", kSymbolError}};
    for (const TerminalDef& t : def.terminals) {
        // The size before the push is the index the terminal is about to get: 2 for the first,
        // after EOF at 0 and Error at 1.
        terminalSymbol.push_back(static_cast<int>(tables.symbols.size()));
        tables.symbols.push_back({t.name, t.kind});
    }
    // Nonterminals follow the terminals in one block, so adding this offset turns a definition
    // index into a table index. With 3 terminals it is 5, and nonterminal 1 becomes symbol 6.
    const int firstNonterminal = static_cast<int>(tables.symbols.size());
    for (const NonterminalDef& n : def.nonterminals) tables.symbols.push_back({n.name, kSymbolNonterminal});
    tables.startSymbol = firstNonterminal + def.startNonterminal;
    for (const RuleDef& r : def.rules) {
        GrammarTables::Rule rule;
        rule.nonterminal = firstNonterminal + r.lhs;
        for (const RuleDef::Item& item : r.rhs)
            rule.symbols.push_back(item.terminal ? terminalSymbol[static_cast<std::size_t>(item.index)]
                                                 : firstNonterminal + item.index);
        tables.rules.push_back(std::move(rule));
        // Pushed in step with tables.rules, so that ruleLines[i] is the source line of rule i.
        ruleLines.push_back(r.line);
    }
}

// Terminals no rule uses and nonterminals the start symbol never reaches are usually slips.
void WarnUnused(const GrammarDefinition& def, std::vector<GrammarDiagnostic>& diagnostics) {
    std::vector<bool> terminalUsed(def.terminals.size(), false);
    std::vector<bool> reached(def.nonterminals.size(), false);
    std::vector<int> work{def.startNonterminal};
    reached[static_cast<std::size_t>(def.startNonterminal)] = true;
    while (!work.empty()) {
        const int n = work.back();
        work.pop_back();
        for (const RuleDef& r : def.rules) {
            if (r.lhs != n) continue;
            for (const RuleDef::Item& item : r.rhs) {
                if (item.terminal) {
                    terminalUsed[static_cast<std::size_t>(item.index)] = true;
                } else if (!reached[static_cast<std::size_t>(item.index)]) {
                    // Marked when queued, not when taken out, so a nonterminal enters the work
                    // list at most once and recursive rules cannot keep the loop going.
                    reached[static_cast<std::size_t>(item.index)] = true;
                    work.push_back(item.index);
                }
            }
        }
    }
    // Terminals of another kind are skipped, since no warning is wanted for them when the rules
    // leave them out.
    for (std::size_t i = 0; i < def.terminals.size(); ++i)
        if (def.terminals[i].kind == kSymbolTerminal && !terminalUsed[i])
            diagnostics.push_back({def.terminals[i].line, "terminal '" + def.terminals[i].name +
                                                              "' is not used by any rule reachable from the start symbol", true});
    for (std::size_t i = 0; i < def.nonterminals.size(); ++i)
        if (!reached[i])
            diagnostics.push_back({def.nonterminals[i].line, "nonterminal <" + def.nonterminals[i].name +
                                                                 "> cannot be reached from the start symbol", true});
}

bool CheckSizes(const GrammarTables& tables, std::vector<GrammarDiagnostic>& diagnostics) {
    auto check = [&](std::size_t count, const char* what) {
        if (count <= kMaxIndex) return true;
        diagnostics.push_back({0, std::string("too many ") + what + " for the table format (" + std::to_string(count) +
                                      ", at most " + std::to_string(kMaxIndex) + ")", false});
        return false;
    };
    // The && chain stops at the first limit exceeded, so one call reports at most one error.
    bool ok = check(tables.symbols.size(), "symbols") && check(tables.charSets.size(), "character sets") &&
              check(tables.rules.size(), "rules") && check(tables.dfaStates.size(), "DFA states") &&
              check(tables.lalrStates.size(), "LALR states");
    // A record's entry count is 16-bit as well: kind, fixed fields, then the list.
    for (const auto& r : tables.rules) ok = ok && check(4 + r.symbols.size(), "symbols in one rule");
    // 10920 edges give 5 + 32760 = 32765 entries, which fits; one more gives 32768, which does
    // not.
    for (const auto& d : tables.dfaStates) ok = ok && check(5 + 3 * d.edges.size(), "entries in one DFA state");
    for (const auto& l : tables.lalrStates) ok = ok && check(3 + 4 * l.size(), "entries in one LALR state");
    return ok;
}

}  // namespace

bool GrammarBuilder::BuildTables(std::string_view source, GrammarTables& tables,
                                 std::vector<GrammarDiagnostic>& diagnostics, LalrAutomaton* automaton,
                                 Conflicts conflicts) {
    // Cleared before anything can fail, so results of an earlier build never remain. After a
    // failure the tables may be partly filled.
    tables = GrammarTables{};
    if (automaton) *automaton = LalrAutomaton{};
    const std::size_t first = diagnostics.size();
    GrammarDefinition def;
    if (!GrammarReader().Read(source, def, diagnostics)) return false;

    std::vector<int> terminalSymbol;
    std::vector<int> ruleLines;
    AssembleSymbols(def, tables, terminalSymbol, ruleLines);
    // The state lists are still empty here, so this checks symbols and rules before the builders
    // work with their indices.
    if (!CheckSizes(tables, diagnostics)) return false;
    WarnUnused(def, diagnostics);

    const bool dfaOk = DfaBuilder().Build(def.terminals, terminalSymbol, tables, diagnostics);
    // Runs even when the DFA failed, so one build reports the problems of both.
    const bool lalrOk = LalrBuilder().Build(tables, ruleLines, 0, diagnostics, automaton, conflicts == Conflicts::Resolve);
    // The second size check covers the character sets and states the builders have added.
    if (!dfaOk || !lalrOk || !CheckSizes(tables, diagnostics)) return false;
    return !HasError(diagnostics, first);
}

std::string GrammarBuilder::Format(const std::vector<GrammarDiagnostic>& diagnostics, std::string_view sourceName) {
    std::string out;
    for (const GrammarDiagnostic& d : diagnostics) {
        out += sourceName;
        if (d.line > 0) out += ":" + std::to_string(d.line);
        out += d.warning ? ": warning: " : ": error: ";
        out += d.text;
        out += '\n';
    }
    return out;
}

bool GrammarBuilder::BuildFile(std::string_view source, const std::string& outPath, std::string& messages,
                               std::string_view sourceName) {
    GrammarTables tables;
    std::vector<GrammarDiagnostic> diagnostics;
    const bool ok = BuildTables(source, tables, diagnostics);
    // Replaces what messages held, and is set before the result is tested, so warnings reach the
    // caller on success too.
    messages = Format(diagnostics, sourceName);
    if (!ok) return false;
    std::string error;
    if (!WriteTableFile(tables, outPath, error)) {
        messages += outPath + ": error: " + error + "\n";
        return false;
    }
    return true;
}

}  // namespace nbx
