#include "tools/Counterexample.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <tuple>

#include "tools/LalrExplain.h"
#include "tools/TableText.h"

namespace nbx {

namespace {

// What the search needs of the grammar: rules by left side, FIRST sets and nullable
// nonterminals, the automaton's edges by state.
class Search {
public:
    Search(const GrammarTables& tables, const LalrAutomaton& automaton) : mTables(tables), mAutomaton(automaton) {
        mSymbols = tables.symbols.size();
        for (std::size_t s = 0; s < mSymbols; ++s)
            if (tables.symbols[s].kind == kSymbolEnd) { mEnd = static_cast<int>(s); break; }
        mRulesOf.assign(mSymbols, {});
        for (std::size_t r = 0; r < tables.rules.size(); ++r)
            mRulesOf[static_cast<std::size_t>(tables.rules[r].nonterminal)].push_back(static_cast<int>(r));
        mEdges.resize(automaton.states.size());
        for (std::size_t s = 0; s < automaton.states.size(); ++s)
            for (const auto& [symbol, target] : automaton.states[s].edges) mEdges[s][symbol] = target;
        mNullable.assign(mSymbols, false);
        mFirst.assign(mSymbols, std::vector<bool>(mSymbols, false));
        for (std::size_t s = 0; s < mSymbols; ++s)
            if (!IsNonterminal(static_cast<int>(s))) mFirst[s][s] = true;
        for (bool changed = true; changed;) {
            changed = false;
            for (const GrammarTables::Rule& rule : tables.rules) {
                const auto lhs = static_cast<std::size_t>(rule.nonterminal);
                bool all = true;
                for (int x : rule.symbols) {
                    for (std::size_t t = 0; t < mSymbols; ++t)
                        if (mFirst[static_cast<std::size_t>(x)][t] && !mFirst[lhs][t]) mFirst[lhs][t] = changed = true;
                    if (!mNullable[static_cast<std::size_t>(x)]) { all = false; break; }
                }
                if (all && !mNullable[lhs]) mNullable[lhs] = changed = true;
            }
        }
        // The complete items of each state: the reductions it can make.
        mComplete.resize(automaton.states.size());
        for (std::size_t s = 0; s < automaton.states.size(); ++s)
            for (const LalrAutomaton::Item& item : automaton.states[s].items)
                if (static_cast<std::size_t>(item.dot) == RuleLength(item.rule)) mComplete[s].push_back(&item);
    }

    // budget: the parser steps the search may still take; what it takes is subtracted.
    Counterexample Run(const LalrAutomaton::Conflict& conflict, std::size_t& budget) {
        mConflict = &conflict;
        mSpent = 0;
        mBudget = std::min(budget, Counterexample::kMaxSearchSteps);
        const Counterexample example = Find();
        budget -= std::min(budget, mSpent);
        return example;
    }

private:
    Counterexample Find() {
        Counterexample example;
        example.state = mConflict->state;
        example.lookahead = mConflict->lookahead;
        if (mConflict->actions.size() < 2) return example;
        example.firstAction = mConflict->actions[0];
        example.secondAction = mConflict->actions[1];
        if (Unifying(example)) return example;
        NonUnifying(example);
        return example;
    }

    struct Node {
        int symbol;
        int rule;
        std::vector<int> children;
    };
    struct Config {
        std::vector<std::pair<int, int>> stack;  // state, node; the bottom has node -1
        std::size_t pos = 0;
        int choice = -1;  // which of the conflict's two actions was taken where it stands
        std::size_t choiceAt = 0;
    };

