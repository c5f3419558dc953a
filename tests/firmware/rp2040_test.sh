#!/bin/sh
# The RP2040 example, built with arm-none-eabi-gcc and played in the rp2040js emulator: every
# song of the library of examples/classics on GPIO 15 with the player's PWM back end, and
# then, built again with SONGS= naming a library of its own, every note of octaves 4 to 8 and
# 3000 short notes in orders of their own. The
# harness (rp2040/pwm_harness.js, under node) records every edge of the pin, decodes the notes
# and holds them to each song's note listing, which LISTER prints (`LISTER SLOT FILE`, a
# command of one or more words).
# usage: rp2040_test.sh SONGLIB SOURCE_DIR LISTER...   (exits 77, a skip, without rp2040js)
set -eu
songlib=$1
source=$2
shift 2
harness="$source/tests/firmware/rp2040"
if [ ! -f "$harness/node_modules/rp2040js/package.json" ]; then
  echo "rp2040_test: rp2040js is not installed: run 'npm ci' in tests/firmware/rp2040"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "rp2040_test: $*" >&2; exit 1; }

# Only the sources: what a build left in the source tree must not stand in for this one.
mkdir -p "$work/examples/rp2040" "$work/firmware/src"
for file in "$source"/examples/rp2040/*; do
  case ${file##*/} in
  songlib.h | songlib.dat | firmware.*) ;;
  *) cp "$file" "$work/examples/rp2040/" ;;
  esac
done
cp -r "$source/examples/classics" "$work/examples/"
cp "$source"/firmware/src/*.c "$source"/firmware/src/*.h "$work/firmware/src/"
example="$work/examples/rp2040"

# Builds the example with the songs of SONGS (a folder with data/!flist) and plays them.
# usage: play SONGS LABEL LISTER...
play() {
  songs=$1
  label=$2
  shift 2
  make -s -C "$example" clean >/dev/null
  make -s -C "$example" SONGLIB="$songlib" SONGS="$songs" >"$work/build.txt" 2>&1 ||
    { cat "$work/build.txt" >&2; fail "the example did not build"; }
  for file in firmware.elf firmware.bin songlib.dat; do
    [ -s "$example/$file" ] || fail "the build made no $file"
  done
  count=$(sed -n 's/^#define SONGLIB_SONG_COUNT //p' "$example/songlib.h")
  [ -n "$count" ] && [ "$count" -gt 0 ] || fail "no songs in $example/songlib.dat"
  listings=""
  slot=0
  while [ "$slot" -lt "$count" ]; do
    "$@" "$slot" "$example/songlib.dat" >"$work/notes_$slot.txt" ||
      fail "no note listing of slot $slot"
    listings="$listings $work/notes_$slot.txt"
    slot=$((slot + 1))
  done
  # shellcheck disable=SC2086 # one listing a word
  node "$harness/pwm_harness.js" --label "$label" "$example/firmware.bin" $listings ||
    fail "$label: the songs were not played as their listings say"
}

start=$(date +%s.%N)
play ../classics "PWM, examples/classics" "$@"
echo "rp2040_test: the example on the Cortex-M0+:"
arm-none-eabi-size "$example/firmware.elf"

# Every note of octaves 4 to 8, a 16th each; then three songs of 1000 notes of those and
# pauses in orders of their own, 32nds at the fastest tempo and some 16ths, so that changes
# come at every point of a period: no half may be cut, however near an edge a note starts.
scale=""
for octave in 4 5 6 7 8; do
  for note in c c# d d# e f f# g g# a a# b; do scale="$scale$note$octave,"; done
done
mkdir -p "$work/scale/data"
printf 'scale.h\n' >"$work/scale/data/!flist"
printf 'const char scale[] PROGMEM =\n"scale:d=16,b=120:%s";\n' "${scale%,}" \
  >"$work/scale/data/scale.h"
for seed in 1 2 3; do
  shuffle=$(awk -v seed="$seed" 'BEGIN {
    split("c c# d d# e f f# g g# a a# b", names, " ")
    for (i = 0; i < 1000; i++) {
      seed = (seed * 1103515245 + 12345) % 2147483648
      pick = int(seed / 65536) % 64
      dur = pick % 7 == 0 ? "16" : ""
      if (pick >= 60) { out = out dur "p," } else {
        out = out dur names[pick % 12 + 1] (4 + int(pick / 12)) ","
      }
    }
    print substr(out, 1, length(out) - 1) }')
  printf 'shuffle%s.h\n' "$seed" >>"$work/scale/data/!flist"
  printf 'const char shuffle%s[] PROGMEM =\n"shuffle%s:d=32,b=900:%s";\n' "$seed" "$seed" \
    "$shuffle" >"$work/scale/data/shuffle$seed.h"
done
play "$work/scale" "PWM, octaves 4 to 8 and 3000 short notes" "$@"
end=$(date +%s.%N)

# Without a songlib, the Makefile says so in one line and builds nothing.
make -s -C "$example" clean >/dev/null
if make -s -C "$example" SONGLIB= >"$work/missing.txt" 2>&1; then
  fail "the example built without songlib"
fi
grep -q "no songlib in ../../build or on the PATH" "$work/missing.txt" &&
  [ "$(wc -l <"$work/missing.txt")" -le 2 ] && [ ! -e "$example/firmware.elf" ] ||
  fail "without songlib the example said: $(cat "$work/missing.txt")"
echo "rp2040_test: built and simulated twice in $(awk "BEGIN { print $end - $start }") s"
