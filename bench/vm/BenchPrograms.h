/*
 * Builds complete bytecode programs by appending instructions to a cByteCode, which each builder
 * returns by value. A builder reserves its globals with INDATA, gives them values, emits the work,
 * prints the results and closes with IEND. The helpers and the lambdas passed to them append to
 * the same object, so the order of the C++ calls is the order of the instructions. Count() gives
 * the index of the next instruction; forward jumps and calls are emitted with target 0 and patched
 * through SetIstroParam once the target is known. The count given to the first INDATA must cover
 * all global indexes the program uses.
 */
#pragma once
// Hand-built programs in the shape the compiler gives them (globals fetched and
// stored by absolute index, While as test / IPOPJF / body / IJUMP, calls through
// IFRAME / INDATA / IFCALL). Each mirrors one of the workloads other interpreters
// are compared on; the argument is the size.

#include <cstdint>
#include <functional>
#include <vector>

#include "vm/cByteCode.h"

namespace nbx::bench {

// Emits "While <cond>: <body> Wend"; cond leaves a boolean.
inline void While(cByteCode& c, std::int32_t lRow, const std::function<void()>& cond, const std::function<void()>& body) {
    // The back jump goes to the first instruction of the condition, so the test is made again
    // before every pass.
    const std::int32_t lLoop = c.Count();
    cond();
    // Index of the exit jump, noted before it is added so that it can be patched. It is local to
    // this call, which is why loops can be nested.
    const std::int32_t lExit = c.Count();
    c.Add_IPopJF(0, lRow);
    body();
    c.Add_IJump(lLoop, lRow);
    // Has to come after the IJUMP, so that the exit lands behind the loop. In LoopProgram,
    // counting one instruction per Add call, the condition starts at 7, the exit jump is at 10,
    // the IJUMP at 21, and the exit is patched to 22.
    c.SetIstroParam(Value(c.Count()), lExit, 1);
}

inline void Assign(cByteCode& c, std::int32_t lVar, std::int32_t lRow, const std::function<void()>& expr) {
    // expr must leave exactly one value on the stack for the store to take. It may read lVar
    // itself, because the old value stays until the store.
    expr();
    c.Add_IStore(lVar, false, lRow);
}

inline void Print(cByteCode& c, std::int32_t lVar, std::int32_t lRow) {
    c.Add_IFrame(lRow);
    // Reserves the cell for the call's result, below the argument.
    c.Add_INData(1, lRow);
    c.Add_IFetch(lVar, false, lRow);
    c.Add_IPCall(kFnPrint, lRow);
    // The result of print is not used, so its cell is dropped; otherwise every print would leave
    // one behind.
    c.Add_IChop(lRow);
}

inline void Init(cByteCode& c, std::int32_t lVar, const Value& v, std::int32_t iType = kTypeInteger) {
    // Stored with type code iType, so a string needs kTypeString passed explicitly. The row is
    // fixed at 1.
    c.Add_IConst(iType, v, 1);
    c.Add_IStore(lVar, false, 1);
}

// loop: s = s + i Mod 7 for i = 0 .. N-1.   Globals: N, i, s.
inline cByteCode LoopProgram(std::int32_t n) {
    cByteCode c;
    c.Add_INData(3, 1);
    Init(c, 0, Value(n));
    Init(c, 1, Value(0));
    Init(c, 2, Value(0));
    While(
        c, 3,
        [&] {
            // The left operand is pushed first, so this tests i < N. With N = 0 the body does not
            // run and 0 is printed.
            c.Add_IFetch(1, false, 3);
            c.Add_IFetch(0, false, 3);
            c.Add_IBinOp(kOpLt, 3);
        },
        [&] {
            // s is pushed first and waits below while Mod takes the two values above it; then Add
            // joins them. With s = 22 and i = 9, 9 Mod 7 is 2 and s becomes 24.
            Assign(c, 2, 4, [&] {
                c.Add_IFetch(2, false, 4);
                c.Add_IFetch(1, false, 4);
                c.Add_IConst(kTypeInteger, Value(7), 4);
                c.Add_IBinOp(kOpMod, 4);
                c.Add_IBinOp(kOpAdd, 4);
            });
            Assign(c, 1, 5, [&] {
                c.Add_IFetch(1, false, 5);
                c.Add_IConst(kTypeInteger, Value(1), 5);
                c.Add_IBinOp(kOpAdd, 5);
            });
        });
    Print(c, 2, 7);
    c.Add_IEnd(7);
    return c;
}

// fib: Sub Fib(n): If n < 2 Then result += n Else Fib(n - 1): Fib(n - 2).
inline cByteCode FibProgram(std::int32_t n) {
    cByteCode c;
    c.Add_INData(1, 1);
    Init(c, 0, Value(0));
    c.Add_IFrame(2);
    c.Add_INData(1, 2);
    c.Add_IConst(kTypeInteger, Value(n), 2);
    // Indexes of the IFCALLs to patch. The routine is emitted after the main program, so its
    // address is not known yet at this first call.
    std::vector<std::int32_t> vCalls{c.Count()};
    c.Add_IFCall(0, 1, 2);
    c.Add_IChop(2);
    Print(c, 0, 3);
    c.Add_IEnd(3);
    // The routine starts behind the IEND, so the main program cannot run into it.
    const std::int32_t lFib = c.Count();
    c.Add_INData(0, 10);
    // true makes the index relative to the routine's frame, where 1 is the argument n; false, used
    // for the sum, addresses a global.
    c.Add_IFetch(1, true, 11);
    c.Add_IConst(kTypeInteger, Value(2), 11);
    c.Add_IBinOp(kOpLt, 11);
    const std::int32_t lElse = c.Count();
    c.Add_IPopJF(0, 11);
    // The sum is collected in global 0, not in the call's result cell. Fib(3) reaches the leaves
    // 1, 0 and 1, which add up to 2.
    c.Add_IFetch(0, false, 12);
    c.Add_IFetch(1, true, 12);
    c.Add_IBinOp(kOpAdd, 12);
    c.Add_IStore(0, false, 12);
    const std::int32_t lEndIf = c.Count();
    c.Add_IJump(0, 12);
    // The Else branch starts after the jump that ends the Then branch, so the patch has to wait
    // until that jump is emitted.
    c.SetIstroParam(Value(c.Count()), lElse, 1);
    // Emits the two recursive calls, n - 1 on row 14 and n - 2 on row 15. Their result cells are
    // chopped because the sum lives in the global.
    for (int k = 1; k <= 2; ++k) {
        c.Add_IFrame(13 + k);
        c.Add_INData(1, 13 + k);
        c.Add_IFetch(1, true, 13 + k);
        c.Add_IConst(kTypeInteger, Value(k), 13 + k);
        c.Add_IBinOp(kOpSub, 13 + k);
        vCalls.push_back(c.Count());
        c.Add_IFCall(0, 1, 13 + k);
        c.Add_IChop(13 + k);
    }
    c.SetIstroParam(Value(c.Count()), lEndIf, 1);
    c.Add_IReturn(16);
    // Patches all three calls, the one in the main program and the two inside the routine, to the
    // same entry.
    for (std::int32_t l : vCalls) c.SetIstroParam(Value(lFib), l, 1);
    return c;
}

// strings: t = "k" & cstr(i Mod 100000); c = c + 1 when t < "k5".  Globals: N, i, c, t.
inline cByteCode StringsProgram(std::int32_t n) {
    cByteCode c;
    c.Add_INData(4, 1);
    Init(c, 0, Value(n));
    Init(c, 1, Value(0));
    Init(c, 2, Value(0));
    Init(c, 3, Value(""), kTypeString);
    While(
        c, 3,
        [&] {
            c.Add_IFetch(1, false, 3);
            c.Add_IFetch(0, false, 3);
            c.Add_IBinOp(kOpLt, 3);
        },
        [&] {
            Assign(c, 3, 4, [&] {
                // "k" lies below the call's frame. cstr leaves its result in the reserved cell,
                // where Concat finds it as the right operand, so no IChop follows here.
                c.Add_IConst(kTypeString, Value("k"), 4);
                c.Add_IFrame(4);
                c.Add_INData(1, 4);
                c.Add_IFetch(1, false, 4);
                c.Add_IConst(kTypeInteger, Value(100000), 4);
                c.Add_IBinOp(kOpMod, 4);
                c.Add_IPCall(kFnCStr, 4);
                c.Add_IBinOp(kOpConcat, 4);
            });
            // A comparison of text, not of numbers: "k12" is less than "k5" because 1 sorts before
            // 5, while "k5" and "k50" are not.
            c.Add_IFetch(3, false, 5);
            c.Add_IConst(kTypeString, Value("k5"), 5);
            c.Add_IBinOp(kOpLt, 5);
            const std::int32_t lSkip = c.Count();
            c.Add_IPopJF(0, 5);
            Assign(c, 2, 5, [&] {
                c.Add_IFetch(2, false, 5);
                c.Add_IConst(kTypeInteger, Value(1), 5);
                c.Add_IBinOp(kOpAdd, 5);
            });
            // The skip lands on the increment of i, which must run whether or not c was raised, or
            // the loop would not end.
            c.SetIstroParam(Value(c.Count()), lSkip, 1);
            Assign(c, 1, 6, [&] {
                c.Add_IFetch(1, false, 6);
                c.Add_IConst(kTypeInteger, Value(1), 6);
                c.Add_IBinOp(kOpAdd, 6);
            });
        });
    Print(c, 2, 8);
    c.Add_IEnd(8);
    return c;
}

// float: x = x + 1 / (i * i); every 10th i: y = y + (1 / i) ^ half.  Globals: N, i, x, y, half.
inline cByteCode FloatProgram(std::int32_t n) {
    cByteCode c;
    c.Add_INData(5, 1);
    Init(c, 0, Value(n));
    // Starts at 1 because the body divides by i. Together with the <= test this gives N passes.
    Init(c, 1, Value(1));
    Init(c, 2, Value(0));
    Init(c, 3, Value(0));
    // Computed once before the loop, so that the loop fetches the exponent from a global.
    Assign(c, 4, 2, [&] {
        c.Add_IConst(kTypeInteger, Value(1), 2);
        c.Add_IConst(kTypeInteger, Value(2), 2);
        c.Add_IBinOp(kOpDiv, 2);
    });
    While(
        c, 3,
        [&] {
            c.Add_IFetch(1, false, 3);
            c.Add_IFetch(0, false, 3);
            c.Add_IBinOp(kOpLe, 3);
        },
        [&] {
            // The operands are pushed as x, 1, i, i, so Mul, Div and Add apply from the inside
            // out. For i = 2 that is 4, then 0.25, then x + 0.25.
            Assign(c, 2, 4, [&] {
                c.Add_IFetch(2, false, 4);
                c.Add_IConst(kTypeInteger, Value(1), 4);
                c.Add_IFetch(1, false, 4);
                c.Add_IFetch(1, false, 4);
                c.Add_IBinOp(kOpMul, 4);
                c.Add_IBinOp(kOpDiv, 4);
                c.Add_IBinOp(kOpAdd, 4);
            });
            c.Add_IFetch(1, false, 5);
            c.Add_IConst(kTypeInteger, Value(10), 5);
            c.Add_IBinOp(kOpMod, 5);
            c.Add_IConst(kTypeInteger, Value(0), 5);
            c.Add_IBinOp(kOpEq, 5);
            const std::int32_t lSkip = c.Count();
            c.Add_IPopJF(0, 5);
            // First reached at i = 10, where it adds 0.1 ^ 0.5, about 0.316, to y.
            Assign(c, 3, 5, [&] {
                c.Add_IFetch(3, false, 5);
                c.Add_IConst(kTypeInteger, Value(1), 5);
                c.Add_IFetch(1, false, 5);
                c.Add_IBinOp(kOpDiv, 5);
                c.Add_IFetch(4, false, 5);
                c.Add_IBinOp(kOpPow, 5);
                c.Add_IBinOp(kOpAdd, 5);
            });
            c.SetIstroParam(Value(c.Count()), lSkip, 1);
            Assign(c, 1, 6, [&] {
                c.Add_IFetch(1, false, 6);
                c.Add_IConst(kTypeInteger, Value(1), 6);
                c.Add_IBinOp(kOpAdd, 6);
            });
        });
    Print(c, 2, 8);
    Print(c, 3, 8);
    c.Add_IEnd(8);
    return c;
}

// primes: count primes below M by trial division.  Globals: M, n, c, d, p.
inline cByteCode PrimesProgram(std::int32_t m) {
    cByteCode c;
    c.Add_INData(5, 1);
    Init(c, 0, Value(m));
    Init(c, 1, Value(2));
    Init(c, 2, Value(0));
    Init(c, 3, Value(0));
    Init(c, 4, Value(0));
    // Both helpers capture c by reference and append where they are called, so they also work
    // inside the bodies of the loops.
    auto setConst = [&](std::int32_t lVar, std::int32_t lValue, std::int32_t lRow) {
        Assign(c, lVar, lRow, [&] { c.Add_IConst(kTypeInteger, Value(lValue), lRow); });
    };
    auto incr = [&](std::int32_t lVar, std::int32_t lRow) {
        Assign(c, lVar, lRow, [&] {
            c.Add_IFetch(lVar, false, lRow);
            c.Add_IConst(kTypeInteger, Value(1), lRow);
            c.Add_IBinOp(kOpAdd, lRow);
        });
    };
    While(
        c, 3,
        [&] {
            c.Add_IFetch(1, false, 3);
            c.Add_IFetch(0, false, 3);
            c.Add_IBinOp(kOpLt, 3);
        },
        [&] {
            // d and p start afresh for every candidate n, which is why their first value of 0 does
            // not matter. p = 1 means that no divisor has been found.
            setConst(3, 2, 4);
            setConst(4, 1, 5);
            While(
                c, 6,
                [&] {
                    // Goes on while d * d <= n And p = 1. Both comparisons are computed before And
                    // joins them. For n = 2 and n = 3 the first one fails at once, so p stays 1
                    // and they count as primes.
                    c.Add_IFetch(3, false, 6);
                    c.Add_IFetch(3, false, 6);
                    c.Add_IBinOp(kOpMul, 6);
                    c.Add_IFetch(1, false, 6);
                    c.Add_IBinOp(kOpLe, 6);
                    c.Add_IFetch(4, false, 6);
                    c.Add_IConst(kTypeInteger, Value(1), 6);
                    c.Add_IBinOp(kOpEq, 6);
                    c.Add_IBinOp(kOpAnd, 6);
                },
                [&] {
                    // A remainder of 0 clears p, which ends the inner loop at its next test. For n
                    // = 9, d = 2 leaves 1 and d = 3 leaves 0, so 9 is not counted.
                    c.Add_IFetch(1, false, 7);
                    c.Add_IFetch(3, false, 7);
                    c.Add_IBinOp(kOpMod, 7);
                    c.Add_IConst(kTypeInteger, Value(0), 7);
                    c.Add_IBinOp(kOpEq, 7);
                    const std::int32_t lSkip = c.Count();
                    c.Add_IPopJF(0, 7);
                    setConst(4, 0, 7);
                    c.SetIstroParam(Value(c.Count()), lSkip, 1);
                    incr(3, 8);
                });
            c.Add_IFetch(4, false, 10);
            c.Add_IConst(kTypeInteger, Value(1), 10);
            c.Add_IBinOp(kOpEq, 10);
            const std::int32_t lSkip = c.Count();
            c.Add_IPopJF(0, 10);
            incr(2, 10);
            // Both outcomes meet at the increment of n. With M = 10 the count is 4, for 2, 3, 5
            // and 7.
            c.SetIstroParam(Value(c.Count()), lSkip, 1);
            incr(1, 11);
        });
    Print(c, 2, 13);
    c.Add_IEnd(13);
    return c;
}

}  // namespace nbx::bench
