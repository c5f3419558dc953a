"""Every command block of the README and of the guides in docs/, run as a reader runs it.

A block is a ```sh block of commands, or a block of "$ command" lines each followed by what it
shows. The sentence before a block says where it runs: "from the repository root", "in
`examples/NAME`", or "in the same folder" as the block before it in the same file, whose folder
and environment it continues. Each block (or each chain of blocks in the same folder) runs in a
fresh copy of the repository's examples/ and firmware/ in a temporary folder, with build/ there
leading to the built tools and nothing of them on the PATH. A "$" block's commands must show
what the guide shows after them (standard output and standard error together, a line "..."
standing for any lines, blanks at the ends of lines not counted); a ```sh block's commands
must succeed; a file a command writes with -o must be there afterwards.

Comments before a block say what the test cannot run and why (<!-- not run: REASON -->), what
a block needs (<!-- needs: PROGRAM... -->, skipped with the reason where one is missing), or the
shipped file a block shows (<!-- file: PATH -->, compared). A command block that says neither
where it runs nor why it is not run fails, as does a bare songlib or songpack where the block
has not set the PATH, a link between the guides to a file or heading that is not there, and a
MIDI file of examples/import that is not what tests/import/mido_fixtures.py writes.

usage: guide_blocks_test.py BUILD_DIR SOURCE_DIR
"""

