/*
 * Gathers the core's instruction table, instruction notes and decoder names into one JSON object
 * of [code, word] style rows. The numbered names go through Names, the instruction rows are built
 * in Vocabulary itself, and nothing is kept between calls.
 */
#include "web/wasm/Vocabulary.h"

#include <string_view>

#include "inspect/Decode.h"
#include "inspect/InstructionNotes.h"
#include "inspect/cMachineWatch.h"
#include "vm/IstroTable.h"
#include "web/wasm/Json.h"

namespace nbx {

namespace {

// An operand's label as the listing writes it before the operand (" addr:"),
// without its blanks and colon.
std::string_view Label(std::string_view s) {
    while (!s.empty() && (s.front() == ' ')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ':' || s.back() == ' ')) s.remove_suffix(1);
    // " addr:" comes out as "addr". The result is a view into the table's own text, not a copy.
    return s;
}

// Calls fnName for 0 to lCount - 1, so the codes must run from 0 without gaps.
template <typename Name>
std::string Names(int lCount, Name fnName) {
    JsonArray a;
    for (int i = 0; i < lCount; ++i) a.Raw(JsonArray().Number(i).Text(fnName(i)).Done());
    return a.Done();
}

}  // namespace

std::string Vocabulary() {
    JsonArray tIstros;
    for (const tIstroInfo& o : kIstroTable) {
        JsonArray tOperands;
        // Operands without a label are left out, so this array can be shorter than the operand
        // table's.
        for (const tOperandInfo& p : o.tOperands)
            if (!p.sLabel.empty()) tOperands.Text(Label(p.sLabel));
        const tInstructionNote& n = InstructionNote(o.lOpCode);
        // The page reads these rows by position, the note's three texts coming last.
        tIstros.Raw(JsonArray()
                        .Number(o.lOpCode)
                        .Text(o.sMnemonic)
                        .Number(o.lLength)
                        .Raw(tOperands.Done())
                        .Text(n.sMeaning)
                        .Text(n.sVarStack)
                        .Text(n.sAddrStack)
                        .Done());
    }
    return JsonObject()
        .Raw("instructions", tIstros.Done())
        .Raw("binaryOperators", Names(kBinOpCount, BinaryOperatorName))
        .Raw("unaryOperators", Names(kUnOpCount, UnaryOperatorName))
        .Raw("builtins", Names(kBuiltinCount, BuiltinName))
        .Raw("types", Names(kTypeCount, TypeName))
        .Raw("frames", JsonObject().Text("main", kMainFrame).Text("newFrame", kNewFrame).Done())
        .Done();
}

}  // namespace nbx
