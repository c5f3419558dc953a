#!/usr/bin/env python3
"""Measures `songlib import` of 96 songs into a new folder against a plain Python script that
writes the same files (the 96 headers and the list, each opened, written and closed, nothing
synced), and against that script when it syncs each file and then the folder, as a careful
script makes its files last. Runs are interleaved, each into a folder made anew beside the
last; the figures are medians. Then each is run once under `strace -f -c` for its sync calls.

The import's guarantee is that a finished import survives a power cut; the plain script has
none, so the import being no slower than it is the target.

usage: import_bench.py SONGLIB_BINARY [REPEATS] [OTHER_SONGLIB_BINARY]
   (an other songlib, an earlier build say, is measured beside it)"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SONGS = 96
NOTES = "c,d,e,f,g,a,b,c6,4p,8e,8g,2c6,d6,e6,f6,g6,2e6,a,4b,c6,d6,e6,2p,g,e,c"

# The script whose time the import is held to: it writes the files an import writes, from a
# manifest of their bytes, as plainly as Python writes files. With --sync it makes them last
# as a careful script does: each file synced, then the folder once.
SCRIPT = r'''
import os, sys
manifest, folder, sync = sys.argv[1], sys.argv[2], len(sys.argv) > 3
with open(manifest, "rb") as f:
    data = f.read()
os.mkdir(folder)
at = 0
while at < len(data):
    end = data.index(b"\n", at)
    name, size = data[at:end].split(b" ")
    at = end + 1
    with open(os.path.join(folder, name.decode()), "wb") as out:
        out.write(data[at:at + int(size)])
        if sync:
            out.flush()
            os.fsync(out.fileno())
    at += int(size)
if sync:
    fd = os.open(folder, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)
'''


def collection():
    return "".join("tune%02d:d=4,o=5,b=125:%s\n" % (i, NOTES) for i in range(SONGS))


def run(argv, cwd):
    start = time.perf_counter()
    subprocess.run(argv, cwd=cwd, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def sync_calls(argv, cwd):
    """The sync calls of one run, from strace -c: {call: count}."""
    summary = os.path.join(cwd, "strace.txt")
    subprocess.run(["strace", "-f", "-c", "-o", summary, "-e",
                    "trace=fsync,fdatasync,syncfs,sync,sync_file_range"] + argv,
                   cwd=cwd, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    calls = {}
    with open(summary) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 5 and parts[-1] in ("fsync", "fdatasync", "syncfs", "sync",
                                                  "sync_file_range"):
                calls[parts[-1]] = int(parts[3])
    os.remove(summary)
    return calls


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    songlib = os.path.abspath(sys.argv[1])
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    other = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    bench_root = os.path.join(os.path.dirname(songlib), "import-bench")
    os.makedirs(bench_root, exist_ok=True)
    work = tempfile.mkdtemp(dir=bench_root)
    try:
        with open(os.path.join(work, "tunes.txt"), "w") as f:
            f.write(collection())
        with open(os.path.join(work, "script.py"), "w") as f:
            f.write(SCRIPT)
        # The files an import writes, for the script to write the same.
        subprocess.run([songlib, "import", "-o", "reference", "tunes.txt"], cwd=work, check=True,
                       stderr=subprocess.DEVNULL)
        names = sorted(os.listdir(os.path.join(work, "reference")))
        with open(os.path.join(work, "manifest"), "wb") as manifest:
            for name in names:
                with open(os.path.join(work, "reference", name), "rb") as f:
                    data = f.read()
                manifest.write(b"%s %d\n" % (name.encode(), len(data)) + data)
        # stat -f calls ext4 "ext2/ext3"; the mount table says what it is.
        fs_type = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "-T", work],
                                 capture_output=True, text=True).stdout.strip() or "?"

        peers = [("songlib import", lambda d: [songlib, "import", "-o", d, "tunes.txt"])]
        if other:
            peers.append(("other songlib import",
                          lambda d: [other, "import", "-o", d, "tunes.txt"]))
        peers += [("python script, plain", lambda d: [python, "script.py", "manifest", d]),
                  ("python script, synced", lambda d: [python, "script.py", "manifest", d, "sync"])]
        times = {name: [] for name, _ in peers}
        count = 0
        for _ in range(repeats):
            for name, argv in peers:
                count += 1
                folder = "run%d" % count
                times[name].append(run(argv(folder), work))
                shutil.rmtree(os.path.join(work, folder))
        print("%d songs, %d files (%d bytes) into a new folder on %s, median of %d interleaved runs"
              % (SONGS, len(names), os.path.getsize(os.path.join(work, "manifest")), fs_type,
                 repeats))
        base = statistics.median(times["python script, plain"])
        print("%-24s %10s %10s %10s  %s" % ("", "median ms", "min ms", "/ script", "sync calls"))
        for name, argv in peers:
            folder = "counted"
            calls = sync_calls(argv(folder), work) if shutil.which("strace") else {}
            shutil.rmtree(os.path.join(work, folder))
            median = statistics.median(times[name])
            print("%-24s %10.1f %10.1f %10.2f  %s" % (
                name, median * 1e3, min(times[name]) * 1e3, median / base,
                ", ".join("%d %s" % (n, call) for call, n in sorted(calls.items())) or "none"))
        ratio = statistics.median(times["songlib import"]) / base
        print("target: songlib import <= 1.0 x the plain script: %s (%.2f)"
              % ("met" if ratio <= 1.0 else "missed", ratio))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
