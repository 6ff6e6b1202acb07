/*
 * Turns the terminals' expression trees into the minimal DFA stored in the grammar tables. Nfa
 * gives each terminal its own fragment under one shared start state, Alphabet then cuts the
 * collected edge sets into classes, and SubsetConstruction explores the reachable state subsets by
 * class. DfaBuilder::Build runs these in that order, picks one winning terminal per state, merges
 * equivalent states and writes the edges back as character sets. States, sets and classes refer to
 * each other by index throughout, so the vectors can grow without breaking links.
 */
#include "tools/DfaBuilder.h"

#include <algorithm>
#include <map>
#include <set>

#include "grammar/TextConvert.h"

namespace nbx {

namespace {

struct NfaState {
    std::vector<int> eps;
    int edgeSet = -1;     // index into Nfa::sets; -1 when the state has no character edge
    int edgeTarget = -1;
    int accept = -1;      // terminal index
};

// Grows one automaton for all terminals. Equal character sets share one entry in sets through
// setIndex, so Alphabet handles each distinct set once.
struct Nfa {
    std::vector<NfaState> states;
    std::vector<CharClass> sets;
    std::map<CharClass, int> setIndex;

    // Hands out an index, not a reference, because a later NewState may reallocate the vector.
    int NewState() {
        states.emplace_back();
        return static_cast<int>(states.size()) - 1;
    }
    void Eps(int from, int to) { states[static_cast<std::size_t>(from)].eps.push_back(to); }
    int SetId(const CharClass& s) {
        auto [it, added] = setIndex.emplace(s, static_cast<int>(sets.size()));
        if (added) sets.push_back(s);
        return it->second;
    }

    // A piece of the automaton with one way in and one way out. Build composes pieces by adding
    // empty moves between these two states.
    struct Fragment { int start; int end; };

    Fragment Build(const RegexNode& node) {
        using K = RegexNode::Kind;
        switch (node.kind) {
            case K::Set: {
                const int s = NewState(), e = NewState();
                states[static_cast<std::size_t>(s)].edgeSet = SetId(node.set);
                states[static_cast<std::size_t>(s)].edgeTarget = e;
                return {s, e};
            }
            // Needs at least one part. A single part is returned as it is; further parts are
            // chained end to start.
            case K::Concat: {
                Fragment whole = Build(*node.parts.front());
                for (std::size_t i = 1; i < node.parts.size(); ++i) {
                    const Fragment next = Build(*node.parts[i]);
                    Eps(whole.end, next.start);
                    whole.end = next.end;
                }
                return whole;
            }
            case K::Alternate: {
                const int s = NewState(), e = NewState();
                for (const auto& part : node.parts) {
                    const Fragment f = Build(*part);
                    Eps(s, f.start);
                    Eps(f.end, e);
                }
                return {s, e};
            }
            case K::Star:
            case K::Plus:
            case K::Optional: {
                const int s = NewState(), e = NewState();
                const Fragment f = Build(*node.parts.front());
                Eps(s, f.start);
                Eps(f.end, e);
                // Star gets both extra moves. Plus lacks the skip from s to e, so it needs one
                // pass through the part; Optional lacks the loop back, so it allows no second
                // pass.
                if (node.kind != K::Plus) Eps(s, e);
                if (node.kind != K::Optional) Eps(f.end, f.start);
                return {s, e};
            }
        }
        // Reached only when the kind matches no case above; two unlinked states accept nothing.
        return {NewState(), NewState()};
    }
};

// Splits the alphabet into classes: two characters share a class when every NFA edge set
// either holds both or neither. The DFA then moves on classes instead of characters.
struct Alphabet {
    std::vector<CharClass> classes;
    std::vector<std::vector<int>> classesOfSet;  // per NFA edge set, ascending class ids

