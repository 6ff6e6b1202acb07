#include "tools/LalrBuilder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <set>

#include "tools/Counterexample.h"
#include "tools/TableText.h"

namespace nbx {

namespace {

// A set of symbol indices: the lookaheads, as wide as the terminals.
class Bits {
public:
    // Rounds up to whole words: 64 bits take one word, 65 bits take (65 + 63) / 64 = 2.
    explicit Bits(std::size_t size = 0) : mWords((size + 63) / 64, 0) {}
    // The index is not checked, so it must be below the size given to the constructor.
    void Set(std::size_t i) { mWords[i / 64] |= std::uint64_t{1} << (i % 64); }
    bool Test(std::size_t i) const { return (mWords[i / 64] >> (i % 64)) & 1u; }
    // Adds other's members; true when something was new.
    bool Merge(const Bits& other) {
        // Both sets must have the same size, as the loop runs over this one's words and reads the
        // same positions in the other. The result drives the loops that repeat until nothing
        // grows.
        bool grew = false;
        for (std::size_t w = 0; w < mWords.size(); ++w) {
            const std::uint64_t merged = mWords[w] | other.mWords[w];
            grew = grew || merged != mWords[w];
            mWords[w] = merged;
        }
        return grew;
    }
    // Calls f in ascending order. The step bits &= bits - 1 clears the lowest set bit, so a first
    // word of binary 10100 yields 2 and then 4.
    template <typename F> void ForEach(F f) const {
        for (std::size_t w = 0; w < mWords.size(); ++w)
            for (std::uint64_t bits = mWords[w]; bits; bits &= bits - 1)
                f(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }

private:
    std::vector<std::uint64_t> mWords;
};

// The table file stores numbers as signed 16-bit integers. With 32767 states the highest number is
// 32766 and the count itself still fits.
constexpr std::size_t kMaxStates = 32767;

struct Production {
    int lhs;
    std::vector<int> rhs;
};

// The order, by production and then by dot, is relied on in two places: sorted kernels serve as
// map keys to recognise a state, and KernelIndex searches them by bisection.
struct Item {
    int prod;
    int dot;
    bool operator<(const Item& o) const { return prod != o.prod ? prod < o.prod : dot < o.dot; }
    bool operator==(const Item& o) const { return prod == o.prod && dot == o.dot; }
};

class Builder {
public:
    Builder(GrammarTables& tables, const std::vector<int>& ruleLines, int endSymbol,
            std::vector<GrammarDiagnostic>& diags, LalrAutomaton* automaton, bool resolve)
        : mTables(tables), mRuleLines(ruleLines), mEnd(endSymbol), mDiags(diags), mAutomaton(automaton), mResolve(resolve) {
        mSymbols = tables.symbols.size();
        mDummy = mSymbols;
        mAugmented = static_cast<int>(tables.rules.size());
        for (const auto& r : tables.rules) mProds.push_back({r.nonterminal, r.symbols});
        // The augmented rule's left side is a symbol outside the table.
        mProds.push_back({static_cast<int>(mSymbols), {tables.startSymbol}});
        mProdsOf.assign(mSymbols + 1, {});
        for (std::size_t p = 0; p < mProds.size(); ++p) mProdsOf[static_cast<std::size_t>(mProds[p].lhs)].push_back(static_cast<int>(p));
    }

