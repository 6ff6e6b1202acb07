#pragma once
// The rule catalogue of the dialect: a name for every rule of data/nbx.grm, whose
// value is the rule's index in the built table (rule N is the N-th alternative of
// the grammar file, counting from 0). The compiler dispatches on these names and
// reads the children of a node by their position in the rule shown beside each
// name; tests/dialect/GrammarContract_test.cpp checks every name against the
// table's rule text, so reordering the grammar breaks a test, not the compiler.
//
// A name is the left-hand nonterminal followed by what tells the alternative
// apart: its keyword or operator, or Append/Empty for the two halves of a list.

#include <cstdint>

namespace nbx {

enum eRule : std::int32_t {
    kRuleProgramAfterBreaks = 0,         // <Program> ::= <NL> <Top Lines>
    kRuleProgram = 1,                    // <Program> ::= <Top Lines>
    kRuleNLRepeat = 2,                   // <NL> ::= <NL> NewLine
    kRuleNL = 3,                         // <NL> ::= NewLine
    kRuleTopLinesAppend = 4,             // <Top Lines> ::= <Top Lines> <Top Line>
    kRuleTopLinesEmpty = 5,              // <Top Lines> ::=
    kRuleTopLineLine = 6,                // <Top Line> ::= <Line>
    kRuleTopLineProcedure = 7,           // <Top Line> ::= <Procedure Line>
    kRuleProcBodyAppend = 8,             // <Proc Body> ::= <Proc Body> <Line>
    kRuleProcBodyEmpty = 9,              // <Proc Body> ::=
    kRuleDeclarationConst = 10,          // <Declaration> ::= <Access Opt> Const <Declarators>
    kRuleDeclarationDim = 11,            // <Declaration> ::= <Access Opt> Dim <Declarators>
    kRuleDeclarationVar = 12,            // <Declaration> ::= <Access Opt> Var <Declarators>
    kRuleAccessOptAccess = 13,           // <Access Opt> ::= <Access>
    kRuleAccessOptEmpty = 14,            // <Access Opt> ::=
    kRuleAccessPublic = 15,              // <Access> ::= Public
    kRuleAccessPrivate = 16,             // <Access> ::= Private
    kRuleAccessReserved = 17,            // <Access> ::= Reserved
    kRuleDeclaratorsValueMore = 18,      // <Declarators> ::= Identifier = <Literal> , <Declarators>
    kRuleDeclaratorsMore = 19,           // <Declarators> ::= Identifier , <Declarators>
    kRuleDeclaratorsValue = 20,          // <Declarators> ::= Identifier = <Literal>
    kRuleDeclaratorsName = 21,           // <Declarators> ::= Identifier
    kRuleLiteralBoolean = 22,            // <Literal> ::= <Boolean Literal>
    kRuleLiteralInteger = 23,            // <Literal> ::= <Integer Literal>
    kRuleLiteralReal = 24,               // <Literal> ::= Real
    kRuleLiteralString = 25,             // <Literal> ::= String
    kRuleLiteralEmpty = 26,              // <Literal> ::= Empty
    kRuleBooleanLiteralTrue = 27,        // <Boolean Literal> ::= True
    kRuleBooleanLiteralFalse = 28,       // <Boolean Literal> ::= False
    kRuleIntegerLiteralDecimal = 29,     // <Integer Literal> ::= Integer
    kRuleIntegerLiteralHex = 30,         // <Integer Literal> ::= HexInteger
    kRuleIntegerLiteralOct = 31,         // <Integer Literal> ::= OctInteger
    kRuleProcedureLine = 32,             // <Procedure Line> ::= <Procedure> <NL>
    kRuleEndSub = 33,                    // <End Sub> ::= End Sub
    kRuleEndFunction = 34,               // <End Function> ::= End Function
    kRuleProcedureSub = 35,              // <Procedure> ::= <Access Opt> Sub Identifier <Param List> <NL> <Proc Body> <End Sub>
    kRuleProcedureFunction = 36,         // <Procedure> ::= <Access Opt> Function Identifier <Param List> <NL> <Proc Body> <End Function>
    kRuleParamList = 37,                 // <Param List> ::= '(' <Params> ')'
    kRuleParamListEmptyParens = 38,      // <Param List> ::= '(' ')'
    kRuleParamsMore = 39,                // <Params> ::= <Param> , <Params>
    kRuleParamsOne = 40,                 // <Params> ::= <Param>
    kRuleParam = 41,                     // <Param> ::= <Param Mode> Identifier
    kRuleParamModeByVal = 42,            // <Param Mode> ::= ByVal
    kRuleParamModeByRef = 43,            // <Param Mode> ::= ByRef
    kRuleParamModeEmpty = 44,            // <Param Mode> ::=
    kRuleLineSimple = 45,                // <Line> ::= <Simple Statement> <NL>
    kRuleLineIf = 46,                    // <Line> ::= <If Statement> <NL>
    kRuleLineWhile = 47,                 // <Line> ::= <While Statement> <NL>
    kRuleLineDeclaration = 48,           // <Line> ::= <Declaration> <NL>
    kRuleBlockAppend = 49,               // <Block> ::= <Block> <Line>
    kRuleBlockEmpty = 50,                // <Block> ::=
    kRuleElseBlockAppend = 51,           // <Else Block> ::= <Else Block> <Line>
    kRuleElseBlockEmpty = 52,            // <Else Block> ::=
    kRuleEndIf = 53,                     // <End If> ::= End If
    kRuleSimpleStatementAssignment = 54, // <Simple Statement> ::= <Assignment>
    kRuleSimpleStatementCall = 55,       // <Simple Statement> ::= <Call Statement>
    kRuleSimpleStatementEnd = 56,        // <Simple Statement> ::= End
    kRuleAssignment = 57,                // <Assignment> ::= <Name> = <Expr>
    kRuleAssignmentAdd = 58,             // <Assignment> ::= <Name> '+'= <Expr>
    kRuleAssignmentSubtract = 59,        // <Assignment> ::= <Name> '-'= <Expr>
    kRuleAssignmentIncrement = 60,       // <Assignment> ::= <Name> '+' '+'
    kRuleAssignmentDecrement = 61,       // <Assignment> ::= <Name> '-' '-'
    kRuleCallStatement = 62,             // <Call Statement> ::= <Name> '(' <Args> ')'
    kRuleName = 63,                      // <Name> ::= Identifier
    kRuleNameExpr = 64,                  // <Name Expr> ::= <Name>
    kRuleNameExprCall = 65,              // <Name Expr> ::= <Name> '(' <Args> ')'
    kRuleArgsMore = 66,                  // <Args> ::= <Expr> <More Args>
    kRuleArgsOne = 67,                   // <Args> ::= <Expr>
    kRuleArgsEmpty = 68,                 // <Args> ::=
    kRuleMoreArgsMore = 69,              // <More Args> ::= , <Expr> <More Args>
    kRuleMoreArgsLast = 70,              // <More Args> ::= , <Expr>
    kRuleExpr = 71,                      // <Expr> ::= <Imp Expr>
    kRuleImpExprImp = 72,                // <Imp Expr> ::= <Imp Expr> Imp <Eqv Expr>
    kRuleImpExpr = 73,                   // <Imp Expr> ::= <Eqv Expr>
    kRuleEqvExprEqv = 74,                // <Eqv Expr> ::= <Eqv Expr> Eqv <Xor Expr>
    kRuleEqvExpr = 75,                   // <Eqv Expr> ::= <Xor Expr>
    kRuleXorExprXor = 76,                // <Xor Expr> ::= <Xor Expr> Xor <Or Expr>
    kRuleXorExpr = 77,                   // <Xor Expr> ::= <Or Expr>
    kRuleOrExprOr = 78,                  // <Or Expr> ::= <Or Expr> Or <And Expr>
    kRuleOrExpr = 79,                    // <Or Expr> ::= <And Expr>
    kRuleAndExprAnd = 80,                // <And Expr> ::= <And Expr> And <Not Expr>
    kRuleAndExpr = 81,                   // <And Expr> ::= <Not Expr>
    kRuleNotExprNot = 82,                // <Not Expr> ::= Not <Not Expr>
    kRuleNotExpr = 83,                   // <Not Expr> ::= <Compare Expr>
    kRuleCompareExprGe = 84,             // <Compare Expr> ::= <Compare Expr> '>'= <Concat Expr>
    kRuleCompareExprLe = 85,             // <Compare Expr> ::= <Compare Expr> '<'= <Concat Expr>
    kRuleCompareExprGt = 86,             // <Compare Expr> ::= <Compare Expr> '>' <Concat Expr>
    kRuleCompareExprLt = 87,             // <Compare Expr> ::= <Compare Expr> '<' <Concat Expr>
    kRuleCompareExprNe = 88,             // <Compare Expr> ::= <Compare Expr> '<''>' <Concat Expr>
    kRuleCompareExprEq = 89,             // <Compare Expr> ::= <Compare Expr> = <Concat Expr>
    kRuleCompareExpr = 90,               // <Compare Expr> ::= <Concat Expr>
    kRuleConcatExprConcat = 91,          // <Concat Expr> ::= <Concat Expr> & <Add Expr>
    kRuleConcatExpr = 92,                // <Concat Expr> ::= <Add Expr>
    kRuleAddExprAdd = 93,                // <Add Expr> ::= <Add Expr> '+' <Mod Expr>
    kRuleAddExprSub = 94,                // <Add Expr> ::= <Add Expr> '-' <Mod Expr>
    kRuleAddExpr = 95,                   // <Add Expr> ::= <Mod Expr>
    kRuleModExprMod = 96,                // <Mod Expr> ::= <Mod Expr> Mod <IntDiv Expr>
    kRuleModExpr = 97,                   // <Mod Expr> ::= <IntDiv Expr>
    kRuleIntDivExprIntDiv = 98,          // <IntDiv Expr> ::= <IntDiv Expr> \ <Mult Expr>
    kRuleIntDivExpr = 99,                // <IntDiv Expr> ::= <Mult Expr>
    kRuleMultExprMul = 100,              // <Mult Expr> ::= <Mult Expr> '*' <Sign Expr>
    kRuleMultExprDiv = 101,              // <Mult Expr> ::= <Mult Expr> / <Sign Expr>
    kRuleMultExpr = 102,                 // <Mult Expr> ::= <Sign Expr>
    kRuleSignExprNeg = 103,              // <Sign Expr> ::= '-' <Sign Expr>
    kRuleSignExprPlus = 104,             // <Sign Expr> ::= '+' <Sign Expr>
    kRuleSignExpr = 105,                 // <Sign Expr> ::= <Power Expr>
    kRulePowerExprPow = 106,             // <Power Expr> ::= <Value> ^ <Sign Expr>
    kRulePowerExpr = 107,                // <Power Expr> ::= <Value>
    kRuleValueLiteral = 108,             // <Value> ::= <Literal>
    kRuleValueName = 109,                // <Value> ::= <Name Expr>
    kRuleValueParens = 110,              // <Value> ::= '(' <Expr> ')'
    kRuleIfStatementBlock = 111,         // <If Statement> ::= If <Expr> Then <NL> <Block> <Else Part>
    kRuleIfStatementSingle = 112,        // <If Statement> ::= If <Expr> Then <Simple Statement> <Single Else>
    kRuleElsePartElseIf = 113,           // <Else Part> ::= ElseIf <Expr> Then <NL> <Block> <Else Part>
    kRuleElsePartElse = 114,             // <Else Part> ::= Else <NL> <Else Block> <End If>
    kRuleElsePartEndIf = 115,            // <Else Part> ::= <End If>
    kRuleSingleElse = 116,               // <Single Else> ::= Else <Simple Statement>
    kRuleSingleElseEmpty = 117,          // <Single Else> ::=
    kRuleLoopBodyAppend = 118,           // <Loop Body> ::= <Loop Body> <Line>
    kRuleLoopBodyEmpty = 119,            // <Loop Body> ::=
    kRuleWhileStatement = 120,           // <While Statement> ::= While <Expr> <NL> <Loop Body> Wend
    kRuleParamListNoParens = 121,        // <Param List> ::=
};
inline constexpr std::int32_t kRuleCount = 122;

// The expression rules, from the loosest level to the power level, stand together.
inline constexpr std::int32_t kRuleFirstExpression = kRuleExpr;
inline constexpr std::int32_t kRuleLastExpression = kRulePowerExpr;

}  // namespace nbx
