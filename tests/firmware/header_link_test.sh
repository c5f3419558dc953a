#!/bin/sh
# The header of `songlib header --array` and `--progmem`, and of their `--used-slots` form, in
# projects of two source files, each including it, one defining the library: in C, in C++ and
# in both mixed, built with the host's gcc and g++ and, where they are installed, with avr-gcc
# and avr-g++ and run in simavr. Each program finds a song through the firmware reader and prints it, which must be
# the text `songlib cat` gives.
# usage: header_link_test.sh SONGLIB EXAMPLES_DIR READER_INCLUDES READER_SOURCES
# READER_INCLUDES and READER_SOURCES, the include folders and sources of the CMake target
# songlib_reader, are CMake lists (separated by ';') of absolute paths. The sources are built
# here for each compiler, so that the build's own flags (a sanitizer's) stay out.
set -eu
songlib=$1
examples=$2
reader_includes=$3
reader_sources=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "header_link_test: $*" >&2; exit 1; }

includes=
old_ifs=$IFS
IFS=';'
for folder in $reader_includes; do includes="$includes -I$folder"; done
IFS=$old_ifs

"$songlib" pack -C "$examples/classics" -o "$work/songlib.dat" || fail "cannot pack the examples"
expected=$("$songlib" cat march.h "$work/songlib.dat")
"$songlib" header --array "$work/songlib.dat" >"$work/array.h"
"$songlib" header --progmem "$work/songlib.dat" >"$work/progmem.h"
# The used-slots form, which the reader reads the same.
"$songlib" header --used-slots "$work/songlib.dat" >"$work/array_used.h"
"$songlib" header --progmem --used-slots "$work/songlib.dat" >"$work/progmem_used.h"

# The file that defines the library, and the main file, which only declares it.
cat >"$work/use.h" <<'EOF'
#ifdef __cplusplus
extern "C" {
#endif
const unsigned char* library_bytes(void);
#ifdef __cplusplus
}
#endif
EOF
cat >"$work/defining.c" <<'EOF'
#define SONGLIB_DATA_DEFINE
#include "songlib.h"
#include "use.h"
const unsigned char* library_bytes(void) { return songlib_data; }
EOF
cat >"$work/host_main.c" <<'EOF'
#include <stdio.h>
#include "songlib.h"
#include "songlib_reader.h"
#include "use.h"
int main(void) {
  songlib lib;
  songlib_song song;
  char text[256];
  if (library_bytes() != songlib_data) return 3;
  if (songlib_open_memory(&lib, songlib_data, SONGLIB_DATA_SIZE) != SONGLIB_OK) return 1;
  if (songlib_find(&lib, "March.h", &song) != SONGLIB_OK) return 2;
  if (songlib_read_text(&lib, &song, text, sizeof text, NULL) != SONGLIB_OK) return 4;
  puts(text);
  return 0;
}
EOF
cat >"$work/avr_main.c" <<'EOF'
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include "songlib.h"
#include "songlib_reader.h"
#include "use.h"
static void put(uint8_t byte) {
  while (!(UCSR0A & (1 << UDRE0))) {
  }
  UDR0 = byte;
}
int main(void) {
  songlib lib;
  songlib_song song;
  uint8_t byte;
  UBRR0 = F_CPU / 16 / 9600 - 1;
  UCSR0B = 1 << TXEN0;
  UCSR0C = 1 << UCSZ01 | 1 << UCSZ00;
  if (library_bytes() == songlib_data &&
      songlib_open_progmem(&lib, songlib_data, SONGLIB_DATA_SIZE) == SONGLIB_OK &&
      songlib_find(&lib, "March.h", &song) == SONGLIB_OK) {
    while (songlib_next_byte(&lib, &song, &byte) == SONGLIB_OK) put(byte);
  }
  put('\n');
  while (!(UCSR0A & (1 << TXC0))) {
  }
  cli();
  sleep_cpu();
  return 0;
}
EOF

