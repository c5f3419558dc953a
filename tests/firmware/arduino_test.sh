#!/bin/sh
# The Arduino library in firmware/: its manifests name the project's version; its example,
# PlayLibrary, holds the library of examples/classics as `songlib header --progmem --used-slots` writes it
# now, and builds for an Uno as an Arduino user's build does, with Debian's Arduino AVR core
# and arduino-mk, and with plain avr-gcc. The arduino-mk build, with the tone() back end, then
# plays in the simulator, and the harness measures it against each song's note listing, which
# LISTER prints (`LISTER SLOT FILE`).
# usage: arduino_test.sh SONGLIB HARNESS SOURCE_DIR VERSION LISTER...
set -eu
songlib=$1
harness=$2
source=$3
version=$4
shift 4
arduino=/usr/share/arduino
core=$arduino/hardware/arduino/avr/cores/arduino
variant=$arduino/hardware/arduino/avr/variants/standard
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "arduino_test: $*" >&2; exit 1; }

grep -qx "version=$version" "$source/firmware/library.properties" ||
  fail "firmware/library.properties is not version $version"
grep -q "\"version\": \"$version\"" "$source/firmware/library.json" ||
  fail "firmware/library.json is not version $version"

# The library as a user installs it, only its sources; the example's songs made anew.
sketchbook="$work/sketchbook"
library="$sketchbook/libraries/songlib"
sketch="$sketchbook/PlayLibrary"
mkdir -p "$library/src" "$sketch" "$work/songs"
cp "$source"/firmware/library.* "$source/firmware/README.md" "$library/"
cp "$source"/firmware/src/*.c "$source"/firmware/src/*.cpp "$source"/firmware/src/*.h "$library/src/"
cp -r "$source/firmware/examples" "$library/"
cp "$source/firmware/examples/PlayLibrary/PlayLibrary.ino" "$sketch/"
"$songlib" pack -C "$source/examples/classics" -o "$work/songs/songlib.dat"
(cd "$work/songs" && "$songlib" header --progmem --used-slots) >"$sketch/songs.h"
# The first line names the tool's version; the rest must be what is committed.
[ "$(tail -n +2 "$sketch/songs.h")" = "$(tail -n +2 "$source/firmware/examples/PlayLibrary/songs.h")" ] ||
  fail "firmware/examples/PlayLibrary/songs.h is not the library of examples/classics; write it anew" \
    "with: songlib pack -C examples/classics && songlib header --progmem --used-slots"

# Debian's WString.cpp uses DECIMAL_DIG, which Debian's gcc-avr 5.4 defines in <float.h> for
# C99 and later but not for C++11 (GCC 6 and later do): the core does not compile as it is.
# The least invasive way round is to define it for C++ as those GCCs' <float.h> does, to the
# compiler's own __DECIMAL_DIG__, and to leave the core's files alone.
cxx_workaround=-DDECIMAL_DIG=__DECIMAL_DIG__

start=$(date +%s.%N)
cat >"$sketch/Makefile" <<MAKEFILE
ARDUINO_DIR = $arduino
BOARD_TAG = uno
ARDUINO_SKETCHBOOK = $sketchbook
USER_LIB_PATH = $sketchbook/libraries
ARDUINO_LIBS = songlib
CXXFLAGS += $cxx_workaround
include $arduino/Arduino.mk
MAKEFILE
(cd "$sketch" && HOME="$work" make >"$work/arduino-mk.txt" 2>&1) ||
  { cat "$work/arduino-mk.txt" >&2; fail "the example did not build with arduino-mk"; }
elf="$sketch/build-uno/PlayLibrary_.elf"
[ -f "$elf" ] || fail "arduino-mk made no $elf"
echo "arduino_test: PlayLibrary for an Uno with arduino-mk:"
avr-size "$elf"

# Plain avr-gcc, with the flags of the core's platform.txt: the core, the library and the
# sketch, which the IDE makes C++ by including Arduino.h first.
mcu="-mmcu=atmega328p -DF_CPU=16000000L -DARDUINO=10819 -DARDUINO_AVR_UNO -DARDUINO_ARCH_AVR"
include="-I$core -I$variant -I$library/src -I$sketch"
cflags="-c -Os -std=gnu11 -ffunction-sections -fdata-sections -flto -fno-fat-lto-objects $mcu $include"
cxxflags="-c -Os -std=gnu++11 -fpermissive -fno-exceptions -ffunction-sections -fdata-sections \
  -fno-threadsafe-statics -flto $cxx_workaround $mcu $include"
plain="$work/plain"
mkdir -p "$plain"
objects=""
for file in "$core"/*.c "$library"/src/*.c; do
  avr-gcc $cflags "$file" -o "$plain/$(basename "$file").o" 2>>"$work/plain.txt" ||
    { cat "$work/plain.txt" >&2; fail "$file did not compile with avr-gcc"; }
  objects="$objects $plain/$(basename "$file").o"
done
for file in "$core"/*.cpp "$library"/src/*.cpp; do
  avr-g++ $cxxflags "$file" -o "$plain/$(basename "$file").o" 2>>"$work/plain.txt" ||
    { cat "$work/plain.txt" >&2; fail "$file did not compile with avr-g++"; }
  objects="$objects $plain/$(basename "$file").o"
done
avr-gcc -c -x assembler-with-cpp -flto $mcu $include "$core/wiring_pulse.S" -o "$plain/wiring_pulse.S.o"

# A sketch built on the core and the library above: NAME.elf in $plain, from the sketch FILE,
# with the C++ flags that follow.
# usage: plain_sketch NAME FILE CXXFLAGS...
plain_sketch() {
  name=$1
  file=$2
  shift 2
  { echo '#include <Arduino.h>'; cat "$file"; } >"$plain/$name.cpp"
  # shellcheck disable=SC2068 # the flags are words
  avr-g++ $@ "$plain/$name.cpp" -o "$plain/$name.o" 2>>"$work/plain.txt" ||
    { cat "$work/plain.txt" >&2; fail "$file did not compile with avr-g++ $*"; }
  # shellcheck disable=SC2086 # one object a word
  avr-gcc -mmcu=atmega328p -Os -flto -fuse-linker-plugin -Wl,--gc-sections -o "$plain/$name.elf" \
    "$plain/$name.o" $objects "$plain/wiring_pulse.S.o" -lm 2>>"$work/plain.txt" ||
    { cat "$work/plain.txt" >&2; fail "$file did not link with avr-gcc"; }
}
# Flash (text and data) and RAM (data and bss) of an ELF file, as "FLASH RAM".
flash_and_ram() { avr-size "$1" | awk 'NR == 2 { print $1 + $2, $2 + $3 }'; }

plain_sketch PlayLibrary "$sketch/PlayLibrary.ino" $cxxflags
echo "arduino_test: PlayLibrary for an Uno with plain avr-gcc:"
avr-size "$plain/PlayLibrary.elf"

# The tone() back end's cost: PlaySong, one song in program memory played without blocking,
# beside a sketch that only calls tone(), noTone() and micros(), and beside the sizes of the
# best-known players for the same job, measured the same way with Debian's core: the
# best-known PROGMEM player 1534 B of flash and 28 B of RAM, a well-known non-blocking player
# 1526 B and 358 B.
cp "$source/firmware/examples/PlaySong/PlaySong.ino" "$work/PlaySong.ino"
plain_sketch PlaySong "$work/PlaySong.ino" $cxxflags
cat >"$work/ToneAlone.ino" <<'SKETCH'
void setup() { tone(9, 440); }
void loop() {
  if (micros() == 0) noTone(9);
}
SKETCH
plain_sketch ToneAlone "$work/ToneAlone.ino" $cxxflags
song=$(flash_and_ram "$plain/PlaySong.elf")
alone=$(flash_and_ram "$plain/ToneAlone.elf")
echo "arduino_test: PlaySong, one PROGMEM song with tone() and without blocking: ${song% *} B" \
  "of flash and ${song#* } B of RAM, $((${song% *} - ${alone% *})) and" \
  "$((${song#* } - ${alone#* })) of them the library's, beyond tone(), noTone() and micros()" \
  "alone (${alone% *} and ${alone#* }); the best-known PROGMEM player 1534 B and 28 B, a" \
  "well-known non-blocking player 1526 B and 358 B"

# The sketch of firmware/README.md, which uses every part of the API an Arduino user meets,
# built as the IDE would build it but without its -fpermissive, and with every warning an
# error.
awk '/^## A whole sketch/ { found = 1 } found && /^```cpp$/ { inside = 1; next }
     inside && /^```$/ { exit } inside { print }' "$source/firmware/README.md" >"$work/Readme.ino"
[ -s "$work/Readme.ino" ] || fail "firmware/README.md has no sketch under '## A whole sketch'"
strict="$(echo "$cxxflags" | sed -e 's/-fpermissive/-fno-permissive -Wall -Wextra -Werror/')"
plain_sketch Readme "$work/Readme.ino" $strict
echo "arduino_test: the sketch of firmware/README.md builds with -fno-permissive -Werror:" \
  "$(flash_and_ram "$plain/Readme.elf" | awk '{ print $1 " B of flash, " $2 " B of RAM" }')"
built=$(date +%s.%N)

# tone() in the simulator, measured like the Timer1 back end (no targets: tone() leaves no
# marks, so a note that repeats the one before it cannot be told apart).
listings=""
names=""
count=$(sed -n 's/^#define SONGLIB_SONG_COUNT //p' "$sketch/songs.h")
slot=0
while [ "$slot" -lt "$count" ]; do
  "$@" "$slot" "$work/songs/songlib.dat" >"$work/notes_$slot.txt" || fail "no note listing of slot $slot"
  listings="$listings $work/notes_$slot.txt"
  names="$names$("$songlib" cat "$slot" "$work/songs/songlib.dat" | sed -e 's/:.*//')
"
  slot=$((slot + 1))
done
# shellcheck disable=SC2086 # one listing a word
"$harness" --unmarked --label "tone()" --serial "$work/serial.txt" "$elf" $listings ||
  fail "the Arduino build could not be measured"
# Serial.println ends each name with CR LF.
[ "$(tr -d '\r' <"$work/serial.txt")
" = "$names" ] || fail "Serial showed '$(cat "$work/serial.txt")', not the songs' names"
end=$(date +%s.%N)
echo "arduino_test: built twice in $(awk "BEGIN { print $built - $start }") s, simulated and" \
  "measured in $(awk "BEGIN { print $end - $built }") s"
