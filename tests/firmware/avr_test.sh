#!/bin/sh
# The AVR example, built with avr-gcc and played in the simulator: every song of the library
# of examples/classics on pin 9 with the player's Timer1 back end, and then, built again with a
# library of its own, every note of octaves 4 to 7, and the songs songlib import makes of
# MIDI files; each by both programs, the player updated from the loop (firmware.elf) and from
# a timer interrupt (interrupt.elf). The harness records every edge of the pin, decodes the
# notes and compares them with each song's note listing, which LISTER prints (`LISTER SLOT
# FILE`, a command of one or more words), and prints what each update cost; the serial port
# must show each song's name.
# usage: avr_test.sh SONGLIB HARNESS SOURCE_DIR LISTER...
set -eu
songlib=$1
harness=$2
source=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "avr_test: $*" >&2; exit 1; }

# A program's flash, and how much of it is beyond its songs, the library's array, printed with
# the target of 3 KB.
flash_beyond_songs() {
  flash=$(avr-size "$1" | awk 'NR == 2 { print $1 + $2 }')
  songs=$(avr-nm -S -t d "$1" | awk '$4 == "songlib_data" { print $2 + 0 }')
  beyond=$((flash - songs))
  verdict=MET
  [ "$beyond" -le 3072 ] || verdict="MISSED by $((beyond - 3072))"
  echo "avr_test: examples/avr/$(basename "$1"): $flash B of flash, $songs of them the songs" \
    "(songlib_data), $beyond beyond them (target 3072: $verdict)"
}

# A listing twice over, the second pass from the first's end: what a loop of two passes plays.
twice() {
  awk 'NF == 3 { line[n++] = $0; end = $1 + $2 }
       END { for (i = 0; i < n; ++i) print line[i]
             for (i = 0; i < n; ++i) { split(line[i], f, " ")
                                       printf "%.3f %s %s\n", f[1] + end, f[2], f[3] } }' "$1"
}

# Builds the example with the songs of DATA (a song list and its sources) and plays them; with
# LOOPED=yes, also a firmware of the test's that plays each song twice over with the loop on.
# usage: play DATA LABEL LISTER...
play() {
  data=$1
  label=$2
  shift 2
  run="$work/$(echo "$label" | tr -c 'a-z0-9\n' '_')"
  # Only the sources: what a build left in the source tree must not stand in for this one.
  mkdir -p "$run/examples/avr" "$run/examples/classics" "$run/firmware/src"
  cp "$source"/examples/avr/*.c "$source"/examples/avr/*.h "$source/examples/avr/Makefile" \
    "$run/examples/avr/"
  cp -r "$data" "$run/examples/classics/data"
  cp "$source"/firmware/src/*.c "$source"/firmware/src/*.h "$run/firmware/src/"
  make -s -C "$run/examples/avr" SONGLIB="$songlib" >"$run/build.txt" 2>&1 ||
    { cat "$run/build.txt" >&2; fail "the example did not build"; }
  if [ "$label" = timer1 ]; then
    for program in firmware interrupt; do flash_beyond_songs "$run/examples/avr/$program.elf"; done
  fi
  library="$run/examples/avr/songlib.dat"
  count=$(sed -n 's/^#define SONGLIB_SONG_COUNT //p' "$run/examples/avr/songlib.h")
  [ -n "$count" ] && [ "$count" -gt 0 ] || fail "no songs in $library"
  listings=""
  names=""
  slot=0
  while [ "$slot" -lt "$count" ]; do
    "$@" "$slot" "$library" >"$run/notes_$slot.txt" || fail "no note listing of slot $slot"
    listings="$listings $run/notes_$slot.txt"
    names="$names$("$songlib" cat "$slot" "$library" | sed -e 's/:.*//' -e 's/^[[:blank:]]*//' \
      -e 's/[[:blank:]]*$//')
"
    slot=$((slot + 1))
  done
  programs="firmware interrupt"
  if [ "${LOOPED:-}" = yes ]; then
    (cd "$run/examples/avr" && avr-gcc -mmcu=atmega328p -DF_CPU=16000000UL -std=c99 -pedantic \
      -Os -Wall -Wextra -Werror -ffunction-sections -fdata-sections -Wl,--gc-sections \
      -I../../firmware/src -I. -o loop.elf "$source/tests/firmware/avr_loop_firmware.c" \
      microsecond_clock.c serial_port.c ../../firmware/src/songlib_reader.c \
      ../../firmware/src/songlib_notation.c ../../firmware/src/songlib_byte_source.c \
      ../../firmware/src/songlib_player.c ../../firmware/src/songlib_tone_output.c \
      ../../firmware/src/songlib_timer1.c) >"$run/loop.txt" 2>&1 ||
      { cat "$run/loop.txt" >&2; fail "the looping firmware did not build"; }
    programs="$programs loop"
  fi
  for program in $programs; do
    played="$listings"
    if [ "$program" = loop ]; then
      played=""
      for listing in $listings; do
        twice "$listing" >"$listing.twice"
        played="$played $listing.twice"
      done
    fi
    # shellcheck disable=SC2086 # one listing a word
    "$harness" --label "$label, $program.elf" --serial "$run/serial.txt" \
      "$run/examples/avr/$program.elf" $played ||
      fail "$label, $program.elf: the songs were not played as their listings say"
    [ "$(cat "$run/serial.txt")
" = "$names" ] ||
      fail "$label, $program.elf: the serial port showed '$(cat "$run/serial.txt")', not the names"
  done
}

