/*
 * Evaluates the language's operators on Values whose kinds are known only at run time.
 * BinaryOperation tries its cases in a fixed order: joining text, comparing, logic on two
 * booleans, and last arithmetic, because each earlier case reads its operands differently from the
 * numeric one. For arithmetic both operands become a tNum, and their two classes decide the class
 * of the result. IntResult and FloatResult then pick the Value kind that can hold it. Operands
 * that cannot be converted come back as an error number, and vOut is written only when the result
 * is known.
 */
#include "vm/Operators.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "vm/IstroTable.h"
#include "vm/cRunTimeError.h"

namespace nbx {

namespace {

// How a Value takes part in arithmetic, widest last.
enum eNumClass { kNumI16, kNumI32, kNumF32, kNumF64 };

// dVal is filled for the integer classes too, so mixed arithmetic can read it without looking at
// the class. lInt is 0 for the floating classes and must not be read there.
struct tNum {
    eNumClass eClass;
    std::int64_t lInt;  // integer classes
    double dVal;        // every class
};

// Fails only for a string that is no number. A string that is one counts as a double even when it
// is whole, so "5" + 1 gives the double 6.
bool ToNum(const Value& v, tNum& n) noexcept {
    switch (v.Kind()) {
        case eValueKind::Empty:
            n = {kNumI16, 0, 0.0};
            return true;
        case eValueKind::Bool:
            // True is -1, all bits set, so the bitwise operators agree with the logical ones when
            // a boolean meets a number: True And 6 gives 6.
            n = {kNumI16, v.AsBool() ? -1 : 0, v.AsBool() ? -1.0 : 0.0};
            return true;
        case eValueKind::Int16:
            n = {kNumI16, v.AsInt16(), static_cast<double>(v.AsInt16())};
            return true;
        case eValueKind::Int32:
            n = {kNumI32, v.AsInt32(), static_cast<double>(v.AsInt32())};
            return true;
        case eValueKind::Single:
            n = {kNumF32, 0, static_cast<double>(v.AsSingle())};
            return true;
        case eValueKind::Double:
            n = {kNumF64, 0, v.AsDouble()};
            return true;
        case eValueKind::String: {
            double d = 0;
            if (!Value::ParseNumber(v.AsString(), d)) return false;
            n = {kNumF64, 0, d};
            return true;
        }
    }
    return false;
}

bool IsIntClass(eNumClass e) { return e == kNumI16 || e == kNumI32; }

// The class of a result from two operand classes.
eNumClass Combine(eNumClass a, eNumClass b) {
    if (IsIntClass(a) && IsIntClass(b)) return (a == kNumI32 || b == kNumI32) ? kNumI32 : kNumI16;
    if (a == kNumF32 && b == kNumF32) return kNumF32;
    return kNumF64;
}

// An exact integer result in the narrowest of its class and the wider ones.
Value IntResult(eNumClass eClass, std::int64_t l) {
    // Two 16-bit operands 32767 and 1 add up to 32768, which fails this test and becomes an Int32.
    // A 32-bit class is never narrowed, so 5 - 3 on Int32 stays Int32. Beyond 32 bits the double
    // may round, as it holds integers exactly only up to 2^53.
    if (eClass == kNumI16 && l >= std::numeric_limits<std::int16_t>::min() && l <= std::numeric_limits<std::int16_t>::max())
        return Value(static_cast<std::int16_t>(l));
    if (l >= std::numeric_limits<std::int32_t>::min() && l <= std::numeric_limits<std::int32_t>::max())
        return Value(static_cast<std::int32_t>(l));
    return Value(static_cast<double>(l));
}

// A floating result; a single that overflows its range widens to a double.
bool FloatResult(eNumClass eClass, double d, Value& vOut) {
    if (!std::isfinite(d)) return false;
    // The range is tested before the cast because converting a double outside the float range is
    // undefined. Singles 3E38 + 3E38 were added as doubles, so 6E38 survives and is kept as a
    // double.
    if (eClass == kNumF32 && std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max()))
        vOut = Value(static_cast<float>(d));
    else
        vOut = Value(d);
    return true;
}

std::int32_t Join(const Value& vLeft, const Value& vRight, Value& vOut) {
    // These buffers hold the text of operands that are not strings; the views a and b point into
    // them, so they must live until the copying is done.
    std::string sLeft, sRight;
    std::string_view a, b;
    if (vLeft.IsString()) a = vLeft.AsString(); else { vLeft.AppendText(sLeft); a = sLeft; }
    if (vRight.IsString()) b = vRight.AsString(); else { vRight.AppendText(sRight); b = sRight; }
    if (a.size() + b.size() > Value::MaxStringLength()) return kRteOutOfStringSpace;
    char* p = nullptr;
    Value v = Value::MakeString(a.size() + b.size(), p);
    if (!a.empty()) std::memcpy(p, a.data(), a.size());
    if (!b.empty()) std::memcpy(p + a.size(), b.data(), b.size());
    // The result is assigned last, so vOut may be the same object as an operand whose characters
    // are still being copied above.
    vOut = std::move(v);
    return 0;
}

// -1, 0, 1 as vLeft is less than, equal to or greater than vRight; false when a
// string that must be read as a number is not one.
bool Compare(const Value& vLeft, const Value& vRight, int& iOut) {
    const bool bls = vLeft.IsString(), brs = vRight.IsString();
    if (bls && brs) {
        // Bytes of UTF-8 order as their code points do.
        int c = vLeft.AsString().compare(vRight.AsString());
        iOut = c < 0 ? -1 : (c > 0 ? 1 : 0);
        return true;
    }
    // This must come before ToNum, which would read Empty as 0 and reject an empty or non-numeric
    // text.
    if ((bls && vRight.IsEmpty()) || (brs && vLeft.IsEmpty())) {
        // Empty next to a text stands for the empty text.
        iOut = bls ? (vLeft.AsString().empty() ? 0 : 1) : (vRight.AsString().empty() ? 0 : -1);
        return true;
    }
    // At most one operand is a string here, and it is read as a number: "10" is greater than the
    // number 9, although as two strings "10" sorts before "9".
    tNum a, b;
    if (!ToNum(vLeft, a) || !ToNum(vRight, b)) return false;
    if (IsIntClass(a.eClass) && IsIntClass(b.eClass))
        iOut = a.lInt < b.lInt ? -1 : (a.lInt > b.lInt ? 1 : 0);
    else
        iOut = a.dVal < b.dVal ? -1 : (a.dVal > b.dVal ? 1 : 0);
    return true;
}

bool NumToInt32(const tNum& n, std::int32_t& l) {
    if (IsIntClass(n.eClass)) {
        l = static_cast<std::int32_t>(n.lInt);
        return true;
    }
    return RoundToInt32(n.dVal, l);
}

}  // namespace

