// Code generation through the dialect's real grammar: whole listings of small
// programs, one table of expressions, literals, and the frame layout of
// procedures.

#include <gmock/gmock.h>

#include "CompilerFixture.h"
#include "vm/Value.h"

namespace nbx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Adds a helper that cuts one expression's code out of a compiled program; the other tests compare
// whole listings. A listing line starts with the instruction's address, counted in cells: one for
// the instruction and one for each operand. INDATA 1 at 0 is therefore followed by address 2,
// ICONST with its type and value takes three cells, and IFRAME takes one. Any change to an
// instruction's size shifts every later address and jump target in the expected lists.
class CodeGeneration : public CompilerFixture {
protected:
    // The instructions that compute the argument of print(sExpr), without
    // addresses and row marks.
    std::vector<std::string> ExpressionCode(const std::string& sExpr, const std::string& sDecls = "") {
        // The declarations go in front of the print statement. They must not produce code of their
        // own, as "Dim v" without a value does not, or the shape check below rejects the listing.
        const tCompiled r = Compile(sDecls + "print(" + sExpr + ")\n");
        EXPECT_TRUE(r.bOk) << sExpr << (r.tLog.empty() ? "" : ": " + r.tLog[0]);
        std::vector<std::string> tAll;
        for (const auto& sLine : r.tCode) {
            // Cuts off the address at the first ": ", so a string constant that contains the same
            // two characters stays whole.
            const std::string s = sLine.substr(sLine.find(": ") + 2);
            // rfind with position 0 is a prefix test: it compares at the start only and does not
            // search the rest of the line.
            if (s.rfind("IROW", 0) != 0) tAll.push_back(s);
        }
        // INDATA g, IFRAME, INDATA 1, the argument, IPCALL id:0, ICHOP, IEND.
        if (tAll.size() < 6 || tAll[1] != "IFRAME" || tAll[2] != "INDATA 1" || tAll[tAll.size() - 3] != "IPCALL id:0") {
            // The size test in the condition comes first and guards the indexing after it.
            // ADD_FAILURE records the failure without leaving the function, so an empty list is
            // returned explicitly, and the caller's comparison then fails too for any case that
            // expects code.
            ADD_FAILURE() << "not a single print call: " << sExpr;
            return {};
        }
        // Three instructions go from each end. For "1 + 2" the nine that remain without row marks
        // leave the two ICONST and the IBINOP. Six instructions are the minimum and would leave an
        // empty list.
        std::vector<std::string> tOut(tAll.begin() + 3, tAll.end() - 3);
        return tOut;
    }
};

TEST_F(CodeGeneration, EmptyProgramIsReservationLibraryCodeAndEnd) {
    // The library's own globals and statements come first and take the first slots.
    const tCompiled r = Compile("", BuiltinLibrary() + "Dim shared = 7\nprint(shared)\n");
    ASSERT_TRUE(r.bOk);
    EXPECT_TRUE(r.tLog.empty());
    // The built-in declarations fill rows 1 to 12 of the library and produce no code, so the two
    // added lines carry rows 13 and 14. One global cell is reserved, and shared is slot 0. The
    // program's rows count from 1 again, which is why a mark for row 1 precedes IEND.
    EXPECT_THAT(r.tCode, ElementsAre("00000: INDATA 1", "00002: IROW row:13", "00004: ICONST type:1 value:7",
                                     "00007: ISTORE offset:0 local:0", "00010: IROW row:14", "00012: IFRAME",
                                     "00013: INDATA 1", "00015: IFETCH offset:0 local:0", "00018: IPCALL id:0",
                                     "00020: ICHOP", "00021: IROW row:1", "00023: IEND"));

    const tCompiled none = Compile("\n\n' nothing but a comment\n");
    ASSERT_TRUE(none.bOk);
    // No IROW shows up here: a row mark is written where the row changes, and row 1 is in force
    // from the start. That is also why code on the first row of other listings has no mark.
    EXPECT_THAT(none.tCode, ElementsAre("00000: INDATA 0", "00002: IEND"));
}

