#!/usr/bin/python3
"""Measures the page for browsers: its size with its WebAssembly, how long after the start of
its load it is usable (the engine loaded and the empty library drawn), how long taking in a
folder takes, from the files handed over to the slots drawn, and how long a MIDI file of 16 MiB
(5.6 million notes) takes to be told about, with the engine's memory after it; in headless
Chromium, from file://, a fresh profile for each load.

usage: web.py PAGE_DIR SOURCE_DIR [REPEATS]"""
import os
import pathlib
import shutil
import statistics
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

FOLDERS = ["examples/classics", "tests/styles"]
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests/web"))
from page_test import midi_of_notes  # noqa: E402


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


def one_load(page, source, huge):
    """Milliseconds to usable, and to take in each folder; milliseconds to the message about
    `huge` and the bytes of the engine's memory then."""
    profile = tempfile.mkdtemp(prefix="songpack-web-bench-")
    driver = chromium(profile)
    try:
        driver.get(page.as_uri())
        WebDriverWait(driver, 60).until(
            lambda d: d.execute_script("return document.body.dataset.ready") == "true")
        usable = driver.execute_script(
            "return performance.getEntriesByName('songlib-ready')[0].startTime")
        taken = []
        for folder in FOLDERS:
            before = driver.execute_script(
                "return performance.getEntriesByName('songlib-take-in').length")
            driver.find_element("id", "pick-folder").send_keys(str(source / folder / "data"))
            WebDriverWait(driver, 60).until(lambda d: d.execute_script(
                "return performance.getEntriesByName('songlib-take-in').length") > before)
            taken.append(driver.execute_script(
                "const all = performance.getEntriesByName('songlib-take-in');"
                "return all[all.length - 1].duration"))
        driver.find_element("id", "pick-midi").send_keys(str(huge))
        WebDriverWait(driver, 120).until(lambda d: d.execute_script(
            "return document.getElementById('intake-messages').textContent.includes('huge.mid:')"
            " && !document.getElementById('pick-midi').disabled"))
        told = driver.execute_script(
            "const all = performance.getEntriesByName('songlib-take-in');"
            "return [all[all.length - 1].duration,"
            " window.songlibPage.engine().HEAPU8.length,"
            " document.getElementById('intake-messages').textContent]")
        return usable, taken, told
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    folder = pathlib.Path(sys.argv[1]).resolve()
    source = pathlib.Path(sys.argv[2]).resolve()
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 5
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


if __name__ == "__main__":
    main()