    bool Run() {
        if (!CheckProductive()) return false;
        ComputeNullable();
        if (!BuildLr0()) {
            mDiags.push_back({0, "the grammar needs more than " + std::to_string(kMaxStates) +
                                     " LALR states, more than the table format can hold", false});
            return false;
        }
        ComputeLookaheads();
        return BuildActions();
    }

private:
    // The comparison comes first because the added left side has no entry in the symbol table.
    bool IsNonterminal(int s) const {
        return static_cast<std::size_t>(s) == mSymbols || mTables.symbols[static_cast<std::size_t>(s)].kind == kSymbolNonterminal;
    }
    // Gives the symbol right after the dot, or -1 when the rule is complete and can be reduced.
    // For a right side 5, 8 the dots 0, 1 and 2 give 5, 8 and -1.
    int After(const Item& it) const {
        const Production& p = mProds[static_cast<std::size_t>(it.prod)];
        return static_cast<std::size_t>(it.dot) < p.rhs.size() ? p.rhs[static_cast<std::size_t>(it.dot)] : -1;
    }
    // Only for the grammar's own rules: the added production has no line and no table entry, so
    // callers must handle it first.
    std::string RuleDesc(int prod) const {
        return "rule " + std::to_string(prod) + " " + TableText::RuleText(mTables, prod) + " (line " +
               std::to_string(mRuleLines[static_cast<std::size_t>(prod)]) + ")";
    }
    std::string SymText(int s) const {
        const auto& sym = mTables.symbols[static_cast<std::size_t>(s)];
        return SymbolText(sym.name, sym.kind);
    }

    // A nonterminal that derives no finite text would leave states that can never reduce.
    bool CheckProductive() {
        std::vector<bool> productive(mSymbols + 1, false);
        // Everything that is not a nonterminal counts as productive from the start.
        for (std::size_t s = 0; s < mSymbols; ++s) productive[s] = !IsNonterminal(static_cast<int>(s));
        for (bool changed = true; changed;) {
            changed = false;
            for (const Production& p : mProds) {
                if (productive[static_cast<std::size_t>(p.lhs)]) continue;
                // An empty right side passes at once, since all_of is true on an empty range. A
                // nonterminal whose only rule is itself preceded by a terminal never passes;
                // giving it an empty rule as well makes it productive.
                if (std::all_of(p.rhs.begin(), p.rhs.end(), [&](int s) { return productive[static_cast<std::size_t>(s)]; })) {
                    productive[static_cast<std::size_t>(p.lhs)] = true;
                    changed = true;
                }
            }
        }
        bool ok = true;
        for (std::size_t s = 0; s < mSymbols; ++s) {
            if (productive[s]) continue;
            int line = 0;
            for (std::size_t p = 0; p + 1 < mProds.size(); ++p)
                if (mProds[p].lhs == static_cast<int>(s)) { line = mRuleLines[p]; break; }
            mDiags.push_back({line, "nonterminal " + SymText(static_cast<int>(s)) +
                                        " can never be completed: every one of its rules needs itself (or another such nonterminal) again",
                              false});
            ok = false;
        }
        return ok;
    }

    // Which nonterminals derive the empty text, and how wide a set of terminals is.
    void ComputeNullable() {
        mNullable.assign(mSymbols + 1, false);
        for (bool changed = true; changed;) {
            changed = false;
            for (const Production& p : mProds) {
                const auto lhs = static_cast<std::size_t>(p.lhs);
                if (mNullable[lhs]) continue;
                if (std::all_of(p.rhs.begin(), p.rhs.end(), [&](int s) { return mNullable[static_cast<std::size_t>(s)]; })) {
                    mNullable[lhs] = true;
                    changed = true;
                }
            }
        }
        for (std::size_t s = 0; s < mSymbols; ++s)
            if (!IsNonterminal(static_cast<int>(s))) mTerminalBits = s + 1;
    }

    // For every nonterminal x, the nonterminals that can stand first after a dot once x
    // does, x itself first: a state's closure is made of all their rules, taken for each
    // nonterminal after a dot of the kernel.
    void ComputeNonterminalClosures() {
        mClosureOf.assign(mSymbols + 1, {});
        std::vector<std::size_t> seen(mSymbols + 1, 0);
        for (std::size_t x = 0; x <= mSymbols; ++x) {
            if (!IsNonterminal(static_cast<int>(x))) continue;
            std::vector<int>& list = mClosureOf[x];
            list.push_back(static_cast<int>(x));
            seen[x] = x + 1;
            for (std::size_t i = 0; i < list.size(); ++i)
                for (int p : mProdsOf[static_cast<std::size_t>(list[i])]) {
                    const int first = After({p, 0});
                    if (first < 0 || !IsNonterminal(first) || seen[static_cast<std::size_t>(first)] == x + 1) continue;
                    seen[static_cast<std::size_t>(first)] = x + 1;
                    list.push_back(first);
                }
        }
        mNtStamp.assign(mSymbols + 1, 0);
    }