bool RoundToInt32(double d, std::int32_t& lOut) noexcept {
    // Written as a negation so that NaN fails as well. The bounds lie one beyond the 32-bit range
    // so that values such as -2147483648.5, which rounds to -2147483648, still reach the rounding.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
    double f = std::floor(d);
    double diff = d - f;
    // With 2.5 the floor 2 is even and stays; with 3.5 the floor 3 is odd and becomes 4; with -2.5
    // the floor -3 is odd and becomes -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
    if (f < -2147483648.0 || f > 2147483647.0) return false;
    lOut = static_cast<std::int32_t>(f);
    return true;
}

bool ValueToInt32(const Value& v, std::int32_t& lOut) noexcept {
    tNum n;
    return ToNum(v, n) && NumToInt32(n, lOut);
}

std::int32_t BinaryOperation(std::int32_t iOp, const Value& vLeft, const Value& vRight, Value& vOut) {
    // "1" + "2" joins to "12", while "1" + 2 goes on to arithmetic and gives 3. The & operator
    // joins operands of any kind.
    if (iOp == kOpConcat || (iOp == kOpAdd && vLeft.IsString() && vRight.IsString()))
        return Join(vLeft, vRight, vOut);

    if (BinOpGivesBoolean(iOp)) {
        int c = 0;
        if (!Compare(vLeft, vRight, c)) return kRteTypeMismatch;
        bool b = false;
        switch (iOp) {
            case kOpGe: b = c >= 0; break;
            case kOpLe: b = c <= 0; break;
            case kOpGt: b = c > 0; break;
            case kOpLt: b = c < 0; break;
            case kOpNe: b = c != 0; break;
            default: b = c == 0; break;
        }
        vOut = Value(b);
        return 0;
    }

    // The range test relies on the codes from kOpImp to kOpAnd being contiguous. A boolean paired
    // with any other kind falls through to the bitwise case and gives a number.
    if (iOp >= kOpImp && iOp <= kOpAnd && vLeft.Kind() == eValueKind::Bool && vRight.Kind() == eValueKind::Bool) {
        const bool a = vLeft.AsBool(), b = vRight.AsBool();
        bool r = false;
        switch (iOp) {
            case kOpImp: r = !a || b; break;
            case kOpEqv: r = a == b; break;
            case kOpXor: r = a != b; break;
            case kOpOr: r = a || b; break;
            default: r = a && b; break;
        }
        vOut = Value(r);
        return 0;
    }

    tNum a, b;
    if (!ToNum(vLeft, a) || !ToNum(vRight, b)) return kRteTypeMismatch;
    const eNumClass eClass = Combine(a.eClass, b.eClass);
    const bool bInt = IsIntClass(eClass);

    switch (iOp) {
        case kOpAdd:
        case kOpSub:
        case kOpMul: {
            if (bInt) {
                // Both fit in 32 bits, so their sum, difference and product fit in 64.
                std::int64_t r = iOp == kOpAdd ? a.lInt + b.lInt : iOp == kOpSub ? a.lInt - b.lInt : a.lInt * b.lInt;
                vOut = IntResult(eClass, r);
                return 0;
            }
            double r = iOp == kOpAdd ? a.dVal + b.dVal : iOp == kOpSub ? a.dVal - b.dVal : a.dVal * b.dVal;
            return FloatResult(eClass, r, vOut) ? 0 : kRteTypeMismatch;
        }
        case kOpDiv: {
            // Division of integers gives a double even when it comes out whole: 6 / 3 is the
            // double 2. Empty and False are zero divisors as well.
            if (b.dVal == 0) return kRteTypeMismatch;
            return FloatResult(eClass == kNumF32 ? kNumF32 : kNumF64, a.dVal / b.dVal, vOut) ? 0 : kRteTypeMismatch;
        }
        case kOpPow: {
            double r = std::pow(a.dVal, b.dVal);
            // Catches a negative base with a fractional exponent (NaN) and zero to a negative
            // power (infinity). The result is a double even for two singles.
            if (!std::isfinite(r)) return kRteTypeMismatch;
            vOut = Value(r);
            return 0;
        }
        case kOpMod:
        case kOpIntDiv:
        case kOpImp:
        case kOpEqv:
        case kOpXor:
        case kOpOr:
        case kOpAnd: {
            std::int32_t x = 0, y = 0;
            // Operands are rounded before the operation, so 7.6 Mod 3 is 8 Mod 3 = 2. The zero
            // tests below must look at the rounded y, since 0.4 becomes 0.
            if (!NumToInt32(a, x) || !NumToInt32(b, y)) return kRteTypeMismatch;
            const eNumClass eIntClass = (a.eClass == kNumI16 && b.eClass == kNumI16) ? kNumI16 : kNumI32;
            std::int64_t r = 0;
            switch (iOp) {
                case kOpMod:
                    if (y == 0) return kRteTypeMismatch;
                    r = static_cast<std::int64_t>(x) % y;  // sign of the left operand
                    break;
                case kOpIntDiv:
                    if (y == 0) return kRteTypeMismatch;
                    // Widened to 64 bits because -2147483648 divided by -1 overflows 32 bits;
                    // IntResult then returns 2147483648 as a double.
                    r = static_cast<std::int64_t>(x) / y;  // toward zero
                    break;
                case kOpImp: r = ~x | y; break;
                case kOpEqv: r = ~(x ^ y); break;
                case kOpXor: r = x ^ y; break;
                case kOpOr: r = x | y; break;
                default: r = x & y; break;
            }
            vOut = IntResult(eIntClass, r);
            return 0;
        }
        default:
            return kRteTypeMismatch;
    }
}

