// Code generation for declarations of constants and variables, and for Sub and
// Function procedures with their parameters and their own scope.

#include <vector>

#include "compiler/NbxRules.h"
#include "compiler/cProgram.h"

namespace nbx {

void cProgram::CompileDeclaration(const cReduction& oNode) {
    const std::int32_t iAccMod = GetAccessModifier(Child(oNode, 0));
    const std::int32_t iType = oNode.RuleIndex() == kRuleDeclarationConst ? kSymConst : kSymVar;
    MarkStatement(oNode.Span());
    CompileDeclarators(Child(oNode, 2), iAccMod, iType);
}

// The access level of a modifier node. An access keyword is refused inside a
// procedure (error 10) and the reserved one outside the resource library (9).
std::int32_t cProgram::GetAccessModifier(const cReduction& oNode) {
    // kRuleAccessOptAccess wraps the keyword's own node; checks apply innermost first.
    std::vector<const cReduction*> tWrappers;
    const cReduction* p = &oNode;
    while (p->RuleIndex() == kRuleAccessOptAccess) {
        tWrappers.push_back(p);
        p = &Child(*p, 0);
    }
    std::int32_t iAccMod;
    switch (p->RuleIndex()) {
        case kRuleAccessOptEmpty: iAccMod = kAccPrivate; break;
        case kRuleAccessPublic: iAccMod = kAccPublic; break;
        case kRuleAccessPrivate: iAccMod = kAccPrivate; break;
        case kRuleAccessReserved:
            if (!mbResource) RaiseError(kCeReservedWord, *p);
            iAccMod = kAccReserved;
            break;
        default: iAccMod = kAccNone; break;
    }
    for (auto it = tWrappers.rbegin(); it != tWrappers.rend(); ++it)
        if (moScopeTable != moGlobalTable.get()) RaiseError(kCeAccessNotHere, **it);
    return iAccMod;
}

// Declares each name of the declarator chain in the current scope and emits the
// store of every initial value where the declaration stands.
void cProgram::CompileDeclarators(const cReduction& oNode, std::int32_t iAccMod, std::int32_t iType) {
    const bool bLocal = moScopeTable != moGlobalTable.get();
    for (const cReduction* p = &oNode; p != nullptr;) {
        const cReduction& n = *p;
        const std::int32_t lRule = n.RuleIndex();
        const bool bDeclarator = lRule >= kRuleDeclaratorsValueMore && lRule <= kRuleDeclaratorsName;
        const std::string sName = bDeclarator ? ChildText(n, 0) : n.ChildText(0);
        if (!moScopeTable->AddVar(sName, iType, iAccMod)) {
            const auto oFound = moScopeTable->Search(sName, false);
            RaiseError(oFound && oFound->iAccMod == kAccReserved ? kCeRedefineReserved : kCeAlreadyDefined, n);
        }
        auto storeInitialValue = [&] {
            const tLiteral lit = EvalLiteral(Child(n, 2));
            moCode->Add_IConst(lit.iType, lit.vValue, n.lRow);
            moCode->Add_IStore(moScopeTable->GetVarIndex(sName), bLocal, n.lRow);
        };
        p = nullptr;
        switch (lRule) {
            case kRuleDeclaratorsValueMore:
                storeInitialValue();
                p = &Child(n, 4);
                break;
            case kRuleDeclaratorsMore:
                if (iType == kSymConst) RaiseError(kCeConstNeedsValue, n);
                p = &Child(n, 2);
                break;
            case kRuleDeclaratorsValue: storeInitialValue(); break;
            case kRuleDeclaratorsName:
                if (iType == kSymConst) RaiseError(kCeConstNeedsValue, n);
                break;
            default: break;
        }
    }
}

// Declares the procedure, compiles its parameters and schedules its body. Its
// code reads: IJUMP past the end; at the entry address INDATA k; the body;
// IRETURN. A reserved procedure is done by the machine and gets no code at all.
void cProgram::CompileProcedure(const cReduction& oNode) {
    const std::string sName = ChildText(oNode, 2);
    const std::int32_t iAccMod = GetAccessModifier(Child(oNode, 0));
    const std::int32_t iType = oNode.RuleIndex() == kRuleProcedureSub ? kSymSub : kSymFunc;

    const auto oEntry = moScopeTable->AddFunc(sName, iType, iAccMod);
    if (!oEntry) {
        const auto oFound = moScopeTable->Search(sName, false);
        RaiseError(oFound && oFound->iAccMod == kAccReserved ? kCeRedefineReserved : kCeAmbiguousName, oNode);
    }
    cFuncInfos& fi = *oEntry->oFuncInfos;
    moScopeTable = fi.oSymbTable.get();
    moScopeTable->AddVar(sName, kSymVar, kAccNone);  // the result variable, slot 0

    // The jump over the body and the entry are no statement: a call goes on at
    // the body's first statement.
    MarkNoStatement();
    std::int32_t lJump = -1;
    if (iAccMod != kAccReserved) {
        lJump = moCode->Count();
        moCode->Add_IJump(-1, oNode.lRow);
    }
    CompileParameters(Child(oNode, 3), fi);

    if (iAccMod == kAccReserved) {
        fi.lInstrPointer = -1;
        moScopeTable = moGlobalTable.get();
        return;
    }
    fi.lInstrPointer = moCode->Count();
    const std::int32_t lData = moCode->Count();
    moCode->Add_INData(0, oNode.lRow);
    Schedule({{eStep::Node, &Child(oNode, 5)}, {eStep::ProcedureEnd, &oNode, lJump, lData, oEntry.get()}});
}

void cProgram::FinishProcedure(const tStep& tStepEnd) {
    const cReduction& oNode = *tStepEnd.pNode;
    const cFuncInfos& fi = *tStepEnd.pEntry->oFuncInfos;
    MarkStatement(oNode.ChildSpan(6));  // End Sub, End Function
    moCode->Add_IReturn(oNode.lRow);
    PatchTarget(tStepEnd.lA);
    // The procedure's own constants and variables: all its storage but the result
    // cell and the parameters, which the caller provides.
    const cSymbTable& oScope = *fi.oSymbTable;
    const std::int32_t lOwn = oScope.CountType(kSymConst) + oScope.CountType(kSymVar) -
                              static_cast<std::int32_t>(fi.oCollParams.size()) - 1;
    moCode->SetIstroParam(nbx::Value(lOwn), tStepEnd.lB, 1);
    moScopeTable = moGlobalTable.get();
}

void cProgram::CompileParameters(const cReduction& oNode, cFuncInfos& oFuncInfos) {
    std::vector<const cReduction*> tTodo{&oNode};
    while (!tTodo.empty()) {
        const cReduction& n = *tTodo.back();
        tTodo.pop_back();
        switch (n.RuleIndex()) {
            case kRuleParamList: tTodo.push_back(&Child(n, 1)); break;
            case kRuleParamsMore:
                tTodo.push_back(&Child(n, 2));
                tTodo.push_back(&Child(n, 0));
                break;
            case kRuleParamsOne: tTodo.push_back(&Child(n, 0)); break;
            case kRuleParam: {
                const std::int32_t lModeRule = Child(n, 0).RuleIndex();
                const std::int32_t iMode = lModeRule == kRuleParamModeByVal   ? kParmByVal
                                           : lModeRule == kRuleParamModeByRef ? kParmByRef
                                                                              : kParmNone;
                std::string sName = ChildText(n, 1);
                oFuncInfos.AddParam(iMode, sName);
                // A repeated name counts for the calls but names the first one.
                oFuncInfos.oSymbTable->AddVar(std::move(sName), kSymVar, kAccNone);
                break;
            }
            default: break;
        }
    }
}

}  // namespace nbx
