#!/usr/bin/env python3
"""Measures songlib import on MIDI files of 16 MiB in the shapes that cost most: the notes
of one track, of many tracks, of every channel, of chords, and a file of many tracks of a
few notes each. Each file is written here, byte by byte; each import is a --dry-run into a
temporary folder, timed on the wall clock, its peak resident memory from GNU time.

usage: midi.py SONGLIB_BINARY [REPEATS]"""
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20
SIZE = 16 * MIB  # the largest file the import reads
TIME_TARGET = 3.0
MEMORY_TARGET = 512 * MIB


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track_chunk(body):
    body += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def midi_file(tracks, file_format=1):
    head = b"MThd" + struct.pack(">IHHH", 6, file_format, len(tracks), 480)
    return head + b"".join(tracks)


def restruck_notes(size, channel=0, notes=None):
    """Notes of three bytes each: running status, every note struck again before its end,
    which ends the one sounding; to `size` bytes, or `notes` notes."""
    body = bytearray([0x00, 0x90 | channel, 60, 100])
    key = 60
    count = 1
    while len(body) + 3 < size and (notes is None or count < notes):
        key = 48 + (key - 47) % 36
        body += bytes([0x01, key, 100])
        count += 1
    return bytes(body)


def padded(data):
    """`data`, a MIDI file, and a track of one text event that brings it to SIZE bytes."""
    for vlq_size in range(1, 5):
        room = SIZE - len(data) - 8 - 3 - vlq_size - 4
        if room >= 0 and len(vlq(room)) == vlq_size:
            break
    tracks = struct.unpack(">H", data[10:12])[0]
    head = data[:10] + struct.pack(">H", tracks + 1) + data[12:]
    return head + track_chunk(b"\x00\xff\x01" + vlq(room) + b"x" * room)


def one_track():
    return midi_file([track_chunk(restruck_notes(SIZE - 64))], file_format=0)


def every_channel():
    """Sixteen tracks, one to a channel."""
    share = (SIZE - 64) // 16 - 16
    return midi_file([track_chunk(restruck_notes(share, channel)) for channel in range(16)])


def chords(notes=None):
    """All 128 keys struck at once, then let go, again and again: to 16 MiB, or `notes`."""
    body = bytearray()
    count = 0
    while len(body) + 2 * 3 * 128 + 8 < SIZE - 64 and (notes is None or count + 128 <= notes):
        count += 128
        body += bytes([0x00, 0x90, 0, 100])
        for key in range(1, 128):
            body += bytes([0x00, key, 100])
        body += bytes([0x60, 0, 0])
        for key in range(1, 128):
            body += bytes([0x00, key, 0])
    return midi_file([track_chunk(bytes(body))], file_format=0)


def many_tracks(notes_each, count=65535):
    """`count` tracks of `notes_each` notes, each track on its own channel of the 16."""
    tracks = []
    for index in range(count):
        channel = index % 16
        body = bytearray([0x00, 0xFF, 0x03, 4]) + b"T%03d" % (index % 1000)
        body += bytes([0x00, 0x90 | channel, 60 + index % 24, 90])
        for n in range(1, notes_each):
            body += bytes([0x40, 60 + (index + n) % 24, 90])
        body += bytes([0x40, 60, 0])
        tracks.append(track_chunk(bytes(body)))
    return midi_file(tracks)


MOST_NOTES = 1000000  # the most the reader takes


def at_the_cap(tracks):
    """MOST_NOTES notes in `tracks` tracks, then text to 16 MiB."""
    share = MOST_NOTES // tracks
    return padded(midi_file([track_chunk(restruck_notes(SIZE, index % 16, share))
                             for index in range(tracks)]))


SHAPES = (
    ("1000000 notes, one track", lambda: at_the_cap(1)),
    ("1000000 notes, 16 tracks", lambda: at_the_cap(16)),
    ("1000000 notes, 4096 tracks", lambda: at_the_cap(4096)),
    ("999936 notes, chords of 128", lambda: padded(chords(MOST_NOTES))),
    ("one track, 3-byte notes", one_track),
    ("16 tracks, one a channel", every_channel),
    ("chords of 128 keys", chords),
    ("65535 tracks of 8 notes", lambda: many_tracks(8)),
    ("65534 tracks of 15, 16 MiB", lambda: padded(many_tracks(15, 65534))),
)


def measure(songlib, path, work):
    argv = [songlib, "import", "--dry-run", "-o", os.path.join(work, "out"), path]
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        run = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
        elapsed = time.perf_counter() - start
        memory = int(report.read().split()[-1]) * 1024
    lines = run.stderr.splitlines()
    last = next((line for line in reversed(lines) if "note: took" not in line), "")
    return elapsed, memory, run.returncode, len(lines), last


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    songlib = os.path.abspath(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    print("%-26s %9s %8s %9s %6s %6s  %s" %
          ("file", "size", "time", "peak RSS", "status", "lines", "last line"))
    with tempfile.TemporaryDirectory() as work:
        for name, make in SHAPES:
            path = os.path.join(work, "shape.mid")
            data = make()
            with open(path, "wb") as out:
                out.write(data)
            runs = [measure(songlib, path, work) for _ in range(repeats)]
            elapsed = statistics.median(run[0] for run in runs)
            memory = max(run[1] for run in runs)
            _, _, status, lines, last = runs[-1]
            verdict = "met" if elapsed <= TIME_TARGET and memory <= MEMORY_TARGET else "MISSED"
            print("%-26s %6.2f MiB %7.2fs %5.0f MiB %6d %6d  %s  [%s]" %
                  (name, len(data) / MIB, elapsed, memory / MIB, status, lines, last[:90],
                   verdict))
    print("(medians of %d runs; targets: %.0f s and %d MiB a file)" %
          (repeats, TIME_TARGET, MEMORY_TARGET // MIB))


if __name__ == "__main__":
    main()
