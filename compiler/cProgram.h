#pragma once
// The compiler. Compile() parses the resource library and then the program text
// with the grammar engine, and generates one bytecode program for both, sharing
// one global scope. GetByteCode() and GetSymbTable() hand out the results.
//
// Code generation dispatches on each node's rule index and reads children by
// position, as the grammar's rule catalogue lays down. It never recurses along the
// tree: parse trees grow as deep as the program is long (lists of lines) or as
// nested as it is written (brackets, Ifs), so the compile procedures schedule
// their sub-steps on an explicit work stack (mtSteps) in the order they are to
// run, and one loop executes them. A procedure that must act after its children
// (patch a jump, emit the operator after both operands) schedules a step of its
// own behind them.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Host.h"
#include "compiler/cCompilerError.h"
#include "compiler/cReduction.h"
#include "compiler/cResSymbols.h"
#include "compiler/cSourceMap.h"
#include "compiler/cSymbTable.h"
#include "vm/Value.h"
#include "vm/cByteCode.h"

namespace nbx {

class GrammarParser;

class cProgram {
public:
    // Compiles only trees handed to CompileTrees; Compile() then reports that no
    // grammar engine is attached.
    cProgram() = default;
    // oParser holds the dialect's tables and must outlive the compiler;
    // sResourceFile is the path of the resource library read by every Compile.
    cProgram(GrammarParser& oParser, std::string sResourceFile);

    // True when the library and sSource both compiled. On failure lstLog holds the
    // parse front's lines or one "Compiler Error: " line; on success it is empty.
    bool Compile(std::string_view sSource, ListBox& lstLog);
    // As Compile, on trees parsed already; pLibrary may be null (no library).
    bool CompileTrees(const cReduction* pLibrary, const cReduction& oProgram, ListBox& lstLog);

    // The results of the last compilation (partly filled after a failure), or
    // nullptr before any.
    std::shared_ptr<cByteCode> GetByteCode() const { return moCode; }
    std::shared_ptr<cSymbTable> GetSymbTable() const { return moGlobalTable; }
    // Which statement each instruction of GetByteCode() belongs to.
    std::shared_ptr<cSourceMap> GetSourceMap() const { return moSourceMap; }

private:
    // What a scheduled step does; see the compile procedures for the operands.
    enum class eStep : std::uint8_t {
        Node,             // CompileNode
        SimpleStatement,  // CompileSimpleStatement
        If,               // CompileIf
        IfBranch,         // after an If's condition
        IfClose,          // after an If's branch; lA = address of its IPOPJF
        IfEnd,            // after the else part; lA = address of the IJUMP
        WhileBody,        // after the loop condition; lA = loop start
        WhileEnd,         // after the body; lA = loop start, lB = address of IPOPJF
        ProcedureEnd,     // after a body; pEntry, lA = its IJUMP, lB = its INDATA
        Store,            // ISTORE lA, local flag lB
        BinOp,            // IBINOP lA
        UnOp,             // IUNOP lA
        Expression,       // CompileExpression
        Value,            // CompileValue
        Arguments,        // CompileArguments; lA = expected count, lB = count so far
        ArgumentCheck,    // the count check; lA expected, lB counted
        CallEnd,          // after the arguments; pEntry, lA = drop the result
    };
    struct tStep {
        eStep eKind;
        const cReduction* pNode;
        std::int32_t lA = 0;
        std::int32_t lB = 0;
        const cSymbTableEl* pEntry = nullptr;
    };
    struct tResolved {
        const cSymbTableEl* oEntry = nullptr;
        bool bLocal = false;
        std::int16_t iSlot = 0;  // the entry's slot in its scope (cSymbTable::GetVarIndex)
    };
    struct tLiteral {
        std::int32_t iType;
        nbx::Value vValue;
    };

    // Driver (cProgram.cpp).
    void Begin(ListBox& lstLog);
    void CompileRoot(const cReduction& oRoot, bool bResource);
    void Finish();
    void Schedule(std::initializer_list<tStep> tSteps);
    void RunSteps();
    const cReduction& Child(const cReduction& oNode, std::int32_t lPos) const;
    std::string ChildText(const cReduction& oNode, std::int32_t lPos) const;
    [[noreturn]] void RaiseError(std::int32_t iErr, const cReduction& oNode) const;
    void PatchTarget(std::int32_t lAddr) const;
    // The code appended from now on belongs to the statement at oSpan, or to none.
    void MarkStatement(const tSourceSpan& oSpan);
    void MarkNoStatement();

    // Declarations and procedures (cProgram_Declarations.cpp).
    void CompileDeclaration(const cReduction& oNode);
    std::int32_t GetAccessModifier(const cReduction& oNode);
    void CompileDeclarators(const cReduction& oNode, std::int32_t iAccMod, std::int32_t iType);
    void CompileProcedure(const cReduction& oNode);
    void FinishProcedure(const tStep& tStepEnd);
    void CompileParameters(const cReduction& oNode, cFuncInfos& oFuncInfos);

    // Statements and blocks (cProgram_Statements.cpp).
    void CompileNode(const cReduction& oNode);
    void CompileSimpleStatement(const cReduction& oNode);
    void CompileAssignment(const cReduction& oNode);
    void CompileCallStatement(const cReduction& oNode);
    void CompileIf(const cReduction& oNode);
    void CompileIfBranch(const cReduction& oNode);
    void CloseIf(const cReduction& oNode, std::int32_t lPopJF);
    void CompileWhile(const cReduction& oNode);

    // Expressions, names and calls (cProgram_Expressions.cpp).
    void CompileExpression(const cReduction& oNode);
    void CompileValue(const cReduction& oNode);
    tLiteral EvalLiteral(const cReduction& oNode) const;
    tResolved ResolveName(const cReduction& oNode) const;
    void CompileNameExpression(const cReduction& oNode);
    void EmitCall(const cReduction& oArgs, const cSymbTableEl& oEntry, bool bChop);
    void FinishCall(const cReduction& oArgs, const cSymbTableEl& oEntry, bool bChop);
    void CompileArguments(const cReduction& oNode, std::int32_t lExpected, std::int32_t lCount);

    GrammarParser* moParser = nullptr;
    std::string msResourceFile;

    std::shared_ptr<cSymbTable> moGlobalTable;
    cSymbTable* moScopeTable = nullptr;
    cCompilerError moCompErr;
    bool mbResource = false;
    std::shared_ptr<cByteCode> moCode;
    std::shared_ptr<cSourceMap> moSourceMap;
    cResSymbols moResSymbols;

    std::int32_t mlDataAddr = 0;  // address of the INDATA that reserves the globals
    std::vector<tStep> mtSteps;
};

}  // namespace nbx