start=$(date +%s.%N)
LOOPED=yes play "$source/examples/classics/data" "timer1" "$@"

# Every note of octaves 4 to 7, a 16th each.
scale=""
for octave in 4 5 6 7; do
  for note in c c# d d# e f f# g g# a a# b; do scale="$scale$note$octave,"; done
done
mkdir -p "$work/scale"
printf 'scale.h\n' >"$work/scale/!flist"
printf 'const char scale[] PROGMEM =\n"scale:d=16,b=120:%s";\n' "${scale%,}" >"$work/scale/scale.h"
play "$work/scale" "timer1, octaves 4 to 7" "$@"

# The notes that cost an update the most: the longest a note's text can be (four digits of
# duration, a letter, a sharp, a dot and an octave), dotted whole notes, which take the most
# doublings to time, blanks around notes and settings, and pauses; every note of octaves 4
# to 7 among them.
longest=""
for duration in 0001 0002 0004 0008 0016 0032; do
  for note in c# d# f# g# a#; do
    for octave in 4 5 6 7; do
      longest="$longest$duration$note.$octave,$duration$note$octave.,"
    done
  done
done
mkdir -p "$work/longest"
printf 'longest.h\nblanks.h\n' >"$work/longest/!flist"
printf 'const char longest[] PROGMEM =\n"longest:d=32,o=4,b=900:%s0032p.";\n' "$longest" \
  >"$work/longest/longest.h"
tab=$(printf '\t')
printf 'const char blanks[] PROGMEM =\n"  blanks  : d = 16 , b = 900 , o = 5 : %s";\n' \
  " 0016c#.6 , 0032d#6.$tab,${tab}0008f#.7 ,  0001p. ,0002g#4.,  0004a#.5  , 32c , p7 , H. " \
  >"$work/longest/blanks.h"
LOOPED=yes play "$work/longest" "timer1, the longest notes" "$@"

# MIDI files of Debian's python3-mido, where it is installed, as songlib import makes them:
# tempo changes, triplets and a melody played by hand.
plays=3
mkdir -p "$work/midi/data"
if /usr/bin/python3 "$source/tests/import/mido_fixtures.py" "$work/midi"; then
  (cd "$work/midi" && "$songlib" import tempo_changes.mid triplets.mid &&
    "$songlib" import --tolerance 40 played.mid) >"$work/midi/import.txt" 2>&1 ||
    { cat "$work/midi/import.txt" >&2; fail "the MIDI files were not imported"; }
  play "$work/midi/data" "timer1, imported MIDI files" "$@"
  plays=4
else
  echo "avr_test: python3-mido is not installed: the imported MIDI files are not played"
fi
end=$(date +%s.%N)
echo "avr_test: built and simulated $plays times in $(awk "BEGIN { print $end - $start }") s"

# Where the Makefile finds songlib and the firmware: the source tree's build folder, or SONGLIB=
# and FIRMWARE= (as for the installed examples); without songlib it says so in one line.
found="$work/found"
mkdir -p "$found/examples/classics" "$found/examples/avr" "$found/build"
cp -r "$source/examples/classics/data" "$found/examples/classics/"
cp "$source"/examples/avr/*.c "$source"/examples/avr/*.h "$source/examples/avr/Makefile" \
  "$found/examples/avr/"
cp "$songlib" "$found/build/songlib"
make -s -C "$found/examples/avr" FIRMWARE="$source/firmware/src" >"$work/found.txt" 2>&1 ||
  { cat "$work/found.txt" >&2; fail "the example did not find ../../build/songlib"; }
rm "$found/build/songlib"
if ! PATH=/usr/bin:/bin command -v songlib >/dev/null; then
  make -s -C "$found/examples/avr" clean >/dev/null
  if PATH=/usr/bin:/bin make -s -C "$found/examples/avr" FIRMWARE="$source/firmware/src" \
    >"$work/missing.txt" 2>&1; then
    fail "the example built without songlib"
  fi
  grep -q "no songlib in ../../build or on the PATH" "$work/missing.txt" &&
    [ "$(wc -l <"$work/missing.txt")" -le 2 ] ||
    fail "without songlib the example said: $(cat "$work/missing.txt")"
else
  echo "avr_test: songlib is installed in /usr/bin: the example's message without it is not tested"
fi
make -s -C "$found/examples/avr" clean >/dev/null
if [ ! -e /usr/share/songpack/firmware/src/songlib_reader.c ]; then
  make -s -C "$found/examples/avr" SONGLIB="$songlib" 2>"$work/no_reader.txt" >/dev/null &&
    fail "the example built without the firmware"
  grep -q "no firmware in" "$work/no_reader.txt" ||
    fail "without the firmware it said: $(cat "$work/no_reader.txt")"
else
  echo "avr_test: the firmware is installed in /usr/share/songpack: the example's message" \
    "without it is not tested"
fi