    bool IsNonterminal(int s) const { return mTables.symbols[static_cast<std::size_t>(s)].kind == kSymbolNonterminal; }
    std::size_t RuleLength(int rule) const {
        return rule == mAutomaton.startRule ? 1 : mTables.rules[static_cast<std::size_t>(rule)].symbols.size();
    }
    int Target(int state, int symbol) const {
        const auto& edges = mEdges[static_cast<std::size_t>(state)];
        const auto it = edges.find(symbol);
        return it == edges.end() ? -1 : it->second;
    }
    // Whether an item with these lookaheads may be reduced with x next: x itself for a
    // terminal; for a nonterminal, a terminal x can begin, or anything when x can vanish.
    bool Admits(const std::vector<int>& lookaheads, int x) const {
        if (!IsNonterminal(x)) return std::binary_search(lookaheads.begin(), lookaheads.end(), x);
        if (mNullable[static_cast<std::size_t>(x)]) return true;
        return std::any_of(lookaheads.begin(), lookaheads.end(),
                           [&](int t) { return mFirst[static_cast<std::size_t>(x)][static_cast<std::size_t>(t)]; });
    }

    Derivation Tree(int node) const {
        const Node& n = mNodes[static_cast<std::size_t>(node)];
        Derivation d{n.symbol, n.rule, false, {}};
        for (int c : n.children) d.children.push_back(Tree(c));
        return d;
    }

    // All parses of the form with every action the items allow, the conflict's cell
    // taking only its two actions the first time it is met; true when one parse by each
    // action at the same place accepts.
    bool TryForm(const std::vector<int>& form, Counterexample& example) {
        mNodes.clear();
        std::map<std::size_t, std::pair<int, int>> accepted;  // choiceAt -> root by choice 0, by choice 1
        std::deque<Config> work(1);  // breadth first: the fewest actions first
        work[0].stack.emplace_back(0, -1);
        std::size_t steps = 0;
        while (!work.empty() && steps++ < Counterexample::kMaxParseSteps && mSpent++ < mBudget) {
            Config config = std::move(work.front());
            work.pop_front();
            const int x = config.pos < form.size() ? form[config.pos] : mEnd;
            const int top = config.stack.back().first;
            // The conflict is met with its lookahead next, or a nonterminal that begins with it.
            const bool atConflict = config.choice < 0 && top == mConflict->state &&
                                    (x == mConflict->lookahead ||
                                     (IsNonterminal(x) && mFirst[static_cast<std::size_t>(x)][static_cast<std::size_t>(mConflict->lookahead)]));
            // The actions to try: -1 for the shift or goto on x, else a rule to reduce.
            std::vector<int> moves;
            if (x != mEnd && Target(top, x) >= 0) moves.push_back(-1);
            for (const LalrAutomaton::Item* item : mComplete[static_cast<std::size_t>(top)])
                if (Admits(item->lookaheads, x)) moves.push_back(item->rule);
            for (int move : moves) {
                int choice = config.choice;
                if (atConflict) {
                    choice = -1;
                    for (int c = 0; c < 2; ++c) {
                        const GrammarTables::Action& a = mConflict->actions[static_cast<std::size_t>(c)];
                        const int rule = a.action == kActionShift ? -1 : a.action == kActionAccept ? mAutomaton.startRule : a.target;
                        if (rule == move) choice = c;
                    }
                    if (choice < 0) continue;
                }
                // Empty rules could be reduced without end; a derivation of the form needs
                // no stack much deeper than the form.
                if (move != -1 && RuleLength(move) == 0 && config.stack.size() > form.size() + kStackSlack) continue;
                Config next = config;
                if (atConflict) {
                    next.choice = choice;
                    next.choiceAt = config.pos;
                }
                if (move == -1) {
                    mNodes.push_back({x, -1, {}});
                    next.stack.emplace_back(Target(top, x), static_cast<int>(mNodes.size()) - 1);
                    ++next.pos;
                    work.push_back(std::move(next));
                    continue;
                }
                if (move == mAutomaton.startRule) {
                    if (x != mEnd || next.stack.size() != 2 || next.choice < 0) continue;
                    auto& roots = accepted.try_emplace(next.choiceAt, -1, -1).first->second;
                    (next.choice == 0 ? roots.first : roots.second) = next.stack[1].second;
                    if (roots.first >= 0 && roots.second >= 0) {
                        example.unifying = true;
                        example.input = form;
                        example.at = next.choiceAt;
                        example.first = Tree(roots.first);
                        example.second = Tree(roots.second);
                        return true;
                    }
                    continue;
                }
                const std::size_t length = RuleLength(move);
                if (length >= next.stack.size()) continue;
                Node node{mTables.rules[static_cast<std::size_t>(move)].nonterminal, move, {}};
                for (std::size_t i = next.stack.size() - length; i < next.stack.size(); ++i) node.children.push_back(next.stack[i].second);
                next.stack.resize(next.stack.size() - length);
                const int target = Target(next.stack.back().first, node.symbol);
                if (target < 0) continue;
                mNodes.push_back(std::move(node));
                next.stack.emplace_back(target, static_cast<int>(mNodes.size()) - 1);
                work.push_back(std::move(next));
            }
        }
        return false;
    }