    // Sweeps over the range borders. With sets 0 = a-z and 1 = e, the points are a, e, f and the
    // unit after z, giving pieces a-d, e and f-z with covers {0}, {0,1} and {0}. Equal covers
    // share a class, so class 0 is a-d plus f-z and class 1 is e; set 0 lists classes {0,1} and
    // set 1 lists {1}.
    explicit Alphabet(const std::vector<CharClass>& sets) {
        std::vector<std::uint32_t> points;
        for (const CharClass& s : sets)
            for (const auto& r : s.Ranges()) { points.push_back(r.first); points.push_back(r.second + 1); }
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        // Without the test, an empty list would make size() - 1 wrap to a huge count.
        const std::size_t pieces = points.empty() ? 0 : points.size() - 1;

        std::vector<std::vector<int>> cover(pieces);  // set ids covering each elementary piece
        // Ids are added in ascending order, so pieces covered by the same sets hold identical
        // vectors and can be matched as map keys.
        for (std::size_t id = 0; id < sets.size(); ++id) {
            for (const auto& r : sets[id].Ranges()) {
                auto it = std::lower_bound(points.begin(), points.end(), r.first);
                for (auto k = static_cast<std::size_t>(it - points.begin()); k < pieces && points[k] <= r.second; ++k)
                    cover[k].push_back(static_cast<int>(id));
            }
        }
        std::map<std::vector<int>, int> classOfCover;
        std::vector<int> classOfPiece(pieces, -1);
        for (std::size_t k = 0; k < pieces; ++k) {
            // A gap that no set covers gets no class, so the DFA has no move on those characters.
            if (cover[k].empty()) continue;
            auto [it, added] = classOfCover.emplace(cover[k], static_cast<int>(classes.size()));
            if (added) classes.emplace_back();
            classes[static_cast<std::size_t>(it->second)].AddRange(points[k], points[k + 1] - 1);
            classOfPiece[k] = it->second;
        }
        classesOfSet.assign(sets.size(), {});
        for (std::size_t k = 0; k < pieces; ++k)
            for (int id : cover[k]) classesOfSet[static_cast<std::size_t>(id)].push_back(classOfPiece[k]);
        // A set can cover several pieces of one class, as a-z does above, so repeats must go.
        for (auto& list : classesOfSet) {
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
    }
};

// The vectors share the state number as index, and state 0 is the start, with parent (-1, -1).
// After an overflow the contents are partial and must not be used.
struct Dfa {
    bool overflow = false;
    std::vector<std::vector<std::pair<int, int>>> moves;  // per state: (class, target), by class
    std::vector<std::vector<int>> accepts;                // per state: terminal indices, ascending
    std::vector<std::pair<int, int>> parent;              // (state, class) it was first reached by
};

// Collects the states reachable from seeds by empty moves alone. The caller passes a new stamp
// each time, which makes all old marks stale without clearing the vector; stamps start at 1
// because mark is filled with 0.
std::vector<int> Closure(const Nfa& nfa, std::vector<int> seeds, std::vector<int>& mark, int stamp) {
    std::vector<int> result;
    std::vector<int> stack;
    for (int s : seeds) {
        if (mark[static_cast<std::size_t>(s)] == stamp) continue;
        mark[static_cast<std::size_t>(s)] = stamp;
        stack.push_back(s);
    }
    while (!stack.empty()) {
        const int s = stack.back();
        stack.pop_back();
        result.push_back(s);
        for (int t : nfa.states[static_cast<std::size_t>(s)].eps) {
            if (mark[static_cast<std::size_t>(t)] == stamp) continue;
            // Marking on push, not on pop, keeps a state from entering the stack twice and ends
            // loops of empty moves.
            mark[static_cast<std::size_t>(t)] = stamp;
            stack.push_back(t);
        }
    }
    // The sorted list is the subset's identity: SubsetConstruction looks it up as a map key, so
    // the order of discovery must not show.
    std::sort(result.begin(), result.end());
    return result;
}

Dfa SubsetConstruction(const Nfa& nfa, int nfaStart, const Alphabet& alphabet, std::size_t maxStates) {
    Dfa dfa;
    std::vector<int> mark(nfa.states.size(), 0);
    int stamp = 0;
    std::map<std::vector<int>, int> ids;
    std::vector<std::vector<int>> subsets;
    // Returns the number of a subset, adding it when new. Only the first arrival records a parent;
    // as states are handled in order of discovery, following parents back gives a shortest path
    // from the start.
    auto intern = [&](std::vector<int> subset, std::pair<int, int> from) {
        auto [it, added] = ids.emplace(subset, static_cast<int>(subsets.size()));
        if (added) {
            subsets.push_back(std::move(subset));
            dfa.parent.push_back(from);
        }
        return it->second;
    };
    intern(Closure(nfa, {nfaStart}, mark, ++stamp), {-1, -1});
    // subsets is also the work queue: intern appends to it while d advances, so the size must be
    // read again on each pass and no reference into it kept across intern.
    for (std::size_t d = 0; d < subsets.size(); ++d) {
        // Tested once per state, so one state's moves can take the count past the limit before the
        // build stops. Exactly maxStates states still pass.
        if (subsets.size() > maxStates) {
            dfa.overflow = true;
            return dfa;
        }
        // The map's key order yields moves in ascending class order, which the signatures in
        // DfaBuilder::Build need to be comparable.
        std::map<int, std::vector<int>> buckets;
        std::set<int> accepted;
        for (int s : subsets[d]) {
            const NfaState& st = nfa.states[static_cast<std::size_t>(s)];
            if (st.accept >= 0) accepted.insert(st.accept);
            if (st.edgeSet < 0) continue;
            for (int c : alphabet.classesOfSet[static_cast<std::size_t>(st.edgeSet)]) buckets[c].push_back(st.edgeTarget);
        }
        std::vector<std::pair<int, int>> moves;
        // A bucket exists only if some edge filled it, so no empty subset is made and a missing
        // move means there is no match.
        for (auto& [cls, targets] : buckets) {
            const int target = intern(Closure(nfa, targets, mark, ++stamp), {static_cast<int>(d), cls});
            moves.emplace_back(cls, target);
        }
        dfa.moves.push_back(std::move(moves));
        dfa.accepts.emplace_back(accepted.begin(), accepted.end());
    }
    return dfa;
}

// Makes a sample text readable in a one-line message: unit 0x1B becomes \x1B, with the high digit
// from u >> 4 and the low one from u & 15.
std::string Printable(const std::u16string& units) {
    std::string out;
    for (char16_t u : units) {
        switch (u) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20) {
                    static const char* hex = "0123456789ABCDEF";
                    out += "\\x";
                    out += hex[u >> 4];
                    out += hex[u & 15];
                } else {
                    out += Utf16ToUtf8(std::u16string(1, u));
                }
        }
    }
    return out;
}

// The engine keeps a set's members sorted as signed 16-bit numbers and appends cheaply when
// members arrive in that order; units from U+8000 up are negative there, so they go first.
std::u16string LoaderOrder(std::u16string units) {
    // Ascending input 0x0041, 0x8000, 0xFFFF comes out as 0x8000, 0xFFFF, 0x0041, since the last
    // two count as -32768 and -1.
    std::stable_sort(units.begin(), units.end(), [](char16_t a, char16_t b) {
        return static_cast<std::int16_t>(a) < static_cast<std::int16_t>(b);
    });
    return units;
}

}  // namespace