TEST_F(CodeGeneration, FunctionListingAndItsScope) {
    // The second argument replaces the built-in library with a single reserved Sub, which keeps
    // the symbol list short. Its address is -1 because it has no compiled body.
    const tCompiled r = Compile(
        "Dim a\n"
        "Public Function Twice(n)\n"
        "  Dim t\n"
        "  t = n + n\n"
        "  Twice = t\n"
        "End Function\n"
        "print(Twice(4))\n",
        "Reserved Sub print(ByVal value)\nEnd Sub\n");
    ASSERT_TRUE(r.bOk);
    EXPECT_THAT(r.tSymbols, ElementsAre("+ 00000 [RESERVED] Sub print addr:-1", "+----- 00000 Var print",
                                        "+----- 00001 Var value", "+ 00001 [PRIVATE] Var a",
                                        "+ 00002 [PUBLIC] Func Twice addr:6", "+----- 00000 Var Twice",
                                        "+----- 00001 Var n", "+----- 00002 [PRIVATE] Var t"));
    // The body sits in line with the main code, so IJUMP 32 leads around it and the function's
    // address 6 is the INDATA behind that jump. The jump carries row 6, the End Function line,
    // where the procedure is complete. Assigning to Twice stores into offset 0 of the local frame,
    // the result cell, and n is offset 1. In the nested call the outer frame for print opens
    // first, and the inner call leaves its result there as the argument.
    EXPECT_THAT(r.tCode,
                ElementsAre("00000: INDATA 1", "00002: IROW row:6", "00004: IJUMP 32", "00006: INDATA 1",
                            "00008: IROW row:4", "00010: IFETCH offset:1 local:1", "00013: IFETCH offset:1 local:1",
                            "00016: IBINOP opcode:0", "00018: ISTORE offset:2 local:1", "00021: IROW row:5",
                            "00023: IFETCH offset:2 local:1", "00026: ISTORE offset:0 local:1", "00029: IROW row:6",
                            "00031: IRETURN", "00032: IROW row:7", "00034: IFRAME", "00035: INDATA 1",
                            "00037: IFRAME", "00038: INDATA 1", "00040: ICONST type:1 value:4",
                            "00043: IFCALL addr:6 pars:1", "00046: IPCALL id:0", "00048: ICHOP",
                            "00049: IROW row:1", "00051: IEND"));
}