std::int32_t UnaryOperation(std::int32_t iOp, const Value& vArg, Value& vOut) {
    switch (iOp) {
        case kOpPlus:
            // Plus converts nothing: a string stays a string, numeric or not.
            vOut = vArg;
            return 0;
        case kOpNeg: {
            switch (vArg.Kind()) {
                // Singles are handled apart because the general path below would turn them into
                // doubles.
                case eValueKind::Single:
                    vOut = Value(-vArg.AsSingle());
                    return 0;
                case eValueKind::Double:
                    vOut = Value(-vArg.AsDouble());
                    return 0;
                default: {
                    tNum n;
                    if (!ToNum(vArg, n)) return kRteTypeMismatch;
                    // The integer path widens when needed: negating the Int16 -32768 gives the
                    // Int32 32768. Negating True gives 1.
                    if (IsIntClass(n.eClass))
                        vOut = IntResult(n.eClass, -n.lInt);
                    else
                        vOut = Value(-n.dVal);
                    return 0;
                }
            }
        }
        case kOpNot: {
            if (vArg.Kind() == eValueKind::Bool) {
                vOut = Value(!vArg.AsBool());
                return 0;
            }
            tNum n;
            std::int32_t l = 0;
            if (!ToNum(vArg, n) || !NumToInt32(n, l)) return kRteTypeMismatch;
            // Flips the bits of the rounded number: Not 5 is -6, and Not 2.5 is Not 2, the Int32
            // -3.
            vOut = IntResult(n.eClass == kNumI16 ? kNumI16 : kNumI32, ~static_cast<std::int64_t>(l));
            return 0;
        }
        default:
            return kRteTypeMismatch;
    }
}

}  // namespace nbx
