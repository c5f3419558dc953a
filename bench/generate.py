#!/usr/bin/env python3
"""Writes the benchmark's song folders into DIR: typical, heavy, long, heavy-c, licence and
licence-p; and into DIR/import what songlib import is measured on: a collection of 96 ring
tones and one of 16 MiB, MIDI files of 100,000 and of 1,000,000 notes, an ABC tune of 80,000,
and an empty file."""
import os
import sys

MIB = 1 << 20


def melody(length, seed):
    notes = ["c", "d", "e", "f", "g", "a", "b", "8c6", "4g", "16e", "p", "2d"]
    body = "bench%d:d=4,o=5,b=120:" % seed
    i = seed
    while len(body) < length:
        body += notes[i % len(notes)] + ","
        i += 7
    return body[:length]


def quoted_lines(text, width=60):
    """The melody as quoted header lines, the last one ending with a semicolon."""
    parts = [text[i:i + width] for i in range(0, len(text), width)] or [""]
    lines = ['"%s"' % part for part in parts]
    lines[-1] += ";"
    return lines


def write_folder(root, name, songs):
    data = os.path.join(root, name, "data")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "!flist"), "w", newline="") as song_list:
        for song_name, _ in songs:
            song_list.write(song_name + "\n")
    for song_name, write in songs:
        with open(os.path.join(data, song_name), "wb") as source:
            write(source)


def typical(index):
    def write(out):
        lines = ["// Song %d for the benchmark" % index, "// (c) nobody, free to use"]
        lines += ["// line %d of the comment block" % n for n in range(20)]
        lines += ["#include <avr/pgmspace.h>", "", "const char song%d[] PROGMEM =" % index]
        lines += quoted_lines(melody(600, index), width=100)
        lines += [""] * (30 - len(lines))
        out.write(("\n".join(lines) + "\n").encode())
    return write