TEST_F(CodeGeneration, FramesSlotsAndCalls) {
    // Library globals take the first slots, procedures none. F's scope: result 0,
    // parameters 1 and 2, then its own three cells, which its INDATA reserves.
    const tCompiled r = Compile(
        "Function F(a, b)\n"
        "  Dim x, y\n"
        "  Const z = 1\n"
        "  F = a + b + x\n"
        "End Function\n"
        "Sub S()\n"
        "End Sub\n"
        "Dim g = 5\n"
        "g = F(1, 2)\n"
        "S()\n"
        "F(3, 4)\n",
        BuiltinLibrary() + "Dim libA\nSub helper()\nEnd Sub\nConst libB = 2\n");
    ASSERT_TRUE(r.bOk) << r.tLog[0];
    // The first 17 lines describe the built-ins: six procedures, a result entry for each, and five
    // parameters, as rnd has none. Adding a built-in or a parameter shifts this number, and the
    // symbol indices below as well.
    const std::vector<std::string> tSymbols(r.tSymbols.begin() + 17, r.tSymbols.end());
    // The number in front is the index in the symbol table, not the storage slot. Procedures take
    // an index but no slot: libA, libB and g have indices 6, 8 and 11, yet their slots are 0, 1
    // and 2.
    EXPECT_THAT(tSymbols, ElementsAre("+ 00006 [PRIVATE] Var libA", "+ 00007 [PRIVATE] Sub helper addr:6",
                                      "+----- 00000 Var helper", "+ 00008 [PRIVATE] Const libB",
                                      "+ 00009 [PRIVATE] Func F addr:21", "+----- 00000 Var F", "+----- 00001 Var a",
                                      "+----- 00002 Var b", "+----- 00003 [PRIVATE] Var x",
                                      "+----- 00004 [PRIVATE] Var y", "+----- 00005 [PRIVATE] Const z",
                                      "+ 00010 [PRIVATE] Sub S addr:56", "+----- 00000 Var S",
                                      "+ 00011 [PRIVATE] Var g"));
    // The first INDATA reserves cells for the globals of library and program together, here three.
    // A call opens a frame, reserves one cell for the result with INDATA 1, then pushes the
    // arguments, so in F(1, 2) the result is offset 0, a is 1 and b is 2. INDATA 3 at the start of
    // F adds x, y and z as offsets 3 to 5. Sub S gets a result cell too, and ICHOP drops it after
    // the call.
    EXPECT_THAT(r.tCode,
                ElementsAre("00000: INDATA 3",
                            // the library: helper jumped over, then libB = 2
                            "00002: IROW row:15", "00004: IJUMP 9", "00006: INDATA 0", "00008: IRETURN",
                            "00009: IROW row:16", "00011: ICONST type:1 value:2", "00014: ISTORE offset:1 local:0",
                            // F
                            "00017: IROW row:5", "00019: IJUMP 52", "00021: INDATA 3", "00023: IROW row:3",
                            "00025: ICONST type:1 value:1", "00028: ISTORE offset:5 local:1", "00031: IROW row:4",
                            "00033: IFETCH offset:1 local:1", "00036: IFETCH offset:2 local:1",
                            "00039: IBINOP opcode:0", "00041: IFETCH offset:3 local:1", "00044: IBINOP opcode:0",
                            "00046: ISTORE offset:0 local:1", "00049: IROW row:5", "00051: IRETURN",
                            // S
                            "00052: IROW row:7", "00054: IJUMP 59", "00056: INDATA 0", "00058: IRETURN",
                            // the main program
                            "00059: IROW row:8", "00061: ICONST type:1 value:5", "00064: ISTORE offset:2 local:0",
                            "00067: IROW row:9", "00069: IFRAME", "00070: INDATA 1", "00072: ICONST type:1 value:1",
                            "00075: ICONST type:1 value:2", "00078: IFCALL addr:21 pars:2",
                            "00081: ISTORE offset:2 local:0", "00084: IROW row:10", "00086: IFRAME",
                            "00087: INDATA 1", "00089: IFCALL addr:56 pars:0", "00092: ICHOP", "00093: IROW row:11",
                            "00095: IFRAME", "00096: INDATA 1", "00098: ICONST type:1 value:3",
                            "00101: ICONST type:1 value:4", "00104: IFCALL addr:21 pars:2", "00107: ICHOP",
                            "00108: IROW row:1", "00110: IEND"));
}

TEST_F(CodeGeneration, StatementsIfElseIfWhileAndAssignments) {
    // An If node is reduced at the end of its End If line, so its IPOPJF and
    // IJUMP carry row 8; every else part is patched to start behind the branch.
    const tCompiled r = Compile(
        "Dim a = 1\n"
        "If a = 1 Then\n"
        "  print(1)\n"
        "ElseIf a = 2 Then\n"
        "  print(2)\n"
        "Else\n"
        "  print(3)\n"
        "End If\n"
        "If a Then a++ Else a--\n"
        "While a < 3\n"
        "  a += 1\n"
        "Wend\n"
        "a -= 2\n"
        "End\n");
    ASSERT_TRUE(r.bOk) << r.tLog[0];
    // Two chains of jumps matter here. When a test fails, IPOPJF goes to the next part: 37 for
    // ElseIf, 66 for Else. When a branch has run, IJUMP leaves for 77, the first instruction
    // behind the whole If, and the inner If uses the same target. The loop jumps back to 108,
    // which is the row mark in front of the test, so the row is set again in each round. End emits
    // an IEND of its own, ahead of the one that closes every program.
    EXPECT_THAT(r.tCode,
                ElementsAre("00000: INDATA 1", "00002: ICONST type:1 value:1", "00005: ISTORE offset:0 local:0",
                            "00008: IROW row:2", "00010: IFETCH offset:0 local:0", "00013: ICONST type:1 value:1",
                            "00016: IBINOP opcode:17", "00018: IROW row:8", "00020: IPOPJF addr:37",
                            "00022: IROW row:3", "00024: IFRAME", "00025: INDATA 1", "00027: ICONST type:1 value:1",
                            "00030: IPCALL id:0", "00032: ICHOP", "00033: IROW row:8", "00035: IJUMP 77",
                            // ElseIf: a complete If of its own
                            "00037: IROW row:4", "00039: IFETCH offset:0 local:0", "00042: ICONST type:1 value:2",
                            "00045: IBINOP opcode:17", "00047: IROW row:8", "00049: IPOPJF addr:66",
                            "00051: IROW row:5", "00053: IFRAME", "00054: INDATA 1", "00056: ICONST type:1 value:2",
                            "00059: IPCALL id:0", "00061: ICHOP", "00062: IROW row:8", "00064: IJUMP 77",
                            // Else
                            "00066: IROW row:7", "00068: IFRAME", "00069: INDATA 1", "00071: ICONST type:1 value:3",
                            "00074: IPCALL id:0", "00076: ICHOP",
                            // single-line If with Else: a++ and a--
                            "00077: IROW row:9", "00079: IFETCH offset:0 local:0", "00082: IPOPJF addr:97",
                            "00084: IFETCH offset:0 local:0", "00087: ICONST type:1 value:1",
                            "00090: IBINOP opcode:0", "00092: ISTORE offset:0 local:0", "00095: IJUMP 108",
                            "00097: IFETCH offset:0 local:0", "00100: ICONST type:1 value:1",
                            "00103: IBINOP opcode:1", "00105: ISTORE offset:0 local:0",
                            // While: the test, the body, the jump back to the test
                            "00108: IROW row:10", "00110: IFETCH offset:0 local:0", "00113: ICONST type:1 value:3",
                            "00116: IBINOP opcode:15", "00118: IROW row:12", "00120: IPOPJF addr:139",
                            "00122: IROW row:11", "00124: IFETCH offset:0 local:0", "00127: ICONST type:1 value:1",
                            "00130: IBINOP opcode:0", "00132: ISTORE offset:0 local:0", "00135: IROW row:12",
                            "00137: IJUMP 108",
                            // a -= 2 and End
                            "00139: IROW row:13", "00141: IFETCH offset:0 local:0", "00144: ICONST type:1 value:2",
                            "00147: IBINOP opcode:1", "00149: ISTORE offset:0 local:0", "00152: IROW row:14",
                            "00154: IEND", "00155: IROW row:1", "00157: IEND"));
}

