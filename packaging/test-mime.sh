#!/bin/sh
# The MIME type of program files, as the desktops resolve it: gio (GLib: GNOME,
# Xfce, and xdg-mime there) and xdg-mime on any other desktop (File::MimeInfo's
# mimetype). A program file is NimbraComp3's, a ROM stays the Virtual Boy's, and
# a file of another name is not taken. The database is the system's with the
# type added, built in a folder of its own.
#   test-mime.sh NIMBRACOMP3-MIME.XML FOLDER
set -u
xml=$1 dir=$2
for tool in update-mime-database gio xdg-mime mimetype; do
    command -v $tool >/dev/null || {
        echo "$tool is missing (Debian: shared-mime-info, libglib2.0-bin, xdg-utils, libfile-mimeinfo-perl)" >&2
        exit 1
    }
done
rm -rf "$dir" && mkdir -p "$dir/data/mime/packages" "$dir/home" "$dir/files" || exit 1
cp /usr/share/mime/packages/*.xml "$dir/data/mime/packages/" || exit 1
cp "$xml" "$dir/data/mime/packages/nimbracomp3.xml"
out=$(update-mime-database "$dir/data/mime" 2>&1 | grep -v -e "is not in the search path" -e "^set by the" \
      -e "^environment variables" -e "^be able to find" -e "^- /" -e "directories currently searched" -e '^$')
[ -n "$out" ] && { echo "update-mime-database: $out"; exit 1; }

f=$dir/files
printf "Dim a = 1\nprint(a)\n" >"$f/declares.vb"
printf "' a comment first\r\nprint(1)\r\n" >"$f/comment.vb"
printf "\357\273\277' a comment after a byte-order mark\n" >"$f/bom.vb"
printf "Sub greet()\nEnd Sub\n" >"$f/sub.vb"
printf "\000\001\002\003\377\376\375VBROM\000\000\000\000\000\000\000\000" >"$f/rom.vb"
printf "Dim is a word here\n" >"$f/notes.txt"
printf "Some notes\n" >"$f/plain.txt"

export XDG_DATA_DIRS="$dir/data" XDG_DATA_HOME="$dir/home"
unset KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID MATE_DESKTOP_SESSION_ID DESKTOP_SESSION XDG_SESSION_DESKTOP
ours=text/x-nimbracomp3-vb rom=application/x-virtual-boy-rom
failed=0
# name, then the type gio gives and the one xdg-mime elsewhere gives ("-": not
# asserted). File::MimeInfo reads the beginning of a file before its name, so a
# text file of another name that begins like a program is one for it; GLib goes
# by the name first.
while read -r name forgio forxdg; do
    [ -z "$name" ] && continue
    forgio=$(eval echo "$forgio") forxdg=$(eval echo "$forxdg")
    g=$(gio info -a standard::content-type "$f/$name" | sed -n 's/.*content-type: //p')
    x=$(XDG_CURRENT_DESKTOP= xdg-mime query filetype "$f/$name" 2>/dev/null)
    xg=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$f/$name" 2>/dev/null)
    [ "$g" = "$forgio" ] || { echo "$name: gio: $g, expected $forgio"; failed=1; }
    [ "$xg" = "$forgio" ] || { echo "$name: xdg-mime on GNOME: $xg, expected $forgio"; failed=1; }
    [ "$forxdg" = - ] || [ "$x" = "$forxdg" ] || { echo "$name: xdg-mime: $x, expected $forxdg"; failed=1; }
done <<'CASES'
declares.vb $ours $ours
comment.vb $ours $ours
bom.vb $ours $ours
sub.vb $ours $ours
rom.vb $rom $rom
plain.txt text/plain text/plain
notes.txt text/plain -
CASES
exit $failed
