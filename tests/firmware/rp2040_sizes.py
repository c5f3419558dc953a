#!/usr/bin/python3
"""The firmware side's flash, static RAM and stack on the RP2040's Cortex-M0+
(arm-none-eabi-gcc -mcpu=cortex-m0plus -Os), as avr_sizes.py gives them on the ATmega328P: the
reader alone, then with the notation core and its byte sources, the player with a callback back
end, and the PWM back end. Measured and printed, not judged.

Flash and RAM are the sizes (arm-none-eabi-nm) of what the linker keeps of the library's files
and of libgcc in a program that calls every function of the API; RAM is .data and .bss. Stack
is the deepest chain of calls from an API function, the frames as -fstack-usage gives them
(libgcc's counted from their pushes); a frame holds its return address. An indirect call (the
byte source, the back end) counts the deepest of its targets.

usage: rp2040_sizes.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

CPU = ["-mcpu=cortex-m0plus", "-mthumb"]
CFLAGS = CPU + ["-std=c99", "-Os", "-g", "-ffreestanding", "-ffunction-sections",
                "-fdata-sections", "-fstack-usage", "-DSONGLIB_RP2040"]

# What each program calls: the library's API, with arguments from a volatile the compiler
# cannot see through, so that the linker keeps it all.
READER = """
  songlib lib; songlib_song song; uint8_t byte; char text[4]; uint16_t copied;
  text[0] = (char)source; text[1] = 0;
  songlib_open_memory(&lib, (const uint8_t*)text, source);
  songlib_open_progmem(&lib, (const uint8_t*)text, source);
  songlib_open_reader(&lib, 0, 0, source);
  sink = songlib_count(&lib);
  songlib_song_at(&lib, (uint8_t)source, &song);
  songlib_find(&lib, text, &song);
  songlib_read_text(&lib, &song, text, sizeof text, &copied);
  songlib_next_byte(&lib, &song, &byte);
"""
CORE = READER + """
  { songlib_notation notation; songlib_note note; songlib_song_source song_source;
    songlib_memory_source memory;
    songlib_memory_source_init(&memory, text, source);
    songlib_progmem_source_init(&memory, text, source);
    songlib_song_source_init(&song_source, &lib, &song);
    songlib_notation_begin(&notation, songlib_song_source_next, &song_source);
    songlib_notation_begin(&notation, songlib_memory_source_next, &memory);
    songlib_notation_next(&notation, &note);
    sink = (uint32_t)songlib_notation_time_us(&notation);
    sink = songlib_notation_frequency_chz((int8_t)source, (uint8_t)source); }
"""
PLAYER = CORE + """
  { songlib_tone_output output; songlib_player player; char name[8];
    songlib_tone_output_callback(&output, tone, 0);
    PLAYER_OUTPUT
    songlib_player_init(&player, &output);
    songlib_player_load(&player, &lib, &song);
    songlib_player_play(&player, source);
    songlib_player_start(&player, &lib, &song, source);
    songlib_player_set_loop(&player, (uint8_t)source);
    sink = songlib_player_update(&player, source);
    sink = (uint32_t)songlib_player_last_status(&player);
    sink = songlib_player_playing(&player);
    sink = songlib_player_next_us(&player);
    sink = songlib_player_name(&player, name, sizeof name);
    songlib_player_stop(&player); }
