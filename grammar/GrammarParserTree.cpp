// The parse driver for a caller that builds its own tree in one go (BuildTree).
// It takes the tokens and reductions that a run of Parse() calls would report, in
// the same order and at the same positions, but keeps its stack as plain entries
// and hands tokens and reductions straight to the builder: no Token or Reduction
// objects, no messages, no recorded actions. Whatever would end such a run other
// than by acceptance (an error, a comment left open, or a lookup the flat action
// table lacks) makes it give up, and the caller takes the Parse() way, which
// reports it exactly as before.

#include "grammar/GrammarParser.h"

namespace nbx {

namespace {

// What a reduction needs of its rule, read once per run.
struct tRuleShape {
    std::int16_t iSymbols = -1;  // -1: the table lacks the rule
    std::int16_t iHead = -1;     // table index of the head symbol
    // Trimmed when its one child is a reduction's: a rule of one nonterminal while
    // TrimReductions is on, or a pass-through rule of one symbol.
    bool bTrimmed = false;
};

// Where a run of trimmed reductions on one look-ahead ends. Such runs (an operand
// climbing the precedence levels) come back line after line, and each depends on
// nothing but its start state, the state below the head and the look-ahead.
struct tUnitRun {
    std::uint64_t lKey = 0;  // 0: empty
    std::int64_t lTaken = 0;
    std::int32_t lState = 0;
    std::int16_t iHead = 0;
};
constexpr std::size_t kRunSlots = 256;

}  // namespace

bool GrammarParser::BuildTree(TreeBuilder& oBuilder, void*& pRoot) {
    pRoot = nullptr;
    if (mtLALRTable.Count() == 0 || mtDFATable.Count() == 0 || !mpEndSymbol || !mpErrorSymbol) return false;
    if (mtActionCache.empty()) BuildActionCache();
    const std::int32_t* aActions = mtActionCache.data();
    const auto lSymbols = static_cast<std::size_t>(mlActionCacheSymbols);
    const std::int32_t lStates = mlActionCacheStates;

    std::vector<tRuleShape> tRules(static_cast<std::size_t>(std::max<std::int32_t>(mtRuleTable.Count(), 0)));
    for (std::size_t r = 0; r < tRules.size(); ++r) {
        const Rule* pRule = mtRuleTable.Get(static_cast<std::int32_t>(r));
        if (pRule == nullptr || !pRule->RuleNonterminal()) continue;
        const std::int16_t n = pRule->SymbolCount();
        const bool bPasses = r < mtPassThroughRules.size() && mtPassThroughRules[r] != 0;
        tRules[r] = {n, pRule->RuleNonterminal()->TableIndex(),
                     n == 1 && ((mbTrimReductions && pRule->ContainsOneNonterminal()) || bPasses)};
    }
    // A run of reductions longer than any sound table needs ends the run, as in
    // Parse(); one short of its bound, so that this way never accepts where that
    // one stops.
    const auto fnLimit = [this](std::size_t lDepthAtShift) {
        return ReductionLimit(static_cast<std::int64_t>(lDepthAtShift)) - 1;
    };
    // The reduction state lState calls for on the look-ahead, or nullptr for any
    // other action or one this way does not take; lEntry gets the action.
    const auto fnRule = [&](std::int32_t lFrom, std::int16_t iLookahead, std::int32_t& lEntry) -> const tRuleShape* {
        if (lFrom < 0 || lFrom >= lStates) return nullptr;
        lEntry = aActions[static_cast<std::size_t>(lFrom) * lSymbols + static_cast<std::size_t>(iLookahead)];
        if (lEntry < 0 || (lEntry >> 16) != kActionReduce) return nullptr;
        const auto iRule = static_cast<std::int16_t>(static_cast<std::uint16_t>(lEntry & 0xFFFF));
        if (iRule < 0 || static_cast<std::size_t>(iRule) >= tRules.size()) return nullptr;
        const tRuleShape& oRule = tRules[static_cast<std::size_t>(iRule)];
        if (oRule.iSymbols < 0 || oRule.iHead < 0 || static_cast<std::size_t>(oRule.iHead) >= lSymbols) return nullptr;
        return &oRule;
    };
    // The state the goto of head iHead enters from state iBelow, or -1.
    const auto fnGoto = [&](std::int16_t iBelow, std::int16_t iHead) -> std::int32_t {
        if (iBelow < 0 || iBelow >= lStates) return -1;
        const std::int32_t lGoto = aActions[static_cast<std::size_t>(iBelow) * lSymbols + static_cast<std::size_t>(iHead)];
        return lGoto < 0 ? -1 : static_cast<std::int16_t>(static_cast<std::uint16_t>(lGoto & 0xFFFF));
    };
    std::vector<tUnitRun> tRuns(kRunSlots);

    // The parse stack: lTop entries in use, grown by doubling.
    std::vector<TreeBuilder::Entry> tStack(256);
    std::size_t lTop = 0;
    const auto fnPush = [&](const TreeBuilder::Entry& oEntry) {
        if (lTop == tStack.size()) tStack.resize(tStack.size() * 2);
        tStack[lTop++] = oEntry;
    };
    fnPush({nullptr, miInitialLALRState, static_cast<std::int16_t>(mlStartSymbolIndex), false});
    std::int32_t lState = miInitialLALRState;
    std::int64_t lLimit = fnLimit(lTop);
    std::int64_t lReductions = 0;

    for (;;) {
        // The next token the parse takes: white space and comments are passed over.
        std::int32_t lLength = 0;
        const std::shared_ptr<Symbol>* pSymbol = ScanSymbol(lLength);
        if (pSymbol == nullptr || !*pSymbol) return false;
        const char16_t* pText = msLookahead.data() + miLookaheadStart;
        const std::int32_t lKind = (*pSymbol)->Kind();
        if (lKind == kSymbolWhitespace || lKind == kSymbolCommentLine || lKind == kSymbolCommentStart) {
            AdvancePosition(pText, static_cast<std::size_t>(lLength));
            DropBuffer(lLength);
            if (lKind == kSymbolCommentLine) ReadCommentLine();
            for (std::int32_t lLevel = lKind == kSymbolCommentStart ? 1 : 0; lLevel > 0;) {
                pSymbol = ScanSymbol(lLength);
                if (pSymbol == nullptr || !*pSymbol) return false;
                AdvancePosition(msLookahead.data() + miLookaheadStart, static_cast<std::size_t>(lLength));
                if (lLength > 0) DropBuffer(lLength);
                switch ((*pSymbol)->Kind()) {
                case kSymbolCommentStart: ++lLevel; break;
                case kSymbolCommentEnd: --lLevel; break;
                case kSymbolEnd: return false;  // a comment left open
                default: break;
                }
            }
            continue;
        }
        if (lKind == kSymbolError) return false;
        AdvancePosition(pText, static_cast<std::size_t>(lLength));
        const std::int16_t iLookahead = (*pSymbol)->TableIndex();
        if (iLookahead < 0 || static_cast<std::size_t>(iLookahead) >= lSymbols) return false;

        // Reductions on this look-ahead, up to its shift.
        for (;;) {
            std::int32_t lEntry = -1;
            const tRuleShape* pRule = fnRule(lState, iLookahead, lEntry);
            if (pRule == nullptr) {
                if (lEntry < 0 || lState < 0 || lState >= lStates) return false;
                const auto iValue = static_cast<std::int16_t>(static_cast<std::uint16_t>(lEntry & 0xFFFF));
                if ((lEntry >> 16) == kActionShift) {
                    void* pLeaf = oBuilder.Leaf(std::u16string_view(msLookahead.data() + miLookaheadStart, static_cast<std::size_t>(lLength)),
                                                mlCurrentLineNumber, mlCurrentColumnNumber, mlScanLineNumber, mlScanColumnNumber);
                    if (lLength > 0) DropBuffer(lLength);
                    lState = iValue;
                    fnPush({pLeaf, iValue, iLookahead, true});
                    lReductions = 0;
                    lLimit = fnLimit(lTop);
                    break;
                }
                if ((lEntry >> 16) == kActionAccept) {
                    const TreeBuilder::Entry& oTop = tStack[lTop - 1];
                    if (oTop.bLeaf || oTop.pObject == nullptr) return false;
                    pRoot = oTop.pObject;
                    return true;
                }
                return false;
            }
            const std::int16_t n = pRule->iSymbols;
            if (lTop <= static_cast<std::size_t>(n)) return false;
            TreeBuilder::Entry& oTop = tStack[lTop - 1];
            if (pRule->bTrimmed && !oTop.bLeaf && oTop.pObject != nullptr) {
                // The head stays where it stands, with its object; the whole run of
                // trimmed reductions that follows on this look-ahead is taken at once.
                const std::int16_t iBelow = tStack[lTop - 2].iState;
                const std::uint64_t lKey = (std::uint64_t{1} << 63) | (static_cast<std::uint64_t>(static_cast<std::uint16_t>(lState)) << 32) |
                                           (static_cast<std::uint64_t>(static_cast<std::uint16_t>(iBelow)) << 16) |
                                           static_cast<std::uint16_t>(iLookahead);
                tUnitRun& oRun = tRuns[(lKey ^ (lKey >> 16) ^ (lKey >> 32)) & (kRunSlots - 1)];
                if (oRun.lKey != lKey) {
                    tUnitRun oNew{lKey, 0, lState, 0};
                    for (const tRuleShape* p = pRule; p != nullptr && p->bTrimmed; p = fnRule(oNew.lState, iLookahead, lEntry)) {
                        const std::int32_t lNext = fnGoto(iBelow, p->iHead);
                        if (lNext < 0) return false;
                        oNew.lState = lNext;
                        oNew.iHead = p->iHead;
                        ++oNew.lTaken;
                        if (oNew.lTaken > lLimit) return false;
                    }
                    oRun = oNew;
                }
                lReductions += oRun.lTaken;
                if (lReductions > lLimit) return false;
                lState = oRun.lState;
                oTop.iState = static_cast<std::int16_t>(lState);
                oTop.iSymbol = oRun.iHead;
                continue;
            }
            if (++lReductions > lLimit) return false;
            const auto iRule = static_cast<std::int16_t>(static_cast<std::uint16_t>(lEntry & 0xFFFF));
            lTop -= static_cast<std::size_t>(n);
            void* pNode = oBuilder.Node(iRule, tStack.data() + lTop, n);
            if (pNode == nullptr) return false;
            const std::int32_t lNext = fnGoto(tStack[lTop - 1].iState, pRule->iHead);
            if (lNext < 0) return false;
            lState = lNext;
            fnPush({pNode, static_cast<std::int16_t>(lState), pRule->iHead, false});
        }
    }
}

}  // namespace nbx