# The reader's objects, built by `${1}gcc` with the flags that follow, into $objects.
build_reader() {
  prefix=$1
  shift
  objects=
  IFS=';'
  for source in $reader_sources; do
    IFS=$old_ifs
    case $source in
      *.c)
        object="$work/${prefix}reader_$(basename "$source" .c).o"
        ${prefix}gcc -std=c99 "$@" $includes -c "$source" -o "$object" ||
          fail "${prefix}gcc: $source does not compile"
        objects="$objects $object"
        ;;
    esac
  done
  IFS=$old_ifs
}

# A project in `dir` of the main file and the defining file, each in C or C++ (c or cc).
project() {
  dir=$1 header=$2 main=$3 main_language=$4 defining_language=$5
  mkdir -p "$dir"
  cp "$work/$header" "$dir/songlib.h"
  cp "$work/use.h" "$dir/"
  cp "$work/$main" "$dir/main.$main_language"
  cp "$work/defining.c" "$dir/defining.$defining_language"
}

compiler_for() {  # language, prefix ("" or "avr-")
  if [ "$1" = c ]; then echo "${2}gcc -std=c99"; else echo "${2}g++ -std=c++11"; fi
}

build_reader "" -Wall -Wextra -Werror -pedantic
for languages in "c c array.h" "cc cc array.h" "c cc array.h" "cc c array.h" "c cc array_used.h"; do
  set -- $languages
  dir="$work/host-$1-$2-$3"
  project "$dir" "$3" host_main.c "$1" "$2"
  $(compiler_for "$1" "") -Wall -Wextra -Werror $includes -c "$dir/main.$1" -o "$dir/main.o" ||
    fail "host: main.$1 does not compile"
  $(compiler_for "$2" "") -Wall -Wextra -Werror $includes -c "$dir/defining.$2" \
    -o "$dir/defining.o" || fail "host: defining.$2 does not compile"
  linker=gcc
  if [ "$1" = cc ] || [ "$2" = cc ]; then linker=g++; fi
  $linker -o "$dir/program" "$dir/main.o" "$dir/defining.o" $objects ||
    fail "host: main.$1 and defining.$2 do not link"
  shown=$("$dir/program") || fail "host: main.$1 and defining.$2: the program failed"
  [ "$shown" = "$expected" ] || fail "host: main.$1 and defining.$2 ($3) printed '$shown'"
done
echo "header_link_test: gcc and g++: the song read back through the reader"

if ! command -v avr-gcc >/dev/null || ! command -v avr-g++ >/dev/null ||
  ! command -v simavr >/dev/null; then
  echo "header_link_test: avr-gcc, avr-g++ or simavr not installed: the AVR builds are not tested"
  exit 0
fi
avr="-mmcu=atmega328p -DF_CPU=16000000UL -Os -Wall -Wextra -Werror"
build_reader avr- $avr
for languages in "c c progmem.h" "cc cc progmem.h" "c cc progmem.h" "cc c progmem_used.h"; do
  set -- $languages
  dir="$work/avr-$1-$2-$3"
  project "$dir" "$3" avr_main.c "$1" "$2"
  $(compiler_for "$1" avr-) $avr $includes -c "$dir/main.$1" -o "$dir/main.o" ||
    fail "avr: main.$1 does not compile"
  $(compiler_for "$2" avr-) $avr $includes -c "$dir/defining.$2" -o "$dir/defining.o" ||
    fail "avr: defining.$2 does not compile"
  linker=avr-gcc
  if [ "$1" = cc ] || [ "$2" = cc ]; then linker=avr-g++; fi
  $linker -mmcu=atmega328p -o "$dir/firmware.elf" "$dir/main.o" "$dir/defining.o" $objects ||
    fail "avr: main.$1 and defining.$2 do not link"
  timeout 60 simavr -m atmega328p -f 16000000 "$dir/firmware.elf" >/dev/null 2>"$dir/serial.txt" ||
    fail "avr: simavr did not end: $(cat "$dir/serial.txt")"
  # simavr shows the serial output coloured, and the final line break as a dot.
  shown=$(sed -e 's/\x1b\[[0-9;]*m//g' "$dir/serial.txt" | head -n 1)
  [ "$shown" = "$expected." ] || fail "avr: main.$1 and defining.$2 ($3) printed '$shown'"
done
echo "header_link_test: avr-gcc and avr-g++: the song read back in simavr"
