#!/bin/sh
# Starts the workbench under a real X server (Xvfb) at two screen sizes, runs
# start.txt, examples/procedures.vb and a program that fails at run time, and keeps
# pictures of the screen in OUT/WIDTHxHEIGHT/ for a person to look at.
#   screenshots.sh BIN_DIR SOURCE_DIR OUT_DIR
set -eu
BIN=$1
SRC=$2
OUT=$3
for SIZE in 1600x1000 1280x800; do
    rm -rf "$OUT/$SIZE"
    # The tests' offscreen platform has a screen of its own (800x800): the
    # pictures must come from the X server's screen.
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 ${SIZE}x24" "$BIN/nimbracomp3" --screenshots "$OUT/$SIZE" \
        "$BIN/start.txt" "$SRC/examples/procedures.vb" "$SRC/examples/errors/runtime_type_mismatch.vb" \
        "$SRC/tests/workbench/grammars/arith.grm" "$SRC/tests/workbench/grammars/dangling.grm"
    for SHOT in start-run start-stepping start-parsing start-grammar-state start-grammar-automaton start-grammar-errors procedures-run procedures-stepping \
                runtime_type_mismatch-run runtime_type_mismatch-box-1 arith-grammar \
                arith-grammar-table arith-grammar-sets arith-grammar-automaton arith-grammar-errors \
                dangling-grammar dangling-grammar-conflicts dangling-grammar-errors; do
        if [ ! -s "$OUT/$SIZE/$SHOT.png" ]; then
            echo "missing picture: $OUT/$SIZE/$SHOT.png" >&2
            exit 1
        fi
        # A PNG's width and height are the big-endian words at bytes 16 and 20.
        GOT=$(od -An -tu1 -j16 -N8 "$OUT/$SIZE/$SHOT.png" |
              awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }')
        if [ "$GOT" != "$SIZE" ]; then
            echo "picture $OUT/$SIZE/$SHOT.png is $GOT, not the screen's $SIZE" >&2
            exit 1
        fi
    done
done
echo "pictures in $OUT"
