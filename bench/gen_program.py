#!/usr/bin/env python3
"""Writes a large program for timing the compiler: global declarations, Functions and Subs
with locals, assignments, block and single-line Ifs with ElseIf and Else, Whiles and calls,
repeated in numbered blocks until the wanted number of lines is reached.

usage: gen_program.py [--lines N] [--lang nbx|lua] [--seed S] > FILE

--lang lua writes the same program in Lua (for `luac5.4 -p`), line for line where the two
languages allow it. The nbx program also runs: it prints one checksum at the end.
"""
import argparse
import random


def block_nbx(k, r):
    a, b, c = r.randint(1, 9), r.randint(10, 99), r.randint(2, 7)
    return [
        f"' block {k}",
        f"Dim g{k} = {a}, h{k} = {b}",
        f"Const K{k} = {c}",
        f"Function F{k}(ByVal x, ByVal y)",
        "    Dim t = 0, u = 1",
        f"    t = x * K{k} + y - {a}",
        "    If t > 100 Then",
        "        t = t - 50",
        "    ElseIf t < 0 Then",
        "        t = -t",
        "    Else",
        f"        t = t + {c}",
        "    End If",
        "    While t > 10",
        "        t = t \\ 2",
        "        u += 1",
        "    Wend",
        f"    F{k} = t + u",
        "End Function",
        f"Sub S{k}(ByVal n)",
        f"    g{k} = g{k} + F{k}(n, h{k})",
        f"    If g{k} Mod 2 = 0 Then h{k} += 1 Else h{k} -= 1",
        f"    total = total + g{k}",
        "End Sub",
        f"S{k}({b})",
        f"If total > {1000 * a} Then total = total Mod {997 + k}",
    ]


def block_lua(k, r):
    a, b, c = r.randint(1, 9), r.randint(10, 99), r.randint(2, 7)
    return [
        f"-- block {k}",
        f"g{k}, h{k} = {a}, {b}",
        f"K{k} = {c}",
        f"function F{k}(x, y)",
        "    local t, u = 0, 1",
        f"    t = x * K{k} + y - {a}",
        "    if t > 100 then",
        "        t = t - 50",
        "    elseif t < 0 then",
        "        t = -t",
        "    else",
        f"        t = t + {c}",
        "    end",
        "    while t > 10 do",
        "        t = t // 2",
        "        u = u + 1",
        "    end",
        f"    return t + u",
        "end",
        f"function S{k}(n)",
        f"    g{k} = g{k} + F{k}(n, h{k})",
        f"    if g{k} % 2 == 0 then h{k} = h{k} + 1 else h{k} = h{k} - 1 end",
        "    total = total + g" + str(k),
        "end",
        f"S{k}({b})",
        f"if total > {1000 * a} then total = total % {997 + k} end",
    ]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--lines", type=int, default=100000)
    p.add_argument("--lang", choices=("nbx", "lua"), default="nbx")
    p.add_argument("--seed", type=int, default=1)
    o = p.parse_args()
    r = random.Random(o.seed)
    block = block_nbx if o.lang == "nbx" else block_lua
    head = ["Dim total = 0"] if o.lang == "nbx" else ["total = 0"]
    tail = ["print(total)"]
    lines = list(head)
    k = 0
    while True:
        b = block(k, r)
        if len(lines) + len(b) + len(tail) > o.lines:
            break
        lines += b
        k += 1
    # Pad to the exact count with assignments.
    while len(lines) + len(tail) < o.lines:
        lines.append("total = total + 1")
    lines += tail
    print("\n".join(lines))


if __name__ == "__main__":
    main()
