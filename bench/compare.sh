#!/usr/bin/env bash
# Times `nbx run` on the five workloads side by side with its peers and prints the tables
# of the README's Performance section: medians, ratios to lua5.4, the compile and memory
# figures, and whether each target is met.
#
#   bench/compare.sh                  # nbx, lua5.4, gbs3 and C++ (whichever are installed)
#   bench/compare.sh all              # every peer that is installed (basic256 is slow: minutes)
#   bench/compare.sh luajit python3   # nbx and lua5.4 plus these peers
#   RUNS=7 bench/compare.sh           # rounds per workload (default 5)
#   WORKLOADS="fib loop" bench/compare.sh
#   NBX=build-perf/bin/nbx bench/compare.sh
#   EXTRAS=0 WORKLOADS=loop bench/compare.sh lua5.4   # the workload table only, without the
#                                     # compile, 1,000,000-line, start-up and recursion figures
#
# Each round runs lua5.4, then nbx, then every other peer, one after the other, on one
# workload; a peer's ratio is the median over the rounds of its time divided by lua5.4's
# time in the same round, which holds on a shared machine whose speed drifts. Times are
# wall seconds of the whole process (start-up included). Every run's checksum is checked.
# Peers that are not installed are skipped; lua5.4 is needed for the ratios.
#
# Then, each alternating with its Lua counterpart round by round: `nbx check` of the
# generated 100,000-line program (bench/gen_program.py) beside `luac5.4 -p` of its Lua
# twin; `nbx run` and `nbx check` of a 1,000,000-line program beside `lua5.4` on its twin
# (wall time and peak memory); and the start-up, `nbx run` of a one-line program beside
# `lua5.4 -e 'print(1)'`. Their goals are shown but not enforced. A peak memory is
# never below this script's own (about 13 MB): a child starts as a copy of it.
#
# Peers (Debian 12): apt-get install -y lua5.4 luajit yabasic brandy gambas3-scripter basic256
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
NBX=${NBX:-$ROOT/build/bin/nbx}
RUNS=${RUNS:-5}
WORKLOADS=${WORKLOADS:-"fib loop strings float primes"}
PY=/usr/bin/python3
[ -x "$PY" ] || PY=$(command -v python3)
[ -n "$PY" ] || { echo "compare.sh: needs python3" >&2; exit 1; }
[ -x "$NBX" ] || { echo "compare.sh: no nbx at $NBX (build it, or set NBX=...)" >&2; exit 1; }
NBX=$(cd "$(dirname "$NBX")" && pwd)/$(basename "$NBX")

WORK=$(mktemp -d /tmp/nbxbench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

ALL="cpp lua5.4 luajit python3 gbs3 gbs3-variant yabasic brandy basic256"
if [ $# -eq 0 ]; then WANT="cpp lua5.4 gbs3"
elif [ "$1" = all ]; then WANT=$ALL
else WANT="lua5.4 $*"; fi

have() { command -v "$1" > /dev/null 2>&1; }
PEERS=""
for p in $WANT; do
  case $p in
    cpp) have g++ || continue
         ok=1; for w in $WORKLOADS; do g++ -O2 -o "$WORK/$w.cpp.bin" "$HERE/peers/$w/$w.cpp" || ok=0; done
         [ $ok = 1 ] || continue ;;
    lua5.4|luajit|yabasic|brandy|basic256) have "$p" || { echo "compare.sh: $p is not installed, skipped" >&2; continue; } ;;
    python3) [ -x /usr/bin/python3 ] || continue ;;
    gbs3|gbs3-variant) have gbs3 || { echo "compare.sh: $p is not installed, skipped" >&2; continue; } ;;
    *) echo "compare.sh: unknown peer $p" >&2; continue ;;
  esac
  case " $PEERS " in *" $p "*) ;; *) PEERS="$PEERS $p" ;; esac
done

