#pragma once
// The names of the variable stack's cells, read from the symbol tables. Globals
// sit at the bottom in the order of the global scope's slots; a procedure's frame
// holds, from its base, the cells of its own scope in slot order: the result
// variable, the parameters, then its constants and variables. Procedures are
// found by their entry address, the target of the calls that reach them.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nbx {

class cSymbTable;
class cSymbTableEl;

class cStackNames {
public:
    cStackNames() = default;
    explicit cStackNames(std::shared_ptr<const cSymbTable> oGlobal);

    // Per global slot, its name.
    const std::vector<std::string>& Globals() const { return mtGlobals; }
    // The procedure whose code begins at lEntry, or nullptr.
    const cSymbTableEl* ProcedureAt(std::int32_t lEntry) const;
    // Entry addresses of every procedure with code.
    std::vector<std::int32_t> Entries() const;
    // The procedure whose code holds lAddr: the one with the last entry at or
    // before it; nullptr before the first.
    const cSymbTableEl* ProcedureHolding(std::int32_t lAddr) const;

    // Per slot of a scope, the name of its Var or Const entry.
    static std::vector<std::string> SlotNames(const cSymbTable& oScope);
    // The frame's names of procedure oProc (result, parameters, locals).
    static std::vector<std::string> FrameNames(const cSymbTableEl& oProc);

private:
    std::shared_ptr<const cSymbTable> moGlobal;  // keeps the entries below alive
    std::vector<std::string> mtGlobals;
    std::map<std::int32_t, const cSymbTableEl*> mtProcedures;
};

}  // namespace nbx