    // The rules of a state's closure (its items with the dot first), by rule index.
    std::vector<int> ClosureRules(const std::vector<Item>& kernel) const {
        std::vector<int> rules;
        ++mStamp;
        for (const Item& it : kernel) {
            const int x = After(it);
            if (x < 0 || !IsNonterminal(x)) continue;
            for (int n : mClosureOf[static_cast<std::size_t>(x)]) {
                if (mNtStamp[static_cast<std::size_t>(n)] == mStamp) continue;
                mNtStamp[static_cast<std::size_t>(n)] = mStamp;
                const auto& prods = mProdsOf[static_cast<std::size_t>(n)];
                rules.insert(rules.end(), prods.begin(), prods.end());
            }
        }
        std::sort(rules.begin(), rules.end());
        return rules;
    }

    bool BuildLr0() {
        ComputeNonterminalClosures();
        std::map<std::vector<Item>, int> ids;
        mKernels.push_back({{mAugmented, 0}});
        ids[mKernels.front()] = 0;
        for (std::size_t s = 0; s < mKernels.size(); ++s) {
            std::map<int, std::vector<Item>> next;
            auto advance = [&](const Item& it) {
                const int x = After(it);
                if (x >= 0) next[x].push_back({it.prod, it.dot + 1});
            };
            for (const Item& it : mKernels[s]) advance(it);
            for (int p : ClosureRules(mKernels[s])) advance({p, 0});
            std::map<int, int> gotos;
            for (auto& [symbol, kernel] : next) {
                std::sort(kernel.begin(), kernel.end());
                kernel.erase(std::unique(kernel.begin(), kernel.end()), kernel.end());
                auto [it, added] = ids.emplace(kernel, static_cast<int>(mKernels.size()));
                if (added) mKernels.push_back(kernel);
                gotos[symbol] = it->second;
            }
            mGoto.push_back(std::move(gotos));
            if (mKernels.size() > kMaxStates) return false;
        }
        return true;
    }

    // The item must be in that state's kernel; for another one the search would give the position
    // of a neighbour.
    std::size_t KernelIndex(int state, const Item& item) const {
        const auto& k = mKernels[static_cast<std::size_t>(state)];
        return static_cast<std::size_t>(std::lower_bound(k.begin(), k.end(), item) - k.begin());
    }

    // A goto, and the index of its Follow set when it is on a nonterminal.
    static constexpr std::size_t kNoTransition = static_cast<std::size_t>(-1);
    struct Edge { int symbol, target; std::size_t transition; };

    // The goto of state on symbol (it exists), from the flat copy of the gotos.
    const Edge& EdgeOf(int state, int symbol) const {
        const auto& edges = mEdges[static_cast<std::size_t>(state)];
        return *std::lower_bound(edges.begin(), edges.end(), symbol, [](const Edge& e, int s) { return e.symbol < s; });
    }

    // DeRemer and Pennello's digraph: F(x) = F'(x) united with F(y) for every x R y, by
    // Tarjan's strongly connected components (all members of a cycle get the same set),
    // without recursion, so that a long chain of relations cannot overflow the stack.
    static void Digraph(const std::vector<std::vector<std::size_t>>& relation, std::vector<Bits>& sets) {
        constexpr std::size_t kDone = static_cast<std::size_t>(-1);
        std::vector<std::size_t> depth(relation.size(), 0);
        std::vector<std::size_t> stack;
        struct Frame { std::size_t node, next, depth; };
        std::vector<Frame> frames;
        for (std::size_t root = 0; root < relation.size(); ++root) {
            if (depth[root] != 0) continue;
            auto enter = [&](std::size_t x) {
                stack.push_back(x);
                depth[x] = stack.size();
                frames.push_back({x, 0, stack.size()});
            };
            enter(root);
            while (!frames.empty()) {
                Frame& f = frames.back();
                const std::size_t x = f.node;
                if (f.next < relation[x].size()) {
                    const std::size_t y = relation[x][f.next++];
                    if (depth[y] == 0) {
                        enter(y);
                        continue;
                    }
                    depth[x] = std::min(depth[x], depth[y]);
                    if (y != x) sets[x].Merge(sets[y]);
                    continue;
                }
                const std::size_t own = f.depth;
                frames.pop_back();
                if (depth[x] == own) {
                    for (;;) {
                        const std::size_t top = stack.back();
                        stack.pop_back();
                        depth[top] = kDone;
                        if (top == x) break;
                        sets[top] = sets[x];
                    }
                }
                if (!frames.empty()) {
                    const std::size_t parent = frames.back().node;
                    depth[parent] = std::min(depth[parent], depth[x]);
                    sets[parent].Merge(sets[x]);
                }
            }
        }
    }

