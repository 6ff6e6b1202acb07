// The LALR(1) parse driver. Parse() pulls tokens from the tokenizer onto the input
// stack, drops whitespace, gathers comments (block comments nest), and runs one
// parse step at a time until something worth reporting happens.
//
// A malformed table must never crash the driver or make it run forever: a state,
// rule or goto the table does not hold, a stack too short for a rule, an action code
// other than shift, reduce and accept, and an endless run of reductions without a
// shift all end the call with MessageInternalError.

#include "grammar/GrammarParser.h"

#include <string>
#include "grammar/ParsePool.h"

namespace nbx {

namespace {

enum StepResult : std::int32_t {
    kStepNone = 0,
    kStepAccept = 1,
    kStepShift = 2,
    kStepReduce = 3,
    kStepReduceTrimmed = 4,
    kStepSyntaxError = 5,
    kStepInternalError = 6,
};

}  // namespace

void GrammarParser::PushStartToken() {
    auto pStart = std::make_shared<Token>(mtSymbolTable.Member(mlStartSymbolIndex), Token::DataValue());
    pStart->SetState(static_cast<std::int16_t>(miInitialLALRState));
    mtLALRStack.Push(std::move(pStart));
}

std::shared_ptr<Token> GrammarParser::CurrentToken() const { return mtInputStack.Top(); }

void GrammarParser::PushInputToken(std::shared_ptr<Token> TheToken) { mtInputStack.Push(std::move(TheToken)); }

std::shared_ptr<Token> GrammarParser::PopInputToken() { return mtInputStack.Pop(); }

std::shared_ptr<ParseObject> GrammarParser::CurrentReduction() const {
    if (!mbHaveReduction || !mtLALRStack.Top()) return nullptr;
    return mtLALRStack.Top()->DataObject();
}

void GrammarParser::SetCurrentReduction(std::shared_ptr<ParseObject> Value) {
    if (!mbHaveReduction || !mtLALRStack.Top()) return;
    mtLALRStack.Top()->SetData(std::move(Value));
}

std::int16_t GrammarParser::TokenCount() const {
    return static_cast<std::int16_t>(std::min<std::int32_t>(mtExpectedTokens.Count(), INT16_MAX));
}

std::shared_ptr<Token> GrammarParser::Tokens(std::int32_t Index) const {
    if (Index >= TokenCount()) return nullptr;
    return mtExpectedTokens.Member(Index);
}

std::int32_t GrammarParser::Parse() {
    if (mtLALRTable.Count() == 0 || mtDFATable.Count() == 0) return MessageNotLoadedError;
    // Without these two the tokenizer could not label the end of the text or a
    // character it cannot take; such a table is refused here rather than at load.
    if (!mpEndSymbol || !mpErrorSymbol) {
        SetInternalError(std::string("the grammar table has no ") + (!mpEndSymbol ? "end-of-file" : "error") + " symbol");
        return MessageInternalError;
    }

    for (;;) {
        if (mtInputStack.Count() == 0) {
            // Outside comments white space would be dropped at once anyway.
            bool bDropped = false;
            std::shared_ptr<Token> pRead = ScanToken(miCommentLevel == 0, bDropped);
            if (bDropped) continue;
            if (!pRead) return MessageInternalError;  // ScanToken said why
            const std::int32_t lKind = pRead->Kind();
            mtInputStack.Push(std::move(pRead));
            if (miCommentLevel == 0 && lKind != kSymbolCommentLine && lKind != kSymbolCommentStart &&
                lKind != kSymbolWhitespace) {
                mpLastReducedRule = nullptr;
                return MessageTokenRead;
            }
        } else if (miCommentLevel == 0) {
            // A reference: the token stays on the input stack until it is popped
            // below, and is not used after that.
            const std::shared_ptr<Token>& pToken = mtInputStack.Top();
            switch (pToken->Kind()) {
            case kSymbolWhitespace: mtInputStack.Pop(); break;
            case kSymbolCommentStart:
                miCommentLevel = 1;
                msCurrentComment = pToken->DataUtf16();
                mtInputStack.Pop();
                break;
            case kSymbolCommentLine: {
                std::u16string sStart = pToken->DataUtf16();
                mtInputStack.Pop();
                msCurrentComment = std::move(sStart) + ReadCommentLine();
                return MessageCommentLineRead;
            }
            case kSymbolError: return MessageLexicalError;
            default: {
                // Trimmed reductions on one look-ahead come in long runs (an operand
                // climbing the precedence levels); they are taken here in a row.
                std::int32_t lStep = ParseStep(pToken);
                while (lStep == kStepReduceTrimmed) {
                    if (ReductionRunTooLong()) return ReductionsWithoutEnd();
                    lStep = ParseStep(pToken);
                }
                switch (lStep) {
                case kStepAccept: return MessageAccept;
                case kStepShift:
                    // The token moves from the input stack onto the parse stack.
                    mtLALRStack.Push(mtInputStack.Pop());
                    mlReductionsSinceShift = 0;
                    mlStackDepthAtShift = mtLALRStack.Count();
                    break;
                case kStepReduce:
                    if (ReductionRunTooLong()) return ReductionsWithoutEnd();
                    return MessageReduction;
                case kStepSyntaxError: return MessageSyntaxError;
                default: return MessageInternalError;  // internal error, or no result
                }
                break;
            }
            }
        } else {
            const std::shared_ptr<Token> pToken = mtInputStack.Pop();
            msCurrentComment += pToken->DataUtf16();
            switch (pToken->Kind()) {
            case kSymbolCommentStart: ++miCommentLevel; break;
            case kSymbolCommentEnd:
                if (--miCommentLevel == 0) return MessageCommentBlockRead;
                break;
            case kSymbolEnd: return MessageCommentError;
            default: break;
            }
        }
    }
}

// In a sound table the reductions between two shifts are few: they cannot revisit a
// configuration. A damaged table can make them cycle (A ::= B, B ::= A) or grow the
// stack with empty rules forever; this bound, far above what any sound table needs,
// stops such a run whether its reductions are trimmed or reported one by one.
// Only a child that already carries an object passes through; one holding text is
// reduced and reported as usual.
bool GrammarParser::PassesThrough(std::int16_t iRule, std::int16_t iSymbols) const {
    if (iSymbols != 1 || iRule < 0 || static_cast<std::size_t>(iRule) >= mtPassThroughRules.size() ||
        mtPassThroughRules[static_cast<std::size_t>(iRule)] == 0)
        return false;
    const std::shared_ptr<Token>& pChild = mtLALRStack.Top();
    if (!pChild) return false;
    const auto* pObject = std::get_if<std::shared_ptr<ParseObject>>(&pChild->Data());
    return pObject != nullptr && *pObject != nullptr;
}

std::int64_t GrammarParser::ReductionLimit() const { return ReductionLimit(mlStackDepthAtShift); }

std::int64_t GrammarParser::ReductionLimit(std::int64_t lDepthAtShift) const {
    return (static_cast<std::int64_t>(mtLALRTable.Count()) + 1) * (lDepthAtShift + mtRuleTable.Count() + 2);
}

bool GrammarParser::ReductionRunTooLong() { return ++mlReductionsSinceShift > ReductionLimit(); }

std::int32_t GrammarParser::ReductionsWithoutEnd() {
    SetInternalError("more than " + std::to_string(ReductionLimit()) +
                     " reductions on one token, which no sound grammar table makes: its rules or gotos go round");
    return MessageInternalError;
}

void GrammarParser::BuildActionCache() {
    mlActionCacheStates = mtLALRTable.Count();
    mlActionCacheSymbols = mtSymbolTable.Count();
    mtActionCache.assign(static_cast<std::size_t>(mlActionCacheStates) * static_cast<std::size_t>(mlActionCacheSymbols), -1);
    for (std::int32_t s = 0; s < mlActionCacheStates; ++s) {
        const LRActionTable* pState = mtLALRTable.Get(s);
        if (pState == nullptr) continue;
        for (std::int32_t k = 0; k < mlActionCacheSymbols; ++k) {
            const LRAction* pAction = pState->Item(pState->ActionIndexForSymbol(static_cast<std::int16_t>(k)));
            if (pAction == nullptr || pAction->Action < 0 || pAction->Action > 0x7FFF) continue;
            mtActionCache[static_cast<std::size_t>(s) * static_cast<std::size_t>(mlActionCacheSymbols) +
                          static_cast<std::size_t>(k)] =
                (pAction->Action << 16) | static_cast<std::uint16_t>(pAction->Value);
        }
    }
    // An empty table still counts as built.
    if (mtActionCache.empty()) mtActionCache.push_back(-1);
    ForgetTrimmedRuns();
    mtUnitRuleHeads.assign(static_cast<std::size_t>(std::max<std::int32_t>(mtRuleTable.Count(), 0)), -1);
    for (std::int32_t r = 0; r < mtRuleTable.Count(); ++r) {
        const Rule* pRule = mtRuleTable.Get(r);
        if (pRule == nullptr || pRule->SymbolCount() != 1 || !pRule->RuleNonterminal()) continue;
        const std::int16_t iHead = pRule->RuleNonterminal()->TableIndex();
        if (iHead < 0 || iHead >= mlActionCacheSymbols) continue;
        mtUnitRuleHeads[static_cast<std::size_t>(r)] =
            iHead | (pRule->ContainsOneNonterminal() ? kUnitRuleNonterminal : 0);
    }
}

std::int32_t GrammarParser::ParseStep(const std::shared_ptr<Token>& NextToken) {
    std::int32_t lAction = 0;
    std::int16_t iValue = 0;
    if (!CachedAction(mlCurrentLALRState, NextToken->TableIndex(), lAction, iValue)) {
        const LRActionTable* pState = mtLALRTable.Get(mlCurrentLALRState);
        if (pState == nullptr) {
            SetInternalError("the parser reached LALR state " + std::to_string(mlCurrentLALRState) +
                             ", which the grammar table does not hold (it has " + std::to_string(mtLALRTable.Count()) +
                             ")");
            return kStepInternalError;
        }

        const std::int16_t i = pState->ActionIndexForSymbol(NextToken->TableIndex());
        if (i == -1) {
            mtExpectedTokens.Clear();
            for (std::int16_t k = 0; k < pState->Count(); ++k) {
                const std::shared_ptr<Symbol>& pSymbol = pState->Item(k)->Symbol();
                if (pSymbol && (pSymbol->Kind() == kSymbolTerminal || pSymbol->Kind() == kSymbolEnd)) {
                    mtExpectedTokens.Push(std::make_shared<Token>(pSymbol, Token::DataValue(std::u16string())));
                }
            }
            RecordAction(Action::SyntaxError, NextToken->TableIndex(), -1, -1);
            return kStepSyntaxError;
        }
        lAction = pState->Item(i)->Action;
        iValue = pState->Item(i)->Value;
    }

    mbHaveReduction = false;
    mtExpectedTokens.Clear();
    switch (lAction) {
    case kActionAccept:
        mbHaveReduction = true;
        RecordAction(Action::Accept, NextToken->TableIndex(), -1, -1);
        return kStepAccept;
    case kActionShift:
        // The caller moves the token onto the parse stack.
        mlCurrentLALRState = iValue;
        NextToken->SetState(iValue);
        RecordAction(Action::Shift, NextToken->TableIndex(), iValue, -1);
        return kStepShift;
    case kActionReduce: break;
    default:
        SetInternalError("LALR state " + std::to_string(mlCurrentLALRState) + " has the action code " +
                         std::to_string(lAction) + " on symbol " + std::to_string(NextToken->TableIndex()) +
                         ", which is no action");
        return kStepNone;
    }

    const std::shared_ptr<Rule>& pRule = mtRuleTable.Member(iValue);
    if (!pRule) {
        SetInternalError("LALR state " + std::to_string(mlCurrentLALRState) + " reduces by rule " +
                         std::to_string(iValue) + ", which the grammar table does not hold (it has " +
                         std::to_string(mtRuleTable.Count()) + ")");
        return kStepInternalError;
    }
    const std::int16_t n = pRule->SymbolCount();
    // The children and the token below them, whose state the goto starts from.
    if (mtLALRStack.Count() <= n) {
        SetInternalError("rule " + std::to_string(iValue) + " takes " + std::to_string(n) +
                         " symbols, more than the parse stack holds in LALR state " + std::to_string(mlCurrentLALRState));
        return kStepInternalError;
    }

    mpLastReducedRule = pRule.get();
    // A trimmed reduction leaves its one child where it stands on the stack and
    // makes it the head; the goto starts from the token below it.
    Token* pHead = nullptr;
    const Token* pBelow = nullptr;
    std::int32_t lResult = 0;
    if ((mbTrimReductions && pRule->ContainsOneNonterminal()) || (n == 1 && PassesThrough(iValue, n))) {
        pHead = mtLALRStack.Top().get();
        pBelow = mtLALRStack.Below(1).get();
        lResult = kStepReduceTrimmed;
    } else {
        mbHaveReduction = true;
        auto pReduction = MakePooled<Reduction>(pRule, n);
        for (std::int32_t k = n - 1; k >= 0; --k) pReduction->SetToken(k, mtLALRStack.Pop());
        mtLALRStack.Push(MakePooled<Token>(nullptr, Token::DataValue(std::shared_ptr<ParseObject>(std::move(pReduction)))));
        pHead = mtLALRStack.Top().get();
        pBelow = mtLALRStack.Below(1).get();
        lResult = kStepReduce;
    }
    if (pHead->ParentSymbol() != pRule->RuleNonterminal()) pHead->SetParentSymbol(pRule->RuleNonterminal());

    // The goto: only the value of the action counts, whatever its code.
    std::int32_t lGoto = 0;
    std::int16_t iNext = 0;
    if (!CachedAction(pBelow->State(), pHead->TableIndex(), lGoto, iNext)) {
        const LRActionTable* pGotoState = mtLALRTable.Get(pBelow->State());
        const std::int16_t j = pGotoState ? pGotoState->ActionIndexForSymbol(pHead->TableIndex()) : std::int16_t{-1};
        if (j == -1) {
            // A reduction without a goto leaves neither its children nor its head.
            SetInternalError("LALR state " + std::to_string(pBelow->State()) + " has no goto on symbol " +
                             std::to_string(pHead->TableIndex()) + " after a reduction by rule " + std::to_string(iValue));
            mtLALRStack.Pop();
            return kStepInternalError;
        }
        iNext = pGotoState->Item(j)->Value;
    }
    mlCurrentLALRState = iNext;
    pHead->SetState(iNext);
    RecordAction(Action::Reduce, NextToken->TableIndex(), iValue, iNext);
    if (lResult == kStepReduceTrimmed && !TakeTrimmedRun(*pHead, pBelow->State(), NextToken->TableIndex())) {
        ReductionsWithoutEnd();
        return kStepInternalError;
    }
    return lResult;
}

// After a trimmed reduction the look-ahead often calls for another one on the same
// head (an operand climbing the precedence levels): each goes from the same token
// below, so the run is taken here, reading only the flat tables, and the head gets
// its final symbol once. Each reduction counts and is recorded as if taken by a
// Parse() step of its own; the run stops, for the next step to take over, at
// anything else: a shift, a reported reduction, or a lookup the flat table lacks.
// False when the run grows too long for a sound table.
bool GrammarParser::TakeTrimmedRun(Token& oHead, std::int16_t iBelowState, std::int16_t iLookahead) {
    if (mtActionCache.empty()) BuildActionCache();
    const std::int32_t lSymbols = mlActionCacheSymbols;
    const std::int32_t lStates = mlActionCacheStates;
    if (iLookahead < 0 || iLookahead >= lSymbols || iBelowState < 0 || iBelowState >= lStates) return true;
    const std::int32_t* aActions = mtActionCache.data() + iLookahead;
    const std::int32_t* aGotos = mtActionCache.data() + static_cast<std::size_t>(iBelowState) * static_cast<std::size_t>(lSymbols);
    // Whether the head carries an object, which a pass-through rule asks: the run
    // does not change it.
    const auto* pObject = std::get_if<std::shared_ptr<ParseObject>>(&oHead.Data());
    const bool bHeadHasObject = pObject != nullptr && *pObject != nullptr;
    const std::uint8_t* aPass = bHeadHasObject ? mtPassThroughRules.data() : nullptr;
    const std::size_t lPassRules = bHeadHasObject ? mtPassThroughRules.size() : 0;
    const std::int32_t lTrimMask = mbTrimReductions ? kUnitRuleNonterminal : 0;
    const std::int32_t* aHeads = mtUnitRuleHeads.data();
    const std::size_t lRules = mtUnitRuleHeads.size();
    // The stack depth at the latest shift does not change during the run.
    const std::int64_t lLimit = ReductionLimit();
    std::int64_t lCount = mlReductionsSinceShift;
    std::int32_t lState = mlCurrentLALRState;
    std::int16_t iLastRule = -1;
    std::uint64_t lTaken = 0;
    bool bTooLong = false;
    // A run depends on nothing but its start, the state below, the look-ahead and
    // whether the head carries an object; the same few come back line after line.
    const std::uint64_t lKey = kRunKnown | (static_cast<std::uint64_t>(static_cast<std::uint16_t>(lState)) << 33) |
                               (static_cast<std::uint64_t>(static_cast<std::uint16_t>(iBelowState)) << 17) |
                               (static_cast<std::uint64_t>(static_cast<std::uint16_t>(iLookahead)) << 1) |
                               (bHeadHasObject ? 1u : 0u);
    tTrimmedRun& oMemo = maTrimmedRuns[(lKey ^ (lKey >> 17) ^ (lKey >> 33)) & (kTrimmedRunSlots - 1)];
    if (oMemo.lKey == lKey && lCount <= lLimit && oMemo.lTaken <= static_cast<std::uint64_t>(lLimit - lCount)) {
        lState = oMemo.lState;
        iLastRule = oMemo.iLastRule;
        lTaken = oMemo.lTaken;
        lCount += static_cast<std::int64_t>(lTaken);
    } else {
        for (;;) {
            // A goto of a damaged table may name a state outside it.
            if (lState < 0 || lState >= lStates) break;
            const std::int32_t lEntry = aActions[static_cast<std::size_t>(lState) * static_cast<std::size_t>(lSymbols)];
            if (lEntry < 0 || (lEntry >> 16) != kActionReduce) break;
            const auto iRule = static_cast<std::int16_t>(static_cast<std::uint16_t>(lEntry & 0xFFFF));
            if (iRule < 0 || static_cast<std::size_t>(iRule) >= lRules) break;
            const std::int32_t lHead = aHeads[iRule];
            if (lHead < 0) break;  // not a rule of one symbol
            const bool bTrim =
                (lHead & lTrimMask) != 0 || (static_cast<std::size_t>(iRule) < lPassRules && aPass[iRule] != 0);
            if (!bTrim) break;
            const std::int32_t lGoto = aGotos[lHead & 0xFFFF];
            if (lGoto < 0) break;
            // The previous reduction's count, as Parse() would take it before this one.
            if (++lCount > lLimit) {
                bTooLong = true;
                break;
            }
            lState = static_cast<std::int16_t>(static_cast<std::uint16_t>(lGoto & 0xFFFF));
            iLastRule = iRule;
            ++lTaken;
        }
        if (!bTooLong) oMemo = {lKey, lTaken, lState, iLastRule};
    }
    mlReductionsSinceShift = lCount;
    if (iLastRule >= 0) {
        mlCurrentLALRState = lState;
        oHead.SetState(static_cast<std::int16_t>(lState));
        // As if each reduction had been recorded in turn.
        RecordAction(Action::Reduce, iLookahead, iLastRule, static_cast<std::int16_t>(lState));
        mLastAction.Serial += lTaken - 1;
        const Rule* pRule = mtRuleTable.Get(iLastRule);
        mpLastReducedRule = pRule;
        if (oHead.ParentSymbol() != pRule->RuleNonterminal()) oHead.SetParentSymbol(pRule->RuleNonterminal());
    }
    return !bTooLong;
}

}  // namespace nbx