# Not exec: the shell stays to run the trap that removes the work folder.
"$PY" - "$HERE" "$WORK" "$NBX" "$RUNS" "$WORKLOADS" "$PEERS" <<'EOF'
import os, platform, re, shutil, statistics, subprocess, sys, time

HERE, WORK, NBX, RUNS, WORKLOADS, PEERS = sys.argv[1:7]
RUNS = max(1, int(RUNS))
WORKLOADS = WORKLOADS.split()
PEERS = PEERS.split()
EXPECT = {"fib": "24157817", "loop": "449999994", "strings": "4444500",
          "float": "1644934 1788393", "primes": "114155"}
# Ratios to lua5.4 of gbs3 (typed) measured beside lua5.4 on a machine of this kind; the
# target when gbs3 is not measured in this run.
GBS3_REF = {"fib": 2.81, "loop": 2.88, "strings": 0.44, "float": 2.47, "primes": 3.02}

def command(peer, w):
    d = os.path.join(HERE, "peers", w)
    env = None
    if peer == "nbx":      return [NBX, "run", os.path.join(HERE, "workloads", w + ".vb")], env, "out"
    if peer == "cpp":      return [os.path.join(WORK, w + ".cpp.bin")], env, "out"
    if peer in ("lua5.4", "luajit"): return [peer, os.path.join(d, w + ".lua")], env, "out"
    if peer == "python3":  return ["/usr/bin/python3", os.path.join(d, w + ".py")], env, "out"
    if peer == "gbs3":     return ["gbs3", os.path.join(d, w + ".gbs")], env, "out"
    if peer == "gbs3-variant": return ["gbs3", os.path.join(d, w + ".variant.gbs")], env, "out"
    if peer == "yabasic":  return ["yabasic", os.path.join(d, w + ".yab")], env, "out"
    if peer == "brandy":   # prints its result on standard error
        return ["brandy", "-quit", os.path.join(d, w + ".bbc")], dict(os.environ, SDL_VIDEODRIVER="dummy"), "err"
    if peer == "basic256": # writes its result into result.txt beside the program
        b = os.path.join(WORK, "b256")
        os.makedirs(b, exist_ok=True)
        shutil.copy(os.path.join(d, w + ".kbs"), b)
        return (["basic256", "-a", os.path.join(b, w + ".kbs")],
                dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=WORK), os.path.join(b, "result.txt"))
    raise ValueError(peer)

def run(argv, env=None):
    """Runs argv with no input; returns (wall seconds, peak resident KB, exit status, stdout, stderr)."""
    out_f, err_f = os.path.join(WORK, "run.out"), os.path.join(WORK, "run.err")
    acts = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
            (os.POSIX_SPAWN_OPEN, 1, out_f, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600),
            (os.POSIX_SPAWN_OPEN, 2, err_f, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)]
    t0 = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, env if env is not None else dict(os.environ), file_actions=acts)
    _, status, ru = os.wait4(pid, 0)
    wall = time.perf_counter() - t0
    with open(out_f, encoding="latin-1") as f:
        out = f.read()
    with open(err_f, encoding="latin-1") as f:
        err = f.read()
    return wall, ru.ru_maxrss, os.waitstatus_to_exitcode(status), out, err

def checksum(text):
    lines = [l.strip() for l in text.replace("\r", "").split("\n") if re.fullmatch(r" *[0-9]+( [0-9]+)* *", l)]
    return re.sub(r" +", " ", lines[-1]) if lines else ""

order = ["lua5.4", "nbx"] + [p for p in PEERS if p != "lua5.4"] if "lua5.4" in PEERS else ["nbx"] + PEERS
times = {}      # (w, peer) -> [seconds per round]
bad = {}        # (w, peer) -> first wrong checksum
print(f"# {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}; {os.cpu_count()} cores; {RUNS} rounds; "
      f"nbx = {NBX}", file=sys.stderr)
