#include "compiler/cProgram.h"

#include <algorithm>
#include <exception>
#include <new>

#include "common/cError.h"
#include "compiler/modNBXParser.h"
#include "grammar/GrammarParser.h"

namespace nbx {

cProgram::cProgram(GrammarParser& oParser, std::string sResourceFile)
    : moParser(&oParser), msResourceFile(std::move(sResourceFile)) {}

bool cProgram::Compile(std::string_view sSource, ListBox& lstLog) {
    try {
        Begin(lstLog);
        if (!moParser) throw cError(kErrGeneral, "cProgram.Compile", "No grammar engine is attached");
        // Most lines hold one statement; the resource library adds a few hundred.
        // Room asked for but never filled is never touched, so it costs no memory.
        moSourceMap->Reserve(static_cast<std::size_t>(std::count(sSource.begin(), sSource.end(), '\n')) + 1024);
        // Each top-level item is compiled as soon as it has been parsed, in the
        // order of the text, so the whole tree never has to be in memory at once.
        // A text that does not parse is reported as such even when an earlier item
        // failed to compile: the first compile error waits until the parse is
        // through, and then ends the compilation as it would have raised.
        std::exception_ptr oFailure;
        auto fnItems = [this, &oFailure](bool bResource) {
            return [this, &oFailure, bResource](const cReduction& oItem) {
                if (oFailure) return;
                try {
                    CompileRoot(oItem, bResource);
                } catch (...) {
                    oFailure = std::current_exception();
                    mbResource = false;
                    mtSteps.clear();
                }
            };
        };
        std::shared_ptr<cReduction> oLibrary = modNBXParser::ParseFile(*moParser, msResourceFile, lstLog, fnItems(true));
        if (!oLibrary) return false;
        if (oFailure) std::rethrow_exception(oFailure);
        CompileRoot(*oLibrary, true);
        oLibrary.reset();
        std::shared_ptr<cReduction> oProgram = modNBXParser::ParseText(*moParser, sSource, lstLog, fnItems(false));
        if (!oProgram) return false;
        if (oFailure) std::rethrow_exception(oFailure);
        CompileRoot(*oProgram, false);
        Finish();
        return true;
    } catch (const cError& e) {
        lstLog.AddItem("Compiler Error: " + e.Description());
    } catch (const std::bad_alloc&) {
        lstLog.AddItem("Compiler Error: Out of memory");
    } catch (const std::exception& e) {
        lstLog.AddItem(std::string("Compiler Error: ") + e.what());
    }
    mbResource = false;
    mtSteps.clear();
    return false;
}

bool cProgram::CompileTrees(const cReduction* pLibrary, const cReduction& oProgram, ListBox& lstLog) {
    try {
        Begin(lstLog);
        if (pLibrary) CompileRoot(*pLibrary, true);
        CompileRoot(oProgram, false);
        Finish();
        return true;
    } catch (const cError& e) {
        lstLog.AddItem("Compiler Error: " + e.Description());
    } catch (const std::bad_alloc&) {
        lstLog.AddItem("Compiler Error: Out of memory");
    } catch (const std::exception& e) {
        lstLog.AddItem(std::string("Compiler Error: ") + e.what());
    }
    mbResource = false;
    mtSteps.clear();
    return false;
}

// Fresh state for one compilation; the globals' INDATA is patched by Finish.
void cProgram::Begin(ListBox& lstLog) {
    moGlobalTable = std::make_shared<cSymbTable>();
    moScopeTable = moGlobalTable.get();
    moCompErr = cCompilerError();
    moCode = std::make_shared<cByteCode>();
    moSourceMap = std::make_shared<cSourceMap>();
    moResSymbols = cResSymbols();
    mbResource = false;
    mtSteps.clear();
    lstLog.Clear();
    mlDataAddr = moCode->Count();
    moCode->Add_INData(0, 1);
}

void cProgram::CompileRoot(const cReduction& oRoot, bool bResource) {
    mbResource = bResource;
    Schedule({{eStep::Node, &oRoot}});
    RunSteps();
    mbResource = false;
}

void cProgram::Finish() {
    MarkNoStatement();
    moCode->Add_IEnd(1);
    const auto iGlobals = static_cast<std::int16_t>(moScopeTable->CountType(kSymConst) + moScopeTable->CountType(kSymVar));
    moCode->SetIstroParam(nbx::Value(iGlobals), mlDataAddr, 1);
}

// Pushes the steps so that they run in the order given, before anything
// scheduled earlier.
void cProgram::Schedule(std::initializer_list<tStep> tSteps) {
    for (auto it = std::rbegin(tSteps); it != std::rend(tSteps); ++it) mtSteps.push_back(*it);
}

void cProgram::RunSteps() {
    while (!mtSteps.empty()) {
        const tStep t = mtSteps.back();
        mtSteps.pop_back();
        const cReduction& n = *t.pNode;
        switch (t.eKind) {
            case eStep::Node: CompileNode(n); break;
            case eStep::SimpleStatement: CompileSimpleStatement(n); break;
            case eStep::If: CompileIf(n); break;
            case eStep::IfBranch: CompileIfBranch(n); break;
            case eStep::IfClose: CloseIf(n, t.lA); break;
            case eStep::IfEnd: PatchTarget(t.lA); break;
            case eStep::WhileBody: {
                const std::int32_t a = moCode->Count();
                moCode->Add_IPopJF(-1, n.lRow);
                Schedule({{eStep::Node, &Child(n, 3)}, {eStep::WhileEnd, &n, t.lA, a}});
                break;
            }
            case eStep::WhileEnd:
                MarkStatement(n.ChildSpan(4));  // the Wend
                moCode->Add_IJump(t.lA, n.lRow);
                PatchTarget(t.lB);
                break;
            case eStep::ProcedureEnd: FinishProcedure(t); break;
            case eStep::Store: moCode->Add_IStore(t.lA, t.lB != 0, n.lRow); break;
            case eStep::BinOp: moCode->Add_IBinOp(t.lA, n.lRow); break;
            case eStep::UnOp: moCode->Add_IUnOp(t.lA, n.lRow); break;
            case eStep::Expression: CompileExpression(n); break;
            case eStep::Value: CompileValue(n); break;
            case eStep::Arguments: CompileArguments(n, t.lA, t.lB); break;
            case eStep::ArgumentCheck:
                if (t.lB != t.lA) RaiseError(kCeWrongArgCount, n);
                break;
            case eStep::CallEnd: FinishCall(n, *t.pEntry, t.lA != 0); break;
        }
    }
}

// The nonterminal child at lPos. A tree that lacks it was built by a grammar
// that does not meet the compiler's rule catalogue.
const cReduction& cProgram::Child(const cReduction& oNode, std::int32_t lPos) const {
    if (const cReduction* p = oNode.ChildNode(lPos)) return *p;
    throw cError(kErrGeneral, "cProgram.CompileNode",
                 "Grammar Does Not Match the Compiler: rule " + std::to_string(oNode.RuleIndex()) +
                     " has no node at position " + std::to_string(lPos) + " Line: " +
                     std::to_string(oNode.lRow) + " Col: " + std::to_string(oNode.lCol));
}

std::string cProgram::ChildText(const cReduction& oNode, std::int32_t lPos) const {
    if (oNode.ChildHasText(lPos)) return oNode.ChildText(lPos);
    throw cError(kErrGeneral, "cProgram.CompileNode",
                 "Grammar Does Not Match the Compiler: rule " + std::to_string(oNode.RuleIndex()) +
                     " has no text at position " + std::to_string(lPos) + " Line: " +
                     std::to_string(oNode.lRow) + " Col: " + std::to_string(oNode.lCol));
}

void cProgram::RaiseError(std::int32_t iErr, const cReduction& oNode) const {
    moCompErr.RaiseError(iErr, oNode.lRow, oNode.lCol);
}

void cProgram::MarkStatement(const tSourceSpan& oSpan) {
    moSourceMap->Mark(moCode->Count(), moSourceMap->AddStatement(oSpan, mbResource));
}

void cProgram::MarkNoStatement() { moSourceMap->Mark(moCode->Count(), cSourceMap::kNoStatement); }

// Points the forward jump appended at lAddr at the next instruction to come.
void cProgram::PatchTarget(std::int32_t lAddr) const {
    moCode->SetIstroParam(nbx::Value(moCode->Count()), lAddr, 1);
}

}  // namespace nbx
