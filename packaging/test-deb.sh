#!/bin/bash
# Installs the .deb on a fresh Debian 12 and runs the three programs there: a
# minimal system made with debootstrap, in a chroot, with apt told to leave
# recommended packages out, so that only the package's own dependencies count.
# Takes a few minutes (the download of the base system), so ./test.sh leaves it out.
#   sudo packaging/test-deb.sh [PACKAGE.deb] [MIRROR]
# Without PACKAGE.deb it makes one in build/ with cpack. Prints PASS or FAIL per
# check and exits 1 when any check failed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-}
mirror=${2:-http://deb.debian.org/debian}
[ "$(id -u)" -eq 0 ] || { echo "test-deb.sh: needs root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "test-deb.sh: debootstrap is missing (apt-get install debootstrap)" >&2; exit 2; }
if [ -z "$deb" ]; then
    (cd "$here/build" && cpack -G DEB >/dev/null)
    deb=$(ls -t "$here"/build/nimbracomp3_*_amd64.deb | head -1)
fi
deb=$(realpath "$deb")

root=$(mktemp -d /var/tmp/nimbracomp3-deb-test.XXXXXX)
cleanup() {
    for m in dev/pts dev proc; do mountpoint -q "$root/$m" && umount -l "$root/$m"; done
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "== debootstrap --variant=minbase bookworm ($mirror)"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 || { tail -20 "$root.log"; exit 2; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/nimbracomp3.deb"
cp "$here/examples/hello.vb" "$here/examples/hello.out" "$root/tmp/"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "== apt-get install ./nimbracomp3.deb (no recommended packages)"
in_root apt-get -qq update
in_root env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o APT::Install-Recommends=false \
    install /tmp/nimbracomp3.deb >/dev/null

failed=0
check() {
    local what=$1; shift
    if out=$("$@" 2>&1); then echo "PASS $what"; else echo "FAIL $what"; printf '%s\n' "$out" | sed 's/^/     /'; failed=1; fi
}
check "nbx --version" in_root sh -c 'nbx --version | grep -qx "nbx [0-9.]*"'
check "nbx run hello.vb prints what it should" in_root sh -c 'nbx run /usr/share/nimbracomp3/examples/hello.vb | cmp - /tmp/hello.out'
check "nbx check --error-format=gnu names the file and line" in_root sh -c \
    'printf "Dim a\nDim a\n" >/tmp/e.vb; nbx check --error-format=gnu /tmp/e.vb 2>&1 | grep -q "^/tmp/e.vb:2:[0-9]*: error: "'
check "nbxgram --version" in_root sh -c 'nbxgram --version | grep -qx "nbxgram [0-9.]*"'
check "nbxgram rebuilds the installed table from nbx.grm" in_root sh -c \
    'nbxgram /usr/share/nimbracomp3/nbx.grm -o /tmp/nbx.cgt && cmp /tmp/nbx.cgt /usr/share/nimbracomp3/nbx.cgt'
check "nimbracomp3 --version" in_root sh -c 'nimbracomp3 --version | grep -qx "nimbracomp3 [0-9.]*"'
check "nimbracomp3 without a display says so, exit 69" in_root sh -c \
    'nimbracomp3 /tmp/hello.vb 2>/tmp/err; [ $? -eq 69 ] && grep -q "no display" /tmp/err'
check "nimbracomp3 opens, runs and draws hello.vb (offscreen)" in_root sh -c \
    'QT_QPA_PLATFORM=offscreen nimbracomp3 --screenshots /tmp/shots /usr/share/nimbracomp3/examples/hello.vb >/dev/null 2>&1 &&
     [ -s /tmp/shots/hello-run.png ] && [ -s /tmp/shots/hello-stepping.png ]'
check "man pages, completion, docs, desktop entry and MIME type are installed" in_root sh -c '
    for f in /usr/share/man/man1/nbx.1.gz /usr/share/man/man1/nbxgram.1.gz /usr/share/man/man1/nimbracomp3.1.gz \
             /usr/share/bash-completion/completions/nbx /usr/share/bash-completion/completions/nbxgram \
             /usr/share/doc/nimbracomp3/copyright /usr/share/doc/nimbracomp3/README.md \
             /usr/share/doc/nimbracomp3/language.md /usr/share/doc/nimbracomp3/nbxgram.md \
             /usr/share/applications/nimbracomp3.desktop /usr/share/mime/packages/nimbracomp3.xml; do
        [ -s "$f" ] || { echo "missing: $f"; exit 1; }
    done'
check "the man pages render" in_root sh -c \
    'DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o APT::Install-Recommends=false install man-db >/dev/null 2>&1 &&
     for p in nbx nbxgram nimbracomp3; do [ -z "$(MANWIDTH=80 man --warnings $p 2>&1 >/dev/null)" ] || exit 1; done'
check "a program file is of the program type and opens in the workbench (double click)" in_root sh -c '
    DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o APT::Install-Recommends=false install \
        shared-mime-info libglib2.0-bin xdg-utils libfile-mimeinfo-perl desktop-file-utils >/dev/null 2>&1 || exit 1
    printf "Dim a = 1\nprint(a)\n" >/tmp/p.vb
    t=$(gio info -a standard::content-type /tmp/p.vb | sed -n "s/.*content-type: //p")
    [ "$t" = text/x-nimbracomp3-vb ] || { echo "gio: $t"; exit 1; }
    t=$(xdg-mime query filetype /tmp/p.vb)
    [ "$t" = text/x-nimbracomp3-vb ] || { echo "xdg-mime: $t"; exit 1; }
    d=$(xdg-mime query default text/x-nimbracomp3-vb)
    [ "$d" = nimbracomp3.desktop ] || { echo "default application: $d"; exit 1; }'
check "the package removes cleanly" in_root sh -c 'apt-get -y -qq purge nimbracomp3 >/dev/null && ! command -v nbx'
[ $failed -eq 0 ] && echo "== all checks passed on a fresh Debian 12" || echo "== some checks failed"
exit $failed
