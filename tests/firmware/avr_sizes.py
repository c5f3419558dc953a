#!/usr/bin/python3
"""The firmware side's flash, static RAM, state and stack on an ATmega328P (avr-gcc -Os,
gc-sections), and the issue's targets beside them. Measured and printed, not judged.

Flash is every byte the linker keeps of the library's files and of the libgcc routines they
pull in, program-memory tables included, summed from the link map; RAM is their .data and
.bss. The parts are programs that call every function of the API; the two targets are
programs that do one job: a song in program memory played through Timer1 without blocking,
and a song of a library played the same way. State is what the caller holds for that job (the
player and the back end; the library has no static RAM). Stack is the deepest chain of calls
from an API function, the frames as -fstack-usage gives them (libgcc's counted from their
pushes), with two bytes of return address per call; an indirect call (a byte function, a back
end, a callback) counts the deepest of its targets.

usage: avr_sizes.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

MCU = ["-mmcu=atmega328p", "-DF_CPU=16000000UL"]
CFLAGS = MCU + ["-std=c99", "-Os", "-g", "-ffunction-sections", "-fdata-sections", "-fstack-usage"]
RETURN_ADDRESS = 2
# The targets.
SONG_CODE_TARGET = 1300
SONG_STATE_TARGET = 32
LIBRARY_CODE_TARGET = 2048
STACK_TARGET = 64

# What each program calls, behind a volatile register the compiler cannot see through, so
# that the linker keeps it all.
READER = """
  songlib lib; songlib_song song; uint8_t byte; char text[4]; uint16_t copied;
  text[0] = (char)GPIOR1; text[1] = 0;
  songlib_open_memory(&lib, (const uint8_t*)text, GPIOR1);
  songlib_open_progmem(&lib, (const uint8_t*)text, GPIOR1);
  songlib_open_reader(&lib, card_read, 0, GPIOR1);
  GPIOR2 = songlib_count(&lib);
  songlib_song_at(&lib, GPIOR1, &song);
  songlib_find(&lib, text, &song);
  songlib_read_text(&lib, &song, text, sizeof text, &copied);
  songlib_next_byte(&lib, &song, &byte);
  songlib_read_bytes(&lib, GPIOR1, &byte, 1);
"""
CORE = READER + """
  { songlib_notation notation; songlib_note note; songlib_written_note written;
    songlib_song_source source;
    songlib_memory_source memory;
    songlib_memory_source_init(&memory, text, GPIOR1);
    songlib_progmem_source_init(&memory, text, GPIOR1);
    songlib_song_source_init(&source, &lib, &song);
    songlib_notation_begin(&notation, songlib_song_source_next, &source);
    songlib_notation_begin(&notation, songlib_memory_source_next, &memory);
    songlib_notation_begin(&notation, songlib_string_next, text);
    songlib_notation_begin(&notation, songlib_progmem_string_next, text);
    songlib_notation_begin_bytes(&notation, text, GPIOR1, GPIOR1);
    songlib_notation_next(&notation, &note);
    songlib_notation_read(&notation, &written);
    songlib_notation_time(&notation, GPIOR1);
    songlib_notation_restart(&notation);
    GPIOR2 = (uint8_t)songlib_notation_byte(&notation, GPIOR1);
    GPIOR2 = songlib_notation_name(&notation, text, sizeof text);
    GPIOR2 = (uint8_t)songlib_notation_time_us(&notation);
    GPIOR2 = (uint8_t)songlib_notation_frequency_chz((int8_t)GPIOR1, GPIOR1); }
