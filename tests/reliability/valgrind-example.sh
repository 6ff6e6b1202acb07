#!/bin/sh
# valgrind-example.sh VALGRIND NBX EXAMPLE.vb: runs one example under valgrind the
# way the golden tests run it (EXAMPLE.args before the file, EXAMPLE.in as standard
# input) and fails if valgrind reports anything: a memory error or a leak.
set -u
valgrind=$1 nbx=$2 example=$3
stem=${example%.vb}
args=
[ -f "$stem.args" ] && args=$(cat "$stem.args")
input=/dev/null
[ -f "$stem.in" ] && input=$stem.in
# 99 is no status nbx uses, so it can only come from valgrind.
# shellcheck disable=SC2086
"$valgrind" -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    "$nbx" run $args "$example" <"$input" >/dev/null
status=$?
if [ "$status" -eq 99 ]; then
    echo "valgrind reported errors for $example" >&2
    exit 1
fi
exit 0
