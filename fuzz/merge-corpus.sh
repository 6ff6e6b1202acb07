#!/usr/bin/env bash
# Folds what longer runs have found into the minimised corpora kept in the
# repository: for each target, libFuzzer's -merge=1 keeps the smallest set of inputs
# (from fuzz/corpus/<name> and the grown corpus) that reaches all their coverage.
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
[ ${#targets[@]} -eq 0 ] && targets=(table compile vm text builder programs)
here=$(cd "$(dirname "$0")" && pwd)

for name in "${targets[@]}"; do
    exe=$build/bin/fuzz_$name
    [ -x "$exe" ] || { echo "error: $exe is missing" >&2; exit 1; }
    kept=$here/corpus/$name
    fresh=$(mktemp -d)
    mkdir -p "$kept"
    sources=("$kept")
    [ -d "$grown/$name" ] && sources+=("$grown/$name")
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$exe" -merge=1 -timeout=10 -rss_limit_mb=2048 \
        "$fresh" "${sources[@]}" 2>"$build/merge-$name.log" \
        || { tail -n 20 "$build/merge-$name.log" >&2; rm -rf "$fresh"; exit 1; }
    rm -rf "$kept"
    mv "$fresh" "$kept"
    chmod 755 "$kept"
    echo "$name: $(find "$kept" -type f | wc -l) inputs, $(du -sh "$kept" | cut -f1)"
done