import concurrent.futures
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^( *)(```+)\s*([\w+-]*)\s*$")
MARKER = re.compile(r"^\s*<!--\s*(not run|needs|file):\s*(.*?)\s*-->\s*$")
WINDOWS_PROMPT = re.compile(r"^(PS )?[A-Z]:\\[^>]*> ")
WHERE = re.compile(r"(?:[Ff]rom the repository root)|(?:\b[Ii]n `(examples/[^`]+)`)|"
                   r"(?:\b[Ii]n the same folder)")
BARE_TOOL = re.compile(r"(?:^|[;&|(]|\$\()\s*(songlib|songpack)(?:\s|$)")
OUTPUT_FLAG = re.compile(r"(?:^|\s)-o\s+(\S+)")
SHELLS = {"sh", "bash", "shell"}


class Block:
    def __init__(self, path, line, info, lines, paragraph, markers):
        self.path, self.line, self.info, self.lines = path, line, info, lines
        self.paragraph, self.markers = paragraph, markers
        self.where = None  # ("root"|"dir"|"same", folder)
        self.commands = []  # [(command, expected lines or None)]

    def name(self):
        return f"{self.path}:{self.line}"


def read_blocks(path, text):
    """The fenced blocks of a Markdown file, each with the paragraph and comments before it."""
    lines = text.split("\n")
    blocks, i = [], 0
    while i < len(lines):
        match = FENCE.match(lines[i])
        if not match:
            i += 1
            continue
        indent, info, start = len(match.group(1)), match.group(3), i
        body = []
        i += 1
        while i < len(lines) and not re.match(r"^ *```+\s*$", lines[i]):
            line = lines[i]
            body.append(line[indent:] if line[:indent].strip() == "" else line)
            i += 1
        i += 1
        markers, j = {}, start - 1
        while j >= 0 and (lines[j].strip() == "" or MARKER.match(lines[j])):
            marker = MARKER.match(lines[j])
            if marker:
                markers[marker.group(1)] = marker.group(2)
            j -= 1
        paragraph = []
        while j >= 0 and lines[j].strip() and not FENCE.match(lines[j]) and \
                not lines[j].startswith("#"):
            paragraph.insert(0, lines[j].strip())
            j -= 1
        blocks.append(Block(path, start + 1, info, body, " ".join(paragraph), markers))
    return blocks


def kind_of(block):
    if block.info in SHELLS:
        return "sh"
    if block.info in ("", "console") and any(l.startswith("$ ") for l in block.lines):
        return "console"
    if block.info == "" and any(WINDOWS_PROMPT.match(l) for l in block.lines):
        return "windows"
    if block.info == "":
        return "unlabelled"
    return "code"


def parse_commands(block, kind):
    """(command, expected output lines) pairs; a trailing backslash continues a command."""
    commands, current, expected = [], None, None
    for line in block.lines:
        if kind == "sh":
            if current is not None:
                current += "\n" + line
            elif line.strip() and not line.lstrip().startswith("#"):
                current = line
            if current is not None and not current.endswith("\\"):
                commands.append((current, None))
                current = None
            continue
        if current is not None and current.endswith("\\"):
            current += "\n" + line
        elif line.startswith("$ "):
            if current is not None:
                commands.append((current, expected))
            current, expected = line[2:], []
        elif current is not None:
            expected.append(line)
    if current is not None:
        commands.append((current, expected))
    return commands


def without_comment(command):
    """The command without a trailing shell comment (a # after a blank, outside quotes)."""
    quote = None
    for i, char in enumerate(command):
        if quote:
            if char == quote:
                quote = None
        elif char in "'\"":
            quote = char
        elif char == "#" and (i == 0 or command[i - 1] in " \t"):
            return command[:i]
    return command


def slug(heading):
    """The anchor a heading gets: lower case, no punctuation but - and _, blanks as -."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(text):
    found, seen = set(), {}
    in_fence = False
    for line in text.split("\n"):
        if FENCE.match(line) or re.match(r"^ *```+\s*$", line):
            in_fence = not in_fence
            continue
        heading = re.match(r"^#{1,6} (.*)$", line)
        if heading and not in_fence:
            base = slug(heading.group(1))
            count = seen.get(base, 0)
            seen[base] = count + 1
            found.add(base if count == 0 else f"{base}-{count}")
    return found


def check_links(source, docs, texts):
    faults = []
    for doc in docs:
        text = re.sub(r"```.*?```", "", texts[doc], flags=re.S)
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"^[a-z]+:", target):
                continue
            file_part, _, anchor = target.partition("#")
            resolved = os.path.normpath(os.path.join(os.path.dirname(doc), file_part)) \
                if file_part else doc
            full = os.path.join(source, resolved)
            if not os.path.exists(full):
                faults.append(f"{doc}: a link to {target}, which is not there")
                continue
            if anchor and resolved.endswith(".md"):
                with open(full, encoding="utf-8") as linked:
                    if anchor not in anchors(linked.read()):
                        faults.append(f"{doc}: a link to {target}, a heading {resolved} has not")
    return faults


def tracked_files(source, folder):
    try:
        listed = subprocess.run(["git", "-C", source, "-c", "core.quotepath=off", "ls-files", "--",
                                 folder], capture_output=True, text=True, check=True).stdout
        files = [f for f in listed.split("\n") if f]
        if files:
            return files
    except (OSError, subprocess.CalledProcessError):
        pass
    # Outside a git checkout: every file, but what runs and builds leave behind.
    left = re.compile(r"(songlib\.dat|tmp\.txt|songlib\.h|\.elf|\.bin|\.wav|\.svg|\.mid\.out)$")
    files = []
    for root, _, names in os.walk(os.path.join(source, folder)):
        for name in names:
            relative = os.path.relpath(os.path.join(root, name), source)
            if not left.search(relative):
                files.append(relative)
    return files


def fresh_copy(source, build, files):
    work = tempfile.mkdtemp(prefix="guide_blocks.")
    repo = os.path.join(work, "repo")
    for relative in files:
        target = os.path.join(repo, relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(source, relative), target)
    os.symlink(build, os.path.join(repo, "build"))
    for folder in ("home", "tmp", "state"):
        os.makedirs(os.path.join(work, folder))
    return work


def script_for(block, kind, start, state, previous_state):
    lines = []
    if previous_state:
        lines.append(f'. "{previous_state}/env"; cd "$(cat "{previous_state}/pwd")"')
    else:
        lines.append(f"cd {shlex.quote(start)}")
    for number, (command, _) in enumerate(block.commands):
        out = f'"{state}/{number}"'
        lines.append(f"{{ {command}\n}} </dev/null >{out}.out 2>&1; echo $? >{out}.status")
        for written in OUTPUT_FLAG.findall(without_comment(command)):
            if written != "-" and not written.startswith("/dev/"):
                lines.append(f'[ "$(cat {out}.status)" != 0 ] || [ -s {written} ] || '
                             f'echo {shlex.quote(written)} >{out}.missing')
        if kind == "sh":
            lines.append(f'[ "$(cat {out}.status)" = 0 ] || exit 0')
    lines.append(f'pwd >"{state}/pwd"; export -p >"{state}/env"')
    return "\n".join(lines) + "\n"


def matches(expected, shown):
    """Whether the shown lines are the expected ones, a line "..." standing for any lines."""
    if not expected:
        return not shown
    if expected[0] == "...":
        return any(matches(expected[1:], shown[i:]) for i in range(len(shown) + 1))
    return bool(shown) and expected[0] == shown[0] and matches(expected[1:], shown[1:])


def run_chain(chain, source, build, files):
    """Runs a block and those that continue it, in one fresh copy; returns (block, faults)."""
    work = fresh_copy(source, build, files)
    results, previous_state = [], None
    try:
        for block, kind in chain:
            state = os.path.join(work, "state", str(block.line))
            os.makedirs(state)
            where, folder = block.where
            start = os.path.join(work, "repo", folder or "")
            script = script_for(block, kind, start, state, previous_state)
            environment = {"PATH": "/usr/bin:/bin", "HOME": os.path.join(work, "home"),
                           "TMPDIR": os.path.join(work, "tmp"), "LANG": "C.UTF-8", "TERM": "dumb"}
            try:
                subprocess.run(["bash", "-c", script], env=environment, timeout=900,
                               stdin=subprocess.DEVNULL, capture_output=True)
            except subprocess.TimeoutExpired:
                results.append((block, [f"{block.name()}: did not end within 900 s"]))
                break
            faults = []
            for number, (command, expected) in enumerate(block.commands):
                base = os.path.join(state, str(number))
                if not os.path.exists(base + ".status"):
                    faults.append(f"{block.name()}: '{command}' did not run")
                    break
                with open(base + ".out", "rb") as out:
                    shown = out.read().decode("utf-8", "replace")
                status = int(open(base + ".status").read())
                if os.path.exists(base + ".missing"):
                    faults.append(f"{block.name()}: '{command}' wrote no "
                                  f"{open(base + '.missing').read().strip()}")
                if kind == "sh" and status != 0:
                    faults.append(f"{block.name()}: '{command}' failed ({status}):\n{shown}")
                    break
                if expected is not None:
                    shown_lines = [l.rstrip() for l in shown.split("\n")]
                    if shown_lines and shown_lines[-1] == "":
                        shown_lines.pop()
                    if not matches([l.rstrip() for l in expected], shown_lines):
                        faults.append(f"{block.name()}: '{command}' shows otherwise than the guide "
                                      f"(status {status}):\n--- the guide\n" + "\n".join(expected) +
                                      "\n--- shown\n" + "\n".join(shown_lines))
            results.append((block, faults))
            if faults:
                break
            previous_state = state
        return results
    finally:
        shutil.rmtree(work, ignore_errors=True)


def shipped_midi_faults(source):
    """The MIDI files of examples/import are those tests/import/mido_fixtures.py writes, with
    Debian's python3-mido: the guides import files the project writes itself. None when mido
    is not there to say."""
    shipped = sorted(name for name in os.listdir(os.path.join(source, "examples", "import"))
                     if name.endswith(".mid"))
    if not os.path.exists("/usr/bin/python3"):
        return None
    with tempfile.TemporaryDirectory() as written:
        run = subprocess.run(["/usr/bin/python3", os.path.join(source, "tests", "import",
                                                               "mido_fixtures.py"), written],
                             capture_output=True, text=True)
        if run.returncode == 77:
            return None
        if run.returncode != 0:
            return [f"tests/import/mido_fixtures.py failed: {run.stderr}"]
        faults = []
        for name in shipped:
            with open(os.path.join(source, "examples", "import", name), "rb") as ours, \
                    open(os.path.join(written, name), "rb") as theirs:
                if ours.read() != theirs.read():
                    faults.append(f"examples/import/{name} is not what tests/import/"
                                  "mido_fixtures.py writes")
        return faults


def main():
    build, source = (os.path.abspath(path) for path in sys.argv[1:3])
    for tool in ("songpack", "songlib"):
        if not os.access(os.path.join(build, tool), os.X_OK):
            print(f"guide_blocks_test: no {tool} in {build}")
            return 1
    docs = ["README.md"] + sorted(os.path.join("docs", name)
                                  for name in os.listdir(os.path.join(source, "docs"))
                                  if name.endswith(".md"))
    texts = {doc: open(os.path.join(source, doc), encoding="utf-8").read() for doc in docs}
    faults = check_links(source, docs, texts)
    midi_faults = shipped_midi_faults(source)
    if midi_faults is None:
        print("guide_blocks_test: skipped comparing examples/import/*.mid with what "
              "tests/import/mido_fixtures.py writes: python3-mido is not installed")
    else:
        faults += midi_faults
    skipped, chains, other = [], [], 0
    for doc in docs:
        last_chain = None
        for block in read_blocks(doc, texts[doc]):
            kind = kind_of(block)
            if kind == "unlabelled":
                faults.append(f"{block.name()}: a block with no language: mark it text, c, sh...")
                continue
            if kind == "code":
                other += 1
                shipped = block.markers.get("file")
                if shipped:
                    with open(os.path.join(source, shipped), encoding="utf-8") as file:
                        if file.read().rstrip("\n").split("\n") != block.lines:
                            faults.append(f"{block.name()}: the block is not {shipped} as shipped")
                continue
            if "not run" in block.markers:
                skipped.append((block, block.markers["not run"]))
                continue
            if kind == "windows":
                faults.append(f"{block.name()}: a Windows block not marked as not run here")
                continue
            found = list(WHERE.finditer(block.paragraph))
            if not found:
                faults.append(f"{block.name()}: the text before the block says not where it runs")
                continue
            last = found[-1]
            if last.group(1):
                block.where = ("dir", last.group(1))
            elif "same folder" in last.group(0):
                block.where = ("same", None)
            else:
                block.where = ("root", None)
            block.commands = parse_commands(block, kind)
            missing = [program for program in block.markers.get("needs", "").split()
                       if not shutil.which(program, path="/usr/bin:/bin")]
            if missing:
                skipped.append((block, f"needs {', '.join(missing)}, which is not installed"))
                continue
            if block.where[0] == "same":
                if last_chain is None:
                    faults.append(f"{block.name()}: in the same folder as no block run before it")
                    continue
                last_chain.append((block, kind))
            else:
                last_chain = [(block, kind)]
                chains.append(last_chain)
            path_set = any("PATH=" in command for earlier, _ in last_chain
                           for command, _ in earlier.commands)
            for command, _ in block.commands:
                if BARE_TOOL.search(without_comment(command)) and not path_set:
                    faults.append(f"{block.name()}: '{command}' calls the tool by its bare name, "
                                  "but the block sets no PATH")
    if faults:
        print("\n".join(f"guide_blocks_test: {fault}" for fault in faults))
        return 1

    files = tracked_files(source, "examples") + tracked_files(source, "firmware")
    ran, commands, outputs = 0, 0, 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        everything = pool.map(lambda chain: run_chain(chain, source, build, files), chains)
        for chain, results in zip(chains, everything):
            for block, block_faults in results:
                faults += block_faults
                if block_faults:
                    continue
                ran += 1
                commands += len(block.commands)
                outputs += sum(1 for _, expected in block.commands if expected is not None)
                where = block.where[1] or ("the repository root" if block.where[0] == "root"
                                           else "the same folder")
                print(f"guide_blocks_test: ran {block.name()}: {len(block.commands)} commands "
                      f"in {where}")
            for block, _ in chain[len(results):]:
                faults.append(f"{block.name()}: not run, as a block before it in its folder failed")
    for block, reason in skipped:
        print(f"guide_blocks_test: skipped {block.name()}: {reason}")
    if faults:
        print("\n".join(f"guide_blocks_test: {fault}" for fault in faults))
        return 1
    if ran == 0:
        print("guide_blocks_test: no block ran")
        return 1
    print(f"guide_blocks_test: {ran} blocks ran as the guides give them ({commands} commands, "
          f"{outputs} of them compared with what the guide shows); {len(skipped)} skipped, each "
          f"with its reason; {other} blocks of code and output; in {len(docs)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
