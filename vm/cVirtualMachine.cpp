/*
 * Prepares a run and carries out instructions one at a time, sharing the program counter, base
 * pointer, row and two stacks with the fast loop. Execute prepares and then enters RunFast, which
 * hands any instruction it cannot complete to ExecuteNextIstro, so a change to an instruction's
 * effect here must be matched there. Calls follow a fixed order: IFRAME saves the caller's base
 * pointer and the new frame base, IFCALL or IPCALL makes that base current, and UnwindFrame takes
 * both off again.
 */
#include "vm/cVirtualMachine.h"

#include <chrono>
#include <string>

#include "vm/CallFrame.h"
#include "vm/Operators.h"

namespace nbx {

namespace {

const char* const kSource = "cVirtualMachine.Execute";

}  // namespace

cVirtualMachine::cVirtualMachine() = default;

cVirtualMachine::cVirtualMachine(Host* oHost) { SetHost(oHost); }

cVirtualMachine::~cVirtualMachine() = default;

// A null host is replaced by the machine's own, so moHost can be used without a null test.
void cVirtualMachine::SetHost(Host* oHost) noexcept { moHost = oHost ? oHost : &moNoHost; }

void cVirtualMachine::SetRandomSource(RandomSource* oSource) noexcept {
    moRandom = oSource ? oSource : &moOwnRandom;
}

void cVirtualMachine::InitExecution(const cByteCode& oByteCode, OutputBox& txtOut) {
    moByteCode = &oByteCode;
    moStackVar = cStack();
    moStackAddr = cStack();
    // A new cStack carries the default limit, so the limits go in after the stacks are replaced. A
    // later SetStackLimit therefore takes effect only when the next run is prepared.
    moStackVar.SetLimit(mlStackLimit);
    moStackAddr.SetLimit(mlStackLimit);
    moRunTimeError = cRunTimeError();
    mlPC = 0;
    mlBP = 0;
    mlRow = 1;
    // The test is for a seed being present, not for its value, so a fixed seed of 0 counts and
    // repeats the same sequence too.
    std::uint64_t lSeed = mlSeed ? *mlSeed
                                 : static_cast<std::uint64_t>(
                                       std::chrono::high_resolution_clock::now().time_since_epoch().count());
    moRandom->Seed(lSeed);
    mbStop.store(false, std::memory_order_relaxed);
    mlStepsDone = 0;
    moTxtOut = &txtOut;
    moTxtOut->Clear();
}

void cVirtualMachine::StepExecute(const cByteCode& oByteCode, OutputBox& txtOut) { InitExecution(oByteCode, txtOut); }

void cVirtualMachine::Execute(const cByteCode& oByteCode, OutputBox& txtOut) {
    InitExecution(oByteCode, txtOut);
    ExecuteOn();
}

void cVirtualMachine::ExecuteOn() {
    // Execute or StepExecute must have set the store and the box first. Nothing is reset here,
    // which is what lets a run go on from where it stopped.
    if (!moByteCode || !moTxtOut) Fail("Run not started");
    moTxtOut->SetReadOnly(false);
    try {
        RunFast();
    } catch (...) {
        moTxtOut->SetReadOnly(true);
        throw;
    }
    moTxtOut->SetReadOnly(true);
}

void cVirtualMachine::Fail(const char* sDescription) const { throw cError(kErrGeneral, kSource, sDescription); }

// Offset 1 is the cell right after the opcode. Callers read their operands before popping or
// pushing, so a bad operand leaves the stacks alone.
std::int32_t cVirtualMachine::Operand(std::int32_t lOffset) const {
    std::int32_t l = 0;
    if (!cByteCode::OperandOf(moByteCode->Data(mlPC + lOffset), l)) Fail("Invalid Operand");
    return l;
}

namespace {

// The stepper's checked stack operations. Each fails before changing anything.

void VPush(cStack& s, std::int32_t iType, const Value& v, std::int32_t lRow) {
    // The same bound as in cStack::Push, tested first so that the error carries kRteOutOfStack and
    // the row.
    if (s.Count() >= s.Limit()) cRunTimeError().RaiseError(kRteOutOfStack, lRow);
    s.Push(iType, v);
}

void VPop(cStack& s, std::int32_t& iType, Value& v) {
    if (s.Count() == 0) throw cError(kErrGeneral, kSource, "Variable Stack Empty");
    s.Pop(iType, v);
}

std::int32_t APop(cStack& s) {
    if (s.Count() == 0) throw cError(kErrGeneral, kSource, "Address Stack Empty");
    std::int32_t t = 0;
    Value v;
    s.Pop(t, v);
    return v.AsInt32();
}

std::int32_t ATop(const cStack& s) {
    if (s.Count() == 0) throw cError(kErrGeneral, kSource, "Address Stack Empty");
    return s.Top().vValue.AsInt32();
}

// A variable index: the offset, plus the base pointer for a local; must name a cell.
std::int32_t VarIndex(const cStack& s, std::int32_t lOffset, bool bLocal, std::int32_t lBP) {
    // Added in 64 bits so that a huge offset cannot wrap into a valid index. A local at offset 2
    // with base pointer 5 names cell 7 and needs at least 8 cells on the stack.
    std::int64_t l = static_cast<std::int64_t>(lOffset) + (bLocal ? lBP : 0);
    if (l < 0 || l >= s.Count()) throw cError(kErrGeneral, kSource, "Variable Index Out Of Range");
    return static_cast<std::int32_t>(l);
}

}  // namespace

// After the return address, if any, is gone: the frame base, then the caller's
// base pointer are on top.
void cVirtualMachine::UnwindFrame() {
    // The base was pushed last, so it comes off first. With base 5 and cells 0..8 live, the loop
    // pops until 6 cells remain, which leaves the result slot, cell 5, on top for the caller.
    mlBP = APop(moStackAddr);
    std::int32_t t = 0;
    Value v;
    while (moStackVar.Count() > static_cast<std::int64_t>(mlBP) + 1) moStackVar.Pop(t, v);
    mlBP = APop(moStackAddr);
}

// Stop requests and the step limit are not looked at here. Apart from IRETURN, the cases move mlPC
// as their last act, so an instruction that throws leaves mlPC pointing at itself.
bool cVirtualMachine::ExecuteNextIstro() {
    if (!moByteCode) Fail("No Program");
    const std::int32_t op = cByteCode::OpCodeOf(moByteCode->Data(mlPC));
    std::int32_t t = 0;
    Value v;
    switch (op) {
        case INOP:
            mlPC += IstroLength(INOP);
            return true;
        case ICONST: {
            const std::int32_t iType = Operand(1);
            // Read as a whole cell and not through Operand, because a constant need not be an
            // integer.
            const Value& vConst = moByteCode->Data(mlPC + 2);
            VPush(moStackVar, iType, vConst, mlRow);
            mlPC += IstroLength(ICONST);
            return true;
        }
        case IFRAME:
            // All cells or none: a frame half pushed could not be unwound.
            if (moStackAddr.Count() + kOpenFrameCells > moStackAddr.Limit())
                moRunTimeError.RaiseError(kRteOutOfStack, mlRow);
            static_assert(kFrameCallerBP == 0 && kFrameBase == 1, "pushed in frame order");
            moStackAddr.Push(kTypeInteger, Value(mlBP));
            // The count is the index the next push will take: with 4 cells live the base is 4, and
            // the first cell pushed after this becomes the result slot.
            moStackAddr.Push(kTypeInteger, Value(moStackVar.Count()));
            mlPC += IstroLength(IFRAME);
            return true;
        case IFCALL: {
            const std::int32_t lTarget = Operand(1);
            // Must be read before the return address is pushed on top of it.
            const std::int32_t lBase = ATop(moStackAddr);
            VPush(moStackAddr, kTypeInteger, Value(mlPC + IstroLength(IFCALL)), mlRow);
            // The base pointer changes only at the call, so arguments worked out since IFRAME
            // still found their locals in the caller's frame.
            mlBP = lBase;
            mlPC = lTarget;
            return true;
        }
        case IPCALL: {
            const std::int32_t iId = Operand(1);
            if (iId < 0 || iId >= kBuiltinCount) Fail("Unknown Procedure");
            // A built-in pushes no return address, so the frame base stays on top of the address
            // stack, where UnwindFrame expects it.
            mlBP = ATop(moStackAddr);
            CallBuiltin(iId);
            UnwindFrame();
            mlPC += IstroLength(IPCALL);
            return true;
        }
        case INDATA: {
            const std::int32_t n = Operand(1);
            // All or nothing, so a huge count fails at once instead of after filling
            // the stack up to its limit.
            if (n > 0 && static_cast<std::int64_t>(moStackVar.Count()) + n > moStackVar.Limit())
                moRunTimeError.RaiseError(kRteOutOfStack, mlRow);
            const Value vZero(std::int16_t{0});
            // A count of zero or less reserves nothing and the run simply goes on.
            for (std::int32_t i = 0; i < n; ++i) moStackVar.Push(kTypeNone, vZero);
            mlPC += IstroLength(INDATA);
            return true;
        }
        case ISTORE: {
            const std::int32_t lOffset = Operand(1);
            const bool bLocal = cByteCode::FlagOf(moByteCode->Data(mlPC + 2));
            VPop(moStackVar, t, v);
            // The index is checked after the pop, so the value's own old cell is no valid target:
            // with cells 0..4 live, storing to global 4 fails.
            moStackVar.SetElement(VarIndex(moStackVar, lOffset, bLocal, mlBP), t, v);
            mlPC += IstroLength(ISTORE);
            return true;
        }
        case IFETCH: {
            const std::int32_t lOffset = Operand(1);
            const bool bLocal = cByteCode::FlagOf(moByteCode->Data(mlPC + 2));
            moStackVar.GetElement(VarIndex(moStackVar, lOffset, bLocal, mlBP), t, v);
            VPush(moStackVar, t, v, mlRow);
            mlPC += IstroLength(IFETCH);
            return true;
        }
        case ICHOP:
            VPop(moStackVar, t, v);
            mlPC += IstroLength(ICHOP);
            return true;
        case IRETURN:
            // The return address lies above the two cells that UnwindFrame takes, so it has to go
            // first.
            mlPC = APop(moStackAddr);
            UnwindFrame();
            return true;
        case IJUMP:
            mlPC = Operand(1);
            return true;
        case IEND:
            return false;
        case IBINOP: {
            const std::int32_t iOp = Operand(1);
            if (iOp < 0 || iOp >= kBinOpCount) Fail("Unknown Operator");
            std::int32_t t1 = 0;
            Value vLeft;
            // The right operand was pushed last and comes off first; for 7 - 2, v holds 2 and
            // vLeft holds 7.
            VPop(moStackVar, t, v);
            VPop(moStackVar, t1, vLeft);
            // This compares type codes, not the kinds of value held, so an integer and a double
            // under the same code pass.
            if (t1 != t) moRunTimeError.RaiseError(kRteTypeMismatch, mlRow);
            Value vOut;
            if (std::int32_t iErr = BinaryOperation(iOp, vLeft, v, vOut)) moRunTimeError.RaiseError(iErr, mlRow);
            // Two cells have just been popped, so this push cannot meet the limit and needs no
            // VPush.
            moStackVar.Push(BinOpGivesBoolean(iOp) ? kTypeBoolean : t, vOut);
            mlPC += IstroLength(IBINOP);
            return true;
        }
        case IUNOP: {
            const std::int32_t iOp = Operand(1);
            if (iOp < 0 || iOp >= kUnOpCount) Fail("Unknown Operator");
            VPop(moStackVar, t, v);
            Value vOut;
            if (std::int32_t iErr = UnaryOperation(iOp, v, vOut)) moRunTimeError.RaiseError(iErr, mlRow);
            moStackVar.Push(t, vOut);
            mlPC += IstroLength(IUNOP);
            return true;
        }
        case IROW:
            mlRow = Operand(1);
            mlPC += IstroLength(IROW);
            return true;
        case IPOPJF: {
            const std::int32_t lTarget = Operand(1);
            VPop(moStackVar, t, v);
            double d = 0;
            // The type code must be boolean even if the value would read as a number.
            if (t != kTypeBoolean || !v.ToDouble(d)) moRunTimeError.RaiseError(kRteTypeMismatch, mlRow);
            // Zero, meaning false, takes the jump; other values fall through to the next
            // instruction.
            mlPC = d == 0 ? lTarget : mlPC + IstroLength(IPOPJF);
            return true;
        }
        default:
            Fail("Unknown Instruction");
    }
}

// Reads its argument from the top and writes a result into the cell at mlBP, without popping. The
// caller must have set mlBP to the open frame's base and unwinds afterwards.
void cVirtualMachine::CallBuiltin(std::int32_t iId) {
    std::int32_t t = 0;
    Value vTop;
    if (iId != kFnRnd) {
        if (moStackVar.Count() == 0) Fail("Variable Stack Empty");
        moStackVar.GetTopElement(t, vTop);
    }
    // The result slot must exist before anything is shown or read from the user.
    if ((iId == kFnCLng || iId == kFnCStr || iId == kFnInputBox || iId == kFnRnd) &&
        (mlBP < 0 || mlBP >= moStackVar.Count()))
        Fail("Variable Index Out Of Range");
    switch (iId) {
        case kFnPrint: {
            std::string s = vTop.ToText();
            s += "\r\n";
            moTxtOut->InsertAtCaret(s);
            break;
        }
        case kFnMsgBox:
            moHost->MessageBox(vTop.ToText(), kAppTitle);
            break;
        case kFnCLng: {
            std::int32_t l = 0;
            if (!ValueToInt32(vTop, l)) {
                std::string sText = vTop.ToText();
                // Keeps the message short: a text of 50 bytes shows its first 40 followed by
                // "...".
                if (sText.size() > 40) sText = sText.substr(0, 40) + "...";
                throw cError(kErrRunTime, "cVirtualMachine.clng",
                             "clng: cannot convert \"" + sText + "\" to a 32-bit integer Line: " +
                                 std::to_string(mlRow));
            }
            moStackVar.SetElement(mlBP, kTypeInteger, Value(l));
            break;
        }
        case kFnCStr:
            moStackVar.SetElement(mlBP, kTypeString, Value(vTop.ToText()));
            break;
        case kFnInputBox: {
            // If the host throws here, nothing has been popped and mlPC still names the IPCALL, so
            // the instruction can be run again. A cancelled box stores an empty string, just as an
            // empty entry does.
            std::optional<std::string> s = moHost->InputBox(vTop.ToText(), kAppTitle);
            moStackVar.SetElement(mlBP, kTypeString, Value(s ? *s : std::string()));
            break;
        }
        case kFnRnd: {
            // The range test below is negated so that a NaN, which fails both comparisons, also
            // becomes 0.
            float f = moRandom->Next();
            // A foreign source is held to the promised range.
            if (!(f >= 0.0f && f < 1.0f)) f = 0.0f;
            // The single carries the integer type code, so IBINOP accepts it together with a clng
            // result.
            moStackVar.SetElement(mlBP, kTypeInteger, Value(f));
            break;
        }
        default:
            Fail("Unknown Procedure");
    }
}

}  // namespace nbx
