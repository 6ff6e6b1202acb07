/*
 * Turns one table of texts about the machine's instructions into single notes and into a whole
 * Markdown page. An opcode is the direct index into that table, so adding or moving a row shifts
 * the meaning of those behind it, and the page writer fetches its texts through the same lookup
 * that outside callers use. For the page, a small built-in program is compiled and its listing is
 * searched for the first instruction of each opcode. These samples are then set beside the notes,
 * followed by the names of the operators, built-ins and types.
 */
#include "inspect/InstructionNotes.h"

#include <algorithm>
#include <array>

#include "common/Host.h"
#include "compiler/cProgram.h"
#include "compiler/cSourceMap.h"
#include "inspect/Decode.h"
#include "inspect/cStackNames.h"
#include "vm/IstroTable.h"

namespace nbx {

namespace {

// Indexed by opcode, in the order of kIstroTable. The stack effects say what the
// machine does (vm/cVirtualMachine.cpp, the frame layout of vm/CallFrame.h).
constexpr std::array<tInstructionNote, kOpCodeCount> kNotes = {{
    {"", "does nothing", "-", "-"},
    {"type code; constant", "pushes the constant with its type code",
     "pushes one cell: the constant, with its type code", "-"},
    {"", "opens a call frame for the call that follows",
     "- (the frame begins at the next cell: the result cell that INDATA 1 reserves next)",
     "pushes two cells: the caller's base pointer (BP) and the new frame's base, the index of the next "
     "variable cell"},
    {"target address; parameter count", "calls the compiled Sub or Function at the target",
     "- (the frame's cells are its result, its parameters and then its locals)",
     "pushes the return address, makes the open frame the current one (BP = its base) and jumps to the "
     "target"},
    {"built-in id", "calls a built-in procedure (print, msgbox, ...) with the open frame",
     "the built-in reads its arguments above the frame's result cell and writes its result there; the "
     "arguments are dropped, the result cell stays",
     "pops the frame's two cells; BP is the caller's again"},
    {"number of cells", "reserves cells for variables (or a call's result cell)",
     "pushes that many cells, each empty (type 0)", "-"},
    {"offset; local flag", "pops the top into a variable (local 1: in the current frame)",
     "pops the top value and writes it into the cell at the offset: from the frame's base (BP) when "
     "local is 1, from the bottom of the stack when it is 0",
     "-"},
    {"offset; local flag", "pushes a variable's value (local 1: in the current frame)",
     "pushes a copy of the cell at the offset (from BP when local is 1, from the bottom when it is 0)", "-"},
    {"", "drops the top value (an unused result)", "pops one cell", "-"},
    {"", "returns from a Sub or Function to its caller",
     "drops every cell above the frame's result cell; the result stays on top for the caller",
     "pops the return address and jumps there, then pops the frame's two cells; BP is the caller's again"},
    {"target address", "jumps to the target", "-", "-"},
    {"", "ends the program", "-", "-"},
    {"operator", "pops two values, pushes the operator's result",
     "pops the right operand, then the left; both must have the same type code (else a Type Mismatch); "
     "pushes the result, with type code Boolean for a comparison and the operands' code otherwise",
     "-"},
    {"operator", "pops one value, pushes the operator's result",
     "pops the operand and pushes the result with the operand's type code", "-"},
    {"source row", "sets the source row that runs now (shown with errors)", "-", "-"},
    {"target address", "pops a boolean and jumps to the target when it is False",
     "pops one cell; it must have type code Boolean (else a Type Mismatch); False jumps to the target, "
     "True goes on with the next instruction",
     "-"},
}};

// A program that uses every instruction the compiler makes (all but INOP): the
// reference takes the first of each from its listing.
constexpr const char* kExample =
    "Dim total = 3\n"
    "Function Twice(ByVal n)\n"
    "    Twice = n * 2\n"
    "End Function\n"
    "total = Twice(total)\n"
    "While Not total < 0\n"
    "    total = total - 4\n"
    "Wend\n"
    "print(total)\n"
    "Twice(1)\n";

std::string ExampleLine(std::int32_t lLine) {
    std::string_view s = kExample;
    // Each pass cuts through the next line feed. kExample ends in one, so a number past its last
    // line leaves an empty view, the loop stops and the result is empty. If the text ended without
    // one, find would give npos, npos + 1 would wrap to 0 and the last line would stay in the
    // view.
    for (std::int32_t l = 1; l < lLine && !s.empty(); ++l) s.remove_prefix(std::min(s.size(), s.find('\n') + 1));
    std::string_view sLine = s.substr(0, s.find('\n'));
    while (!sLine.empty() && sLine.front() == ' ') sLine.remove_prefix(1);
    return std::string(sLine);
}

// Fills the operands column for an instruction that has none. The stack effects need no such step,
// since kNotes already writes a dash for them.
std::string Cell(std::string_view s) { return s.empty() ? std::string("-") : std::string(s); }

}  // namespace

// The range check comes before the cast, so a negative code can't wrap to a huge index. A code
// outside the table gets kNone, whose four views are empty. It is static because a reference is
// returned, which would dangle if kNone were an ordinary local.
const tInstructionNote& InstructionNote(std::int32_t lOpCode) {
    static const tInstructionNote kNone{};
    if (lOpCode < 0 || lOpCode >= kOpCodeCount) return kNone;
    return kNotes[static_cast<std::size_t>(lOpCode)];
}

// Works in two passes: it first collects one sample per opcode from the compiled example, then
// appends the page to s in a fixed order. Opcodes and ids are visited in table or index order,
// which keeps the text the same from run to run.
std::string InstructionReference(GrammarParser& oParser, const std::string& sLibraryPath) {
    // The first instruction of each opcode in the example's listing, with the line
    // of the program it belongs to.
    std::array<std::string, kOpCodeCount> tExamples{};
    // Source line of each sample, counted from 1. The 0 it starts with means that no line is
    // known, and the page then leaves the line out.
    std::array<std::int32_t, kOpCodeCount> tLines{};
    cProgram oCompiler(oParser, sLibraryPath);
    LineList oLog;
    // If the example doesn't compile, the page is still written: both arrays keep their empty
    // values and each instruction's section says that it has no example.
    if (oCompiler.Compile(kExample, oLog)) {
        const cStackNames oNames(oCompiler.GetSymbTable());
        const cSourceMap& oMap = *oCompiler.GetSourceMap();
        for (const tInstruction& o : DecodeProgram(*oCompiler.GetByteCode(), &oNames)) {
            // Keeps the first instruction of each opcode: a filled text marks the opcode as done.
            // The test for a negative code has to stay in front, because the cast would turn it
            // into a huge index.
            if (o.lOpCode < 0 || !tExamples[static_cast<std::size_t>(o.lOpCode)].empty()) continue;
            tExamples[static_cast<std::size_t>(o.lOpCode)] = o.Text();
            const std::int32_t lStatement = oMap.StatementAt(o.lAddress);
            if (lStatement != cSourceMap::kNoStatement) {
                const tSourceStatement& s = oMap.Statement(lStatement);
                // A statement of the library has line numbers that don't count lines of kExample,
                // so quoting one through ExampleLine would show an unrelated line. Such a sample
                // keeps its text but gets no line.
                if (!s.bLibrary && s.oSpan.IsKnown()) tLines[static_cast<std::size_t>(o.lOpCode)] = s.oSpan.lFirstLine;
            }
        }
    }

    std::string s =
        "# The instructions\n\n"
        "<!-- Written by nbx-reference from inspect/InstructionNotes.cpp and vm/IstroTable.h; a test checks\n"
        "     that this file is what it writes now. Change those files, then run the target update-docs. -->\n\n"
        "A compiled program is a row of cells. An instruction is one cell holding its code, followed by\n"
        "its operand cells. The machine has two stacks: the **variable stack** holds the global variables,\n"
        "then one frame per call in progress (its result cell, its parameters, its locals) and the values\n"
        "an expression is working on; the **address stack** holds, per call, the caller's base pointer\n"
        "(BP), the frame's base and the return address. BP is the index of the current frame's first\n"
        "cell, its result.\n\n"
        "The examples come from the listing of this program, as the Byte Code pane shows it:\n\n```\n";
    s += kExample;
    s += "```\n\n| code | instruction | cells | operands | what it does |\n|---|---|---|---|---|\n";
    // Mnemonic and cell count come from kIstroTable, the texts from kNotes, joined by opcode. A
    // new instruction therefore needs an entry in both.
    for (const tIstroInfo& o : kIstroTable) {
        const tInstructionNote& n = InstructionNote(o.lOpCode);
        s += "| " + std::to_string(o.lOpCode) + " | " + std::string(o.sMnemonic) + " | " + std::to_string(o.lLength) +
             " | " + Cell(n.sOperands) + " | " + std::string(n.sMeaning) + " |\n";
    }
    for (const tIstroInfo& o : kIstroTable) {
        const auto i = static_cast<std::size_t>(o.lOpCode);
        const tInstructionNote& n = InstructionNote(o.lOpCode);
        s += "\n## " + std::to_string(o.lOpCode) + " " + std::string(o.sMnemonic) + "\n\n";
        // Makes the meaning start a sentence by moving its first letter to upper case: 'd' - 'a' +
        // 'A' is 'D', so "does nothing" becomes "Does nothing". This works for a meaning that
        // isn't empty and starts with a letter from a to z, a rule that new entries of kNotes have
        // to keep.
        s += std::string(1, static_cast<char>(n.sMeaning.front() - 'a' + 'A')) + std::string(n.sMeaning.substr(1)) +
             ". " + std::to_string(o.lLength) + (o.lLength == 1 ? " cell" : " cells");
        // The cell count includes the opcode's own cell, so an instruction without operands reads
        // "1 cell, no operands."
        s += n.sOperands.empty() ? std::string(", no operands.\n\n")
                                 : ": the opcode, then its operands (" + std::string(n.sOperands) + ").\n\n";
        s += "- Variable stack: " + std::string(n.sVarStack) + "\n";
        s += "- Address stack: " + std::string(n.sAddrStack) + "\n";
        if (tExamples[i].empty()) {
            s += "- Example: none: the compiler does not write it.\n";
        } else {
            s += "- Example: `" + tExamples[i] + "`";
            if (tLines[i] > 0) s += ", of line " + std::to_string(tLines[i]) + " `" + ExampleLine(tLines[i]) + "`";
            s += "\n";
        }
    }

    s += "\n## Operators\n\nThe operand of IBINOP and IUNOP.\n\n| instruction | operand | operator |\n|---|---|---|\n";
    for (std::int32_t i = 0; i < kBinOpCount; ++i)
        s += "| IBINOP | " + std::to_string(i) + " | `" + BinaryOperatorName(i) + "` |\n";
    for (std::int32_t i = 0; i < kUnOpCount; ++i)
        s += "| IUNOP | " + std::to_string(i) + " | `" + UnaryOperatorName(i) + "` |\n";
    s += "\n## Built-ins\n\nThe operand of IPCALL.\n\n| id | built-in |\n|---|---|\n";
    for (std::int32_t i = 0; i < kBuiltinCount; ++i) s += "| " + std::to_string(i) + " | " + BuiltinName(i) + " |\n";
    s += "\n## Type codes\n\nThe type code of a cell, and the first operand of ICONST.\n\n| code | type |\n|---|---|\n";
    for (std::int32_t i = 0; i < kTypeCount; ++i) s += "| " + std::to_string(i) + " | " + TypeName(i) + " |\n";
    return s;
}

}  // namespace nbx