"""
PWM = PLAYER.replace("PLAYER_OUTPUT",
                     "songlib_rp2040_pwm_output_init(&pwm, &output, 15, 125000000);")
PLAYER = PLAYER.replace("PLAYER_OUTPUT", "")

PLAYER_FILES = ["songlib_reader.c", "songlib_notation.c", "songlib_byte_source.c",
                "songlib_player.c", "songlib_tone_output.c"]
PROGRAMS = [
    ("the reader", ["songlib_reader.c"], READER),
    ("+ the notation core and its byte sources",
     ["songlib_reader.c", "songlib_notation.c", "songlib_byte_source.c"], CORE),
    ("+ the player, with a callback back end", PLAYER_FILES, PLAYER),
    ("+ the PWM back end", PLAYER_FILES + ["songlib_rp2040_pwm.c"], PWM),
]
# The API functions whose stack is shown, and what an indirect call in each file may reach.
ENTRY_POINTS = ["songlib_find", "songlib_notation_next", "songlib_player_load",
                "songlib_player_update"]
INDIRECT_TARGETS = {
    "songlib_notation.c": [("songlib_byte_source.c", "songlib_song_source_next"),
                           ("songlib_byte_source.c", "songlib_memory_source_next")],
    # The back ends, and the program's callbacks, which do next to nothing.
    "songlib_player.c": [("program.c", "tone"), ("songlib_rp2040_pwm.c", "tone")],
}
HEADER = """#include <stddef.h>
#include "songlib_player.h"
#include "songlib_rp2040_pwm.h"
volatile uint32_t sink, source;
static void tone(void* context, uint8_t pitch, uint8_t ahead) {
  (void)context; sink = (uint32_t)pitch + ahead; }
songlib_rp2040_pwm pwm;
void* memcpy(void* to, const void* from, size_t count) {
  char* t = to; const char* f = from; while (count--) *t++ = *f++; return to; }
void* memset(void* to, int value, size_t count) {
  char* t = to; while (count--) *t++ = (char)value; return to; }