    // A nonterminal above the conflict, with the sentential form of the start symbol it
    // stands in: prefix, the nonterminal, suffix.
    struct Root {
        int symbol;
        std::vector<int> prefix, suffix;
    };

    // The nonterminals the conflict's first reduction lies under, innermost first, each
    // in a context that leads the parser through the conflicting state: from the reduced
    // rule's item back along the shortest path to the state, through the items whose
    // closure brought each one in, up to the start symbol.
    std::vector<Root> Roots() const {
        const std::vector<int> path = PathTo(mConflict->state);
        std::vector<int> states{0};
        for (int symbol : path) states.push_back(Target(states.back(), symbol));
        int rule = -1;
        for (const GrammarTables::Action& a : mConflict->actions)
            if (a.action == kActionReduce) { rule = a.target; break; }
        struct Level {
            int symbol;
            std::size_t start;
            std::vector<int> after;  // what follows the level below in this level's rule
        };
        std::vector<Level> levels;
        if (rule >= 0 && std::find(states.begin(), states.end(), -1) == states.end()) {
            const std::size_t length = RuleLength(rule);
            if (length <= path.size()) {
                std::size_t pos = path.size() - length;
                int symbol = mTables.rules[static_cast<std::size_t>(rule)].nonterminal;
                levels.push_back({symbol, pos, {}});
                // Each step finds, in the state where symbol's rule started, an item with the
                // dot before symbol: closure items stay in the state, a kernel item moves back
                // by its dot.
                for (std::size_t guard = 0; guard < 4 * (path.size() + 1) * (mSymbols + 1); ++guard) {
                    const auto& items = mAutomaton.states[static_cast<std::size_t>(states[pos])].items;
                    // Breadth first upward through the closure to a kernel item.
                    std::map<int, std::pair<int, const LalrAutomaton::Item*>> cameFrom;  // nonterminal -> (child, item)
                    std::deque<int> queue{symbol};
                    cameFrom[symbol] = {-1, nullptr};
                    const LalrAutomaton::Item* kernel = nullptr;
                    int kernelChild = -1;
                    while (!queue.empty() && kernel == nullptr) {
                        const int x = queue.front();
                        queue.pop_front();
                        for (const LalrAutomaton::Item& item : items) {
                            if (static_cast<std::size_t>(item.dot) >= RuleLength(item.rule)) continue;
                            const int after = item.rule == mAutomaton.startRule
                                                  ? mTables.startSymbol
                                                  : mTables.rules[static_cast<std::size_t>(item.rule)].symbols[static_cast<std::size_t>(item.dot)];
                            if (after != x) continue;
                            if (item.dot > 0 || item.rule == mAutomaton.startRule) {
                                kernel = &item;
                                kernelChild = x;
                                break;
                            }
                            const int lhs = mTables.rules[static_cast<std::size_t>(item.rule)].nonterminal;
                            if (cameFrom.count(lhs) == 0) {
                                cameFrom[lhs] = {x, &item};
                                queue.push_back(lhs);
                            }
                        }
                    }
                    if (kernel == nullptr) break;
                    // The closure items from symbol up to the kernel item's child, innermost first.
                    std::vector<const LalrAutomaton::Item*> chain;
                    for (int x = kernelChild; cameFrom.at(x).second != nullptr; x = cameFrom.at(x).first)
                        chain.push_back(cameFrom.at(x).second);
                    std::reverse(chain.begin(), chain.end());
                    auto rest = [&](const LalrAutomaton::Item& item) {
                        if (item.rule == mAutomaton.startRule) return std::vector<int>{};
                        const auto& rhs = mTables.rules[static_cast<std::size_t>(item.rule)].symbols;
                        return std::vector<int>(rhs.begin() + item.dot + 1, rhs.end());
                    };
                    for (const LalrAutomaton::Item* item : chain)
                        levels.push_back({mTables.rules[static_cast<std::size_t>(item->rule)].nonterminal, pos, rest(*item)});
                    if (kernel->rule == mAutomaton.startRule) break;
                    pos -= static_cast<std::size_t>(kernel->dot);
                    symbol = mTables.rules[static_cast<std::size_t>(kernel->rule)].nonterminal;
                    levels.push_back({symbol, pos, rest(*kernel)});
                }
            }
        }
        std::vector<Root> roots;
        std::vector<int> suffix;
        for (std::size_t j = levels.size(); j-- > 0;) {
            roots.push_back({levels[j].symbol, std::vector<int>(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(levels[j].start)), suffix});
            suffix.insert(suffix.begin(), levels[j].after.begin(), levels[j].after.end());
        }
        std::reverse(roots.begin(), roots.end());
        // Each level's suffix is what the levels above it leave after it.
        for (std::size_t j = 0; j < roots.size(); ++j) {
            roots[j].suffix.clear();
            for (std::size_t k = j + 1; k < levels.size(); ++k)
                roots[j].suffix.insert(roots[j].suffix.end(), levels[k].after.begin(), levels[k].after.end());
        }
        // The start symbol in no context, always the last.
        if (roots.empty() || roots.back().symbol != mTables.startSymbol || !roots.back().prefix.empty() ||
            !roots.back().suffix.empty())
            roots.push_back({mTables.startSymbol, {}, {}});
        return roots;
    }

