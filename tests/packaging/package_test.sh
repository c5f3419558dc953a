#!/bin/sh
# The packages that cpack makes: the .deb holds the tools, their man pages, the firmware
# reader, the docs and the bash completion; unpacked into a fresh root, the tools run and
# show the project's version; the completion completes. The root is removed again.
# usage: package_test.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.txt" 2>&1) ||
  { cat "$work/cpack.txt" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/songpack_"$version"_*.deb) || fail "no .deb"
ls "$work"/out/songpack-"$version"-*.tar.gz >/dev/null || fail "no .tar.gz"

dpkg-deb -c "$deb" >"$work/contents.txt"
for path in ./usr/bin/songpack ./usr/bin/songlib ./usr/share/man/man1/songpack.1.gz \
  ./usr/share/man/man1/songlib.1.gz ./usr/share/songpack/firmware/library.properties \
  ./usr/share/songpack/firmware/src/songlib_reader.h \
  ./usr/share/songpack/firmware/src/songlib_reader.c ./usr/share/doc/songpack/README.md \
  ./usr/share/doc/songpack/docs/songs.md ./usr/share/doc/songpack/docs/web.png \
  ./usr/share/doc/songpack/copyright ./usr/share/doc/songpack/changelog.gz \
  ./usr/share/doc/songpack/LICENSE ./usr/share/bash-completion/completions/songlib; do
  grep -q " $path\$" "$work/contents.txt" || fail "the .deb holds no $path"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the .deb is not version $version"

root="$work/root"
dpkg-deb -x "$deb" "$root"
[ "$("$root/usr/bin/songlib" --version)" = "songlib $version" ] || fail "songlib shows another version"
gzip -dc "$root/usr/share/man/man1/songpack.1.gz" | grep -q "songpack $version" ||
  fail "the man page shows another version"
grep -q '^License: Expat' "$root/usr/share/doc/songpack/copyright" || fail "the copyright names no licence"
gzip -dc "$root/usr/share/doc/songpack/changelog.gz" | head -n 1 | grep -q "^songpack ($version)" ||
  fail "the changelog's first entry is not version $version"
mkdir -p "$work/songs"
cp -r "$root/usr/share/doc/songpack/examples/classics/data" "$work/songs/"
(cd "$work/songs" && "$root/usr/bin/songpack" </dev/null >/dev/null) || fail "songpack did not run"
"$root/usr/bin/songlib" check "$work/songs/songlib.dat" >/dev/null || fail "its library is not sound"

completed=$(bash -c '. "$1"; COMP_WORDS=(songlib he); COMP_CWORD=1; _songlib; echo "${COMPREPLY[*]}"' \
  _ "$root/usr/share/bash-completion/completions/songlib")
[ "$completed" = "header help" ] || fail "completion of 'songlib he' gave '$completed'"
completed=$(bash -c '. "$1"; COMP_WORDS=(songlib pack --c); COMP_CWORD=2; _songlib; echo "${COMPREPLY[*]}"' \
  _ "$root/usr/share/bash-completion/completions/songlib")
[ "$completed" = --c-strings ] || fail "completion of 'songlib pack --c' gave '$completed'"
# The installed examples build from the installed paths, given as the package puts them.
if command -v avr-gcc >/dev/null; then
  cp -r "$root/usr/share/doc/songpack/examples" "$work/installed_examples"
  make -s -C "$work/installed_examples/avr" SONGLIB="$root/usr/bin/songlib" \
    FIRMWARE="$root/usr/share/songpack/firmware/src" >"$work/avr.txt" 2>&1 ||
    { cat "$work/avr.txt" >&2; fail "the installed AVR example did not build"; }
fi
rm -rf "$root"
echo "package_test: $(basename "$deb") holds and runs what it should"