int main(void) {
  if (source) {
"""
FOOTER = "  }\n  return 0;\n}\n"
# The measuring program's own.
PROGRAM_SYMBOLS = {"main", "tone", "pwm", "sink", "source", "memcpy", "memset"}


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("rp2040_sizes: %s: %s" % (" ".join(command), result.stderr.strip()))
    return result.stdout


def symbols(elf, cwd):
    """(name, size, type, file) of each symbol with a size."""
    found = []
    for line in run(["arm-none-eabi-nm", "-S", "-l", "--defined-only", elf], cwd).splitlines():
        match = re.match(r"([0-9a-f]+) ([0-9a-f]+) (\w) (\S+)(?:\s+(\S+):\d+)?", line)
        if match:
            found.append((match.group(4), int(match.group(2), 16), match.group(3),
                          os.path.basename(match.group(5)) if match.group(5) else None))
    return found


def functions(elf, cwd):
    """Each function of the disassembly: its name, file, frame (pushes and sp), calls and
    whether it calls indirectly; keyed by address, since static names repeat across files."""
    found, current = {}, None
    for line in run(["arm-none-eabi-objdump", "-d", "-l", elf], cwd).splitlines():
        start = re.match(r"([0-9a-f]+) <([^>]+)>:", line)
        if start:
            current = {"name": start.group(2), "file": None, "frame": 0, "calls": set(),
                       "indirect": False}
            found[int(start.group(1), 16)] = current
            continue
        if current is None:
            continue
        where = re.match(r"(/\S+\.c):\d+", line)
        if where and current["file"] is None:
            current["file"] = os.path.basename(where.group(1))
        instruction = re.match(r"\s+[0-9a-f]+:\s+(?:[0-9a-f]{4} ?){1,2}\s+([\w.]+)\s*(.*)", line)
        if not instruction:
            continue
        op, operands = instruction.groups()
        # libgcc's frames, which no .su file gives: its pushes and the room it makes.
        if op == "push":
            current["frame"] += 4 * len(operands.split(","))
        elif op == "sub" and operands.startswith("sp,"):
            current["frame"] += int(re.search(r"#(\d+)", operands).group(1))
        if op in ("bl", "b", "b.n", "b.w"):
            target = re.search(r"<([^>+]+)>", operands)
            if target and target.group(1) != current["name"]:
                current["calls"].add(target.group(1))
        if op == "blx" or (op == "bx" and not operands.startswith("lr")):
            current["indirect"] = True
    return found


def frames(work):
    """(file, function) -> bytes, from the .su files."""
    sizes = {}
    for name in os.listdir(work):
        if name.endswith(".su"):
            for line in open(os.path.join(work, name)):
                where, size, _ = line.split("\t")
                file, _, _, function = where.split(":")
                sizes[(os.path.basename(file), function)] = int(size)
    return sizes


def deepest(functions_at, frame_of, entry):
    by_name, by_file = {}, {}
    for function in functions_at.values():
        by_name.setdefault(function["name"], []).append(function)
        by_file[(function["file"], function["name"])] = function

    def depth(function, seen):
        key = id(function)
        if key in seen:
            sys.exit("rp2040_sizes: %s calls itself" % function["name"])
        own = frame_of.get((function["file"], function["name"]), function["frame"])
        callees = [callee for name in function["calls"] for callee in by_name.get(name, [])]
        if function["indirect"]:
            callees += [by_file[target] for target in INDIRECT_TARGETS.get(function["file"], [])
                        if target in by_file]
        return own + max([depth(callee, seen | {key}) for callee in callees] or [0])

    candidates = by_name.get(entry, [])
    return max(depth(function, frozenset()) for function in candidates) if candidates else None


def type_size(firmware, work, name):
    """sizeof(name) on the Cortex-M0+, from an object of that type."""
    with open(os.path.join(work, "size.c"), "w") as program:
        program.write('#include "songlib_player.h"\n#include "songlib_rp2040_pwm.h"\n'
                      "%s object;\n" % name)
    run(["arm-none-eabi-gcc"] + CPU + ["-std=c99", "-DSONGLIB_RP2040", "-fno-common", "-I",
                                       firmware, "-c", "size.c", "-o", "size.o"], work)
    for line in run(["arm-none-eabi-nm", "-S", "size.o"], work).splitlines():
        fields = line.split()
        if fields[-1] == "object":
            return int(fields[1], 16)
    sys.exit("rp2040_sizes: no size for %s" % name)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: rp2040_sizes.py SOURCE_DIR")
    firmware = os.path.join(os.path.abspath(sys.argv[1]), "firmware", "src")
    version = run(["arm-none-eabi-gcc", "-dumpversion"], ".").strip()
    print("the firmware side on the RP2040's Cortex-M0+, arm-none-eabi-gcc %s -Os:" % version)
    print("  %-44s %6s %5s  %s" % ("", "flash", "RAM", "deepest stack"))
    with tempfile.TemporaryDirectory() as work:
        for label, sources, body in PROGRAMS:
            for source in sources:
                run(["arm-none-eabi-gcc"] + CFLAGS + ["-I", firmware, "-c",
                                                      os.path.join(firmware, source), "-o",
                                                      source + ".o"], work)
            with open(os.path.join(work, "program.c"), "w") as program:
                program.write(HEADER + body + FOOTER)
            run(["arm-none-eabi-gcc"] + CFLAGS + ["-I", firmware, "-c", "program.c", "-o",
                                                  "program.o"], work)
            elf = "program.elf"
            run(["arm-none-eabi-gcc"] + CPU + ["-nostdlib", "-Wl,--gc-sections", "-Wl,-e,main",
                                               "-o", elf, "program.o"] +
                [source + ".o" for source in sources] + ["-lgcc"], work)
            flash = ram = 0
            for name, size, kind, file in symbols(elf, work):
                # The library's own, and libgcc's arithmetic that it pulls in.
                ours = name not in PROGRAM_SYMBOLS and (
                    file in sources or (file is None and name.startswith("__") and kind in "Tt"))
                if not ours:
                    continue
                if kind in "TtRr":
                    flash += size
                elif kind in "Dd":
                    flash += size
                    ram += size
                elif kind in "Bb":
                    ram += size
            functions_at = functions(elf, work)
            frame_of = frames(work)
            stacks = []
            for entry in ENTRY_POINTS:
                depth = deepest(functions_at, frame_of, entry)
                if depth is not None:
                    stacks.append("%s %d" % (entry, depth))
            print("  %-44s %6d %5d  %s" % (label, flash, ram, ", ".join(stacks)))
        print("  the caller holds a songlib of %d bytes, a songlib_song of %d, a songlib_notation"
              " of %d, a songlib_player of %d (with its notation) and a songlib_rp2040_pwm of %d"
              % tuple(type_size(firmware, work, name) for name in
                      ["songlib", "songlib_song", "songlib_notation", "songlib_player",
                       "songlib_rp2040_pwm"]))


if __name__ == "__main__":
    main()