    // Whether the form can show the conflict's lookahead: end of file always can; else the
    // form holds it, or a nonterminal that can begin with it.
    bool Reaches(const std::vector<int>& form) const {
        if (mConflict->lookahead == mEnd) return true;
        const auto a = static_cast<std::size_t>(mConflict->lookahead);
        return std::any_of(form.begin(), form.end(), [&](int x) { return mFirst[static_cast<std::size_t>(x)][a]; });
    }

    // The nonterminals above the conflict's first reduction in a context where the
    // conflict's lookahead follows that reduction, as a canonical LR(1) parser would have
    // it: a breadth-first search backward from the reduced item, over every edge into a
    // state (not only the shortest path's), and from an item with the dot first to the
    // items of its state that brought it in, until the rest of one of those can begin with
    // the lookahead; then on up to the start. LALR(1) merges states, so the shortest path
    // alone can lead where the lookahead never follows.
    std::vector<Root> LookaheadRoots() const {
        int rule = -1;
        for (const GrammarTables::Action& a : mConflict->actions)
            if (a.action == kActionReduce) { rule = a.target; break; }
        if (rule < 0) return {};
        const std::size_t a = static_cast<std::size_t>(mConflict->lookahead);
        const std::size_t states = mAutomaton.states.size();
        std::vector<std::vector<std::pair<int, int>>> into(states);  // state -> (from, symbol)
        for (std::size_t t = 0; t < states; ++t)
            for (const auto& [symbol, target] : mAutomaton.states[t].edges) into[static_cast<std::size_t>(target)].emplace_back(static_cast<int>(t), symbol);
        struct Node {
            int state, rule, dot;
            bool need;  // the lookahead has yet to be found after the item's left side
            int parent;
            int symbol;               // a step back over an edge: the edge's symbol, else -1
            std::vector<int> after;   // a step up to an item that brought this one in: its rest
        };
        std::vector<Node> nodes{{mConflict->state, rule, static_cast<int>(RuleLength(rule)), true, -1, -1, {}}};
        std::set<std::tuple<int, int, int, bool>> seen{{nodes[0].state, rule, nodes[0].dot, true}};
        int goal = -1;
        constexpr std::size_t kMaxNodes = 100000;
        for (std::size_t head = 0; head < nodes.size() && goal < 0 && nodes.size() < kMaxNodes; ++head) {
            const Node n = nodes[head];
            auto add = [&](Node next) {
                if (seen.insert({next.state, next.rule, next.dot, next.need}).second) nodes.push_back(std::move(next));
            };
            if (n.dot > 0) {
                const int symbol = mTables.rules[static_cast<std::size_t>(n.rule)].symbols[static_cast<std::size_t>(n.dot - 1)];
                for (const auto& [from, x] : into[static_cast<std::size_t>(n.state)])
                    if (x == symbol) add({from, n.rule, n.dot - 1, n.need, static_cast<int>(head), symbol, {}});
                continue;
            }
            const int lhs = mTables.rules[static_cast<std::size_t>(n.rule)].nonterminal;
            for (const LalrAutomaton::Item& item : mAutomaton.states[static_cast<std::size_t>(n.state)].items) {
                if (static_cast<std::size_t>(item.dot) >= RuleLength(item.rule)) continue;
                if (item.rule == mAutomaton.startRule) {
                    if (lhs == mTables.startSymbol && item.dot == 0 && (!n.need || mConflict->lookahead == mEnd)) {
                        nodes.push_back({n.state, item.rule, 0, false, static_cast<int>(head), -1, {}});
                        goal = static_cast<int>(nodes.size()) - 1;
                        break;
                    }
                    continue;
                }
                const auto& rhs = mTables.rules[static_cast<std::size_t>(item.rule)].symbols;
                if (rhs[static_cast<std::size_t>(item.dot)] != lhs) continue;
                std::vector<int> rest(rhs.begin() + item.dot + 1, rhs.end());
                bool need = n.need;
                if (need) {
                    // Leading symbols that cannot begin with the lookahead derive nothing here.
                    std::size_t k = 0;
                    while (k < rest.size() && !mFirst[static_cast<std::size_t>(rest[k])][a] && mNullable[static_cast<std::size_t>(rest[k])]) ++k;
                    if (k < rest.size() && mFirst[static_cast<std::size_t>(rest[k])][a]) {
                        rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(k));
                        need = false;
                    } else if (k == rest.size()) {
                        rest.clear();
                    } else {
                        continue;
                    }
                }
                add({n.state, item.rule, item.dot, need, static_cast<int>(head), -1, std::move(rest)});
            }
        }
        if (goal < 0) return {};
        // From the start down: the symbols stepped over make the prefix, and each step up
        // (read downward, into an item's nonterminal) is a root.
        std::vector<const Node*> chain;
        for (int i = goal; i >= 0; i = nodes[static_cast<std::size_t>(i)].parent) chain.push_back(&nodes[static_cast<std::size_t>(i)]);
        std::vector<int> prefix;
        std::vector<std::vector<int>> afters;  // outermost first
        std::vector<Root> roots;
        // chain[0] is the start item, the last the reduced item; each node was reached from
        // the next one, by a step back over an edge (symbol) or a step up to the item
        // whose nonterminal the next one's rule is (after).
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            const Node& child = *chain[i + 1];
            const Node& here = *chain[i];
            if (here.symbol >= 0) prefix.push_back(here.symbol);
            if (here.symbol < 0) {
                // Entering child's rule from here: its left side stands after prefix.
                std::vector<int> suffix;
                for (auto it = afters.rbegin(); it != afters.rend(); ++it) suffix.insert(suffix.end(), it->begin(), it->end());
                suffix.insert(suffix.begin(), here.after.begin(), here.after.end());
                roots.push_back({mTables.rules[static_cast<std::size_t>(child.rule)].nonterminal, prefix, suffix});
                afters.push_back(here.after);
            }
        }
        std::reverse(roots.begin(), roots.end());
        return roots;
    }

