#include "tools/ErrorCatalogue.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "tools/LalrExplain.h"

namespace nbx {

namespace {

// The table's parser on stacks of states: feeds one token, reducing as the table says.
class Runner {
public:
    explicit Runner(const GrammarTables& tables) : mTables(tables) {
        mActions.resize(tables.lalrStates.size());
        for (std::size_t s = 0; s < tables.lalrStates.size(); ++s)
            for (const GrammarTables::Action& a : tables.lalrStates[s]) mActions[s][a.symbol] = a;
    }
    enum class Outcome { Shifted, Accepted, Error };
    // On Error, errorState is the state on top when the token found no action.
    Outcome Feed(std::vector<int>& stack, int token, int& errorState) const {
        // A sound table reduces at most as often as there are rules between shifts; the
        // bound only keeps a damaged table from looping.
        const std::size_t limit = 4 * (mTables.rules.size() + 1) * (stack.size() + 1);
        for (std::size_t guard = 0; guard < limit; ++guard) {
            const auto& row = mActions[static_cast<std::size_t>(stack.back())];
            const auto it = row.find(token);
            if (it == row.end()) {
                errorState = stack.back();
                return Outcome::Error;
            }
            const GrammarTables::Action& a = it->second;
            if (a.action == kActionShift) {
                stack.push_back(a.target);
                return Outcome::Shifted;
            }
            if (a.action == kActionAccept) return Outcome::Accepted;
            if (a.action != kActionReduce) break;
            const GrammarTables::Rule& rule = mTables.rules[static_cast<std::size_t>(a.target)];
            if (rule.symbols.size() >= stack.size()) break;
            stack.resize(stack.size() - rule.symbols.size());
            const auto& from = mActions[static_cast<std::size_t>(stack.back())];
            const auto go = from.find(rule.nonterminal);
            if (go == from.end() || go->second.action != kActionGoto) break;
            stack.push_back(go->second.target);
        }
        errorState = stack.back();
        return Outcome::Error;
    }

private:
    const GrammarTables& mTables;
    std::vector<std::map<int, GrammarTables::Action>> mActions;
};

}  // namespace

ErrorCatalogue ErrorCatalogue::Build(const GrammarTables& tables) {
    ErrorCatalogue catalogue;
    const std::size_t states = tables.lalrStates.size();
    if (states == 0) return catalogue;
    std::vector<int> terminals;  // what a tokenizer can hand the parser: terminals and end of file
    for (std::size_t s = 0; s < tables.symbols.size(); ++s)
        if (tables.symbols[s].kind == kSymbolTerminal || tables.symbols[s].kind == kSymbolEnd)
            terminals.push_back(static_cast<int>(s));

    // The states that lack an action for some terminal: only they can meet an error.
    std::vector<std::set<int>> expected(states);
    std::size_t candidates = 0;
    for (std::size_t s = 0; s < states; ++s) {
        for (const GrammarTables::Action& a : tables.lalrStates[s])
            if (std::binary_search(terminals.begin(), terminals.end(), a.symbol)) expected[s].insert(a.symbol);
        if (expected[s].size() < terminals.size()) ++candidates;
    }

    // Breadth first over the parser's configurations, so each state is first met with a
    // shortest input. A configuration is the state stack after a shift; its input is kept
    // as a link to the configuration before it and the token shifted.
    struct Config {
        std::vector<int> stack;
        int parent;
        int token;
    };
    const Runner runner(tables);
    std::vector<Config> configs{{{tables.initialLalrState}, -1, -1}};
    std::set<std::vector<int>> seen{configs.front().stack};
    std::vector<int> firstFound(states, -1);  // the configuration the state's error was met from
    std::vector<std::set<int>> unexpected(states);
    std::size_t found = 0;
    std::size_t head = 0;
    for (; head < configs.size() && found < candidates; ++head) {
        for (int token : terminals) {
            std::vector<int> stack = configs[head].stack;
            int errorState = -1;
            const auto outcome = runner.Feed(stack, token, errorState);
            if (outcome == Runner::Outcome::Error) {
                const auto s = static_cast<std::size_t>(errorState);
                if (firstFound[s] < 0) {
                    firstFound[s] = static_cast<int>(head);
                    ++found;
                }
                unexpected[s].insert(token);
            } else if (outcome == Runner::Outcome::Shifted && configs.size() < kMaxConfigurations &&
                       stack.size() <= states + 1 && seen.insert(stack).second) {
                configs.push_back({std::move(stack), static_cast<int>(head), token});
            }
        }
    }
    catalogue.complete = found == candidates || head == configs.size();

    for (std::size_t s = 0; s < states; ++s) {
        if (firstFound[s] < 0) continue;
        Entry entry;
        entry.state = static_cast<int>(s);
        for (int c = firstFound[s]; c >= 0 && configs[static_cast<std::size_t>(c)].token >= 0;
             c = configs[static_cast<std::size_t>(c)].parent)
            entry.input.push_back(configs[static_cast<std::size_t>(c)].token);
        std::reverse(entry.input.begin(), entry.input.end());
        entry.expected.assign(expected[s].begin(), expected[s].end());
        entry.unexpected.assign(unexpected[s].begin(), unexpected[s].end());
        catalogue.entries.push_back(std::move(entry));
    }
    return catalogue;
}

std::string ErrorCatalogue::Text(const GrammarTables& tables, const ErrorCatalogue& catalogue) {
    std::string out;
    auto symbols = [&](const std::vector<int>& list) {
        std::string s;
        for (int x : list) s += " " + LalrExplain::SymbolAt(tables, x);
        return s;
    };
    for (const Entry& e : catalogue.entries) {
        out += "State " + std::to_string(e.state) + ": " +
               (e.input.empty() ? std::string("at the start") : "after" + symbols(e.input)) + "\n";
        out += "  expected:" + (e.expected.empty() ? std::string(" nothing") : symbols(e.expected)) + "\n";
    }
    if (!catalogue.complete)
        out += "(the search stopped after " + std::to_string(kMaxConfigurations) +
               " parser configurations; states met only with longer inputs are not listed)\n";
    return out;
}

}  // namespace nbx