def heavy(index):
    def write(out):
        comment = ("// " + "licence text " * 5)[:58].encode() + b"\r\n"  # 60 bytes
        block = comment * (MIB // len(comment))
        written = 0
        while written + len(block) <= 4 * MIB:
            out.write(block)
            written += len(block)
        out.write(comment * ((4 * MIB - written) // len(comment)))
        out.write(b"const char song[] PROGMEM =\r\n")
        out.write(("\r\n".join(quoted_lines(melody(600, index))) + "\r\n").encode())
    return write


def heavy_c(index):
    """The C style of melody projects: the whole string on the declaration line, a table after."""
    def write(out):
        comment = ("// " + "licence text " * 5)[:58].encode() + b"\r\n"  # 60 bytes
        block = comment * (MIB // len(comment))
        for _ in range(4):
            out.write(block)
        out.write(b"#include <avr/pgmspace.h>\r\n")
        out.write(('const char song%d[] PROGMEM = "%s";\r\n' % (index, melody(600, index))).encode())
        out.write(("const char* const songs[] PROGMEM = {song%d};\r\n" % index).encode())
    return write


# A licence as such headers carry it, with the code for pins after it: a capital P on most
# lines, as the marker's first byte is.
LICENCE_LINES = [
    "Permission is hereby granted, free of charge, to any person obtaining",
    "a copy of this software and associated documentation files (the",
    "Package), to deal in the Package without restriction, including",
    "without limitation the rights to use, copy, modify, merge, Publish,",
    "distribute, sublicense, and/or sell copies of the Package, and to",
    "Permit persons to whom the Package is furnished to do so, subject to",
    "the following conditions: the above copyright notice and this",
    "Permission notice shall be included in all copies or substantial",
    "Portions of the Package. THE PACKAGE IS PROVIDED AS IS, WITHOUT",
    "WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED",
    "TO THE WARRANTIES OF FITNESS FOR A PARTICULAR PURPOSE. Pins: PORTB,",
    "PIN 9 drives the speaker by PWM; Print the song name on Serial.",
]


def licence(index, lower_p=False):
    """A licence above the song, as a block comment with " * " at the start of every line."""
    def write(out):
        lines = [(" * " + text)[:59].ljust(59) for text in LICENCE_LINES]
        if lower_p:
            lines = [line.replace("P", "p") for line in lines]
        cycle = "".join(line + "\n" for line in lines).encode()  # 60 bytes a line
        block = cycle * (MIB // len(cycle))
        out.write(b"/*\n")
        written = 0
        while written + len(block) <= 4 * MIB:
            out.write(block)
            written += len(block)
        out.write(b" */\n#include <avr/pgmspace.h>\n")
        out.write(b"const char song[] PROGMEM =\n")
        out.write(("\n".join(quoted_lines(melody(600, index))) + "\n").encode())
    return write


def long_lines(index, pre_marker, melody_length):
    """A text before the marker that is one "//" comment line of `pre_marker` bytes."""
    def write(out):
        text = (b"licence text " * (MIB // 13 + 1))[:MIB]
        out.write(b"//")
        for _ in range((pre_marker - 2) // MIB):
            out.write(text)
        out.write(text[:(pre_marker - 2) % MIB])
        out.write(b"\nconst char song[] PROGMEM =\n")
        out.write(b'"' + melody(melody_length, index).encode() + b'";\n')
    return write

# Notes as songlib import writes them in the portable form, and the tempos it keeps as they are.
PORTABLE_NOTES = ["c", "d", "e", "f", "g", "a", "b", "8c6", "16e", "p", "2d", "8a#", "f#", "8p"]
PORTABLE_TEMPOS = [100, 112, 125, 140, 160, 180, 200]


def collection(path, songs=96, notes=60):
    """A collection of ring tones, a song a line, already in the portable form."""
    with open(path, "w") as out:
        for i in range(songs):
            body = ",".join(PORTABLE_NOTES[(i * 7 + n * 5) % len(PORTABLE_NOTES)]
                            for n in range(notes))
            out.write("tune%02d:d=4,o=5,b=%d:%s\n" % (i, PORTABLE_TEMPOS[i % 7], body))


def midi_file(path, notes):
    """A MIDI file of format 0 with one voice of `notes` notes, each an eighth at 480 ticks a
    quarter note, and a tempo of 120 a minute."""
    events = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20")  # 500000 us a quarter note
    for i in range(notes):
        pitch = 60 + (i * 5) % 24
        events += bytes([0x00, 0x90, pitch, 0x64, 0x81, 0x70, 0x80, pitch, 0x00])  # delta 240
    events += b"\x00\xff\x2f\x00"
    with open(path, "wb") as out:
        out.write(b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") +
                  (1).to_bytes(2, "big") + (480).to_bytes(2, "big"))
        out.write(b"MTrk" + len(events).to_bytes(4, "big") + bytes(events))


def abc_tune(path, bars):
    """An ABC tune of `bars` bars of eight eighths, seventy bytes a line."""
    body = "cdef gabc|" * bars
    lines = [body[i:i + 70] for i in range(0, len(body), 70)]
    with open(path, "w") as out:
        out.write("X:1\nT:Scales\nL:1/8\nQ:1/4=120\nK:C\n" + "\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: generate.py DIR")
    root = sys.argv[1]
    write_folder(root, "typical", [("song%02d.h" % i, typical(i)) for i in range(96)])
    write_folder(root, "heavy", [("song%02d.h" % i, heavy(i)) for i in range(96)])
    write_folder(root, "heavy-c", [("song%02d.h" % i, heavy_c(i)) for i in range(96)])
    songs = [("wide%d.h" % i, long_lines(i, 50 * 1000 * 1000, 600)) for i in range(8)]
    songs.append(("melody.h", long_lines(8, 100, 60000)))
    write_folder(root, "long", songs)
    # 16 sources of 4 MiB: 64 MiB of comment lines, with a capital P on most lines, and the
    # same with a lower-case p, which the marker's first byte is not.
    write_folder(root, "licence", [("song%02d.h" % i, licence(i)) for i in range(16)])
    write_folder(root, "licence-p", [("song%02d.h" % i, licence(i, True)) for i in range(16)])
    # What songlib import takes in: 96 songs of a collection, and a MIDI file of many notes;
    # for its memory, the largest it reads of each kind, an ABC tune and an empty file.
    imports = os.path.join(root, "import")
    os.makedirs(imports, exist_ok=True)
    collection(os.path.join(imports, "collection.txt"))
    midi_file(os.path.join(imports, "notes.mid"), 100000)
    midi_file(os.path.join(imports, "million.mid"), 1000000)
    collection(os.path.join(imports, "collection-16m.txt"), songs=16 * MIB // 185)
    abc_tune(os.path.join(imports, "scales.abc"), 10000)
    open(os.path.join(imports, "empty.txt"), "w").close()


if __name__ == "__main__":
    main()