    // Sentential forms of each root, fewest expansions first, in the root's context.
    bool Unifying(Counterexample& example) {
        std::vector<Root> roots = LookaheadRoots();
        for (Root& root : Roots())
            if (std::none_of(roots.begin(), roots.end(), [&](const Root& r) {
                    return r.symbol == root.symbol && r.prefix == root.prefix && r.suffix == root.suffix;
                }))
                roots.push_back(std::move(root));
        const std::size_t budget = std::max<std::size_t>(1, Counterexample::kMaxForms / roots.size());
        std::set<std::vector<int>> tried;
        for (const Root& root : roots) {
            std::deque<std::vector<int>> queue{{root.symbol}};
            std::set<std::vector<int>> seen{queue.front()};
            while (!queue.empty() && mSpent < mBudget) {
                const std::vector<int> form = std::move(queue.front());
                queue.pop_front();
                std::vector<int> whole = root.prefix;
                whole.insert(whole.end(), form.begin(), form.end());
                whole.insert(whole.end(), root.suffix.begin(), root.suffix.end());
                if (Reaches(whole) && tried.insert(whole).second && TryForm(whole, example))
                    return true;
                for (std::size_t j = 0; j < form.size(); ++j) {
                    if (!IsNonterminal(form[j])) continue;
                    for (int rule : mRulesOf[static_cast<std::size_t>(form[j])]) {
                        const auto& rhs = mTables.rules[static_cast<std::size_t>(rule)].symbols;
                        if (form.size() - 1 + rhs.size() > Counterexample::kMaxFormSymbols) continue;
                        if (seen.size() >= budget) break;
                        std::vector<int> next(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(j));
                        next.insert(next.end(), rhs.begin(), rhs.end());
                        next.insert(next.end(), form.begin() + static_cast<std::ptrdiff_t>(j) + 1, form.end());
                        if (seen.insert(next).second) queue.push_back(std::move(next));
                    }
                }
            }
        }
        return false;
    }

