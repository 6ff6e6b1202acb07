#!/usr/bin/env bash
# Folds what longer runs have found into the minimised corpora kept in the
# repository: for each target, libFuzzer's -merge=1 keeps the smallest set of inputs
# (from fuzz/corpus/<name> and the grown corpus) that reaches all their coverage.
# The build's seeds take part as inputs already kept, then are left out: every run
# reads them anyway, so the repository holds only what goes beyond them. Large
# inputs are left out too, so that the corpora stay small: over 16 KiB for the
# table and text targets and over 8 KiB for the builder (mostly mutations of the
# real table and grammar, which the seeds hold), over 512 bytes for the debug
# session (each input is slow; short ones reach the same code), over 64 KiB for the
# others.
#   fuzz/merge-corpus.sh BUILD-DIR GROWN-CORPUS-DIR [TARGET...]
# Example, after fuzz/run-long.sh: fuzz/merge-corpus.sh build-fuzz build-fuzz/corpus-long
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD-DIR GROWN-CORPUS-DIR [TARGET...]" >&2
    exit 64
fi
build=$1 grown=$2
shift 2
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(table compile vm text builder programs inspect)
here=$(cd "$(dirname "$0")" && pwd)

for name in "${targets[@]}"; do
    exe=$build/bin/fuzz_$name
    seeds=$build/fuzz/seeds/$name
    [ -x "$exe" ] && [ -d "$seeds" ] || { echo "error: $exe or $seeds is missing" >&2; exit 1; }
    kept=$here/corpus/$name
    fresh=$(mktemp -d)
    cp -r "$seeds/." "$fresh/"
    mkdir -p "$kept"
    case $name in
        table | text) limit=16384 ;;
        builder) limit=8192 ;;
        inspect) limit=512 ;;
        *) limit=65536 ;;
    esac
    small=$(mktemp -d)
    for dir in "$kept" "$grown/$name"; do
        if [ -d "$dir" ]; then find "$dir" -maxdepth 1 -type f -size -$((limit + 1))c -exec cp {} "$small/" \;; fi
    done
    NBX_DATA_DIR=${NBX_DATA_DIR:-$build/bin} ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
        "$exe" -merge=1 -timeout=60 -rss_limit_mb=2048 \
        "$fresh" "$small" 2>"$build/merge-$name.log" \
        || { tail -n 20 "$build/merge-$name.log" >&2; rm -rf "$fresh" "$small"; exit 1; }
    rm -rf "$small"
    for f in "$seeds"/*; do
        if [ -e "$f" ]; then rm -f "$fresh/$(basename "$f")"; fi
    done
    rm -rf "$kept"
    mv "$fresh" "$kept"
    chmod 755 "$kept"
    echo "$name: $(find "$kept" -type f | wc -l) inputs, $(du -sb "$kept" | cut -f1) bytes"
done