for w in WORKLOADS:
    for r in range(RUNS):
        for p in order:
            argv, env, where = command(p, w)
            if where not in ("out", "err") and os.path.exists(where):
                os.remove(where)
            wall, _, rc, out, err = run(argv, env)
            text = out if where == "out" else err if where == "err" else (open(where, encoding="latin-1").read() if os.path.exists(where) else "")
            got = checksum(text)
            if got != EXPECT[w] and (w, p) not in bad:
                bad[(w, p)] = got or f"(exit {rc}, no checksum)"
            times.setdefault((w, p), []).append(wall)
            print(f"  {w} round {r + 1}: {p} {wall:.3f} s", file=sys.stderr)

def ratio(w, p):
    if (w, "lua5.4") not in times:
        return None
    return statistics.median(a / b for a, b in zip(times[(w, p)], times[(w, "lua5.4")]))

def cell(v, fmt):
    return "-" if v is None else format(v, fmt)

print("## Workloads\n")
print(f"Median wall seconds over {RUNS} rounds, and in brackets the ratio to lua5.4 (median over the rounds of the "
      "time divided by lua5.4's time in the same round). ! marks a wrong checksum.\n")
print("| peer | " + " | ".join(WORKLOADS) + " |")
print("|---|" + "---:|" * len(WORKLOADS))
for p in order:
    cells = []
    for w in WORKLOADS:
        s = statistics.median(times[(w, p)])
        rr = ratio(w, p)
        cells.append(f"{s:.3f} ({cell(rr, '.2f')})" + (" !" if (w, p) in bad else ""))
    print(f"| {p} | " + " | ".join(cells) + " |")
for (w, p), got in bad.items():
    print(f"\n! {w} / {p}: printed '{got}', expected '{EXPECT[w]}'")
if os.environ.get("EXTRAS", "1") == "0":
    sys.exit(0)

def alternate(cmds):
    """Runs each command of cmds (name -> argv) once per round, one after the other in the
    given order; returns name -> [(wall seconds, peak KB, exit status, stdout, stderr)]."""
    res = {n: [] for n in cmds}
    for r in range(RUNS):
        for n, argv in cmds.items():
            res[n].append(run(argv))
            print(f"  {n} round {r + 1}: {res[n][-1][0]:.3f} s {res[n][-1][1] / 1024:.0f} MB", file=sys.stderr)
    return res

def med_s(rs):
    return statistics.median(c[0] for c in rs)

def peak_mb(rs):
    return max(c[1] for c in rs) / 1024

def rel(rs, base):
    """The median over the rounds of the time divided by base's time in the same round."""
    return statistics.median(a[0] / b[0] for a, b in zip(rs, base))

# The compile figure: a generated 100,000-line program, beside luac5.4 -p on the same
# program in Lua, alternately.
gen = os.path.join(HERE, "gen_program.py")
big_vb, big_lua = os.path.join(WORK, "big.vb"), os.path.join(WORK, "big.lua")
with open(big_vb, "w") as f:
    subprocess.run([sys.executable, gen, "--lines", "100000"], stdout=f, check=True)
with open(big_lua, "w") as f:
    subprocess.run([sys.executable, gen, "--lines", "100000", "--lang", "lua"], stdout=f, check=True)
luac = shutil.which("luac5.4")
cc = {"luac5.4 -p": [luac, "-p", big_lua]} if luac else {}
cc["nbx check"] = [NBX, "check", big_vb]
cc = alternate(cc)
chk = cc["nbx check"]
lc = cc.get("luac5.4 -p", [])
chk_ok = all(c[2] == 0 and "Compilation was ok!" in c[3] for c in chk)
chk_s, chk_kb = med_s(chk), max(c[1] for c in chk)
chk_rel = rel(chk, lc) if lc else None
print("\n## Compiling 100,000 lines\n")
print("| command | median s | peak resident MB | ratio to luac5.4 -p |")
print("|---|---:|---:|---:|")
print(f"| nbx check (generated program) | {chk_s:.3f} | {chk_kb / 1024:.0f} | {cell(chk_rel, '.2f')} |" + ("" if chk_ok else " compile FAILED |"))
if lc:
    print(f"| luac5.4 -p (same program in Lua) | {med_s(lc):.3f} | {peak_mb(lc):.0f} | 1.00 |")

