#!/bin/sh
# The installed examples on a fresh system: the .deb suggests what they need, the guide's step
# gives the line that installs it, and the step as the guide writes it, run in a fresh root
# that holds the unpacked .deb and a shell, make and cp alone, names in one line the package
# that is missing: gcc-avr without avr-gcc, avr-libc without its C library, simavr for
# `make run`. The root is entered with chroot (as root, or as root of a user namespace).
# usage: installed_examples_test.sh BUILD_DIR SOURCE_DIR   (exits 77, a skip, where no root
# can be entered)
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "installed_examples_test: $*" >&2; exit 1; }
needed="make gcc-avr avr-libc simavr"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.txt" 2>&1) ||
  { cat "$work/cpack.txt" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/songpack_*.deb) || fail "no .deb"
suggests=$(dpkg-deb -f "$deb" Suggests)
for package in $needed; do
  echo ", $suggests," | grep -q ", $package," || fail "the .deb suggests '$suggests', not $package"
done

# The guide's step: the fenced block that copies the installed examples, wherever the guide
# puts it.
for guide in "$source/README.md" "$source"/docs/*.md; do
  [ -f "$guide" ] || continue
  awk '/^```/ { if (on) { if (hit) exit; on = 0; block = "" } else on = 1; next }
       on { block = block $0 "\n"; if (index($0, "cp -r /usr/share/doc/songpack/examples")) hit = 1 }
       END { if (hit) printf "%s", block }' "$guide" >"$work/step.txt"
  [ -s "$work/step.txt" ] && break
done
[ -s "$work/step.txt" ] || fail "no guide has a step that copies /usr/share/doc/songpack/examples"
install_line=$(grep 'apt-get install' "$work/step.txt") || fail "the step gives no install line"
for package in $needed; do
  echo " $install_line " | grep -q " $package " || fail "the step's install line lacks $package"
done
grep -v 'apt-get' "$work/step.txt" >"$work/commands.txt"

# A fresh root: the .deb, a shell, make and cp with the libraries they load, and nothing else.
root="$work/root"
mkdir -p "$root/usr/bin" "$root/usr/lib" "$root/usr/lib64" "$root/usr/local/bin" "$root/root" "$root/tmp"
for link in bin lib lib64; do ln -s "usr/$link" "$root/$link"; done
dpkg-deb -x "$deb" "$root"
add_program() {
  program=$(command -v "$1") || fail "no $1 on this host"
  cp "$program" "$root/usr/bin/$1"
  for library in $(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'); do
    mkdir -p "$root$(dirname "$library")"
    cp -L "$library" "$root$library"
  done
}
for program in sh make cp mkdir; do add_program "$program"; done
for library in $(ldd "$root/usr/bin/songlib" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }'); do
  cp -L "$library" "$root$library"
done
enter() {
  if [ "$(id -u)" = 0 ]; then
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin "$@"
  else
    unshare -r chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin "$@"
  fi
}
add_program env
enter /bin/sh -c true 2>/dev/null || {
  echo "installed_examples_test: cannot enter a root here (chroot needs root or user namespaces)"
  exit 77
}
enter /bin/sh -c 'command -v avr-gcc' >/dev/null && fail "the fresh root has an avr-gcc"

# Runs the guide's commands in the root (or those given); what they say, but for make's
# "Entering directory" lines, must be one line that names the package.
expect_one_line() {
  package=$1
  shift
  rm -rf "$root/root/songpack-examples"
  if enter /bin/sh -c "$(cat "$work/commands.txt")$*" >"$work/said.txt" 2>&1; then
    fail "the installed examples built without $package: $(cat "$work/said.txt")"
  fi
  grep -v -e '^make: Entering directory' -e '^make: Leaving directory' "$work/said.txt" >"$work/line.txt" || true
  [ "$(wc -l <"$work/line.txt")" = 1 ] && grep -q "install Debian's .*$package" "$work/line.txt" ||
    fail "without $package the step said: $(cat "$work/said.txt")"
  echo "installed_examples_test: without $package: $(cat "$work/line.txt")"
}

expect_one_line gcc-avr
# An avr-gcc that finds no C library, as gcc-avr gives without avr-libc.
printf '#!/bin/sh\ncase "$*" in *-print-file-name=*) echo "${*##*=}" ;; *) exit 1 ;; esac\n' \
  >"$root/usr/local/bin/avr-gcc"
chmod +x "$root/usr/local/bin/avr-gcc"
expect_one_line avr-libc
# And one that finds it, for make run without simavr.
printf '#!/bin/sh\ncase "$*" in *-print-file-name=*) echo "/usr/lib/avr/lib/avr5/${*##*=}" ;; *) exit 1 ;; esac\n' \
  >"$root/usr/local/bin/avr-gcc"
expect_one_line simavr " run"
echo "installed_examples_test: the .deb suggests $suggests; the guide's step names each missing package"