TEST_F(CodeGeneration, IfWithoutElseJumpsToTheNextInstruction) {
    const tCompiled r = Compile("Dim a = 1\nIf a Then\n  a = 2\nEnd If\n");
    ASSERT_TRUE(r.bOk);
    // Without an Else part the jump over it is still emitted, so both IPOPJF and IJUMP lead to 29,
    // the instruction right behind the IJUMP. Dropping the redundant jump would move every later
    // address by two cells.
    EXPECT_THAT(r.tCode,
                ElementsAre("00000: INDATA 1", "00002: ICONST type:1 value:1", "00005: ISTORE offset:0 local:0",
                            "00008: IROW row:2", "00010: IFETCH offset:0 local:0", "00013: IROW row:4",
                            "00015: IPOPJF addr:29", "00017: IROW row:3", "00019: ICONST type:1 value:2",
                            "00022: ISTORE offset:0 local:0", "00025: IROW row:4", "00027: IJUMP 29",
                            "00029: IROW row:1", "00031: IEND"));
}

TEST_F(CodeGeneration, ExpressionsOperandsThenOperator) {
    // Operands come first and the operator last, so the order of the list shows how the expression
    // was grouped. "1 + 2 * 3" pushes all three numbers, then multiplies (4), then adds (0). "1 -
    // 2 - 3" subtracts before the 3 is pushed, so it groups from the left, whereas "2 ^ 3 ^ 2"
    // pushes everything first and groups from the right. In "-2 ^ 2" the power is taken before the
    // minus.
    const struct {
        const char* sExpr;
        // Expected lines without addresses or row marks. The type number belongs to the constant:
        // 0 Empty, 1 integer, 2 string, 3 Boolean, 4 real. Hexadecimal and octal literals fill a
        // signed 32-bit integer, so &HFFFFFFFF becomes -1, and a real too small to represent,
        // 1E-999, becomes 0.
        std::vector<std::string> tCode;
    } tCases[] = {
        {"1 Imp 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:7"}},
        {"1 Eqv 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:8"}},
        {"1 Xor 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:9"}},
        {"1 Or 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:10"}},
        {"1 And 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:11"}},
        {"1 >= 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:12"}},
        {"1 <= 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:13"}},
        {"1 > 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:14"}},
        {"1 < 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:15"}},
        {"1 <> 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:16"}},
        {"1 = 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:17"}},
        {"1 & 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:18"}},
        {"1 + 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:0"}},
        {"1 - 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:1"}},
        {"1 Mod 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:2"}},
        {"1 \\ 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:3"}},
        {"1 * 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:4"}},
        {"1 / 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:5"}},
        {"1 ^ 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:6"}},
        {"Not 1", {"ICONST type:1 value:1", "IUNOP opcode:2"}},
        {"-1", {"ICONST type:1 value:1", "IUNOP opcode:1"}},
        // Prefix + yields its operand unchanged: the operand, no operator.
        {"+1", {"ICONST type:1 value:1"}},
        {"+-1", {"ICONST type:1 value:1", "IUNOP opcode:1"}},
        {"-+1", {"ICONST type:1 value:1", "IUNOP opcode:1"}},
        {"2 * +3", {"ICONST type:1 value:2", "ICONST type:1 value:3", "IBINOP opcode:4"}},
        // Brackets emit exactly the code inside them.
        {"((((7))))", {"ICONST type:1 value:7"}},
        // Precedence and associativity.
        {"1 + 2 * 3",
         {"ICONST type:1 value:1", "ICONST type:1 value:2", "ICONST type:1 value:3", "IBINOP opcode:4",
          "IBINOP opcode:0"}},
        {"(1 + 2) * 3",
         {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:0", "ICONST type:1 value:3",
          "IBINOP opcode:4"}},
        {"1 - 2 - 3",
         {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:1", "ICONST type:1 value:3",
          "IBINOP opcode:1"}},
        {"2 ^ 3 ^ 2",
         {"ICONST type:1 value:2", "ICONST type:1 value:3", "ICONST type:1 value:2", "IBINOP opcode:6",
          "IBINOP opcode:6"}},
        {"-2 ^ 2", {"ICONST type:1 value:2", "ICONST type:1 value:2", "IBINOP opcode:6", "IUNOP opcode:1"}},
        {"Not 1 = 2", {"ICONST type:1 value:1", "ICONST type:1 value:2", "IBINOP opcode:17", "IUNOP opcode:2"}},
        // Literals.
        {"True", {"ICONST type:3 value:True"}},
        {"False", {"ICONST type:3 value:False"}},
        {"Empty", {"ICONST type:0 value:0"}},
        {"\"\"", {"ICONST type:2 value:"}},
        {"\"say \"\"hi\"\"\"", {"ICONST type:2 value:say \"hi\""}},
        {"\"\"\"\"", {"ICONST type:2 value:\""}},
        {"&HFF", {"ICONST type:1 value:255"}},
        {"&hff", {"ICONST type:1 value:255"}},
        {"&HFFFFFFFF", {"ICONST type:1 value:-1"}},
        {"&H80000000", {"ICONST type:1 value:-2147483648"}},
        {"&O17", {"ICONST type:1 value:15"}},
        {"&O37777777777", {"ICONST type:1 value:-1"}},
        {"2147483647", {"ICONST type:1 value:2147483647"}},
        {"1E-999", {"ICONST type:4 value:0"}},
        // Names and calls inside expressions.
        {"v", {"IFETCH offset:0 local:0"}},
        {"cstr(v)", {"IFRAME", "INDATA 1", "IFETCH offset:0 local:0", "IPCALL id:3"}},
        {"rnd()", {"IFRAME", "INDATA 1", "IPCALL id:5"}},
        {"clng(inputbox(\"?\"))",
         {"IFRAME", "INDATA 1", "IFRAME", "INDATA 1", "ICONST type:2 value:?", "IPCALL id:4", "IPCALL id:2"}},
    };
    // v is declared for all cases, which gives it global slot 0 for those that read it and leaves
    // the code of the others unchanged.
    for (const auto& c : tCases) EXPECT_EQ(ExpressionCode(c.sExpr, "Dim v\n"), c.tCode) << c.sExpr;
}

