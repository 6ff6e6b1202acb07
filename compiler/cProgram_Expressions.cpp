// Code generation for everything that yields a value: expressions, literals,
// names and calls. Each leaves its value on top of the machine's variable stack.

#include <charconv>
#include <cstdint>

#include "common/cError.h"
#include "compiler/NbxRules.h"
#include "compiler/cProgram.h"
#include "compiler/modNBXParser.h"

namespace nbx {
namespace {

// Operator codes of the binary expression rules; -1 for the other rules.
std::int32_t BinaryOpOfRule(std::int32_t lRule) {
    switch (lRule) {
        case kRuleImpExprImp: return kOpImp;
        case kRuleEqvExprEqv: return kOpEqv;
        case kRuleXorExprXor: return kOpXor;
        case kRuleOrExprOr: return kOpOr;
        case kRuleAndExprAnd: return kOpAnd;
        case kRuleCompareExprGe: return kOpGe;
        case kRuleCompareExprLe: return kOpLe;
        case kRuleCompareExprGt: return kOpGt;
        case kRuleCompareExprLt: return kOpLt;
        case kRuleCompareExprNe: return kOpNe;
        case kRuleCompareExprEq: return kOpEq;
        case kRuleConcatExprConcat: return kOpConcat;
        case kRuleAddExprAdd: return kOpAdd;
        case kRuleAddExprSub: return kOpSub;
        case kRuleModExprMod: return kOpMod;
        case kRuleIntDivExprIntDiv: return kOpIntDiv;
        case kRuleMultExprMul: return kOpMul;
        case kRuleMultExprDiv: return kOpDiv;
        default: return -1;
    }
}

// <Literal>, <Boolean Literal> and <Integer Literal>.
bool IsLiteralNode(std::int32_t lRule) { return lRule >= kRuleLiteralBoolean && lRule <= kRuleIntegerLiteralOct; }

// A node that stands for one value: a <Value>, or what the parse front hands on in
// its place (a literal, a name expression, a bare name).
bool IsValueNode(std::int32_t lRule) {
    return lRule == kRuleValueLiteral || lRule == kRuleValueName || lRule == kRuleValueParens || lRule == kRuleName ||
           lRule == kRuleNameExpr || lRule == kRuleNameExprCall || IsLiteralNode(lRule);
}

[[noreturn]] void RaiseLiteralError(const char* sWhat, const std::string& sText, const cReduction& oNode) {
    throw cError(kErrGeneral, "cProgram.EvalLiteral",
                 std::string(sWhat) + " in Literal " + sText + " Line: " + std::to_string(oNode.lRow) +
                     " Col: " + std::to_string(oNode.lCol));
}

// An integer literal: decimal digits, or &H with hex or &O with octal digits,
// which give the 32-bit pattern (&HFFFFFFFF is -1).
std::int32_t IntegerOfLiteral(const std::string& sText, const cReduction& oNode) {
    int iBase = 10;
    std::size_t lStart = 0;
    if (sText.size() >= 2 && sText[0] == '&') {
        const char c = sText[1];
        if (c == 'H' || c == 'h') iBase = 16;
        else if (c == 'O' || c == 'o') iBase = 8;
        else RaiseLiteralError("Invalid Number", sText, oNode);
        lStart = 2;
    }
    const char* pFirst = sText.data() + lStart;
    const char* pLast = sText.data() + sText.size();
    std::uint64_t lValue = 0;
    const auto res = std::from_chars(pFirst, pLast, lValue, iBase);
    if (pFirst == pLast || res.ptr != pLast || (res.ec != std::errc() && res.ec != std::errc::result_out_of_range))
        RaiseLiteralError("Invalid Number", sText, oNode);
    const std::uint64_t lMax = iBase == 10 ? 0x7FFFFFFFu : 0xFFFFFFFFu;
    if (res.ec == std::errc::result_out_of_range || lValue > lMax) RaiseLiteralError("Overflow", sText, oNode);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lValue));
}

// A real literal, always with "." as the decimal point whatever the locale.
double RealOfLiteral(const std::string& sText, const cReduction& oNode) {
    double dValue = 0;
    const char* pLast = sText.data() + sText.size();
    const auto res = std::from_chars(sText.data(), pLast, dValue, std::chars_format::general);
    if (sText.empty() || res.ptr != pLast || (res.ec != std::errc() && res.ec != std::errc::result_out_of_range))
        RaiseLiteralError("Invalid Number", sText, oNode);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to hold reads as 0; too large is an error. The decimal
        // magnitude decides: digits before the point plus the exponent.
        const std::size_t lExp = sText.find_first_of("eE");
        const std::string sMantissa = sText.substr(0, lExp);
        long lMagnitude = 0;
        const std::size_t lDot = sMantissa.find('.');
        const std::string sInt = sMantissa.substr(0, lDot);
        const std::size_t lNonZero = sInt.find_first_not_of('0');
        if (lNonZero != std::string::npos) {
            lMagnitude = static_cast<long>(sInt.size() - lNonZero);
        } else if (lDot != std::string::npos) {
            const std::size_t lFracNonZero = sMantissa.find_first_not_of('0', lDot + 1);
            lMagnitude = lFracNonZero == std::string::npos ? -100000 : -static_cast<long>(lFracNonZero - lDot - 1);
        }
        if (lExp != std::string::npos) {
            long lE = 0;
            const char* p = sText.data() + lExp + 1;
            if (*p == '+') ++p;
            const auto r = std::from_chars(p, pLast, lE);
            if (r.ec == std::errc::result_out_of_range) lE = *p == '-' ? -100000 : 100000;
            lMagnitude += lE;
        }
        if (lMagnitude > 0) RaiseLiteralError("Overflow", sText, oNode);
        dValue = 0;
    }
    return dValue;
}