# A program of 1,000,000 lines of one statement each, and its Lua twin; lua5.4 compiles
# and runs it, nbx runs it and, separately, only compiles it.
LINES = 1000000
m_vb, m_lua = os.path.join(WORK, "million.vb"), os.path.join(WORK, "million.lua")
# Written in small pieces: the peak memory a child reports starts from this process's
# own (the child begins as a copy of it), which must stay small.
for path, first in ((m_vb, "Dim v0 = 0\n"), (m_lua, "local v0 = 0\n")):
    with open(path, "w") as f:
        f.write(first)
        for _ in range(LINES // 1000):
            f.write("v0 = v0 + 1\n" * 1000)
        f.write("print(v0)\n")
mm = {}
if "lua5.4" in PEERS:
    mm["lua5.4"] = ["lua5.4", m_lua]
mm["nbx run"] = [NBX, "run", m_vb]
mm["nbx check"] = [NBX, "check", m_vb]
mm = alternate(mm)
mrun_ok = all(c[2] == 0 and checksum(c[3]) == str(LINES) for c in mm["nbx run"])
mchk_ok = all(c[2] == 0 and "Compilation was ok!" in c[3] for c in mm["nbx check"])
print("\n## A program of 1,000,000 lines (`v0 = v0 + 1`)\n")
print("| command | median s | peak resident MB | ratio to lua5.4 |")
print("|---|---:|---:|---:|")
for n in mm:
    ok = (n == "nbx run" and mrun_ok) or (n == "nbx check" and mchk_ok) or \
         (n == "lua5.4" and all(checksum(c[3]) == str(LINES) for c in mm[n]))
    rr = rel(mm[n], mm["lua5.4"]) if "lua5.4" in mm else None
    print(f"| {n} | {med_s(mm[n]):.3f} | {peak_mb(mm[n]):.0f} | {cell(rr, '.2f')} |" + ("" if ok else " FAILED |"))

# Start-up: a one-line program, beside lua5.4 printing one number. Both are a few
# milliseconds, so each round runs each command 5 times and keeps the total.
one_vb = os.path.join(WORK, "one.vb")
with open(one_vb, "w") as f:
    f.write("print(1)\n")
su = {}
if "lua5.4" in PEERS:
    su["lua5.4 -e 'print(1)'"] = ["lua5.4", "-e", "print(1)"]
su["nbx run (one line)"] = [NBX, "run", one_vb]
su_res = {n: [] for n in su}
for r in range(max(RUNS, 5)):
    for n, argv in su.items():
        rs = [run(argv) for _ in range(5)]
        su_res[n].append((sum(c[0] for c in rs), max(c[1] for c in rs), max(abs(c[2]) for c in rs),
                          rs[-1][3], rs[-1][4]))
su_ok = all(c[2] == 0 and checksum(c[3]) == "1" for c in su_res["nbx run (one line)"])
su_base = su_res.get("lua5.4 -e 'print(1)'")
print("\n## Start-up\n")
print("| command | median ms per process | peak resident MB | ratio to lua5.4 |")
print("|---|---:|---:|---:|")
for n, rs in su_res.items():
    rr = rel(rs, su_base) if su_base else None
    print(f"| {n} | {med_s(rs) * 1000 / 5:.1f} | {peak_mb(rs):.0f} | {cell(rr, '.2f')} |" +
          ("" if n.startswith("lua") or su_ok else " FAILED |"))

deep = [run([NBX, "run", os.path.join(HERE, "workloads", "deep.vb")]) for _ in range(RUNS)]
deep_ok = all(c[2] == 0 and checksum(c[3]) == "1000000" for c in deep)
deep_s, deep_kb = statistics.median(c[0] for c in deep), max(c[1] for c in deep)
print("\n## Recursion 1,000,000 calls deep\n")
print("| command | median s | peak resident MB |")
print("|---|---:|---:|")
print(f"| nbx run workloads/deep.vb | {deep_s:.3f} | {deep_kb / 1024:.0f} |" + ("" if deep_ok else " FAILED |"))

print("\n## Targets\n")
print("| target | measured | met |")
print("|---|---|---|")
allmet = True
def target(name, measured, met):
    global allmet
    allmet = allmet and met
    print(f"| {name} | {measured} | {'yes' if met else 'NO'} |")
for w in WORKLOADS:
    rr = ratio(w, "nbx")
    if rr is None:
        target(f"{w}: ratio to lua5.4", "lua5.4 not measured", False)
        continue
    g = ratio(w, "gbs3") if (w, "gbs3") in times else None
    limit = min(1.5, g if g is not None else GBS3_REF[w])
    src = "gbs3 measured" if g is not None else "gbs3 reference"
    target(f"{w}: at most 1.5 x lua5.4 and faster than gbs3 (typed) ({src}: {limit:.2f})", f"{rr:.2f}",
           rr <= limit and (w, "nbx") not in bad)
target("compile 100,000 lines: under 0.5 s", f"{chk_s:.3f} s", chk_ok and chk_s < 0.5)
target("compile 100,000 lines: under 300 MB", f"{chk_kb / 1024:.0f} MB", chk_ok and chk_kb < 300 * 1024)
target("recursion 1,000,000 deep: under 200 MB", f"{deep_kb / 1024:.0f} MB", deep_ok and deep_kb < 200 * 1024)
goals_open = 0
def goal(name, measured, met):
    global goals_open
    goals_open += 0 if met else 1
    print(f"| {name} | {measured} | {'yes' if met else 'not yet'} |")
for w in WORKLOADS:
    rr = ratio(w, "nbx")
    goal(f"goal: {w} within 0.8 x lua5.4", cell(rr, '.2f'), rr is not None and rr <= 0.8)
goal("goal: compile 100,000 lines within 2 x luac5.4 -p", cell(chk_rel, '.2f'), chk_ok and chk_rel is not None and chk_rel <= 2.0)
goal("goal: run of 1,000,000 lines within 2 s", f"{med_s(mm['nbx run']):.3f} s", mrun_ok and med_s(mm['nbx run']) <= 2.0)
goal("goal: run of 1,000,000 lines within 400 MB", f"{peak_mb(mm['nbx run']):.0f} MB", mrun_ok and peak_mb(mm['nbx run']) <= 400)
goal("goal: check of 1,000,000 lines within 1 s", f"{med_s(mm['nbx check']):.3f} s", mchk_ok and med_s(mm['nbx check']) <= 1.0)
goal("goal: check of 1,000,000 lines within 200 MB", f"{peak_mb(mm['nbx check']):.0f} MB", mchk_ok and peak_mb(mm['nbx check']) <= 200)
su_rel = rel(su_res["nbx run (one line)"], su_base) if su_base else None
goal("goal: start-up within 1.5 x lua5.4 -e 'print(1)'", cell(su_rel, '.2f'), su_ok and su_rel is not None and su_rel <= 1.5)

print(f"\nMachine: {platform.machine()}, {os.cpu_count()} cores, "
      + next((l.split(':', 1)[1].strip() for l in open('/proc/cpuinfo') if l.startswith('model name')), '?')
      + f", {platform.system()} {platform.release()}")
print(("All targets met" if allmet else "Some targets are NOT met")
      + (f"; {goals_open} goal(s) not yet." if goals_open else "; every goal met."))
sys.exit(0 if allmet else 1)
EOF
exit $?