bool DfaBuilder::Build(const std::vector<TerminalDef>& terminals, const std::vector<int>& symbolOf,
                       GrammarTables& tables, std::vector<GrammarDiagnostic>& diagnostics) {
    Nfa nfa;
    const int start = nfa.NewState();
    for (std::size_t i = 0; i < terminals.size(); ++i) {
        const Nfa::Fragment f = nfa.Build(*terminals[i].expr);
        nfa.Eps(start, f.start);
        // The accept mark is the terminal's position in terminals, not its table symbol; symbolOf
        // translates it when the states are written.
        nfa.states[static_cast<std::size_t>(f.end)].accept = static_cast<int>(i);
    }
    const Alphabet alphabet(nfa.sets);
    const Dfa dfa = SubsetConstruction(nfa, start, alphabet, mMaxSubsetStates);
    // Returns before the DFA fields of tables are touched.
    if (dfa.overflow) {
        diagnostics.push_back({0, "the terminal expressions need more than " + std::to_string(mMaxSubsetStates) +
                                      " DFA states before minimisation; simplify them", false});
        return false;
    }
    const std::size_t n = dfa.moves.size();

    // Decide each state's accept symbol: a literal terminal beats expression terminals;
    // every other tie is the grammar's fault.
    bool ok = true;
    std::vector<int> winner(n, -1);
    std::set<std::pair<int, int>> reported;
    for (std::size_t d = 0; d < n; ++d) {
        const std::vector<int>& acc = dfa.accepts[d];
        if (acc.empty()) continue;
        std::vector<int> literals;
        for (int t : acc) if (terminals[static_cast<std::size_t>(t)].literal) literals.push_back(t);
        // If literal "if" and an identifier expression accept the same text, acc has two entries
        // but literals only one, so the literal wins without a diagnostic.
        if (acc.size() == 1 || literals.size() == 1) {
            winner[d] = acc.size() == 1 ? acc.front() : literals.front();
            continue;
        }
        // Here either no literal or several compete. acc is ascending, so a < b and each pair has
        // one form in reported.
        const int a = literals.empty() ? acc[0] : literals[0];
        const int b = literals.empty() ? acc[1] : literals[1];
        winner[d] = a;
        // The loop goes on after a tie, so one run can report several conflicting pairs.
        ok = false;
        // The same two terminals may tie in many states; one message per pair is enough.
        if (!reported.insert({a, b}).second) continue;
        std::u16string example;
        // Walks the parents back to state 0, putting the lowest character of each class in front,
        // to get a shortest text that shows the tie. If d is the start state itself, the text is
        // empty.
        for (int s = static_cast<int>(d); dfa.parent[static_cast<std::size_t>(s)].first >= 0;
             s = dfa.parent[static_cast<std::size_t>(s)].first)
            example.insert(example.begin(), static_cast<char16_t>(
                alphabet.classes[static_cast<std::size_t>(dfa.parent[static_cast<std::size_t>(s)].second)].First()));
        const TerminalDef& ta = terminals[static_cast<std::size_t>(a)];
        const TerminalDef& tb = terminals[static_cast<std::size_t>(b)];
        diagnostics.push_back({std::max(ta.line, tb.line),
                               "terminals '" + ta.name + "' (line " + std::to_string(ta.line) + ") and '" + tb.name +
                                   "' (line " + std::to_string(tb.line) + ") both accept the text \"" +
                                   Printable(example) + "\"",
                               false});
    }

    // Moore refinement, starting from "same accept symbol".
    std::vector<int> block(n);
    std::size_t blockCount = 0;
    {
        // States without a winner share the key -1 and so form one block of their own.
        std::map<int, int> byAccept;
        for (std::size_t d = 0; d < n; ++d) {
            auto [it, added] = byAccept.emplace(winner[d], static_cast<int>(byAccept.size()));
            block[d] = it->second;
        }
        blockCount = byAccept.size();
    }
    while (true) {
        std::map<std::vector<int>, int> bySignature;
        std::vector<int> next(n);
        for (std::size_t d = 0; d < n; ++d) {
            // The state's own block comes first, so a round can split blocks but never join them.
            // A state in block 2 that moves on class 0 to block 1 and on class 3 to block 4 gets
            // {2, 0, 1, 3, 4}. Listing the class numbers separates states that lack a move from
            // states that have it.
            std::vector<int> sig{block[d]};
            for (const auto& [cls, target] : dfa.moves[d]) {
                sig.push_back(cls);
                sig.push_back(block[static_cast<std::size_t>(target)]);
            }
            auto [it, added] = bySignature.emplace(std::move(sig), static_cast<int>(bySignature.size()));
            next[d] = it->second;
        }
        block = std::move(next);
        // As blocks only split, an unchanged count means that nothing split and the partition is
        // final.
        if (bySignature.size() == blockCount) break;
        blockCount = bySignature.size();
    }

    // Number the minimal states breadth-first from the start and merge each state's moves
    // into one edge per target.
    std::vector<int> representative(blockCount, -1);
    for (std::size_t d = 0; d < n; ++d)
        if (representative[static_cast<std::size_t>(block[d])] < 0) representative[static_cast<std::size_t>(block[d])] = static_cast<int>(d);
    std::vector<int> newId(blockCount, -1);
    std::vector<int> order;
    // State 0 is the DFA's start, so its block must be numbered first for initialDfaState to be 0.
    newId[static_cast<std::size_t>(block[0])] = 0;
    order.push_back(block[0]);
    std::map<CharClass, int> setIds;
    tables.dfaStates.clear();
    tables.charSets.clear();
    // order is both the queue and the numbering: a block's position in it is its new id, and
    // states are pushed to the table in that same sequence.
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int rep = representative[static_cast<std::size_t>(order[k])];
        std::map<int, CharClass> byTarget;  // new target id -> characters
        for (const auto& [cls, target] : dfa.moves[static_cast<std::size_t>(rep)]) {
            const int b = block[static_cast<std::size_t>(target)];
            if (newId[static_cast<std::size_t>(b)] < 0) {
                newId[static_cast<std::size_t>(b)] = static_cast<int>(order.size());
                order.push_back(b);
            }
            CharClass& chars = byTarget[newId[static_cast<std::size_t>(b)]];
            chars = chars.Union(alphabet.classes[static_cast<std::size_t>(cls)]);
        }
        // Sorts the edges by their lowest character. Classes are disjoint, so no two edges of a
        // state share one and the order is fully determined.
        std::vector<std::pair<std::uint32_t, std::pair<CharClass, int>>> sorted;
        for (auto& [target, chars] : byTarget) sorted.push_back({chars.First(), {chars, target}});
        std::sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        GrammarTables::DfaState state;
        const int w = winner[static_cast<std::size_t>(rep)];
        state.acceptSymbol = w < 0 ? -1 : symbolOf[static_cast<std::size_t>(w)];
        for (const auto& [first, edge] : sorted) {
            // States whose edges carry the same characters share one charSets entry.
            auto [it, added] = setIds.emplace(edge.first, static_cast<int>(tables.charSets.size()));
            if (added) tables.charSets.push_back(LoaderOrder(edge.first.Units()));
            state.edges.push_back({it->second, edge.second});
        }
        tables.dfaStates.push_back(std::move(state));
    }
    tables.initialDfaState = 0;

    std::vector<bool> used(terminals.size(), false);
    for (std::size_t d = 0; d < n; ++d) if (winner[d] >= 0) used[static_cast<std::size_t>(winner[d])] = true;
    // Skipped after a tie, because the losing terminal could then be reported a second time as
    // never winning.
    for (std::size_t i = 0; ok && i < terminals.size(); ++i)
        if (!used[i])
            diagnostics.push_back({terminals[i].line, "terminal '" + terminals[i].name +
                                                          "' never wins a match: every text it accepts is taken by another terminal",
                                   true});
    return ok;
}

}  // namespace nbx