// A string literal: the text between its quotes, "" standing for one quote.
std::string StringOfLiteral(const std::string& sText) {
    const std::string_view sInner =
        sText.size() >= 2 ? std::string_view(sText).substr(1, sText.size() - 2) : std::string_view();
    std::string sOut;
    sOut.reserve(sInner.size());
    for (std::size_t i = 0; i < sInner.size(); ++i) {
        sOut += sInner[i];
        if (sInner[i] == '"' && i + 1 < sInner.size() && sInner[i + 1] == '"') ++i;
    }
    return sOut;
}

}  // namespace

void cProgram::CompileExpression(const cReduction& oNode) {
    const cReduction* p = &oNode;
    // Pass rules, prefix + and a lone value hand their operand on: followed in a
    // loop, as they form the long chains of a deeply nested expression.
    for (;;) {
        const std::int32_t lRule = p->RuleIndex();
        if (modNBXParser::IsPassRule(lRule)) {
            p = &Child(*p, 0);
        } else if (lRule == kRuleSignExprPlus) {
            // Prefix +: the value of its operand, unchanged.
            p = &Child(*p, 1);
        } else if (lRule == kRulePowerExpr) {
            CompileValue(Child(*p, 0));
            return;
        } else if (IsValueNode(lRule)) {
            // The parse front hands a lone value's node on in place of its levels.
            CompileValue(*p);
            return;
        } else {
            break;
        }
    }
    const cReduction& n = *p;
    const std::int32_t lRule = n.RuleIndex();
    if (const std::int32_t iOp = BinaryOpOfRule(lRule); iOp >= 0) {
        Schedule({{eStep::Expression, &Child(n, 0)}, {eStep::Expression, &Child(n, 2)}, {eStep::BinOp, &n, iOp}});
    } else if (lRule == kRuleNotExprNot || lRule == kRuleSignExprNeg) {
        Schedule({{eStep::Expression, &Child(n, 1)}, {eStep::UnOp, &n, lRule == kRuleNotExprNot ? kOpNot : kOpNeg}});
    } else if (lRule == kRulePowerExprPow) {
        Schedule({{eStep::Value, &Child(n, 0)}, {eStep::Expression, &Child(n, 2)}, {eStep::BinOp, &n, kOpPow}});
    }
}

// A value, or the node of a literal or a name the parse front handed on in its
// place (they stand where the value would: reduced on the same look-ahead).
void cProgram::CompileValue(const cReduction& oNode) {
    const std::int32_t lRule = oNode.RuleIndex();
    switch (lRule) {
        case kRuleValueLiteral: {
            const tLiteral lit = EvalLiteral(Child(oNode, 0));
            moCode->Add_IConst(lit.iType, lit.vValue, oNode.lRow);
            break;
        }
        case kRuleValueName: CompileNameExpression(Child(oNode, 0)); break;
        case kRuleValueParens: Schedule({{eStep::Expression, &Child(oNode, 1)}}); break;
        case kRuleName:
        case kRuleNameExpr:
        case kRuleNameExprCall: CompileNameExpression(oNode); break;
        default:
            if (IsLiteralNode(lRule)) {
                const tLiteral lit = EvalLiteral(oNode);
                moCode->Add_IConst(lit.iType, lit.vValue, oNode.lRow);
            }
            break;
    }
}


cProgram::tLiteral cProgram::EvalLiteral(const cReduction& oNode) const {
    switch (oNode.RuleIndex()) {
        case kRuleLiteralBoolean:
            return {kTypeBoolean, nbx::Value(Child(oNode, 0).RuleIndex() == kRuleBooleanLiteralTrue)};
        case kRuleLiteralInteger: {
            const cReduction& oInt = Child(oNode, 0);
            return {kTypeInteger, nbx::Value(IntegerOfLiteral(ChildText(oInt, 0), oInt))};
        }
        // Handed on by the parse front in place of their <Literal>.
        case kRuleBooleanLiteralTrue:
        case kRuleBooleanLiteralFalse: return {kTypeBoolean, nbx::Value(oNode.RuleIndex() == kRuleBooleanLiteralTrue)};
        case kRuleIntegerLiteralDecimal:
        case kRuleIntegerLiteralHex:
        case kRuleIntegerLiteralOct: return {kTypeInteger, nbx::Value(IntegerOfLiteral(ChildText(oNode, 0), oNode))};
        case kRuleLiteralReal: return {kTypeReal, nbx::Value(RealOfLiteral(ChildText(oNode, 0), oNode))};
        case kRuleLiteralString: return {kTypeString, nbx::Value(StringOfLiteral(ChildText(oNode, 0)))};
        default: return {kTypeNone, nbx::Value(std::int16_t{0})};  // kRuleLiteralEmpty
    }
}

