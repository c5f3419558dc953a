#!/usr/bin/env python3
"""Holds the code to its layout: each part of src/ includes only itself and the parts its
README names under "May use:", and the firmware includes none of the host's headers; no two
files include each other, however far round; each part is one CMake library,
songpack_<part>, built of the part's own files and linked to the parts it may use, with no
cycle; and the tests of a part, tests/<part>, are one test binary, songpack_<part>_tests.

usage: layout_test.py SOURCE_DIR
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
ANYWHERE = {"version.h"}  # generated from the project's version


def allowed_parts(readme):
    for line in readme.read_text().splitlines():
        if line.startswith("May use:"):
            words = line[len("May use:"):].replace(",", " ").split()
            return set() if words[:1] == ["nothing"] else set(words)
    raise SystemExit(f"{readme}: no 'May use:' line")


CMAKE_CALL = re.compile(r"^\s*(songpack_part|songpack_part_tests|target_sources)\(([^)]*)\)",
                        re.MULTILINE)


def cmake_calls(path):
    """The words of each songpack_part(), songpack_part_tests() and target_sources() call."""
    text = re.sub(r"#.*", "", path.read_text())
    for match in CMAKE_CALL.finditer(text):
        yield match.group(1), match.group(2).split()


def keyword_lists(words, keywords):
    lists, key = {k: [] for k in keywords}, None
    for word in words:
        if word in keywords:
            key = word
        elif key:
            lists[key].append(word)
    return lists


def cycle_in(graph):
    """A cycle of the directed graph {node: set(nodes)}, as a list, or None."""
    state, stack = {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check_targets(root, parts, may_use, faults):
    """The parts' libraries in src/CMakeLists.txt and their tests' binaries."""
    sources, uses = {}, {}
    for call, words in cmake_calls(root / "src" / "CMakeLists.txt"):
        if call == "songpack_part":
            lists = keyword_lists(words[1:], ("USES", "SOURCES"))
            uses[words[0]] = set(lists["USES"])
            sources.setdefault(words[0], set()).update(lists["SOURCES"])
        elif words and words[0].startswith("songpack_"):
            part = words[0][len("songpack_"):]
            sources.setdefault(part, set()).update(w for w in words[1:] if "/" in w)
    for part in parts:
        if part not in uses:
            faults.append(f"src/CMakeLists.txt: no songpack_part({part} ...)")
            continue
        extra = uses[part] - may_use[part]
        if extra:
            faults.append(f"src/CMakeLists.txt: songpack_{part} links {sorted(extra)}, "
                          f"which src/{part}/README.md does not allow")
        for source in sorted((root / "src" / part).glob("*.c*")):
            name = f"{part}/{source.name}"
            # The mains are programs of their own; the page's exports only emscripten builds.
            if source.name.endswith("_main.cc") or source.name == "web_exports.cc":
                continue
            if name not in sources.get(part, set()):
                faults.append(f"src/{name}: in no source list of songpack_{part}")
        for name in sorted(sources.get(part, set())):
            if name.split("/")[0] != part:
                faults.append(f"src/CMakeLists.txt: songpack_{part} builds {name}, another part's")
    cycle = cycle_in({part: used - {part} for part, used in uses.items()})
    if cycle:
        faults.append("src/CMakeLists.txt: the parts link in a cycle: " + " -> ".join(cycle))
    tests = root / "tests"
    test_sources = {}
    for call, words in cmake_calls(tests / "CMakeLists.txt"):
        if call == "songpack_part_tests":
            lists = keyword_lists(words[1:], ("LINKS", "SOURCES"))
            test_sources.setdefault(words[0], set()).update(lists["SOURCES"])
        elif words and words[0].startswith("songpack_") and words[0].endswith("_tests"):
            part = words[0][len("songpack_"):-len("_tests")]
            test_sources.setdefault(part, set()).update(w for w in words[1:] if "/" in w)
    for folder in sorted(p for p in tests.iterdir() if p.is_dir()):
        for test in sorted(folder.glob("*_test.cc")):
            if folder.name in ("e2e", "windows"):
                continue
            name = f"{folder.name}/{test.name}"
            if name not in test_sources.get(folder.name, set()):
                faults.append(f"tests/{name}: not in songpack_{folder.name}_tests")


def check_file_cycles(root, parts, faults):
    """No header or source of src/ reaches itself through the headers it includes."""
    graph = {}
    for part in parts:
        for source in (root / "src" / part).glob("*"):
            if source.suffix not in {".h", ".cc"}:
                continue
            name = f"{part}/{source.name}"
            targets = set()
            for included in INCLUDE.findall(source.read_text(errors="replace")):
                if "/" in included and (root / "src" / included).exists():
                    targets.add(included)
            # A source and its own header are one idea: a .cc stands for its header.
            header = name[:-3] + ".h" if name.endswith(".cc") else None
            key = header if header and (root / "src" / header).exists() else name
            graph.setdefault(key, set()).update(t for t in targets if t != key)
    cycle = cycle_in(graph)
    if cycle:
        faults.append("src: files include each other: " + " -> ".join(cycle))


def main(root):
    src = root / "src"
    parts = sorted(p.name for p in src.iterdir() if p.is_dir())
    # The device side's headers stand in firmware/src, included by their names alone.
    firmware_headers = {p.name for p in (root / "firmware" / "src").glob("*.h")}
    faults = []
    for part in parts:
        readme = src / part / "README.md"
        if not readme.exists():
            faults.append(f"src/{part}: no README.md saying what it holds and may use")
            continue
        may_use = allowed_parts(readme) | {part}
        unknown = may_use - set(parts) - {"firmware"}
        if unknown:
            faults.append(f"{readme.relative_to(root)}: names no such part: {sorted(unknown)}")
        for source in sorted((src / part).rglob("*")):
            if source.suffix not in {".h", ".cc", ".c", ".inc"}:
                continue
            for included in INCLUDE.findall(source.read_text(errors="replace")):
                if included in ANYWHERE:
                    continue
                folder = included.split("/")[0] if "/" in included else None
                if folder is None and included in firmware_headers:
                    folder = "firmware"
                where = source.relative_to(root)
                if folder is None:
                    faults.append(f"{where}: includes \"{included}\" without its part's folder")
                elif (folder in parts or folder == "firmware") and folder not in may_use:
                    faults.append(f"{where}: {part} may not include {folder} (\"{included}\")")
    may_use = {part: allowed_parts(src / part / "README.md") - {"nothing"}
               for part in parts if (src / part / "README.md").exists()}
    check_targets(root, [p for p in parts if p in may_use], may_use, faults)
    check_file_cycles(root, parts, faults)
    firmware = root / "firmware"
    own = {p.name for p in firmware.rglob("*") if p.is_file()}
    for source in sorted(firmware.rglob("*")):
        if source.suffix not in {".h", ".c", ".cpp", ".ino"}:
            continue
        for included in INCLUDE.findall(source.read_text(errors="replace")):
            if pathlib.PurePosixPath(included).name not in own:
                faults.append(f"{source.relative_to(root)}: includes \"{included}\", which is "
                              "not the firmware's own")
    for fault in faults:
        print("layout: " + fault, file=sys.stderr)
    print(f"layout: {len(parts)} parts checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
