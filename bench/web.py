#!/usr/bin/python3
"""Measures the page for browsers: its size with its WebAssembly, how long after the start of
its load it is usable (the engine loaded and the empty library drawn), and how long taking in a
folder takes, from the files handed over to the slots drawn, with the engine's share of it
(taking the files in and packing them), and how long a MIDI file of 16 MiB (5.6 million notes)
takes to be told about, with the engine's memory after it; in headless Chromium, from file://,
a fresh profile for each load. With --folders and --songpack, it takes in each of those song folders in turn with
songpack packing the same folder natively, interleaved, and gives the ratios.

usage: web.py PAGE_DIR SOURCE_DIR [REPEATS] [--folders DIR,DIR,...] [--songpack SONGPACK]"""
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests/web"))
from page_test import midi_of_notes  # noqa: E402

FOLDERS = ["examples/classics", "tests/styles"]
# A folder of hundreds of megabytes takes the page seconds.
TAKE_IN_SECONDS = 600


def chromium(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--user-data-dir=" + profile]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(shutil.which("chromedriver") or
                                            "/usr/bin/chromedriver"), options=options)


def loaded(page):
    """A browser with the page loaded and usable, its profile, and when it became usable."""
    profile = tempfile.mkdtemp(prefix="songpack-web-bench-")
    driver = chromium(profile)
    driver.get(page.as_uri())
    WebDriverWait(driver, 60).until(
        lambda d: d.execute_script("return document.body.dataset.ready") == "true")
    usable = driver.execute_script(
        "return performance.getEntriesByName('songlib-ready')[0].startTime")
    return driver, profile, usable


def take_in(driver, folder):
    """Milliseconds the page took to take in `folder`, and the engine's share of them."""
    before = driver.execute_script("return performance.getEntriesByName('songlib-take-in').length")
    driver.find_element("id", "pick-folder").send_keys(str(folder))
    WebDriverWait(driver, TAKE_IN_SECONDS).until(lambda d: d.execute_script(
        "return performance.getEntriesByName('songlib-take-in').length") > before)
    return driver.execute_script(
        "const last = (name) => performance.getEntriesByName(name).slice(-1)[0].duration;"
        "return [last('songlib-take-in'), last('songlib-engine')]")


def told_about(driver, huge):
    """Milliseconds to the message about `huge`, the engine's memory then, and the message."""
    driver.find_element("id", "pick-midi").send_keys(str(huge))
    WebDriverWait(driver, 120).until(lambda d: d.execute_script(
        "return document.getElementById('intake-messages').textContent.includes('huge.mid:')"
        " && !document.getElementById('pick-midi').disabled"))
    return driver.execute_script(
        "const all = performance.getEntriesByName('songlib-take-in');"
        "return [all[all.length - 1].duration,"
        " window.songlibPage.engine().HEAPU8.length,"
        " document.getElementById('intake-messages').textContent]")


def one_load(page, source, huge):
    """Milliseconds to usable, to take in each folder, and what told_about(huge) gives."""
    driver, profile, usable = loaded(page)
    try:
        taken = [take_in(driver, source / folder / "data")[0] for folder in FOLDERS]
        return usable, taken, told_about(driver, huge)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def native(songpack, folder):
    with open(os.devnull, "rb") as null_in, open(os.devnull, "wb") as null_out:
        start = time.perf_counter()
        subprocess.run([songpack], cwd=folder, stdin=null_in, stdout=null_out, stderr=null_out)
        return time.perf_counter() - start


def against_songpack(page, folders, songpack, repeats):
    """For each folder: songpack's time, the page's take-in and the engine's share, medians of
    `repeats` rounds in which the two alternate, in one browser."""
    driver, profile, _ = loaded(page)
    try:
        print("%-9s %9s %9s %9s %8s %8s" % ("page", "songpack", "take-in", "engine", "ratio",
                                            "engine"))
        for folder in folders:
            folder = pathlib.Path(folder)
            runs = []
            for round_number in range(repeats):
                if round_number % 2:
                    page_ms = take_in(driver, folder / "data")
                    runs.append((native(songpack, folder), page_ms))
                else:
                    seconds = native(songpack, folder)
                    runs.append((seconds, take_in(driver, folder / "data")))
            songpack_s = statistics.median(r[0] for r in runs)
            whole = statistics.median(r[1][0] for r in runs) / 1000
            engine = statistics.median(r[1][1] for r in runs) / 1000
            print("%-9s %8.4fs %8.4fs %8.4fs %7.2fx %7.2fx" % (
                folder.name, songpack_s, whole, engine, whole / songpack_s, engine / songpack_s))
        print("(medians of %d rounds, songpack and the page in turn; take-in: from the files "
              "handed over to the slots drawn; engine: taking them in and packing; ratio: to "
              "songpack's time)" % repeats)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    args = sys.argv[1:]
    folders = songpack = None
    if "--folders" in args:
        i = args.index("--folders")
        folders = args[i + 1].split(",")
        del args[i:i + 2]
    if "--songpack" in args:
        i = args.index("--songpack")
        songpack = args[i + 1]
        del args[i:i + 2]
    if len(args) < 2:
        sys.exit(__doc__)
    folder = pathlib.Path(args[0]).resolve()
    source = pathlib.Path(args[1]).resolve()
    repeats = int(args[2]) if len(args) > 2 else 5
    files = sorted(p for p in folder.iterdir() if p.is_file())
    total = sum(p.stat().st_size for p in files)
    print("page %s: %d bytes (%.0f KB)" % (folder, total, total / 1000))
    for path in files:
        print("  %-20s %8d bytes" % (path.name, path.stat().st_size))
    huge = pathlib.Path(tempfile.mkdtemp(prefix="songpack-web-bench-")) / "huge.mid"
    huge.write_bytes(midi_of_notes(0, size_limit=16 * 1024 * 1024))
    try:
        loads = [one_load(folder / "index.html", source, huge) for _ in range(repeats)]
    finally:
        shutil.rmtree(huge.parent, ignore_errors=True)
    usable = statistics.median(load[0] for load in loads)
    print("usable after %.0f ms (median of %d loads, fresh profile each; fastest %.0f, slowest %.0f)"
          % (usable, repeats, min(l[0] for l in loads), max(l[0] for l in loads)))
    for i, name in enumerate(FOLDERS):
        print("taking in %s/data: %.1f ms (median)" % (name, statistics.median(l[1][i] for l in loads)))
    told = [load[2] for load in loads]
    print("a MIDI file of 16 MiB, 5.6 million notes: told after %.0f ms (median; fastest %.0f,"
          " slowest %.0f), the engine's memory then %.0f MB at most: %s"
          % (statistics.median(t[0] for t in told),
             min(t[0] for t in told), max(t[0] for t in told), max(t[1] for t in told) / 1e6,
             told[-1][2]))
    if folders and songpack:
        against_songpack(folder / "index.html", folders, songpack, repeats)


if __name__ == "__main__":
    main()