TEST_F(CodeGeneration, RealLiteralsIgnoreTheLocaleDecimalSeparator) {
    // The separator is set on the Value class, not on one object, so it would affect later tests.
    // It is reset right after compiling and before the ASSERT, which could leave the test early.
    Value::SetDecimalSeparator(',');
    // Works on cProgram directly because the check needs the stored numbers; a printed constant
    // would itself depend on how reals are formatted.
    cProgram oProgram(Parser(), LibraryFile(BuiltinLibrary()));
    const bool bOk = oProgram.Compile("print(2.5)\nprint(1.5E3)\nprint(2E-4)\n", mLog);
    Value::ResetDecimalSeparator();
    ASSERT_TRUE(bOk);
    const cByteCode& c = *oProgram.GetByteCode();
    // INDATA 0 | IFRAME INDATA 1 ICONST 4 2.5 ... : the constant sits 3 cells past IFRAME.
    std::vector<double> tReals;
    // Walks over every cell, not from instruction to instruction, and takes the value behind each
    // ICONST followed by type 4. The bound i + 2 keeps the value's cell inside the code.
    for (std::int32_t i = 0; i + 2 < c.Count(); ++i)
        if (c.GetData(i) == Value(ICONST) && c.GetData(i + 1) == Value(4)) tReals.push_back(c.GetData(i + 2).AsDouble());
    EXPECT_THAT(tReals, ElementsAre(2.5, 1500.0, 0.0002));
}