    // The symbols of a shortest path of edges from state 0 (edges tried by symbol).
    std::vector<int> PathTo(int state) const {
        std::vector<std::pair<int, int>> from(mAutomaton.states.size(), {-1, -1});
        std::vector<bool> seen(mAutomaton.states.size(), false);
        std::vector<int> queue{0};
        seen[0] = true;
        for (std::size_t head = 0; head < queue.size(); ++head)
            for (const auto& [symbol, target] : mAutomaton.states[static_cast<std::size_t>(queue[head])].edges)
                if (!seen[static_cast<std::size_t>(target)]) {
                    seen[static_cast<std::size_t>(target)] = true;
                    from[static_cast<std::size_t>(target)] = {queue[head], symbol};
                    queue.push_back(target);
                }
        std::vector<int> path;
        for (int s = state; s > 0 && from[static_cast<std::size_t>(s)].first >= 0; s = from[static_cast<std::size_t>(s)].first)
            path.push_back(from[static_cast<std::size_t>(s)].second);
        std::reverse(path.begin(), path.end());
        return path;
    }

    Derivation Stack(const std::vector<int>& path, const GrammarTables::Action& action) const {
        Derivation root;
        auto leaf = [](int symbol) { return Derivation{symbol, -1, false, {}}; };
        Derivation node;
        std::size_t own = 0;  // symbols of the path under the node
        if (action.action == kActionShift) {
            // The item that shifts the lookahead, a kernel one (lowest rule) when there is one.
            const LalrAutomaton::Item* shifting = nullptr;
            for (const LalrAutomaton::Item& item : mAutomaton.states[static_cast<std::size_t>(mConflict->state)].items) {
                if (static_cast<std::size_t>(item.dot) >= RuleLength(item.rule) || item.rule == mAutomaton.startRule) continue;
                if (mTables.rules[static_cast<std::size_t>(item.rule)].symbols[static_cast<std::size_t>(item.dot)] != mConflict->lookahead) continue;
                if (shifting == nullptr || (item.kernel && !shifting->kernel)) shifting = &item;
            }
            if (shifting == nullptr) return root;
            own = std::min(static_cast<std::size_t>(shifting->dot), path.size());
            node = {mTables.rules[static_cast<std::size_t>(shifting->rule)].nonterminal, shifting->rule, true, {}};
        } else {
            const int rule = action.action == kActionAccept ? mAutomaton.startRule : action.target;
            own = std::min(RuleLength(rule), path.size());
            node = {rule == mAutomaton.startRule ? -1 : mTables.rules[static_cast<std::size_t>(rule)].nonterminal, rule, false, {}};
        }
        for (std::size_t i = 0; i < path.size() - own; ++i) root.children.push_back(leaf(path[i]));
        for (std::size_t i = path.size() - own; i < path.size(); ++i) node.children.push_back(leaf(path[i]));
        if (action.action == kActionShift) node.children.push_back(leaf(mConflict->lookahead));
        root.children.push_back(std::move(node));
        if (action.action != kActionShift) root.children.push_back(leaf(mConflict->lookahead));
        return root;
    }

