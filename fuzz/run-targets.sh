#!/usr/bin/env bash
# Runs the libFuzzer targets of a build folder one after the other, each for a fixed
# time, and fails on the first finding (crash, sanitizer report, leak, time-out,
# memory blow-up). Used by ./test.sh (short runs) and fuzz/run-long.sh.
#   fuzz/run-targets.sh BUILD-DIR SECONDS CORPUS-DIR [TARGET...]
# TARGET names are table, compile, vm, text, builder, programs, inspect, presentation, lsp, dap (all
# by default).
# Each target's corpus is CORPUS-DIR/<name>; when it does not exist yet it starts
# as the minimised corpus kept in the repository, unpacked from its archive
# fuzz/corpus/<name>.tar.xz (which is never written). The build's seeds are read as
# well; new inputs the fuzzer finds are added to CORPUS-DIR/<name>. A finding is
# written to BUILD-DIR/findings/<name>-crash-... (or leak-, timeout-, oom-); rerun
# it with
#   BUILD-DIR/bin/fuzz_<name> FILE
# and turn it into a regression test before fixing it.
set -euo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 BUILD-DIR SECONDS CORPUS-DIR [TARGET...]" >&2
    exit 64
fi
build=$1 seconds=$2 corpus=$3
shift 3
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(table compile vm text builder programs inspect presentation lsp dap)
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$build/findings" "$corpus"
for name in "${targets[@]}"; do
    exe=$build/bin/fuzz_$name
    seeds=$build/fuzz/seeds/$name
    if [ ! -x "$exe" ] || [ ! -d "$seeds" ]; then
        echo "error: $exe or $seeds is missing: build the targets fuzz_$name and fuzz_seeds" >&2
        exit 1
    fi
    if [ ! -d "$corpus/$name" ]; then
        # Unpacked beside it and then renamed, so that an unpacking cut short leaves no
        # half corpus that a later run would take as complete. The archive's members
        # are <name>/<input>.
        archive=$here/corpus/$name.tar.xz
        unpacked=$(mktemp -d "$corpus/.$name.XXXXXX")
        if [ -f "$archive" ]; then
            tar -xJmf "$archive" -C "$unpacked" --strip-components=1 \
                || { rm -rf "$unpacked"; echo "error: cannot unpack $archive" >&2; exit 1; }
        fi
        chmod 755 "$unpacked"
        mv "$unpacked" "$corpus/$name"
    fi
    extra=()
    [ "$name" = compile ] && extra+=(-dict="$here/nbx.dict")
    [ "$name" = builder ] && extra+=(-dict="$here/nbxgram.dict")
    echo "== fuzz_$name: ${seconds}s"
    # -timeout: one input taking longer is a hang (10 s; FUZZ_TIMEOUT raises it for long
    # runs on a machine whose other work may pause or starve the fuzzer, since libFuzzer
    # counts wall time); -rss_limit_mb: a blow-up is a finding.
    # The seeds come second, so only the corpus folder receives new inputs.
    if ! ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
        "$exe" "${extra[@]}" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
            "$corpus/$name" "$seeds" 2>"$build/findings/$name.log"; then
        tail -n 60 "$build/findings/$name.log" >&2
        echo "error: fuzz_$name found a fault; the input is in $build/findings/ (log: $build/findings/$name.log)" >&2
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$build/findings/$name.log" || true
    echo "corpus: $(find "$corpus/$name" -type f | wc -l) inputs"
done
echo "Fuzzing found nothing."
