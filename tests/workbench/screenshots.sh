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
    xvfb-run -a -s "-screen 0 ${SIZE}x24" "$BIN/nimbracomp3" --screenshots "$OUT/$SIZE" \
        "$BIN/start.txt" "$SRC/examples/procedures.vb" "$SRC/examples/errors/runtime_type_mismatch.vb"
    for SHOT in start-run start-stepping procedures-run procedures-stepping \
                runtime_type_mismatch-run runtime_type_mismatch-box-1; do
        if [ ! -s "$OUT/$SIZE/$SHOT.png" ]; then
            echo "missing picture: $OUT/$SIZE/$SHOT.png" >&2
            exit 1
        fi
    done
done
echo "pictures in $OUT"
