#!/usr/bin/env python3
"""Measures songpack against the floor (cat of every song source twice) and against a plain
Python script, then songlib pack and songlib pack --c-strings against songpack, on the folders
of generate.py, and what syncing the library costs; prints the figures side by side.

usage: run.py SONGPACK_BINARY SONGLIB_BINARY [REPEATS]"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MIB = 1 << 20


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


def peak_memory(argv, cwd):
    """Peak resident memory in bytes, as GNU time reports it. A child of this Python process
    would be charged with the interpreter's own memory, so the count comes from time's child."""
    with tempfile.NamedTemporaryFile("r") as report, open(os.devnull, "rb") as null_in:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, cwd=cwd,
                       stdin=null_in, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(report.read().split()[-1]) * 1024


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


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    songpack = os.path.abspath(sys.argv[1])
    songlib = os.path.abspath(sys.argv[2])
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with tempfile.TemporaryDirectory(prefix="songpack-bench-") as root:
        subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), root], check=True)
        print("%-8s %9s %9s %7s %10s %9s %8s %11s" % (
            "folder", "songpack", "floor", "ratio", "peak RSS", "python", "speedup", "python RSS"))
        folders = ("typical", "heavy", "long", "heavy-c")
        for folder in folders:
            cwd = os.path.join(root, folder)
            with open(os.path.join(cwd, "data", "!flist"), "rb") as song_list:
                sources = ["data/" + line.decode() for line in song_list.read().split(b"\n") if line]
            floor_argv = ["cat"] + sources + sources
            subprocess.run(floor_argv, cwd=cwd, stdout=subprocess.DEVNULL, check=True)  # warm cache
            # Interleaved, so that every figure sees the same machine state.
            python_argv = [sys.executable, os.path.join(HERE, "pack.py")]
            tool, floor, python = [], [], []
            for _ in range(repeats):
                tool.append(run_once([songpack], cwd))
                floor.append(run_once(floor_argv, cwd))
                python.append(run_once(python_argv, cwd))
            t_tool = statistics.median(tool)
            t_floor = statistics.median(floor)
            t_python = statistics.median(python)
            print("%-8s %8.4fs %8.4fs %6.2fx %7.1f MiB %8.4fs %7.1fx %7.1f MiB" % (
                folder, t_tool, t_floor, t_tool / t_floor, peak_memory([songpack], cwd) / MIB,
                t_python, t_python / t_tool, peak_memory(python_argv, cwd) / MIB))
        print("(medians of %d runs; ratio = songpack / floor, speedup = python / songpack)" % repeats)
        print()
        pack_argv = [songlib, "pack"]
        c_argv = [songlib, "pack", "--c-strings"]
        print("%-8s %9s %9s %7s %10s %9s %7s %10s" % (
            "folder", "songpack", "pack", "ratio", "peak RSS", "c-strings", "ratio", "peak RSS"))
        for folder in folders:
            cwd = os.path.join(root, folder)
            tool, packed, c_strings = [], [], []
            for _ in range(repeats):
                tool.append(run_once([songpack], cwd))
                packed.append(run_once(pack_argv, cwd, allow_failure=True))
                c_strings.append(run_once(c_argv, cwd, allow_failure=True))
            t_tool, t_pack, t_c = (statistics.median(x) for x in (tool, packed, c_strings))
            print("%-8s %8.4fs %8.4fs %6.2fx %7.1f MiB %8.4fs %6.2fx %7.1f MiB" % (
                folder, t_tool, t_pack, t_pack / t_tool, peak_memory(pack_argv, cwd) / MIB,
                t_c, t_c / t_tool, peak_memory(c_argv, cwd) / MIB))
        print("(medians of %d runs; ratio = time / songpack's on the same folder)" % repeats)
        print()
        cost = sync_cost(os.path.join(root, "typical"), 1536 + 96 * 601, max(repeats, 20))
        print("syncing a 59 KiB library and its folder before and after the rename: %.4fs" % cost)


if __name__ == "__main__":
    main()