TEST_F(CodeGeneration, LiteralsThatDoNotConvertEndTheCompilation) {
    // An integer literal may reach 2147483647, which the table of expressions accepts; one more is
    // an overflow and does not turn into a real. For reals the limit is the range of a double. The
    // column is the one behind the literal: in "print(2147483648)" the ten digits fill columns 7
    // to 16, and 17 is reported.
    const struct {
        const char* sSource;
        const char* sLog;
    } tCases[] = {
        {"print(2147483648)", "Compiler Error: Overflow in Literal 2147483648 Line: 1 Col: 17"},
        {"Dim big = 99999999999", "Compiler Error: Overflow in Literal 99999999999 Line: 1 Col: 22"},
        {"print(1E999)", "Compiler Error: Overflow in Literal 1E999 Line: 1 Col: 12"},
        {"print(12345678901234567890.5E300)", "Compiler Error: Overflow in Literal 12345678901234567890.5E300 Line: 1 Col: 33"},
    };
    for (const auto& c : tCases) {
        const tCompiled r = Compile(c.sSource);
        EXPECT_FALSE(r.bOk) << c.sSource;
        // ElementsAre with one string also demands that nothing else is logged after the overflow.
        EXPECT_THAT(r.tLog, ElementsAre(c.sLog));
    }
}

TEST_F(CodeGeneration, CallStatementsDropTheResultAndReachProceduresPastLocals) {
    // Inside a procedure a local named like a global procedure hides it from
    // expressions, but a call statement still finds the procedure; a call of the
    // procedure's own name recurses.
    const tCompiled r = Compile(
        "Function Twice(n)\n"
        "  Dim print = 3\n"
        "  print(n)\n"
        "  Twice(n)\n"
        "  Twice = print\n"
        "End Function\n");
    ASSERT_TRUE(r.bOk) << r.tLog[0];
    // The local print lives at offset 2, behind the result (0) and n (1). The statement print(n)
    // still becomes IPCALL id:0, while "Twice = print" reads offset 2 and stores it in the result
    // cell. The recursive call already targets address 6 although the body is not finished, so a
    // procedure's address must be known before its statements are compiled. Each call statement
    // ends in ICHOP, which keeps unused results from piling up on the stack.
    EXPECT_THAT(r.tCode,
                ElementsAre("00000: INDATA 0", "00002: IROW row:6", "00004: IJUMP 50", "00006: INDATA 1",
                            "00008: IROW row:2", "00010: ICONST type:1 value:3", "00013: ISTORE offset:2 local:1",
                            "00016: IROW row:3", "00018: IFRAME", "00019: INDATA 1",
                            "00021: IFETCH offset:1 local:1", "00024: IPCALL id:0", "00026: ICHOP",
                            "00027: IROW row:4", "00029: IFRAME", "00030: INDATA 1",
                            "00032: IFETCH offset:1 local:1", "00035: IFCALL addr:6 pars:1", "00038: ICHOP",
                            "00039: IROW row:5", "00041: IFETCH offset:2 local:1", "00044: ISTORE offset:0 local:1",
                            "00047: IROW row:6", "00049: IRETURN", "00050: IROW row:1", "00052: IEND"));
}

}  // namespace
}  // namespace nbx::test
