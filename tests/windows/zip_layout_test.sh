#!/bin/sh
# The Windows .zip as a user unpacks it: bin\songpack.exe started in bin, as a double-click
# starts it, finds no data folder there and names the examples that came with it; put beside
# their data folder, as it says, it packs them.
# usage: zip_layout_test.sh ZIP   (under under_wine.sh)
set -u
zip=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "zip_layout_test: $*" >&2; exit 1; }
unzip -q "$zip" -d "$work" || fail "$zip does not unpack"
top=$(ls -d "$work"/songpack-*) || fail "$zip holds no songpack folder"
[ -f "$top/examples/classics/data/!flist" ] || fail "$zip holds no examples/classics/data/!flist"

(cd "$top/bin" && wine songpack.exe </dev/null >"$work/out.txt" 2>"$work/err.txt") &&
  fail "songpack.exe in bin packed something: $(cat "$work/err.txt")"
examples="Z:$(echo "$top/examples/classics" | tr / '\\')"
grep -qxF "songpack: note: the examples that came with songpack are in $examples: copy songpack.exe there, beside their data folder, and start it there" \
  "$work/err.txt" || fail "songpack.exe in bin said: $(cat "$work/err.txt")"

cp "$top/bin/songpack.exe" "$top/examples/classics/"
(cd "$top/examples/classics" && wine songpack.exe </dev/null >"$work/out.txt" 2>"$work/err.txt") ||
  fail "songpack.exe beside the examples' data failed: $(cat "$work/err.txt")"
[ -s "$top/examples/classics/songlib.dat" ] || fail "songpack.exe wrote no songlib.dat there"
printf 'zip_layout_test: bin\\songpack.exe names %s, and packs the songs there\n' "$examples"