    void NonUnifying(Counterexample& example) const {
        const std::vector<int> path = PathTo(mConflict->state);
        example.unifying = false;
        example.input = path;
        example.input.push_back(mConflict->lookahead);
        example.at = path.size();
        example.first = Stack(path, example.firstAction);
        example.second = Stack(path, example.secondAction);
    }

    const GrammarTables& mTables;
    const LalrAutomaton& mAutomaton;
    const LalrAutomaton::Conflict* mConflict = nullptr;
    std::size_t mSymbols = 0;
    int mEnd = 0;
    std::vector<std::vector<int>> mRulesOf;
    std::vector<std::map<int, int>> mEdges;
    std::vector<bool> mNullable;
    std::vector<std::vector<bool>> mFirst;
    std::vector<Node> mNodes;
    std::vector<std::vector<const LalrAutomaton::Item*>> mComplete;
    std::size_t mSpent = 0;  // parser steps, over all forms
    std::size_t mBudget = 0;
    static constexpr std::size_t kStackSlack = 16;
};

void Write(const GrammarTables& tables, const Derivation& d, std::size_t at, std::size_t& leaf, std::string& out) {
    auto word = [&](const std::string& w) {
        if (!out.empty() && out.back() != '(') out += ' ';
        out += w;
    };
    const bool isLeaf = d.rule < 0 && d.symbol >= 0;
    if (isLeaf) {
        if (leaf++ == at) word(TableText::kItemDot);
        word(LalrExplain::SymbolAt(tables, d.symbol));
        return;
    }
    const bool stack = d.rule < 0;
    if (!stack) word((d.symbol < 0 ? std::string("(Start)") : LalrExplain::SymbolAt(tables, d.symbol)) + "(");
    for (const Derivation& child : d.children) Write(tables, child, at, leaf, out);
    if (d.partial) word("\xE2\x80\xA6");  // an ellipsis: the rest of the rule
    if (!stack) out += ")";
}

std::string ActionLabel(const GrammarTables::Action& action) {
    switch (action.action) {
        case kActionShift: return "shift";
        case kActionAccept: return "accept";
        default: return "reduce by rule " + std::to_string(action.target);
    }
}

bool Same(const Derivation& a, const Derivation& b) {
    if (a.symbol != b.symbol || a.rule != b.rule || a.partial != b.partial || a.children.size() != b.children.size()) return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!Same(a.children[i], b.children[i])) return false;
    return true;
}

std::size_t Leaves(const Derivation& d);

