#!/bin/sh
# Each man page renders with man -l at 80 columns without a warning from groff or
# man, and has the sections a reader looks for.
#   test-man-pages.sh FOLDER PAGE...
set -u
dir=$1; shift
command -v man >/dev/null || { echo "man is not installed (Debian: man-db, groff-base)" >&2; exit 1; }
failed=0
for page in "$@"; do
    warnings=$(MANWIDTH=80 man --warnings -l "$dir/$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "$page: warnings:"; echo "$warnings"; failed=1
    fi
    text=$(MANWIDTH=80 man -l "$dir/$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "SEE ALSO"; do
        printf '%s\n' "$text" | grep -qx "$section" || { echo "$page: no $section section"; failed=1; }
    done
    # Nothing of the build's templates is left.
    printf '%s\n' "$text" | grep -q '@' && { echo "$page: an unreplaced @...@"; failed=1; }
done
exit $failed
