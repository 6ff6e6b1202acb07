/*
 * Computes which grammar symbols can derive nothing, which symbols can begin each one (FIRST) and
 * which can come after it (FOLLOW). ComputeGrammarSets repeats passes over the rules until nothing
 * grows, and FOLLOW is started only when nullable and FIRST are final, because it reads both. Sets
 * are used while working and sorted vectors are handed out. FirstOf combines the finished results
 * for a sequence of symbols.
 */
#include "inspect/GrammarSets.h"

#include <algorithm>
#include <set>

#include "grammar/Symbol.h"

namespace nbx {

namespace {

bool IsNonterminal(const GrammarTables& oTables, std::int32_t lSymbol) {
    return lSymbol >= 0 && static_cast<std::size_t>(lSymbol) < oTables.symbols.size() &&
           oTables.symbols[static_cast<std::size_t>(lSymbol)].kind == kSymbolNonterminal;
}

// Adds the members of tFrom to tInto; true when any was new.
bool AddAll(std::set<std::int32_t>& tInto, const std::set<std::int32_t>& tFrom) {
    const std::size_t lBefore = tInto.size();
    tInto.insert(tFrom.begin(), tFrom.end());
    // Inserting never removes a member, so comparing sizes is enough to detect growth.
    return tInto.size() != lBefore;
}

std::vector<std::int32_t> Sorted(const std::set<std::int32_t>& t) { return {t.begin(), t.end()}; }

}  // namespace

// Collects FIRST sets from the left up to and including the first symbol that is not nullable.
// With A nullable, FIRST(A) = {1} and FIRST(B) = {2}, the sequence A B gives {1, 2} and bNullable
// false. An empty sequence gives no symbols and bNullable true.
std::vector<std::int32_t> tGrammarSets::FirstOf(const std::vector<std::int32_t>& tSymbols, bool& bNullable) const {
    std::set<std::int32_t> tOut;
    bNullable = true;
    for (const std::int32_t lSymbol : tSymbols) {
        // An index outside the sets ends the sequence like a symbol that is not nullable, keeping
        // what was collected so far.
        if (lSymbol < 0 || static_cast<std::size_t>(lSymbol) >= tFirst.size()) {
            bNullable = false;
            break;
        }
        const auto& tSet = tFirst[static_cast<std::size_t>(lSymbol)];
        tOut.insert(tSet.begin(), tSet.end());
        if (!tNullable[static_cast<std::size_t>(lSymbol)]) {
            bNullable = false;
            break;
        }
    }
    return Sorted(tOut);
}

tGrammarSets ComputeGrammarSets(const GrammarTables& oTables) {
    const std::size_t lSymbols = oTables.symbols.size();
    tGrammarSets o;
    o.tNullable.assign(lSymbols, false);
    std::vector<std::set<std::int32_t>> tFirst(lSymbols), tFollow(lSymbols);
    for (std::size_t s = 0; s < lSymbols; ++s) {
        if (oTables.symbols[s].kind == kSymbolEnd && o.lEnd < 0) o.lEnd = static_cast<std::int32_t>(s);
        // A symbol that is not a nonterminal begins with itself. These entries are the seed from
        // which the FIRST sets of the nonterminals grow.
        if (oTables.symbols[s].kind != kSymbolNonterminal) tFirst[s].insert(static_cast<std::int32_t>(s));
    }
    // Both loops skip a rule with an index out of range, which is what lets them index the sets
    // without further checks.
    auto valid = [&](const GrammarTables::Rule& r) {
        if (!IsNonterminal(oTables, r.nonterminal)) return false;
        return std::all_of(r.symbols.begin(), r.symbols.end(),
                           [&](int x) { return x >= 0 && static_cast<std::size_t>(x) < lSymbols; });
    };

    // Nullable and FIRST together: both grow until a pass over the rules adds nothing.
    for (bool bChanged = true; bChanged;) {
        bChanged = false;
        for (const GrammarTables::Rule& r : oTables.rules) {
            if (!valid(r)) continue;
            const auto a = static_cast<std::size_t>(r.nonterminal);
            // Stays true for a rule with an empty right side, which is how the first nullable
            // symbols are found.
            bool bAllNullable = true;
            for (const int x : r.symbols) {
                // The |= always makes the call; a short-circuiting || would skip additions once
                // something had changed.
                bChanged |= AddAll(tFirst[a], tFirst[static_cast<std::size_t>(x)]);
                if (!o.tNullable[static_cast<std::size_t>(x)]) {
                    bAllNullable = false;
                    break;
                }
            }
            if (bAllNullable && !o.tNullable[a]) {
                o.tNullable[a] = true;
                bChanged = true;
            }
        }
    }

    // The end symbol can follow a complete text, so it seeds FOLLOW of the start symbol.
    if (IsNonterminal(oTables, oTables.startSymbol) && o.lEnd >= 0)
        tFollow[static_cast<std::size_t>(oTables.startSymbol)].insert(o.lEnd);
    // Ends because the sets only grow and can hold no more than the grammar's symbols.
    for (bool bChanged = true; bChanged;) {
        bChanged = false;
        for (const GrammarTables::Rule& r : oTables.rules) {
            if (!valid(r)) continue;
            // From the right end leftwards: what can follow the symbol at i is
            // FIRST of the symbols after it, and FOLLOW of the left side while
            // all of those are nullable.
            std::set<std::int32_t> tAfter = tFollow[static_cast<std::size_t>(r.nonterminal)];
            for (auto it = r.symbols.rbegin(); it != r.symbols.rend(); ++it) {
                const auto x = static_cast<std::size_t>(*it);
                if (oTables.symbols[x].kind == kSymbolNonterminal) bChanged |= AddAll(tFollow[x], tAfter);
                // The order matters: x first receives what follows it, and only then does its own
                // FIRST join the set for its left neighbour. For A -> B C with C not nullable and
                // FIRST(C) = {7}, C receives FOLLOW(A), the set is cleared, and B receives just 7.
                if (!o.tNullable[x]) tAfter.clear();
                tAfter.insert(tFirst[x].begin(), tFirst[x].end());
            }
        }
    }
    o.tFirst.resize(lSymbols);
    o.tFollow.resize(lSymbols);
    for (std::size_t s = 0; s < lSymbols; ++s) {
        o.tFirst[s] = Sorted(tFirst[s]);
        // Only nonterminals were given followers, so the entry of any other symbol is empty.
        o.tFollow[s] = Sorted(tFollow[s]);
    }
    return o;
}

}  // namespace nbx