// Where two trees of one input part: down from the roots while both nodes are the same
// rule and only one child differs. leaves counts the leaves left of the nodes returned.
std::pair<const Derivation*, const Derivation*> Parting(const Derivation& a, const Derivation& b, std::size_t& leaves) {
    const Derivation* x = &a;
    const Derivation* y = &b;
    for (;;) {
        if (x->rule < 0 || x->symbol != y->symbol || x->rule != y->rule || x->children.size() != y->children.size())
            return {x, y};
        std::size_t differing = 0, at = 0;
        for (std::size_t i = 0; i < x->children.size(); ++i)
            if (!Same(x->children[i], y->children[i])) {
                ++differing;
                at = i;
            }
        if (differing != 1) return {x, y};
        for (std::size_t i = 0; i < at; ++i) leaves += Leaves(x->children[i]);
        x = &x->children[at];
        y = &y->children[at];
    }
}

std::size_t Leaves(const Derivation& d) {
    if (d.rule < 0 && d.symbol >= 0) return 1;
    std::size_t n = 0;
    for (const Derivation& c : d.children) n += Leaves(c);
    return n;
}

}  // namespace

Counterexample CounterexampleFinder::Find(const GrammarTables& tables, const LalrAutomaton& automaton,
                                          const LalrAutomaton::Conflict& conflict) {
    std::size_t budget = Counterexample::kMaxSearchSteps;
    return Search(tables, automaton).Run(conflict, budget);
}

std::vector<Counterexample> CounterexampleFinder::FindAll(const GrammarTables& tables, const LalrAutomaton& automaton) {
    std::vector<Counterexample> examples;
    if (automaton.conflicts.empty()) return examples;
    Search search(tables, automaton);
    std::size_t budget = Counterexample::kMaxBuildSteps;
    // A first round with a short search each, so that the conflicts whose example is near
    // do not wait behind those that have none; then the rest with what is left.
    for (const LalrAutomaton::Conflict& conflict : automaton.conflicts) {
        std::size_t quick = std::min(budget, Counterexample::kQuickSearchSteps);
        const std::size_t before = quick;
        examples.push_back(search.Run(conflict, quick));
        budget -= before - quick;
    }
    for (std::size_t i = 0; i < examples.size() && budget > 0; ++i)
        if (!examples[i].unifying) examples[i] = search.Run(automaton.conflicts[i], budget);
    return examples;
}

std::string CounterexampleFinder::InputText(const GrammarTables& tables, const Counterexample& example) {
    std::string out;
    for (std::size_t i = 0; i <= example.input.size(); ++i) {
        if (i == example.at) {
            out += (out.empty() ? "" : " ") + std::string(TableText::kItemDot);
            if (i == example.input.size()) out += " " + LalrExplain::SymbolAt(tables, example.lookahead);
        }
        if (i < example.input.size()) out += (out.empty() ? "" : " ") + LalrExplain::SymbolAt(tables, example.input[i]);
    }
    return out;
}

std::string CounterexampleFinder::DerivationText(const GrammarTables& tables, const Derivation& derivation, std::size_t at) {
    std::string out;
    std::size_t leaf = 0;
    Write(tables, derivation, at, leaf, out);
    if (at >= Leaves(derivation)) out += std::string(" ") + TableText::kItemDot;
    return out;
}

std::string CounterexampleFinder::Text(const GrammarTables& tables, const Counterexample& example) {
    if (example.input.empty() && !example.unifying && example.first.children.empty()) return "";
    std::string out = "counterexample: " + InputText(tables, example) +
                      (example.unifying ? " (one input, two parse trees)\n"
                                        : " (the two stacks; no input with both parses within the search bound)\n");
    // Of two parse trees, the subtrees where they part: the rest is the same in both.
    std::size_t before = 0;
    const auto [first, second] =
        example.unifying ? Parting(example.first, example.second, before) : std::make_pair(&example.first, &example.second);
    const std::size_t at = example.at >= before ? example.at - before : 0;
    const std::string one = DerivationText(tables, *first, at), other = DerivationText(tables, *second, at);
    out += "  " + ActionLabel(example.firstAction) + ": " + one + "\n";
    out += "  " + ActionLabel(example.secondAction) + ": " + other + "\n";
    if (one == other) out += "  (the trees differ only in which of two rules with the same right side they use)\n";
    return out;
}

}  // namespace nbx
