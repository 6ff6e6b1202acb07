#!/usr/bin/env bash
# Times the table builder beside GNU Bison on the same generated grammars and prints the
# medians and ratios: `nbxgram GRAMMAR.grm -o OUT.cgt` against `bison -o OUT.c GRAMMAR.y`.
# bench/grammar/gen_grammar.py writes each grammar in both notations from one rule list,
# with the same rules in the same order, so both tools build the same LALR(1) automaton:
# the expression grammars of 100, 200, 400 and 800 operator levels
# (<E0> ::= <E0> '+0' <E1> | <E1>; ...) and a grammar of the size and shape of a SQL
# dialect's (about 1,000 rules).
#
#   bench/grammar/compare-builders.sh                     # 5 rounds, every grammar
#   RUNS=3 GRAMMARS="levels-800 sql" bench/grammar/compare-builders.sh
#   NBXGRAM=build-perf/bin/nbxgram bench/grammar/compare-builders.sh
#
# Each round runs bison, then nbxgram, on one grammar; a ratio is the median over the
# rounds of nbxgram's time divided by bison's in the same round, which holds on a shared
# machine whose speed drifts. Times are wall seconds of the whole process (start-up, the
# tokenizer's DFA and writing the output included); the peak memory is taken in one more
# run of each, and is never below this script's own (about 11 MB): a child starts as a copy
# of it. Bison's output is a C parser, nbxgram's a table file: each tool's whole job.
# A run that fails, or a Bison run that reports conflicts, stops the script.
#
# Bison is a benchmark peer only (GPL-3.0+, run as a separate program):
#   apt-get install -y bison
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
NBXGRAM=${NBXGRAM:-$ROOT/build/bin/nbxgram}
RUNS=${RUNS:-5}
GRAMMARS=${GRAMMARS:-"levels-100 levels-200 levels-400 levels-800 sql"}
PY=$(command -v python3) || { echo "compare-builders.sh: needs python3" >&2; exit 1; }
command -v bison > /dev/null || { echo "compare-builders.sh: needs bison (apt-get install -y bison)" >&2; exit 1; }
[ -x "$NBXGRAM" ] || { echo "compare-builders.sh: no nbxgram at $NBXGRAM (build it, or set NBXGRAM=...)" >&2; exit 1; }

WORK=$(mktemp -d /tmp/nbxgrambench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

for g in $GRAMMARS; do
    case $g in
        levels-*) "$PY" "$HERE/gen_grammar.py" levels "${g#levels-}" "$WORK/$g.grm" "$WORK/$g.y" ;;
        sql) "$PY" "$HERE/gen_grammar.py" sql "$WORK/$g.grm" "$WORK/$g.y" ;;
        *) echo "compare-builders.sh: unknown grammar $g (levels-N or sql)" >&2; exit 2 ;;
    esac || exit 1
done

echo "nbxgram: $NBXGRAM"
echo "bison:   $(bison --version | head -n 1)"
echo "rounds:  $RUNS    $(date -u '+%Y-%m-%d %H:%M UTC')"
echo

"$PY" - "$WORK" "$NBXGRAM" "$RUNS" $GRAMMARS <<'EOF'
import os, statistics, subprocess, sys, time

work, nbxgram, runs, grammars = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]

def run(argv):
    """Wall seconds of one run; stops on a failure."""
    start = time.perf_counter()
    p = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if p.returncode != 0 or b'conflict' in p.stderr:
        sys.exit(f"compare-builders.sh: {' '.join(argv)} failed:\n{p.stderr.decode(errors='replace')}")
    return seconds

def peak_kb(argv):
    """The peak resident memory of one more run, from the kernel's accounting."""
    pid = os.fork()
    if pid == 0:
        fd = os.open(os.devnull, os.O_WRONLY)
        os.dup2(fd, 1)
        os.dup2(fd, 2)
        os.execvp(argv[0], argv)
    _, _, usage = os.wait4(pid, 0)
    return usage.ru_maxrss

print(f"{'grammar':<12} {'rules':>6} {'nbxgram s':>10} {'bison s':>9} {'ratio':>7} {'nbxgram MB':>11} {'bison MB':>9}")
for g in grammars:
    grm, y = os.path.join(work, g + '.grm'), os.path.join(work, g + '.y')
    rules = sum(1 for line in open(grm) if '::=' in line)
    nbx_argv = [nbxgram, grm, '-o', os.path.join(work, g + '.cgt')]
    bison_argv = ['bison', '-o', os.path.join(work, g + '.c'), y]
    nbx, bison, ratios = [], [], []
    for _ in range(runs):
        b = run(bison_argv)
        n = run(nbx_argv)
        bison.append(b)
        nbx.append(n)
        ratios.append(n / b)
    nbx_mb, bison_mb = peak_kb(nbx_argv) / 1024, peak_kb(bison_argv) / 1024
    ratio = statistics.median(ratios)
    print(f"{g:<12} {rules:>6} {statistics.median(nbx):>10.3f} {statistics.median(bison):>9.3f} {ratio:>7.2f} "
          f"{nbx_mb:>11.1f} {bison_mb:>9.1f}   {'within' if ratio <= 1 else 'slower than'} bison's time")
EOF