"""
PLAYER = CORE + """
  { songlib_tone_output output; songlib_player player; char name[8];
    songlib_tone_output_callback(&output, my_tone, 0);
    PLAYER_OUTPUT
    songlib_player_init(&player, &output);
    songlib_player_load(&player, &lib, &song);
    songlib_player_load_progmem(&player, text);
    songlib_player_load_text(&player, songlib_string_next, text);
    songlib_player_play(&player, GPIOR1);
    songlib_player_start(&player, &lib, &song, GPIOR1);
    songlib_player_set_loop(&player, GPIOR1);
    GPIOR2 = songlib_player_update(&player, GPIOR1);
    GPIOR2 = songlib_player_playing(&player);
    GPIOR2 = (uint8_t)songlib_player_last_status(&player);
    GPIOR2 = (uint8_t)songlib_player_next_us(&player);
    GPIOR2 = songlib_player_name(&player, name, sizeof name);
    songlib_player_stop(&player); }
"""
TIMER1 = PLAYER.replace("PLAYER_OUTPUT", "songlib_timer1_output_init(&output);")
PLAYER = PLAYER.replace("PLAYER_OUTPUT", "")

# The two jobs of the targets: played without blocking, from the caller's clock.
PROGMEM_SONG = """
  { static const char melody[] PROGMEM = "melody:d=8,o=5,b=140:c,e,g";
    songlib_tone_output output; songlib_player player;
    songlib_timer1_output_init(&output);
    songlib_player_init(&player, &output);
    songlib_player_load_progmem(&player, melody);
    songlib_player_play(&player, GPIOR1);
    while (songlib_player_playing(&player)) songlib_player_update(&player, GPIOR1); }
"""
LIBRARY_SONG = """
  { static const uint8_t data[16] PROGMEM = {0};
    songlib lib; songlib_song song; songlib_tone_output output; songlib_player player;
    songlib_timer1_output_init(&output);
    songlib_player_init(&player, &output);
    if (songlib_open_progmem(&lib, data, sizeof data) == SONGLIB_OK && songlib_count(&lib) > 0 &&
        songlib_song_at(&lib, 0, &song) == SONGLIB_OK &&
        songlib_player_load(&player, &lib, &song) == SONGLIB_PLAYER_OK) {
      songlib_player_play(&player, GPIOR1);
      while (songlib_player_playing(&player)) songlib_player_update(&player, GPIOR1);
    } }
"""

ALL_SOURCES = ["songlib_reader.c", "songlib_notation.c", "songlib_byte_source.c",
               "songlib_player.c", "songlib_tone_output.c", "songlib_timer1.c"]
PARTS = [
    ("the reader", ALL_SOURCES[:1], READER),
    ("+ the notation core and its byte sources", ALL_SOURCES[:3], CORE),
    ("+ the player, with a callback back end", ALL_SOURCES[:5], PLAYER),
    ("+ the Timer1 back end", ALL_SOURCES, TIMER1),
]
# The API functions whose stack is shown, and what an indirect call in each file may reach.
ENTRY_POINTS = ["songlib_find", "songlib_open_reader", "songlib_notation_next",
                "songlib_player_load", "songlib_player_load_progmem", "songlib_player_update"]
INDIRECT_TARGETS = {
    "songlib_notation.c": [("songlib_byte_source.c", "songlib_song_source_next"),
                           ("songlib_byte_source.c", "songlib_memory_source_next"),
                           ("songlib_byte_source.c", "songlib_string_next"),
                           ("songlib_byte_source.c", "songlib_progmem_string_next"),
                           ("songlib_player.c", "unreadable")],
    # The program's read callback, which does next to nothing.
    "songlib_reader.c": [("program.c", "card_read")],
    "songlib_byte_source.c": [("program.c", "card_read")],
    # The back ends, and the program's callbacks.
    "songlib_player.c": [("program.c", "my_tone"), ("songlib_timer1.c", "tone")],
}
HEADER = """#include <avr/io.h>
#include <avr/pgmspace.h>
#include "songlib_player.h"
#include "songlib_timer1.h"
static void my_tone(void* context, uint8_t pitch, uint8_t ahead) {
  (void)context; GPIOR2 = (uint8_t)(pitch + ahead); }
static int card_read(void* context, uint32_t offset, uint8_t* dest, uint16_t count) {
  (void)context; (void)offset; dest[0] = GPIOR1; return count == 0; }
