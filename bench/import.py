#!/usr/bin/env python3
"""What a user might write instead of songlib import, for a collection of ring tones already in
the portable form: a header for each song, as songlib import writes it, and its line in the
song list, in a few lines of Python; nothing synced.

usage: import.py COLLECTION (in the folder that gets data/)"""
import os
import sys

WIDTH = 76 - 3  # a header line's text between its quotes, and the final ';'


def pieces(text):
    """The name and settings first, then runs of notes broken after a comma."""
    head = text.index(":", text.index(":") + 1) + 1
    lines, text = [text[:head]], text[head:]
    while len(text) > WIDTH:
        cut = text.rfind(",", 0, WIDTH) + 1 or WIDTH
        lines.append(text[:cut])
        text = text[cut:]
    return lines + ([text] if text else [])


def main():
    collection = sys.argv[1]
    os.makedirs("data", exist_ok=True)
    names = []
    with open(collection) as songs:
        for number, text in enumerate(songs, 1):
            text = text.strip()
            name = text[:text.index(":")]
            header = "// %s: imported from %s, line %d\n#include <avr/pgmspace.h>\n\n" % (
                name, collection, number)
            header += "const char %s[] PROGMEM =\n" % name
            lines = pieces(text)
            header += "".join('"%s"%s\n' % (line, ";" if i + 1 == len(lines) else "")
                              for i, line in enumerate(lines))
            with open(os.path.join("data", name + ".h"), "w") as out:
                out.write(header)
            names.append(name + ".h")
    with open(os.path.join("data", "!flist"), "a") as song_list:
        song_list.write("".join(name + "\n" for name in names))


if __name__ == "__main__":
    main()
