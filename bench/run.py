#!/usr/bin/env python3
"""Measures songpack against two floors, a minimal C reader that reads every song source twice
and syncs the library as songpack does (floor.c), and cat of every source twice; against a
plain Python script; then songlib pack and songlib pack --c-strings against songpack; the
instructions a byte (callgrind) and the system calls (strace) of songpack and the floor;
songlib import against a plain Python script that writes the same files, and its memory; the
page for browsers packing each folder against songpack; and what syncing costs. Every figure
of a table comes from one interleaved run; the last table holds the figures to their targets.

usage: run.py SONGPACK SONGLIB FLOOR [REPEATS] [PAGE_DIR]"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MIB = 1 << 20
FOLDERS = ("typical", "heavy", "long", "heavy-c", "licence", "licence-p")
RSS_TARGET = 4 * MIB


def run_once(argv, cwd, allow_failure=False):
    """Wall time in seconds of one run."""
    with open(os.devnull, "rb") as null_in, open(os.devnull, "wb") as null_out:
        start = time.perf_counter()
        child = subprocess.Popen(argv, cwd=cwd, stdin=null_in, stdout=null_out, stderr=null_out)
        _, status = os.waitpid(child.pid, 0)
        elapsed = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0 and not allow_failure:
        sys.exit("%s failed in %s with status %d" % (argv[0], cwd, child.returncode))
    return elapsed


def peak_memory(argv, cwd, runs=3, prepare=None):
    """Peak resident memory in bytes, as GNU time reports it, the median of `runs` runs, each
    after `prepare()` when given. A child of this Python process would be charged with the
    interpreter's own memory, so the count comes from time's child."""
    peaks = []
    for _ in range(runs):
        if prepare:
            prepare()
        with tempfile.NamedTemporaryFile("r") as report, open(os.devnull, "rb") as null_in:
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, cwd=cwd,
                           stdin=null_in, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            peaks.append(int(report.read().split()[-1]) * 1024)
    return statistics.median(peaks)


def interleaved(programs, cwd, repeats, prepare=None):
    """The median wall time of each program, run in turn, `repeats` rounds, so that every
    figure sees the same machine state; each round starts one program later, so that none
    always runs after the same one. `prepare`, when given, is called before each run, untimed."""
    times = {name: [] for name, _ in programs}
    for round_number in range(repeats):
        shift = round_number % len(programs)
        for name, argv in programs[shift:] + programs[:shift]:
            if prepare:
                prepare()
            times[name].append(run_once(argv, cwd, allow_failure=name != "songpack"))
    return {name: statistics.median(values) for name, values in times.items()}


def sync_cost(folder, size, repeats):
    """Seconds that syncing adds to writing a file of `size` bytes and renaming it into place:
    the file's fsync before the rename and the folder's after, as songpack does."""
    def once(sync):
        start = time.perf_counter()
        path = os.path.join(folder, "sync-test.tmp")
        with open(path, "wb") as out:
            out.write(b"x" * size)
            out.flush()
            if sync:
                os.fsync(out.fileno())
        os.rename(path, os.path.join(folder, "sync-test.dat"))
        if sync:
            fd = os.open(folder, os.O_RDONLY)
            os.fsync(fd)
            os.close(fd)
        return time.perf_counter() - start
    synced, plain = [], []
    for _ in range(repeats):
        synced.append(once(True))
        plain.append(once(False))
    os.unlink(os.path.join(folder, "sync-test.dat"))
    return statistics.median(synced) - statistics.median(plain)


def source_bytes(cwd):
    with open(os.path.join(cwd, "data", "!flist"), "rb") as song_list:
        names = [line.decode() for line in song_list.read().split(b"\n") if line]
    return sum(os.path.getsize(os.path.join(cwd, "data", name)) for name in names)


def instructions(songpack, cwd):
    """Instructions callgrind counts for one run of songpack in `cwd`: in all, and within its
    sizing and writing passes; or None where valgrind is not installed."""
    if not shutil.which("valgrind"):
        return None
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, songpack],
                       cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                              capture_output=True, text=True, check=True).stdout
    def count(pattern):
        for line in text.splitlines():
            if re.search(pattern, line):
                return int(line.split()[0].replace(",", ""))
        return 0
    return {"total": count(r"PROGRAM TOTALS"), "sizing": count(r"run_sizing_pass\("),
            "writing": count(r"run_writing_pass\(")}


def system_calls(argv, cwd):
    """The system calls of one run, in all and by name, as strace counts them; or None where
    strace is not installed."""
    if not shutil.which("strace"):
        return None
    with tempfile.NamedTemporaryFile("r") as report, open(os.devnull, "rb") as null_in:
        subprocess.run(["strace", "-f", "-c", "-o", report.name] + argv, cwd=cwd, stdin=null_in,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        counts = {}
        for line in report.read().splitlines():
            words = line.split()
            if len(words) >= 5 and words[3].isdigit() and words[-1] != "total":
                counts[words[-1]] = int(words[3])
        return counts


def massif_peak(argv, cwd):
    """The heap's peak in bytes over one run, as valgrind's massif measures it, or None."""
    if not shutil.which("valgrind"):
        return None
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "massif.out")
        subprocess.run(["valgrind", "--tool=massif", "--massif-out-file=" + out] + argv, cwd=cwd,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        peak = 0
        heap = extra = 0
        with open(out) as report:
            for line in report:
                if line.startswith("mem_heap_B="):
                    heap = int(line.split("=")[1])
                elif line.startswith("mem_heap_extra_B="):
                    extra = int(line.split("=")[1])
                    peak = max(peak, heap + extra)
        return peak


def import_memory(songlib, imports, into, fresh_folder):
    """The import's memory: its peak resident memory over that of an import of an empty file
    (the process, its code and buffers, which any import has), a byte of the input; and
    massif's heap at its peak over the empty file's, where valgrind is installed. Prints the
    table; returns (input, RSS over a byte of it) for each input."""
    def relative(name):
        return os.path.relpath(os.path.join(imports, name), into)
    baseline = peak_memory([songlib, "import", relative("empty.txt")], into, 3, fresh_folder)
    baseline_heap = massif_peak([songlib, "import", relative("empty.txt")], into)
    print("songlib import memory: peak RSS over an import of an empty file (%.1f MiB), and "
          "massif's heap peak over that file's" % (baseline / MIB))
    print("%-34s %9s %10s %7s %7s %10s %7s %7s" % (
        "input", "bytes", "RSS over", "a byte", "a unit", "heap over", "a byte", "a unit"))
    memory = []
    for what, name, units, heap_too, options in (
            ("MIDI, 100000 notes", "notes.mid", 100000, True, []),
            ("MIDI, 100000 notes, --voices 3", "notes.mid", 100000, True, ["--voices", "3"]),
            ("MIDI, 1000000 notes", "million.mid", 1000000, False, []),
            ("collection, 96 songs", "collection.txt", 96, True, []),
            ("collection, 90687 songs", "collection-16m.txt", 90687, False, []),
            ("ABC, 80000 notes", "scales.abc", 80000, True, []),
            ("ABC, 80000 notes, --voices 3", "scales.abc", 80000, True, ["--voices", "3"])):
        argv = [songlib, "import"] + options + [relative(name)]
        size = os.path.getsize(os.path.join(imports, name))
        rss = peak_memory(argv, into, 3, fresh_folder) - baseline
        fresh_folder()
        heap = massif_peak(argv, into) if heap_too and baseline_heap is not None else None
        heap_text = ("%6.2f MiB %6.2fx %5.0f B" % (
            (heap - baseline_heap) / MIB, (heap - baseline_heap) / size,
            (heap - baseline_heap) / units)) if heap is not None else "%10s %7s %7s" % (
                "-", "-", "-")
        print("%-34s %9d %6.2f MiB %6.2fx %5.0f B %s" % (
            what, size, rss / MIB, rss / size, rss / units, heap_text))
        memory.append((what, rss / size))
    print("(RSS: GNU time, the median of 3 runs, each into a new data folder; a unit: a note or "
          "a song; the collection of 90687 songs, 16 MiB, is read whole and then refused by the "
          "plan, a library having 96 slots; heap: valgrind's massif, with what the allocator "
          "adds; - : not measured)")
    return memory


def page_figures(page_dir, root, songpack, repeats):
    """The page's figures from web.py, run by the Python that has Selenium: for each folder,
    songpack's time, the page's whole take-in and the engine's share, interleaved."""
    python = sys.executable
    try:
        import selenium  # noqa: F401
    except ImportError:
        python = "/usr/bin/python3"
    folders = ",".join(os.path.join(root, folder) for folder in FOLDERS)
    result = subprocess.run([python, os.path.join(HERE, "web.py"), page_dir, os.path.dirname(HERE),
                             str(repeats), "--folders", folders, "--songpack", songpack],
                            capture_output=True, text=True)
    if result.returncode != 0:
        return None, result.stdout + result.stderr
    return result.stdout, ""


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    songpack, songlib, reader = (os.path.abspath(path) for path in sys.argv[1:4])
    repeats = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    page_dir = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else None
    figures = {}  # (folder, program) -> seconds
    peak = {"songpack": 0, "pack": 0, "c-strings": 0}
    with tempfile.TemporaryDirectory(prefix="songpack-bench-") as root:
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), root], check=True)
        print("%-9s %9s %9s %7s %9s %7s %10s %9s %8s %11s" % (
            "folder", "songpack", "reader", "ratio", "cat", "ratio", "peak RSS", "python",
            "speedup", "python RSS"))
        for folder in FOLDERS:
            cwd = os.path.join(root, folder)
            with open(os.path.join(cwd, "data", "!flist"), "rb") as song_list:
                sources = ["data/" + line.decode() for line in song_list.read().split(b"\n") if line]
            cat_argv = ["cat"] + sources + sources
            subprocess.run(cat_argv, cwd=cwd, stdout=subprocess.DEVNULL, check=True)  # warm cache
            python_argv = [sys.executable, os.path.join(HERE, "pack.py")]
            t = interleaved([("songpack", [songpack]), ("reader", [reader]), ("cat", cat_argv)],
                            cwd, repeats)
            # The script takes seconds and much memory: run apart, so as not to disturb the rest.
            t.update(interleaved([("python", python_argv)], cwd, min(repeats, 3)))
            figures.update({(folder, name): value for name, value in t.items()})
            rss = peak_memory([songpack], cwd)
            peak["songpack"] = max(peak["songpack"], rss)
            print("%-9s %8.4fs %8.4fs %6.2fx %8.4fs %6.2fx %7.1f MiB %8.4fs %7.1fx %7.1f MiB" % (
                folder, t["songpack"], t["reader"], t["songpack"] / t["reader"], t["cat"],
                t["songpack"] / t["cat"], rss / MIB, t["python"], t["python"] / t["songpack"],
                peak_memory(python_argv, cwd) / MIB))
        print("(medians of %d interleaved runs, python's of %d; reader = floor.c, cat = cat of "
              "every source twice; ratio = songpack / it, speedup = python / songpack)"
              % (repeats, min(repeats, 3)))
        print()

        pack_argv = [songlib, "pack"]
        c_argv = [songlib, "pack", "--c-strings"]
        print("%-9s %9s %9s %7s %10s %9s %7s %10s" % (
            "folder", "songpack", "pack", "ratio", "peak RSS", "c-strings", "ratio", "peak RSS"))
        for folder in FOLDERS:
            cwd = os.path.join(root, folder)
            t = interleaved([("songpack", [songpack]), ("pack", pack_argv),
                             ("c-strings", c_argv)], cwd, repeats)
            figures[(folder, "pack")] = t["pack"]
            figures[(folder, "songpack/pack")] = t["songpack"]
            rss = {name: peak_memory(argv, cwd) for name, argv in
                   (("pack", pack_argv), ("c-strings", c_argv))}
            for name, value in rss.items():
                peak[name] = max(peak[name], value)
            print("%-9s %8.4fs %8.4fs %6.2fx %7.1f MiB %8.4fs %6.2fx %7.1f MiB" % (
                folder, t["songpack"], t["pack"], t["pack"] / t["songpack"], rss["pack"] / MIB,
                t["c-strings"], t["c-strings"] / t["songpack"], rss["c-strings"] / MIB))
        print("(medians of %d interleaved runs; ratio = time / songpack's on the same folder)"
              % repeats)
        print()

        counts = {}
        print("%-9s %14s %12s %9s %9s %9s %10s %10s" % (
            "folder", "instructions", "bytes read", "a byte", "sizing", "writing",
            "syscalls", "reader's"))
        for folder in FOLDERS:
            cwd = os.path.join(root, folder)
            read = 2 * source_bytes(cwd)
            ir = instructions(songpack, cwd)
            calls = system_calls([songpack], cwd)
            floor_calls = system_calls([reader], cwd)
            counts[folder] = (ir, read, calls, floor_calls)
            ir_text = ("%14d %12d %9.3f %9.3f %9.3f" % (
                ir["total"], read, ir["total"] / read, 2 * ir["sizing"] / read,
                2 * ir["writing"] / read)) if ir else "%14s %12d %9s %9s %9s" % (
                    "-", read, "-", "-", "-")
            calls_text = ("%10d %10d" % (sum(calls.values()), sum(floor_calls.values()))
                          if calls else "%10s %10s" % ("-", "-"))
            print("%-9s %s %s" % (folder, ir_text, calls_text))
        if not shutil.which("valgrind") or not shutil.which("strace"):
            print("(- : not measured: valgrind or strace is not installed)")
        print("(callgrind's instructions of one run: in all a byte read, both passes reading each "
              "source once; sizing and writing: each pass's own, a byte of the sources; strace's "
              "system calls of one run, songpack's with standard output to /dev/null, the "
              "reader's)")
        typical_calls = counts["typical"][2]
        if typical_calls:
            busiest = sorted(typical_calls.items(), key=lambda item: -item[1])[:8]
            print("typical, songpack's system calls by name: " +
                  ", ".join("%s %d" % item for item in busiest))
        print()

        imports = os.path.join(root, "import")
        into = os.path.join(imports, "into")
        os.makedirs(into)
        def fresh_folder():
            shutil.rmtree(os.path.join(into, "data"), ignore_errors=True)
        # Named from where the imports run, so that the headers' first lines name it alike.
        import_argv = [songlib, "import", "../collection.txt"]
        script_argv = [sys.executable, os.path.join(HERE, "import.py"), "../collection.txt"]
        t = interleaved([("import", import_argv), ("script", script_argv)], into, repeats,
                        fresh_folder)
        figures[("import", "import")] = t["import"]
        figures[("import", "script")] = t["script"]
        fresh_folder()
        run_once(import_argv, into)
        made = {name: open(os.path.join(into, "data", name), "rb").read()
                for name in os.listdir(os.path.join(into, "data"))}
        fresh_folder()
        run_once(script_argv, into)
        same = all(open(os.path.join(into, "data", name), "rb").read() == bytes_
                   for name, bytes_ in made.items()) and \
            len(os.listdir(os.path.join(into, "data"))) == len(made)
        fresh_folder()
        import_calls = system_calls(import_argv, into) or {}
        fresh_folder()
        script_calls = system_calls(script_argv, into) or {}
        print("songlib import of 96 songs into an empty folder (ext4): %.4fs, the Python script "
              "%.4fs: %.2fx; fsync %d and %d; %d and %d system calls; the same files: %s" % (
                  t["import"], t["script"], t["import"] / t["script"],
                  import_calls.get("fsync", 0) + import_calls.get("fdatasync", 0) +
                  import_calls.get("syncfs", 0), script_calls.get("fsync", 0),
                  sum(import_calls.values()), sum(script_calls.values()),
                  "yes" if same else "no"))
        print("(medians of %d interleaved runs, each into a new data folder)" % repeats)
        memory = import_memory(songlib, imports, into, fresh_folder)
        print()

        page_text = None
        if page_dir:
            page_text, why = page_figures(page_dir, root, songpack, max(3, repeats // 2))
            if page_text:
                print(page_text, end="")
            else:
                print("the page: not measured: " + why.strip().splitlines()[-1] if why else "")
            print()

        cost = sync_cost(os.path.join(root, "typical"), 1536 + 96 * 601, max(repeats, 20))
        print("syncing a 59 KiB library and its folder before and after the rename: %.4fs" % cost)
        print()

        # The table: each case, its target, what this run measured.
        def ratio(folder):
            return figures[(folder, "songpack")] / figures[(folder, "reader")]
        def per_byte(folder):
            ir, read, _, _ = counts[folder]
            return ir["total"] / read if ir else float("nan")
        rows = [
            ("licence, capital P on most lines / reader", ratio("licence"), 1.3),
            ("licence, lower-case p / reader", ratio("licence-p"), 1.3),
            ("long // line / reader", ratio("long"), 1.25),
            ("heavy / reader", ratio("heavy"), 1.15),
            ("heavy, instructions a byte read", per_byte("heavy"), 0.2),
            ("typical / reader", ratio("typical"), 1.3),
            ("songlib import / Python script", figures[("import", "import")] /
             figures[("import", "script")], 1.0),
            ("songlib pack / songpack, heavy", figures[("heavy", "pack")] /
             figures[("heavy", "songpack/pack")], 0.6),
        ]
        for what, ratio in memory:
            rows.append(("import memory / input, %s" % what, ratio, 4.0))
        if page_text:
            for line in page_text.splitlines():
                words = line.split()
                if len(words) >= 6 and words[0] in FOLDERS:
                    rows.append(("the page / songpack, %s" % words[0], float(words[4][:-1]), 3.0))
                    rows.append(("the page's engine / songpack, %s" % words[0],
                                 float(words[5][:-1]), 3.0))
        print("%-46s %9s %8s" % ("target", "measured", "at most"))
        for what, value, limit in rows:
            print("%-46s %9.3f %8.2f  %s" % (what, value, limit,
                                             "met" if value <= limit else "missed"))
        highest = max(peak.values())
        print("%-46s %5.1f MiB %4.1f MiB  %s" % ("peak RSS, songpack and songlib pack",
                                               highest / MIB, RSS_TARGET / MIB,
                                               "met" if highest <= RSS_TARGET else "missed"))


if __name__ == "__main__":
    main()