    // LALR(1) lookaheads by DeRemer and Pennello's relations over the gotos on nonterminals
    // (p, A): Read(p, A) are the terminals that can be shifted right after A is taken in p,
    // through any nullable nonterminals (the "reads" relation); Follow(p, A) adds
    // Follow(p', B) for every rule B ::= beta A gamma with gamma nullable and beta leading
    // from p' to p ("includes"). An item A ::= . alpha of the closure of p has Follow(p, A);
    // an item of a kernel has the union of the lookaheads of the items it was moved from
    // (which, followed back to the closures, is Bison's "lookback").
    void ComputeLookaheads() {
        mEdges.assign(mKernels.size(), {});
        std::size_t count = 0;
        for (std::size_t s = 0; s < mKernels.size(); ++s)
            for (const auto& [symbol, target] : mGoto[s])
                mEdges[s].push_back({symbol, target, IsNonterminal(symbol) ? count++ : kNoTransition});

        // Directly read terminals, and the reads relation.
        mFollow.assign(count, Bits(mTerminalBits));
        std::vector<std::vector<std::size_t>> relation(count);
        for (std::size_t s = 0; s < mKernels.size(); ++s)
            for (const Edge& e : mEdges[s]) {
                if (e.transition == kNoTransition) continue;
                for (const Edge& next : mEdges[static_cast<std::size_t>(e.target)]) {
                    if (next.transition == kNoTransition) mFollow[e.transition].Set(static_cast<std::size_t>(next.symbol));
                    else if (mNullable[static_cast<std::size_t>(next.symbol)]) relation[e.transition].push_back(next.transition);
                }
                // The start rule's item is followed by end of file.
                if (s == 0 && e.symbol == mTables.startSymbol) mFollow[e.transition].Set(static_cast<std::size_t>(mEnd));
            }
        Digraph(relation, mFollow);

        // includes: walk every rule of every goto's nonterminal from the goto's state, up
        // to the last symbol after which the rest of the rule is nullable.
        std::vector<std::size_t> nullableFrom(mProds.size(), 0);
        for (std::size_t p = 0; p < mProds.size(); ++p) {
            std::size_t from = mProds[p].rhs.size();
            while (from > 0 && mNullable[static_cast<std::size_t>(mProds[p].rhs[from - 1])]) --from;
            nullableFrom[p] = from;
        }
        for (auto& r : relation) r.clear();
        for (std::size_t s = 0; s < mKernels.size(); ++s)
            for (const Edge& e : mEdges[s]) {
                if (e.transition == kNoTransition) continue;
                for (int p : mProdsOf[static_cast<std::size_t>(e.symbol)]) {
                    const std::vector<int>& rhs = mProds[static_cast<std::size_t>(p)].rhs;
                    const std::size_t from = nullableFrom[static_cast<std::size_t>(p)];
                    int state = static_cast<int>(s);
                    for (std::size_t k = 0; k < rhs.size(); ++k) {
                        const Edge& step = EdgeOf(state, rhs[k]);
                        if (k + 1 >= from && step.transition != kNoTransition) relation[step.transition].push_back(e.transition);
                        if (k + 1 == rhs.size()) break;
                        state = step.target;
                    }
                }
            }
        for (auto& r : relation) {
            std::sort(r.begin(), r.end());
            r.erase(std::unique(r.begin(), r.end()), r.end());
        }
        Digraph(relation, mFollow);

        // Kernel items: the closures' items moved over their first symbol, then every kernel
        // item moved on, by increasing dot, so that each is complete before it is passed on.
        mLookahead.resize(mKernels.size());
        std::vector<std::vector<std::pair<int, std::size_t>>> byDot;
        for (std::size_t s = 0; s < mKernels.size(); ++s) {
            mLookahead[s].assign(mKernels[s].size(), Bits(mTerminalBits));
            for (std::size_t k = 0; k < mKernels[s].size(); ++k) {
                const auto dot = static_cast<std::size_t>(mKernels[s][k].dot);
                if (byDot.size() <= dot) byDot.resize(dot + 1);
                byDot[dot].emplace_back(static_cast<int>(s), k);
            }
        }
        mLookahead[0][0].Set(static_cast<std::size_t>(mEnd));
        for (std::size_t s = 0; s < mKernels.size(); ++s)
            for (const Edge& e : mEdges[s]) {
                if (e.transition == kNoTransition) continue;
                for (int p : mProdsOf[static_cast<std::size_t>(e.symbol)]) {
                    const std::vector<int>& rhs = mProds[static_cast<std::size_t>(p)].rhs;
                    if (rhs.empty()) continue;
                    const int target = EdgeOf(static_cast<int>(s), rhs[0]).target;
                    mLookahead[static_cast<std::size_t>(target)][KernelIndex(target, {p, 1})].Merge(mFollow[e.transition]);
                }
            }
        for (const auto& items : byDot)
            for (const auto& [s, k] : items) {
                const Item& it = mKernels[static_cast<std::size_t>(s)][k];
                const int x = After(it);
                if (x < 0) continue;
                const int target = EdgeOf(s, x).target;
                mLookahead[static_cast<std::size_t>(target)][KernelIndex(target, {it.prod, it.dot + 1})].Merge(
                    mLookahead[static_cast<std::size_t>(s)][k]);
            }
    }

