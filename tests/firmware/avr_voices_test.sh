#!/bin/sh
# The AVR example of several voices (examples/avr-voices), built with avr-gcc and played in
# the simulator: the two- and three-voice songs of examples/voices on pins 9, 10 and 11, and
# then, built again with a library of its own, two voices at the top of octave 7 (what the
# CPU gives Timer1's interrupts), every note of octaves 4 to 7 in each of the three voices,
# pauses, repeated notes and voices of different lengths, a song of one voice, and a group of
# four voices in three. The harness records every pin and holds each voice to the note
# listing of its slot, which LISTER prints (`LISTER NAME FILE`, a command of one or more
# words); the serial port must show each song's name. Then what a player of one voice makes
# of the same library: examples/avr plays each voice as a song of its own. Last, the sizes.
# usage: avr_voices_test.sh SONGLIB VOICES_HARNESS PIN_HARNESS SOURCE_DIR LISTER...
set -eu
songlib=$1
harness=$2
pin_harness=$3
source=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "avr_voices_test: $*" >&2; exit 1; }

# Timer2's pitch limit by octave, 4 to 7, at 16 MHz, as songlib_timer2.h states it.
timer2_limit=5.68,5.68,6.18,9.48
# What Timer1's two compare interrupts may take of the cycles.
cpu_limit=5

# Builds the example with the songs of DATA (a song list and its sources) and plays them.
# SONGS names each song's voices, one song a line (VOICE VOICE ...), its name first.
# The listing of one voice alone: a voice's slot names its whole group, `--voice N` the voice.
list_voice() {
  voice=$1
  shift
  number=$(printf '%s\n' "$voice" | sed -n 's/^[^.][^.]*\.\([1-9]\)\(\..*\)\{0,1\}$/\1/p')
  "$@" ${number:+--voice "$number"} "$voice" "$library"
}