// The entry a name denotes: the current scope first (a procedure's own names
// hide the globals), then the global scope; error 6 when neither has it.
cProgram::tResolved cProgram::ResolveName(const cReduction& oNode) const {
    const std::string sName = oNode.RuleIndex() == kRuleName ? ChildText(oNode, 0) : std::string();
    tResolved r;
    if ((r.oEntry = moScopeTable->Find(sName, r.iSlot))) {
        r.bLocal = moScopeTable != moGlobalTable.get();
        return r;
    }
    if ((r.oEntry = moGlobalTable->Find(sName, r.iSlot))) return r;
    RaiseError(kCeNotDefined, oNode);
}

// A name expression, or the bare name the parse front handed on in place of
// <Name Expr> ::= <Name>.
void cProgram::CompileNameExpression(const cReduction& oNode) {
    std::int32_t lRule = oNode.RuleIndex();
    if (lRule != kRuleNameExpr && lRule != kRuleNameExprCall && lRule != kRuleName) return;
    const tResolved r = ResolveName(lRule == kRuleName ? oNode : Child(oNode, 0));
    if (lRule == kRuleName) lRule = kRuleNameExpr;
    const cSymbTableEl& e = *r.oEntry;
    const bool bProcedure = e.iType == kSymFunc || e.iType == kSymSub;
    if (lRule == kRuleNameExpr) {
        moCode->Add_IFetch(r.iSlot, r.bLocal, oNode.lRow);
        if (!r.bLocal && bProcedure) RaiseError(kCeNotDefined, oNode);
        return;
    }
    if (e.iType == kSymFunc) EmitCall(Child(oNode, 2), e, false);
    else if (e.iType == kSymSub) RaiseError(kCeSubNoValue, oNode);
    else RaiseError(kCeNotImplemented, oNode);
}

// A call: IFRAME, the result cell, the arguments left to right, then the call
// itself (FinishCall) once the arguments are compiled.
void cProgram::EmitCall(const cReduction& oArgs, const cSymbTableEl& oEntry, bool bChop) {
    if (!oEntry.oFuncInfos)
        throw cError(kErrGeneral, "cProgram.EmitCall", "Procedure " + oEntry.sName + " has no parameter list");
    moCode->Add_IFrame(oArgs.lRow);
    moCode->Add_INData(1, oArgs.lRow);
    const auto lParams = static_cast<std::int32_t>(oEntry.oFuncInfos->oCollParams.size());
    Schedule({{eStep::Arguments, &oArgs, lParams, 0}, {eStep::CallEnd, &oArgs, bChop, 0, &oEntry}});
}

void cProgram::FinishCall(const cReduction& oArgs, const cSymbTableEl& oEntry, bool bChop) {
    if (oEntry.iAccMod == kAccReserved) {
        moCode->Add_IPCall(moResSymbols.GetPFuncCode(oEntry), oArgs.lRow);
    } else {
        const auto lParams = static_cast<std::int32_t>(oEntry.oFuncInfos->oCollParams.size());
        moCode->Add_IFCall(oEntry.oFuncInfos->lInstrPointer, lParams, oArgs.lRow);
    }
    if (bChop) moCode->Add_IChop(oArgs.lRow);
}

// Emits the arguments of a chain, counting them; the last node of the chain
// checks the count against the procedure's parameters (error 12).
void cProgram::CompileArguments(const cReduction& oNode, std::int32_t lExpected, std::int32_t lCount) {
    switch (oNode.RuleIndex()) {
        case kRuleArgsMore:
            Schedule({{eStep::Expression, &Child(oNode, 0)}, {eStep::Arguments, &Child(oNode, 1), lExpected, lCount + 1}});
            break;
        case kRuleMoreArgsMore:
            Schedule({{eStep::Expression, &Child(oNode, 1)}, {eStep::Arguments, &Child(oNode, 2), lExpected, lCount + 1}});
            break;
        case kRuleArgsOne:
            Schedule({{eStep::Expression, &Child(oNode, 0)}, {eStep::ArgumentCheck, &oNode, lExpected, lCount + 1}});
            break;
        case kRuleMoreArgsLast:
            Schedule({{eStep::Expression, &Child(oNode, 1)}, {eStep::ArgumentCheck, &oNode, lExpected, lCount + 1}});
            break;
        default:
            if (lCount != lExpected) RaiseError(kCeWrongArgCount, oNode);
            break;
    }
}

}  // namespace nbx
