#!/usr/bin/env python3
"""What a user might write instead of songpack: the same library, in a few lines of Python."""
import struct

names = open("data/!flist", "rb").read().replace(b"\r\n", b"\n").split(b"\n")
if names and names[-1] == b"":
    names.pop()
directory, texts, offset = b"", b"", 1536
for name in names:
    lines = open(b"data/" + name, "rb").read().split(b"\x1a")[0].replace(b"\r\n", b"\n").split(b"\n")
    start = next(i for i, line in enumerate(lines) if b"PROGMEM" in line) + 1
    text = b"".join(lines[start:]).replace(b'"', b"").replace(b";", b"") + b"\0"
    directory += name.lower()[:11].ljust(12, b"\0") + struct.pack("<HH", offset, len(text))
    texts += text
    offset += len(text)
open("songlib.dat", "wb").write(directory.ljust(1536, b"\0") + texts)