int main(void) {
  (void)my_tone; (void)card_read;
  if (GPIOR0) {
"""
FOOTER = "  }\n  return 0;\n}\n"
LIBGCC = "libgcc.a("


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("avr_sizes: %s: %s" % (" ".join(command), result.stderr.strip()))
    return result.stdout


def kept_bytes(map_path, library_objects, by_file=None):
    """(flash, RAM) of what the link map says was kept of the library's objects and of
    libgcc: input sections of .text (code and program-memory tables), .data (flash and RAM)
    and .bss (RAM). The flash of each object, libgcc's as one, goes into `by_file`."""
    flash = ram = 0
    output = None
    pending = None
    with open(map_path) as lines:
        started = False
        for line in lines:
            if line.startswith("Linker script and memory map"):
                started = True
            if not started:
                continue
            top = re.match(r"^(\.\w+)\s", line)
            if top:
                output = top.group(1)
            # An input section, on one line or with its name alone on the line before.
            whole = re.match(r"^ (\.\S+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)", line)
            name_only = re.match(r"^ (\.\S+)\s*$", line)
            rest = re.match(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)", line)
            if whole:
                size, source = int(whole.group(2), 16), whole.group(3)
            elif pending and rest:
                size, source = int(rest.group(1), 16), rest.group(2)
            else:
                pending = name_only is not None
                continue
            pending = False
            ours = os.path.basename(source) in library_objects or LIBGCC in source
            if not ours or size == 0:
                continue
            if source.endswith("_clear_bss.o)") or source.endswith("_copy_data.o)"):
                continue  # the C runtime's, in every program with data
            if output in (".text", ".data") and by_file is not None:
                name = "libgcc" if LIBGCC in source else os.path.basename(source)[:-len(".o")]
                by_file[name] = by_file.get(name, 0) + size
            if output == ".text":
                flash += size
            elif output == ".data":
                flash += size
                ram += size
            elif output == ".bss":
                ram += size
    return flash, ram


def functions(elf, cwd):
    """Each function of the disassembly: its name, file, pushes and frame, calls and whether it
    calls indirectly; keyed by address, since static names repeat across files."""
    found, current = {}, None
    for line in run(["avr-objdump", "-d", "-l", elf], cwd).splitlines():
        start = re.match(r"([0-9a-f]+) <([^>]+)>:", line)
        if start:
            current = {"name": start.group(2), "file": None, "pushes": 0, "calls": set(),
                       "tails": set(), "indirect": False, "body": False}
            found[int(start.group(1), 16)] = current
            continue
        if current is None:
            continue
        where = re.match(r"(/\S+\.c):\d+", line)
        if where and current["file"] is None:
            current["file"] = os.path.basename(where.group(1))
        instruction = re.match(r"\s+[0-9a-f]+:\s+(?:[0-9a-f]{2} )+\s*(\w+)\s*(.*)", line)
        if not instruction:
            continue
        op, operands = instruction.groups()
        if op == "push" and not current["body"]:
            current["pushes"] += 1
        else:
            current["body"] = True
        if op in ("call", "rcall", "jmp", "rjmp"):
            target = re.search(r"<([^>+]+)>", operands)
            if target and target.group(1) != current["name"]:
                current["calls" if op.endswith("call") else "tails"].add(target.group(1))
        if op in ("icall", "ijmp", "eicall", "eijmp"):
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
                sizes[(file, function)] = int(size)
    return sizes


def deepest(functions_at, frame_of, entry):
    by_name, by_file = {}, {}
    for function in functions_at.values():
        by_name.setdefault(function["name"], []).append(function)
        by_file[(function["file"], function["name"])] = function

    def depth(function, seen):
        """(bytes, the chain of names) of the deepest path from `function`, its return address
        included. A tail call (a jump to another function) leaves its frame behind first: the
        function jumped to takes the return address's place."""
        key = id(function)
        if key in seen:
            sys.exit("avr_sizes: %s calls itself" % function["name"])
        own = frame_of.get((function["file"], function["name"]), function["pushes"])
        callees = [callee for name in function["calls"] for callee in by_name.get(name, [])]
        if function["indirect"]:
            callees += [by_file[target] for target in INDIRECT_TARGETS.get(function["file"], [])
                        if target in by_file]
        below = max([depth(callee, seen | {key}) for callee in callees] or [(0, [])])
        deepest = (own + RETURN_ADDRESS + below[0], [function["name"]] + below[1])
        for name in function["tails"]:
            for target in by_name.get(name, []):
                jumped = depth(target, seen | {key})
                if jumped[0] > deepest[0]:
                    deepest = (jumped[0], [function["name"] + " (jumps to)"] + jumped[1])
        return deepest

    candidates = by_name.get(entry, [])
    return max(depth(function, frozenset()) for function in candidates) if candidates else None


def build(work, firmware, sources, body, byte_functions=True):
    """Links a program of `body` with `sources`; returns its flash, RAM, the stack and the
    deepest chain of each entry point, and the flash of each file. Without byte_functions the core's indirect call reaches
    no byte function: a text read straight from memory, as the player reads a library held
    there."""
    for source in sources:
        run(["avr-gcc"] + CFLAGS + ["-I", firmware, "-c", os.path.join(firmware, source),
                                    "-o", source + ".o"], work)
    with open(os.path.join(work, "program.c"), "w") as program:
        program.write(HEADER + body + FOOTER)
    run(["avr-gcc"] + CFLAGS + ["-I", firmware, "-c", "program.c", "-o", "program.o"], work)
    run(["avr-gcc"] + MCU + ["-Wl,--gc-sections", "-Wl,-Map=program.map", "-o", "program.elf",
                             "program.o"] + [source + ".o" for source in sources], work)
    by_file = {}
    flash, ram = kept_bytes(os.path.join(work, "program.map"), {s + ".o" for s in sources},
                            by_file)
    functions_at = functions("program.elf", work)
    frame_of = frames(work)
    stacks, chains = {}, {}
    saved = INDIRECT_TARGETS["songlib_notation.c"]
    if not byte_functions:
        INDIRECT_TARGETS["songlib_notation.c"] = []
    for entry in ENTRY_POINTS:
        found = deepest(functions_at, frame_of, entry)
        if found is not None:
            stacks[entry], chains[entry] = found
    INDIRECT_TARGETS["songlib_notation.c"] = saved
    return flash, ram, stacks, chains, by_file


# The program's own symbols, and the C runtime's, which no part of the library is.
NOT_THE_LIBRARY = re.compile(r"^(main|my_tone|card_read|melody\..*|data\..*|__vectors|__init|"
                             r"__do_\w+|__bad_interrupt|__vector_\w+|__trampolines_\w+|"
                             r"__ctors_\w+|__dtors_\w+|_exit|exit|__stop_program)$")


def function_sizes(work):
    """(name, bytes) of every function and table of the library and libgcc in program.elf,
    largest first."""
    sizes = []
    for line in run(["avr-nm", "-S", "--size-sort", "-t", "d", "program.elf"], work).splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[2] in "tTrR" and not NOT_THE_LIBRARY.match(fields[3]):
            sizes.append((fields[3], int(fields[1])))
    return sorted(sizes, key=lambda item: -item[1])


def type_size(firmware, work, name):
    """sizeof(name) on the AVR, from an object of that type."""
    with open(os.path.join(work, "size.c"), "w") as program:
        program.write('#include "songlib_player.h"\n%s object;\n' % name)
    run(["avr-gcc"] + MCU + ["-std=c99", "-I", firmware, "-c", "size.c", "-o", "size.o"], work)
    for line in run(["avr-nm", "-S", "size.o"], work).splitlines():
        fields = line.split()
        if fields[-1] == "object":
            return int(fields[1], 16)
    sys.exit("avr_sizes: no size for %s" % name)


def verdict(value, target):
    return "MET" if value <= target else "MISSED by %d" % (value - target)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: avr_sizes.py SOURCE_DIR")
    firmware = os.path.join(os.path.abspath(sys.argv[1]), "firmware", "src")
    version = run(["avr-gcc", "-dumpversion"], ".").strip()
    print("the firmware side on an ATmega328P, avr-gcc %s -Os, gc-sections, every byte counted"
          " (tables in program memory and libgcc included):" % version)
    print("  %-44s %6s %5s  %s" % ("", "flash", "RAM", "deepest stack"))
    deepest_of_all, deepest_chain = 0, []
    with tempfile.TemporaryDirectory() as work:
        for label, sources, body in PARTS:
            flash, ram, stacks, chains, _ = build(work, firmware, sources, body)
            for entry, depth in stacks.items():
                if depth > deepest_of_all:
                    deepest_of_all, deepest_chain = depth, chains[entry]
            print("  %-44s %6d %5d  %s" % (label, flash, ram, ", ".join(
                "%s %d" % item for item in stacks.items())))
        callback_frame = frames(work).get(("program.c", "card_read"), 0) + RETURN_ADDRESS
        sizes = {name: type_size(firmware, work, name) for name in
                 ["songlib", "songlib_song", "songlib_notation", "songlib_note", "songlib_player",
                  "songlib_tone_output"]}
        print("  the caller holds a songlib of %(songlib)d bytes, a songlib_song of %(songlib_song)d,"
              " a songlib_notation of %(songlib_notation)d (a songlib_note it gives is"
              " %(songlib_note)d), a songlib_player of %(songlib_player)d (its notation, the note"
              " read ahead and a songlib_tone_output of %(songlib_tone_output)d included); the"
              " Timer1 back end holds nothing" % sizes)
        song_flash, song_ram, song_stacks, song_chains, song_files = build(
            work, firmware, ALL_SOURCES, PROGMEM_SONG)
        song_functions = function_sizes(work)
        library_flash, _, library_stacks, _, _ = build(work, firmware, ALL_SOURCES, LIBRARY_SONG,
                                                       byte_functions=False)
    state = sizes["songlib_player"] + song_ram
    print("targets, ATmega328P at 16 MHz:")
    print("  one PROGMEM song through Timer1, without blocking: %d B of code and tables (target"
          " %d: %s); %d B of state: the player's %d, %d static (target %d: %s);"
          " stack %d at an update, %d at the load" % (
              song_flash, SONG_CODE_TARGET, verdict(song_flash, SONG_CODE_TARGET), state,
              sizes["songlib_player"], song_ram, SONG_STATE_TARGET,
              verdict(state, SONG_STATE_TARGET), song_stacks["songlib_player_update"],
              song_stacks["songlib_player_load_progmem"]))
    print("    by file: %s" % ", ".join("%s %d" % item for item in
                                     sorted(song_files.items(), key=lambda item: -item[1])))
    print("    by function and table: %s" % ", ".join("%s %d" % item for item in song_functions))
    print("  a library song through Timer1 (reader, notation core, player, back end): %d B of code"
          " and tables (target %d: %s); stack, the library in program memory, %d at an update,"
          " %d at the load" % (
              library_flash, LIBRARY_CODE_TARGET, verdict(library_flash, LIBRARY_CODE_TARGET),
              library_stacks["songlib_player_update"], library_stacks["songlib_player_load"]))
    print("  stack: %d B at the deepest of every API function above, through a read callback"
          " that takes %d B itself (target %d: %s): %s" % (
        deepest_of_all, callback_frame, STACK_TARGET, verdict(deepest_of_all, STACK_TARGET),
        " > ".join(deepest_chain)))
    print("  the deepest update of the PROGMEM song: %s" % " > ".join(
        song_chains["songlib_player_update"]))


if __name__ == "__main__":
    main()
