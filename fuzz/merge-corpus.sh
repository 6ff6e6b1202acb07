#!/usr/bin/env bash
# Folds what longer runs have found into the minimised corpora kept in the
# repository, one archive per target (fuzz/corpus/<name>.tar.xz, whose members are
# <name>/<input>): for each target, libFuzzer's -merge=1 keeps the smallest set of
# inputs (from the archive, unpacked into a temporary folder, and the grown corpus)
# that reaches all their coverage, and the archive is written again from that set.
# The build's seeds take part as inputs already kept, then are left out: every run
# reads them anyway, so the repository holds only what goes beyond them. Large
# inputs are left out too, so that the corpora stay small: over 16 KiB for the
# table and text targets and over 8 KiB for the builder (mostly mutations of the
# real table and grammar, which the seeds hold), over 512 bytes for the debug
# session and the presentation model (each input is slow; short ones reach the
# same code), over 64 KiB for the others.
# The archive is the same bytes for the same inputs (names sorted, no owner, one
# fixed time and mode, single-threaded xz), so it changes only when the merge keeps
# a different set of inputs.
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
[ ${#targets[@]} -eq 0 ] && targets=(table compile vm text builder programs inspect presentation lsp dap)
here=$(cd "$(dirname "$0")" && pwd)

# pack DIR NAME ARCHIVE: the files of DIR as NAME/<file>, reproducibly.
pack() {
    (cd "$1" && find . -maxdepth 1 -type f -printf '%P\n') | LC_ALL=C sort \
        | XZ_OPT='-9e -T1' tar -cJf "$3" -C "$1" --no-recursion --verbatim-files-from -T - \
            --format=gnu --sort=name --owner=0 --group=0 --numeric-owner \
            --mtime='2026-01-01 00:00Z' --mode=u=rw,go=r --transform="s,^,$2/,"
}

temps=()
trap 'rm -rf "${temps[@]}"' EXIT
for name in "${targets[@]}"; do
    exe=$build/bin/fuzz_$name
    seeds=$build/fuzz/seeds/$name
    [ -x "$exe" ] && [ -d "$seeds" ] || { echo "error: $exe or $seeds is missing" >&2; exit 1; }
    archive=$here/corpus/$name.tar.xz
    kept=$(mktemp -d) fresh=$(mktemp -d) small=$(mktemp -d)
    temps+=("$kept" "$fresh" "$small")
    if [ -f "$archive" ]; then tar -xJmf "$archive" -C "$kept" --strip-components=1; fi
    cp -r "$seeds/." "$fresh/"
    case $name in
        table | text) limit=16384 ;;
        builder) limit=8192 ;;
        inspect | presentation) limit=512 ;;
        *) limit=65536 ;;
    esac
    for dir in "$kept" "$grown/$name"; do
        if [ -d "$dir" ]; then find "$dir" -maxdepth 1 -type f -size -$((limit + 1))c -exec cp {} "$small/" \;; fi
    done
    NBX_DATA_DIR=${NBX_DATA_DIR:-$build/bin} ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} \
        "$exe" -merge=1 -timeout=60 -rss_limit_mb=2048 \
        "$fresh" "$small" 2>"$build/merge-$name.log" \
        || { tail -n 20 "$build/merge-$name.log" >&2; exit 1; }
    for f in "$seeds"/*; do
        if [ -e "$f" ]; then rm -f "$fresh/$(basename "$f")"; fi
    done
    # Written beside the archive and then renamed, so that a failure leaves the old one.
    packed=$(mktemp "$here/corpus/.$name.XXXXXX")
    temps+=("$packed")
    pack "$fresh" "$name" "$packed"
    chmod 644 "$packed"
    mv "$packed" "$archive"
    echo "$name: $(find "$fresh" -type f | wc -l) inputs, $(du -sb "$fresh" | cut -f1) bytes;" \
        "$archive: $(stat -c %s "$archive") bytes"
    rm -rf "$kept" "$fresh" "$small"
done
