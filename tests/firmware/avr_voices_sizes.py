#!/usr/bin/python3
"""The flash, static RAM and state of the player of several voices and its back ends on an
ATmega328P (avr-gcc -Os, gc-sections), printed. Flash is every byte the linker keeps of each
library file and of the libgcc routines they pull in, program-memory tables included, summed
from the link map; the programs play a library's group of voices without blocking, through
Timer1's two voices alone and with Timer2 for a third. State is what the caller holds (the
Timer2 back end holds none).

usage: avr_voices_sizes.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

MCU = ["-mmcu=atmega328p", "-DF_CPU=16000000UL"]
CFLAGS = MCU + ["-std=c99", "-Os", "-ffunction-sections", "-fdata-sections"]
SOURCES = ["songlib_reader.c", "songlib_notation.c", "songlib_byte_source.c", "songlib_voices.c",
           "songlib_ensemble.c", "songlib_voice_output.c", "songlib_tone_output.c",
           "songlib_timer1_voices.c", "songlib_timer2.c"]
# A group of a library in program memory, played to its end; GPIOR1 stands for the clock, so
# that the compiler keeps it all.
PROGRAM = """#include <avr/io.h>
#include <avr/pgmspace.h>
#include "songlib_ensemble.h"
#include "songlib_timer1_voices.h"
#include "songlib_timer2.h"
SONGLIB_TIMER1_VOICES_INTERRUPTS
static const uint8_t data[16] PROGMEM = {0};
songlib_timer1_voices timer1;
songlib_ensemble_voice voices[COUNT];
songlib_ensemble ensemble;
int main(void) {
  songlib lib; songlib_tone_output third; songlib_voice_output output;
  THIRD
  songlib_ensemble_init(&ensemble, voices, COUNT, &output);
  if (songlib_open_progmem(&lib, data, sizeof data) == SONGLIB_OK &&
      songlib_ensemble_load_group(&ensemble, &lib, "duet") == SONGLIB_ENSEMBLE_OK) {
    songlib_ensemble_play(&ensemble, GPIOR1);
    while (songlib_ensemble_playing(&ensemble)) songlib_ensemble_update(&ensemble, GPIOR1);
  }
  return 0;
}
"""
JOBS = [
    ("two voices of a library on Timer1 (pins 9, 10)", 2,
     "(void)third; songlib_timer1_voices_output_init(&timer1, 0, &output);"),
    ("three voices: Timer1's two and Timer2 (pins 9, 10, 11)", 3,
     "songlib_timer2_output_init(&third);"
     " songlib_timer1_voices_output_init(&timer1, &third, &output);"),
]
TYPES = ["songlib_ensemble", "songlib_ensemble_voice", "songlib_timer1_voices"]
LIBGCC = "libgcc.a("


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("avr_voices_sizes: %s: %s" % (" ".join(command), result.stderr.strip()))
    return result.stdout


def kept(map_path, objects):
    """(flash by file, RAM) that the link map says was kept of `objects` and of libgcc."""
    flash, ram, output, pending = {}, 0, None, False
    started = False
    for line in open(map_path):
        if line.startswith("Linker script and memory map"):
            started = True
        if not started:
            continue
        top = re.match(r"^(\.\w+)\s", line)
        if top:
            output = top.group(1)
        whole = re.match(r"^ (\.\S+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)", line)
        rest = re.match(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)", line)
        if whole:
            size, source = int(whole.group(2), 16), whole.group(3)
        elif pending and rest:
            size, source = int(rest.group(1), 16), rest.group(2)
        else:
            pending = re.match(r"^ (\.\S+)\s*$", line) is not None
            continue
        pending = False
        name = os.path.basename(source)
        if size == 0 or (name not in objects and LIBGCC not in source):
            continue
        if source.endswith("_clear_bss.o)") or source.endswith("_copy_data.o)"):
            continue
        key = "libgcc" if LIBGCC in source else name[:-len(".o")]
        if output in (".text", ".data"):
            flash[key] = flash.get(key, 0) + size
        if output in (".data", ".bss"):
            ram += size
    return flash, ram


def type_size(firmware, work, name):
    with open(os.path.join(work, "size.c"), "w") as program:
        program.write('#include "songlib_ensemble.h"\n#include "songlib_timer1_voices.h"\n'
                      '#include "songlib_timer2.h"\n%s object;\n' % name)
    run(["avr-gcc"] + MCU + ["-std=c99", "-I", firmware, "-c", "size.c", "-o", "size.o"], work)
    for line in run(["avr-nm", "-S", "size.o"], work).splitlines():
        fields = line.split()
        if fields[-1] == "object":
            return int(fields[1], 16)
    sys.exit("avr_voices_sizes: no size for %s" % name)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: avr_voices_sizes.py SOURCE_DIR")
    firmware = os.path.join(os.path.abspath(sys.argv[1]), "firmware", "src")
    with tempfile.TemporaryDirectory() as work:
        for source in SOURCES:
            run(["avr-gcc"] + CFLAGS + ["-I", firmware, "-c", os.path.join(firmware, source),
                                        "-o", source[:-2] + ".o"], work)
        sizes = {name: type_size(firmware, work, name) for name in TYPES}
        for label, voices, third in JOBS:
            with open(os.path.join(work, "program.c"), "w") as program:
                program.write(PROGRAM.replace("COUNT", str(voices)).replace("THIRD", third))
            run(["avr-gcc"] + CFLAGS + ["-I", firmware, "-c", "program.c", "-o", "program.o"],
                work)
            run(["avr-gcc"] + MCU + ["-Wl,--gc-sections", "-Wl,-Map=program.map", "-o",
                                     "program.elf", "program.o"] +
                [source[:-2] + ".o" for source in SOURCES], work)
            flash, ram = kept(os.path.join(work, "program.map"),
                              {source[:-2] + ".o" for source in SOURCES})
            state = (sizes["songlib_ensemble"] + voices * sizes["songlib_ensemble_voice"] +
                     sizes["songlib_timer1_voices"])
            print("avr_voices_sizes: %s: %d B of code and tables (%s); %d B of state (the ensemble"
                  " %d, %d voices of %d, Timer1's %d%s) and %d B of static RAM (the interrupts')" % (
                      label, sum(flash.values()),
                      ", ".join("%s %d" % item for item in
                                sorted(flash.items(), key=lambda item: -item[1])),
                      state, sizes["songlib_ensemble"], voices, sizes["songlib_ensemble_voice"],
                      sizes["songlib_timer1_voices"],
                      ", Timer2's none" if voices > 2 else "", ram))


if __name__ == "__main__":
    main()