    // A state's items with their lookaheads: the kernel in kernel order, then the closure
    // by rule index.
    std::vector<std::pair<Item, Bits>> StateItems(std::size_t s) const {
        std::vector<std::pair<Item, Bits>> items;
        for (std::size_t k = 0; k < mKernels[s].size(); ++k) items.emplace_back(mKernels[s][k], mLookahead[s][k]);
        for (int p : ClosureRules(mKernels[s]))
            items.emplace_back(Item{p, 0}, mFollow[EdgeOf(static_cast<int>(s), mProds[static_cast<std::size_t>(p)].lhs).transition]);
        return items;
    }

    bool BuildActions() {
        mTables.lalrStates.assign(mKernels.size(), {});
        for (std::size_t s = 0; s < mKernels.size(); ++s) {
            const auto items = StateItems(s);
            if (mAutomaton) Describe(static_cast<int>(s), items);

            std::map<int, GrammarTables::Action> actions;
            for (const auto& [symbol, target] : mGoto[s])
                actions[symbol] = {symbol, IsNonterminal(symbol) ? kActionGoto : kActionShift, target};

            std::map<int, std::vector<int>> reducers;  // lookahead -> rules completed on it
            for (const auto& entry : items) {
                if (After(entry.first) >= 0) continue;
                const int prod = entry.first.prod;
                entry.second.ForEach([&](std::size_t a) { reducers[static_cast<int>(a)].push_back(prod); });
            }
            for (auto& [a, prods] : reducers) {
                std::sort(prods.begin(), prods.end());
                const auto shift = actions.find(a);
                const bool shifts = shift != actions.end();
                auto reduceAction = [&, a = a](int p) {  // a copy: Clang 14 cannot capture a binding
                    return p == mAugmented ? GrammarTables::Action{a, kActionAccept, 0}
                                           : GrammarTables::Action{a, kActionReduce, p};
                };
                if (shifts || prods.size() > 1) {
                    // The cell keeps every action; the table takes the first (shift over
                    // reduce, the earlier rule between reductions).
                    LalrAutomaton::Conflict conflict{static_cast<int>(s), a, {}, 0};
                    if (shifts) conflict.actions.push_back(shift->second);
                    for (int p : prods) conflict.actions.push_back(reduceAction(p));
                    mConflicts.push_back(std::move(conflict));
                }
                if (shifts) continue;
                actions[a] = reduceAction(prods.front());
            }
            for (const auto& [symbol, action] : actions) mTables.lalrStates[s].push_back(action);
        }
        mTables.initialLalrState = 0;
        if (!mConflicts.empty()) ReportConflicts();
        return mConflicts.empty() || mResolve;
    }