# usage: play DATA LABEL SONGS LISTER...
play() {
  data=$1
  label=$2
  songs=$3
  shift 3
  run="$work/$(echo "$label" | tr -c 'a-z0-9\n' '_')"
  # Only the sources: what a build left in the source tree must not stand in for this one.
  mkdir -p "$run/examples/avr-voices" "$run/examples/avr" "$run/examples/voices" "$run/firmware/src"
  cp "$source"/examples/avr-voices/*.c "$source/examples/avr-voices/Makefile" \
    "$run/examples/avr-voices/"
  cp "$source"/examples/avr/*.c "$source"/examples/avr/*.h "$run/examples/avr/"
  cp -r "$data" "$run/examples/voices/data"
  cp "$source"/firmware/src/*.c "$source"/firmware/src/*.h "$run/firmware/src/"
  make -s -C "$run/examples/avr-voices" SONGLIB="$songlib" >"$run/build.txt" 2>&1 ||
    { cat "$run/build.txt" >&2; fail "the example did not build"; }
  library="$run/examples/avr-voices/songlib.dat"
  arguments=""
  names=""
  while read -r name voices; do
    listings=""
    for voice in $voices; do
      list_voice "$voice" "$@" >"$run/$voice.txt" || fail "no note listing of $voice"
      listings="${listings:+$listings,}$run/$voice.txt"
    done
    arguments="$arguments $listings"
    names="$names$name
"
  done <<EOF
$songs
EOF
  # shellcheck disable=SC2086 # one song a word
  "$harness" --label "$label" --serial "$run/serial.txt" --limit "3=$timer2_limit" \
    --cpu-limit "$cpu_limit" "$run/examples/avr-voices/firmware.elf" $arguments ||
    fail "$label: the songs were not played as their listings say"
  [ "$(cat "$run/serial.txt")
" = "$names" ] || fail "$label: the serial port showed '$(cat "$run/serial.txt")', not the names"
}

start=$(date +%s.%N)
play "$source/examples/voices/data" "examples/voices" "duet duet.1.h duet.2.h
trio trio.1.h trio.2.h trio.3.h" "$@"

# Songs of the test's own: two voices holding B7, the top of octave 7, where the compare
# interrupts come most often; every note of octaves 4 to 7 in each voice, in three orders;
# pauses and repeated notes (each tone and pause starts with a mark), dotted notes, and
# voices that end apart; a song of no group; and four voices, of which the three voices play
# the first two and the bass.
mkdir -p "$work/songs"
up=""
for octave in 4 5 6 7; do
  for note in c c# d d# e f f# g g# a a# b; do up="$up$note$octave,"; done
done
up=${up%,}
down=$(echo "$up" | tr ',' '\n' | tac | paste -sd, -)
middle=$(echo "$up" | tr ',' '\n' | awk 'NR > 24' | paste -sd, -),$(echo "$up" | tr ',' '\n' |
  awk 'NR <= 24' | paste -sd, -)
song() { printf 'const char %s[] PROGMEM =\n"%s";\n' "$(echo "$1" | tr '.' '_')" "$2" \
  >"$work/songs/$1.h"; echo "$1.h" >>"$work/songs/!flist"; }
song top.1 "top:d=1,o=7,b=120:b,b"
song top.2 "top:d=1,o=7,b=120:b,b"
song scale.1 "scale:d=16,b=120:$up"
song scale.2 "scale:d=16,b=120:$down"
song scale.3 "scale:d=16,b=120:$middle"
song rests.1 "rests:d=8,o=5,b=180:c,c,p,c,4e.,e,p,16g,16g,16p,16g,2c6"
song rests.2 "rests:d=4,o=4,b=180:p,g,g,8p,8g,2c"
song rests.3 "rests:d=16,o=5,b=180:e,e,e,e,p,p,8g,8g,4p,4c,p,c,c,p,8e."
song solo "solo:d=8,o=6,b=140:c,e,g,e,2c"
song four.1 "four:d=4,o=6,b=150:e,d,c,d,2e"
song four.2 "four:d=4,o=5,b=150:g,g,e,g,2g"
song four.3 "four:d=4,o=5,b=150:c,b4,c,b4,2c"
song four.4 "four:d=2,o=4,b=150:c,g,c"
play "$work/songs" "the test's songs" "top top.1.h top.2.h
scale scale.1.h scale.2.h scale.3.h
rests rests.1.h rests.2.h rests.3.h
solo.h solo.h
four four.1.h four.2.h four.4.h" "$@"
end=$(date +%s.%N)
echo "avr_voices_test: built and simulated twice in $(awk "BEGIN { print $end - $start }") s"

# A player of one voice, examples/avr, on the library of examples/voices: each voice a song
# of its own, on pin 9, as its listing says.
one="$work/one_voice"
mkdir -p "$one/examples/avr" "$one/examples/voices" "$one/firmware/src"
cp "$source"/examples/avr/*.c "$source"/examples/avr/*.h "$source/examples/avr/Makefile" \
  "$one/examples/avr/"
cp -r "$source/examples/voices/data" "$one/examples/voices/"
cp "$source"/firmware/src/*.c "$source"/firmware/src/*.h "$one/firmware/src/"
make -s -C "$one/examples/avr" SONGLIB="$songlib" SONGS=../voices firmware.elf >"$one/build.txt" 2>&1 ||
  { cat "$one/build.txt" >&2; fail "examples/avr did not build with the songs of examples/voices"; }
listings=""
names=""
for voice in duet.1.h duet.2.h trio.1.h trio.2.h trio.3.h; do
  library="$one/examples/avr/songlib.dat"
  list_voice "$voice" "$@" >"$one/$voice.txt" || fail "no note listing of $voice"
  listings="$listings $one/$voice.txt"
  names="$names$("$songlib" cat "$voice" "$one/examples/avr/songlib.dat" | sed -e 's/:.*//')
"
done
# shellcheck disable=SC2086 # one listing a word
"$pin_harness" --label "a player of one voice, each voice a song" --serial "$one/serial.txt" \
  "$one/examples/avr/firmware.elf" $listings ||
  fail "the player of one voice did not play each voice as its listing says"
[ "$(cat "$one/serial.txt")
" = "$names" ] || fail "the player of one voice showed '$(cat "$one/serial.txt")', not the names"

/usr/bin/python3 "$source/tests/firmware/avr_voices_sizes.py" "$source" ||
  fail "the sizes could not be measured"
