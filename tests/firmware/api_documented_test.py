#!/usr/bin/python3
"""Every function, callback type and public type that firmware/src's headers declare is in
firmware/README.md, by name, and the README names none that the headers do not.

usage: api_documented_test.py SOURCE_DIR
"""
import os
import re
import sys

# A declaration's name: a function at the start of a line, a typedef'd callback, a struct.
DECLARED = [re.compile(r"^(?:static inline )?[a-z_0-9]+\*? \**(songlib_\w+)\(", re.M),
            re.compile(r"^typedef \w+ \(\*(songlib_\w+)\)\(", re.M),
            re.compile(r"^} (songlib_\w+);", re.M)]


def main():
    source = sys.argv[1]
    headers = os.path.join(source, "firmware", "src")
    with open(os.path.join(source, "firmware", "README.md")) as readme:
        documented = readme.read()
    declared = set()
    for name in sorted(os.listdir(headers)):
        if name.endswith(".h"):
            with open(os.path.join(headers, name)) as header:
                text = header.read()
            for pattern in DECLARED:
                declared.update(pattern.findall(text))
    missing = sorted(name for name in declared if not re.search(r"\b%s\b" % name, documented))
    named = set(re.findall(r"\b(songlib_[a-z_0-9]+)\(", documented))
    unknown = sorted(name for name in named if name not in declared)
    for name in missing:
        print("api_documented_test: firmware/README.md does not give %s" % name)
    for name in unknown:
        print("api_documented_test: firmware/README.md gives %s, which no header declares" % name)
    if missing or unknown:
        sys.exit(1)
    print("api_documented_test: the %d functions and types of firmware/src are in"
          " firmware/README.md" % len(declared))


if __name__ == "__main__":
    main()