    void Describe(int state, const std::vector<std::pair<Item, Bits>>& items) {
        if (mAutomaton->states.empty()) {
            mAutomaton->startRule = mAugmented;
            mAutomaton->states.resize(mKernels.size());
        }
        LalrAutomaton::State& out = mAutomaton->states[static_cast<std::size_t>(state)];
        const std::size_t kernelSize = mKernels[static_cast<std::size_t>(state)].size();
        for (std::size_t i = 0; i < items.size(); ++i) {
            LalrAutomaton::Item item{items[i].first.prod, items[i].first.dot, i < kernelSize, {}};
            items[i].second.ForEach([&](std::size_t a) {
                if (a != mDummy) item.lookaheads.push_back(static_cast<int>(a));
            });
            out.items.push_back(std::move(item));
        }
        // Closure items in rule order, as a reader looks them up.
        std::stable_sort(out.items.begin() + static_cast<std::ptrdiff_t>(kernelSize), out.items.end(),
                         [](const LalrAutomaton::Item& a, const LalrAutomaton::Item& b) { return a.rule < b.rule; });
        for (const auto& [symbol, target] : mGoto[static_cast<std::size_t>(state)]) out.edges.emplace_back(symbol, target);
    }

    // The symbols along a shortest path of goto edges from state 0 to state, found by a
    // breadth-first search (edges tried by symbol index, so the example is always the same).
    std::vector<int> PathTo(int state) {
        if (mPathFrom.empty()) {
            mPathFrom.assign(mKernels.size(), {-1, -1});
            std::vector<bool> seen(mKernels.size(), false);
            std::vector<int> queue{0};
            seen[0] = true;
            for (std::size_t head = 0; head < queue.size(); ++head) {
                const int s = queue[head];
                for (const auto& [symbol, target] : mGoto[static_cast<std::size_t>(s)]) {
                    if (seen[static_cast<std::size_t>(target)]) continue;
                    seen[static_cast<std::size_t>(target)] = true;
                    mPathFrom[static_cast<std::size_t>(target)] = {s, symbol};
                    queue.push_back(target);
                }
            }
        }
        std::vector<int> symbols;
        for (int s = state; s > 0 && mPathFrom[static_cast<std::size_t>(s)].first >= 0;
             s = mPathFrom[static_cast<std::size_t>(s)].first)
            symbols.push_back(mPathFrom[static_cast<std::size_t>(s)].second);
        std::reverse(symbols.begin(), symbols.end());
        return symbols;
    }

    // The messages of the conflicts, each with a shortest example and a counterexample;
    // they need every state's items, so an automaton is described here when the caller
    // asked for none.
    void ReportConflicts() {
        LalrAutomaton own;
        if (!mAutomaton) {
            mAutomaton = &own;
            for (std::size_t s = 0; s < mKernels.size(); ++s) Describe(static_cast<int>(s), StateItems(s));
        }
        mAutomaton->conflicts = mConflicts;
        const std::vector<Counterexample> examples = CounterexampleFinder::FindAll(mTables, *mAutomaton);
        for (std::size_t i = 0; i < mConflicts.size(); ++i) ReportConflict(mConflicts[i], examples[i]);
        if (mAutomaton == &own) mAutomaton = nullptr;
    }

