// Code generation for the block walk and the statements: assignments, call
// statements, End, If with its ElseIf and Else parts, and While. Forward jumps
// are emitted with the target -1 and patched once the target is known.

#include "compiler/NbxRules.h"
#include "compiler/cProgram.h"

namespace nbx {

// The block walk: declarations, procedures and lines go to their procedures;
// any other node has its nonterminal children walked in order.
void cProgram::CompileNode(const cReduction& oNode) {
    switch (oNode.RuleIndex()) {
        case kRuleDeclarationConst:
        case kRuleDeclarationDim:
        case kRuleDeclarationVar: CompileDeclaration(oNode); break;
        case kRuleProcedureSub:
        case kRuleProcedureFunction: CompileProcedure(oNode); break;
        case kRuleLineSimple: CompileSimpleStatement(Child(oNode, 0)); break;
        case kRuleLineIf: CompileIf(Child(oNode, 0)); break;
        case kRuleLineWhile: CompileWhile(Child(oNode, 0)); break;
        default: {
            const std::int32_t lCount = oNode.ChildCount();
            // Pushed last child first, so the first child runs first.
            for (std::int32_t i = lCount - 1; i >= 0; --i)
                if (oNode.ChildIsNonterminal(i)) mtSteps.push_back({eStep::Node, &Child(oNode, i)});
            break;
        }
    }
}

// A simple statement, or the assignment or call the parse front handed on in its
// place; either spans the same tokens.
void cProgram::CompileSimpleStatement(const cReduction& oNode) {
    MarkStatement(oNode.Span());
    const std::int32_t lRule = oNode.RuleIndex();
    switch (lRule) {
        case kRuleSimpleStatementAssignment: CompileAssignment(Child(oNode, 0)); break;
        case kRuleSimpleStatementCall: CompileCallStatement(Child(oNode, 0)); break;
        case kRuleSimpleStatementEnd: moCode->Add_IEnd(oNode.lRow); break;
        case kRuleCallStatement: CompileCallStatement(oNode); break;
        default:
            if (lRule >= kRuleAssignment && lRule <= kRuleAssignmentDecrement) CompileAssignment(oNode);
            break;
    }
}

void cProgram::CompileAssignment(const cReduction& oNode) {
    const std::int32_t lRule = oNode.RuleIndex();
    if (lRule < kRuleAssignment || lRule > kRuleAssignmentDecrement) return;
    const tResolved r = ResolveName(Child(oNode, 0));
    const cSymbTableEl& e = *r.oEntry;
    if (e.iType == kSymConst) RaiseError(kCeAssignToConst, oNode);
    if (!r.bLocal && (e.iType == kSymFunc || e.iType == kSymSub)) RaiseError(kCeAssignToProc, oNode);
    const std::int32_t lSlot = r.iSlot;
    const std::int32_t lRow = oNode.lRow;

    switch (lRule) {
        case kRuleAssignment:
            Schedule({{eStep::Expression, &Child(oNode, 2)}, {eStep::Store, &oNode, lSlot, r.bLocal}});
            break;
        case kRuleAssignmentAdd:
        case kRuleAssignmentSubtract:
            moCode->Add_IFetch(lSlot, r.bLocal, lRow);
            Schedule({{eStep::Expression, &Child(oNode, 2)},
                      {eStep::BinOp, &oNode, lRule == kRuleAssignmentAdd ? kOpAdd : kOpSub},
                      {eStep::Store, &oNode, lSlot, r.bLocal}});
            break;
        default:  // kRuleAssignmentIncrement, kRuleAssignmentDecrement: add or subtract the integer 1
            moCode->Add_IFetch(lSlot, r.bLocal, lRow);
            moCode->Add_IConst(kTypeInteger, nbx::Value(std::int16_t{1}), lRow);
            moCode->Add_IBinOp(lRule == kRuleAssignmentIncrement ? kOpAdd : kOpSub, lRow);
            moCode->Add_IStore(lSlot, r.bLocal, lRow);
            break;
    }
}

// A call statement looks the name up in the global scope only, so that a local
// cannot hide a procedure; the call's result is dropped.
void cProgram::CompileCallStatement(const cReduction& oNode) {
    if (oNode.RuleIndex() != kRuleCallStatement) return;
    cSymbTable* pSaved = moScopeTable;
    moScopeTable = moGlobalTable.get();
    tResolved r;
    try {
        r = ResolveName(Child(oNode, 0));
    } catch (...) {
        moScopeTable = pSaved;
        throw;
    }
    moScopeTable = pSaved;
    const cSymbTableEl& e = *r.oEntry;
    if (e.iType != kSymFunc && e.iType != kSymSub) RaiseError(kCeNotImplemented, oNode);
    EmitCall(Child(oNode, 2), e, true);
}

// An If tests its condition, runs its branch, and jumps past its else part, which
// is an If of its own (an ElseIf), an Else part, or nothing.
void cProgram::CompileIf(const cReduction& oNode) {
    // If, ElseIf: the statement is the header, keyword to Then.
    if (oNode.ChildHasText(0) && oNode.ChildHasText(2) && !oNode.ChildHasText(1)) MarkStatement(oNode.SpanOf(0, 2));
    switch (oNode.RuleIndex()) {
        case kRuleIfStatementBlock:
        case kRuleIfStatementSingle:
        case kRuleElsePartElseIf: Schedule({{eStep::Expression, &Child(oNode, 1)}, {eStep::IfBranch, &oNode}}); break;
        case kRuleElsePartElse: Schedule({{eStep::Node, &Child(oNode, 2)}}); break;
        case kRuleSingleElse: CompileSimpleStatement(Child(oNode, 1)); break;
        default: break;
    }
}

void cProgram::CompileIfBranch(const cReduction& oNode) {
    const std::int32_t lPopJF = moCode->Count();
    moCode->Add_IPopJF(-1, oNode.lRow);
    if (oNode.RuleIndex() == kRuleIfStatementSingle)
        Schedule({{eStep::SimpleStatement, &Child(oNode, 3)}, {eStep::IfClose, &oNode, lPopJF}});
    else
        Schedule({{eStep::Node, &Child(oNode, 4)}, {eStep::IfClose, &oNode, lPopJF}});
}

void cProgram::CloseIf(const cReduction& oNode, std::int32_t lPopJF) {
    MarkNoStatement();
    const std::int32_t lJump = moCode->Count();
    moCode->Add_IJump(-1, oNode.lRow);
    PatchTarget(lPopJF);  // a false condition goes on with the else part
    const cReduction& oElse = Child(oNode, oNode.RuleIndex() == kRuleIfStatementSingle ? 4 : 5);
    Schedule({{eStep::If, &oElse}, {eStep::IfEnd, &oNode, lJump}});
}

void cProgram::CompileWhile(const cReduction& oNode) {
    if (oNode.RuleIndex() != kRuleWhileStatement) return;
    MarkStatement(oNode.SpanOf(0, 1));  // While and its condition
    Schedule({{eStep::Expression, &Child(oNode, 1)}, {eStep::WhileBody, &oNode, moCode->Count()}});
}

}  // namespace nbx