    void ReportConflict(const LalrAutomaton::Conflict& conflict, const Counterexample& counterexample) {
        const int state = conflict.state, lookahead = conflict.lookahead;
        const bool shifts = conflict.IsShiftReduce();
        std::string text = "LALR state " + std::to_string(state) + ": " +
                           (shifts ? "shift-reduce" : "reduce-reduce") + " conflict on lookahead " + SymText(lookahead) + ": ";
        int line = 0;
        if (shifts) {
            std::set<int> shiftRules;
            for (const LalrAutomaton::Item& item : mAutomaton->states[static_cast<std::size_t>(state)].items)
                if (After({item.rule, item.dot}) == lookahead && item.rule != mAugmented) shiftRules.insert(item.rule);
            text += "shift (in";
            bool first = true;
            for (int p : shiftRules) {
                text += (first ? " " : "; ") + RuleDesc(p);
                first = false;
                line = std::max(line, mRuleLines[static_cast<std::size_t>(p)]);
            }
            text += ")";
        }
        for (std::size_t i = shifts ? 1 : 0; i < conflict.actions.size(); ++i) {
            const GrammarTables::Action& action = conflict.actions[i];
            text += (i > 0 ? " or reduce by " : "reduce by ");
            if (action.action == kActionAccept) {
                text += "the start rule (accept)";
            } else {
                text += RuleDesc(action.target);
                line = std::max(line, mRuleLines[static_cast<std::size_t>(action.target)]);
            }
        }
        text += "; shortest example:";
        for (int symbol : PathTo(state)) text += " " + SymText(symbol);
        text += std::string(" ") + TableText::kItemDot + " " + SymText(lookahead);
        if (mResolve) {
            const GrammarTables::Action& taken = conflict.actions[static_cast<std::size_t>(conflict.chosen)];
            text += taken.action == kActionShift    ? "; resolved as shift"
                    : taken.action == kActionAccept ? "; resolved as accept"
                                                    : "; resolved as reduce by rule " + std::to_string(taken.target);
        }
        // The counterexample's lines follow the message's, indented.
        const std::string example = CounterexampleFinder::Text(mTables, counterexample);
        std::string indented;
        for (std::size_t from = 0; from < example.size();) {
            const std::size_t end = example.find('\n', from);
            indented += "\n  " + example.substr(from, end - from);
            from = end == std::string::npos ? example.size() : end + 1;
        }
        mDiags.push_back({line, text + indented, mResolve});
    }

    GrammarTables& mTables;
    const std::vector<int>& mRuleLines;
    int mEnd;
    std::vector<GrammarDiagnostic>& mDiags;
    std::size_t mSymbols = 0;
    std::size_t mDummy = 0;
    int mAugmented = 0;
    std::vector<Production> mProds;
    std::vector<std::vector<int>> mProdsOf;
    std::vector<bool> mNullable;
    std::vector<std::vector<Item>> mKernels;
    std::vector<std::map<int, int>> mGoto;
    std::vector<std::vector<Bits>> mLookahead;
    // The lookahead computation's: the gotos of every state by symbol, each with its Follow
    // set when it is on a nonterminal.
    std::size_t mTerminalBits = 0;                      // width of a set of terminals
    std::vector<std::vector<int>> mClosureOf;          // nonterminal -> nonterminals first after a dot
    mutable std::vector<std::uint64_t> mNtStamp;        // ClosureRules' marks, by nonterminal
    mutable std::uint64_t mStamp = 0;
    std::vector<std::vector<Edge>> mEdges;
    std::vector<Bits> mFollow;                          // by transition
    LalrAutomaton* mAutomaton;
    bool mResolve = false;
    std::vector<LalrAutomaton::Conflict> mConflicts;
    std::vector<std::pair<int, int>> mPathFrom;  // state -> (previous state, symbol); filled on demand
};

}  // namespace

bool LalrBuilder::Build(GrammarTables& tables, const std::vector<int>& ruleLines, int endSymbol,
                        std::vector<GrammarDiagnostic>& diagnostics, LalrAutomaton* automaton, bool resolveConflicts) {
    if (automaton) *automaton = LalrAutomaton{};
    return Builder(tables, ruleLines, endSymbol, diagnostics, automaton, resolveConflicts).Run();
}

}  // namespace nbx
