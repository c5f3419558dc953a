#!/usr/bin/python3
"""The page for browsers in headless Chromium, loaded from file://, against the built tools:
what it downloads is what songpack and songlib write, what it says is what they say, what it
plays is what songlib renders, and it works with the keyboard alone and on a phone's screen.

usage: page_test.py PAGE_DIR SOURCE_DIR SONGPACK SONGLIB [SCREENSHOT]
Exits with 77, which CTest takes as skipped, when Selenium is not installed.
"""
import base64
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("page_test: python3-selenium is not installed: skipped")
    sys.exit(77)

SKIP = 77
WAIT_SECONDS = 60  # generous: the machine may be busy with other builds
PAGE_DIR = SOURCE_DIR = SONGPACK = SONGLIB = SCREENSHOT = None
PHONE = (390, 844)
MIB = 1024 * 1024
# Takes all of the engine's memory but 2 MiB, which a MIDI file of 100,000 notes overruns
# (the notes alone are 6 MB), so that taking it in stops the engine for real.
TAKE_THE_ENGINES_MEMORY = """
    const engine = window.songlibPage.engine();
    const room = engine._malloc(2 << 20);
    for (let size = 1 << 30; size >= 8; size >>= 1) while (engine._malloc(size)) {}
    engine._free(room);
    return engine.HEAPU8.length;"""


def midi_of_notes(notes, size_limit=None):
    """A format 0 MIDI file of `notes` notes, a tick apart, each a note on (running status:
    3 bytes a note) that ends the one before on its key: as many notes as 16 MiB can hold, at
    5.6 million. With `size_limit`, as many as fit in that many bytes."""
    head = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480)
    end = b"\x00\xff\x2f\x00"
    if size_limit:
        notes = (size_limit - len(head) - 8 - len(end) - 1) // 3
    cycle = b"".join(bytes([1, key, 64]) for key in range(36, 100))
    whole, rest = divmod(notes - 1, 64)
    track = b"\x00\x90\x3c\x40" + cycle * whole + cycle[:3 * rest] + end
    return head + b"MTrk" + struct.pack(">I", len(track)) + track


def chromium():
    """A headless Chromium that reaches no network and keeps nothing between runs."""
    profile = tempfile.mkdtemp(prefix="songpack-page-profile-")
    downloads = tempfile.mkdtemp(prefix="songpack-page-downloads-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    arguments = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile, "--window-size=1100,1400",
                 "--autoplay-policy=no-user-gesture-required"]
    if os.geteuid() == 0:
        arguments.append("--no-sandbox")  # Chromium refuses to run as root in its sandbox
    for argument in arguments:
        options.add_argument(argument)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or
                                              "/usr/bin/chromedriver"), options=options)
    return driver, pathlib.Path(profile), pathlib.Path(downloads)


def run(program, folder, *args):
    return subprocess.run([program, *args], cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=WAIT_SECONDS)


def wav_samples(path):
    with wave.open(str(path), "rb") as wav:
        return wav.getframerate(), wav.readframes(wav.getnframes())


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.driver, cls.profile, cls.downloads = chromium()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)
        shutil.rmtree(cls.downloads, ignore_errors=True)

    def setUp(self):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="songpack-page-test-"))
        for old in self.downloads.iterdir():
            old.unlink()
        self.driver.get((pathlib.Path(PAGE_DIR) / "index.html").as_uri())
        self.wait_for(lambda: self.script("return document.body.dataset.ready") == "true",
                      "the engine to load")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    # ---- helpers ----

    def script(self, code, *args):
        return self.driver.execute_script(code, *args)

    def wait_for(self, condition, what):
        try:
            WebDriverWait(self.driver, WAIT_SECONDS, poll_frequency=0.05).until(
                lambda _: condition())
        except TimeoutException:
            self.fail("waited %d s for %s" % (WAIT_SECONDS, what))

    def element(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def slot_count(self):
        return len(self.driver.find_elements(By.CSS_SELECTOR, "#slots > li"))

    def folder_copy(self, folder):
        """The songs of `folder` in a working folder of their own, packed there by songpack."""
        shutil.copytree(pathlib.Path(folder) / "data", self.work / "data")
        return run(SONGPACK, self.work)

    def pick_folder(self, folder):
        self.element("#pick-folder").send_keys(str(pathlib.Path(folder) / "data"))
        self.wait_for(lambda: "songs listed" in self.element("#intake-messages").text,
                      "the folder to be taken in")

    def downloaded(self, button, name):
        """Clicks `button` and returns the bytes of the file it saves."""
        target = self.downloads / name
        if target.exists():
            target.unlink()
        self.element(button).click()
        return self.download_named(name)

    def download_named(self, name):
        target = self.downloads / name

        def complete():
            partial = [p for p in self.downloads.iterdir() if p.suffix == ".crdownload"]
            return target.exists() and not partial

        self.wait_for(complete, "the download of " + name)
        return target.read_bytes()

    def page_messages(self):
        """Every message line the page shows beside a slot, with that slot, and the others."""
        beside = self.script("""
            return Array.from(document.querySelectorAll('#slots > li'), (item) =>
              [Number(item.dataset.slot),
               Array.from(item.querySelectorAll('.messages li'), (line) => line.textContent)]);""")
        general = self.script("""
            return Array.from(document.querySelectorAll('#library-messages li'),
                              (line) => line.textContent);""")
        return beside, general

    def active(self):
        return self.script("const a = document.activeElement; return a.id || "
                           "(a.dataset.action ? a.dataset.action + ' ' + a.dataset.slot : "
                           "a.tagName);")

    def press(self, *keys):
        """Presses `keys` on whatever has the focus, as a keyboard does."""
        ActionChains(self.driver).send_keys(*keys).perform()

    def intake_lines(self):
        """The lines of what taking files in said, each with its kind."""
        return [tuple(line) for line in self.script("""
            return Array.from(document.querySelectorAll('#intake-messages li'),
                              (line) => [line.textContent, line.className]);""")]

    def slots_shown(self):
        """Each slot's line and the messages beside it, and the library's summary."""
        beside, general = self.page_messages()
        titles = [title.text for title in self.driver.find_elements(By.CSS_SELECTOR, ".slot-title")]
        return titles, beside, general, self.element("#library-summary").text

    def wait_for_engine(self):
        self.wait_for(lambda: not self.script("return document.getElementById('pick-midi').disabled"),
                      "the engine to take files again")

    def pick(self, picker, *paths):
        self.element(picker).send_keys("\n".join(str(path) for path in paths))

    def check_the_next_file_comes_in_alone(self, before):
        """After a file was left out, the next one picked is taken in alone, into the slots
        there were."""
        header = self.work / "next.h"
        header.write_text('const char s[] PROGMEM = "next:d=4,o=5,b=125:c,e,g";\n')
        slot = len(before[0])
        self.pick("#pick-headers", header)
        self.wait_for(lambda: self.intake_lines() == [("next.h: listed as slot %d" % slot, "info")],
                      "next.h to be taken in, alone")
        self.assertEqual(self.slots_shown()[0], before[0] + ["%d next.h" % slot])

    def in_view(self, element_id):
        return self.script("""
            const box = document.getElementById(arguments[0]).getBoundingClientRect();
            return box.top >= 0 && box.top < window.innerHeight && box.bottom > 0;""", element_id)

    def tab_to(self, wanted, limit=80):
        """Presses Tab until the focus is on `wanted` (as active() names it)."""
        for _ in range(limit):
            if self.active() == wanted:
                return
            self.press(Keys.TAB)
        self.fail("Tab never reached " + wanted + "; the focus is on " + self.active())

    # ---- the tests ----

    def test_downloads_are_what_the_tools_write(self):
        packed = self.folder_copy(pathlib.Path(SOURCE_DIR) / "examples/classics")
        self.assertEqual(packed.returncode, 0, packed.stderr)
        self.pick_folder(pathlib.Path(SOURCE_DIR) / "examples/classics")
        self.assertEqual(self.slot_count(), 5)
        self.assertEqual(self.downloaded("#download-library", "songlib.dat"),
                         (self.work / "songlib.dat").read_bytes())
        header = run(SONGLIB, self.work, "header", "--progmem")
        self.assertEqual(self.downloaded("#download-header", "songlib.h"), header.stdout)
        self.element('button[data-action="show"][data-slot="2"]').click()
        run(SONGLIB, self.work, "render", "2", "-o", "song.wav")
        self.assertEqual(self.downloaded("#download-wav", "March.wav"),
                         (self.work / "song.wav").read_bytes())

    def test_messages_are_songpacks_and_songlibs_beside_their_slots(self):
        styles = pathlib.Path(SOURCE_DIR) / "tests/styles"
        packed = self.folder_copy(styles)
        songpack_lines = packed.stderr.decode().splitlines()
        self.assertTrue(songpack_lines, "the fixtures should make songpack warn")
        check = run(SONGLIB, self.work, "check", "--rtttl", "--portable")
        check_lines = [line for line in (check.stdout + check.stderr).decode().splitlines()
                       if " slot " in line]
        self.assertTrue(check_lines, "the fixtures should break rules")
        self.pick_folder(styles)
        lines = (self.work / "data/!flist").read_text().splitlines()
        beside, general = self.page_messages()
        shown = [line for _, lines_of_slot in beside for line in lines_of_slot] + general
        self.assertEqual(sorted(line for line in shown if line.startswith("songpack: ")),
                         sorted(songpack_lines))
        self.assertEqual(sorted(line for line in shown if " slot " in line), sorted(check_lines))
        for slot, lines_of_slot in beside:
            for line in lines_of_slot:
                if line.startswith("songpack: "):
                    self.assertTrue(line.startswith("songpack: data/" + lines[slot] + ":"),
                                    "slot %d shows %s" % (slot, line))
                else:
                    self.assertIn("slot %d: " % slot, line)
        self.assertEqual(self.downloaded("#download-library", "songlib.dat"),
                         (self.work / "songlib.dat").read_bytes())

    def test_what_plays_is_what_songlib_renders(self):
        self.assertEqual(self.folder_copy(pathlib.Path(SOURCE_DIR) / "examples/classics")
                         .returncode, 0)
        self.pick_folder(pathlib.Path(SOURCE_DIR) / "examples/classics")
        for slot in range(self.slot_count()):
            rendered = self.driver.execute_async_script("""
                const [slot, done] = arguments;
                const page = window.songlibPage;
                const {info, wav} = page.render(slot);
                const context = new OfflineAudioContext(1, info.samples, info.rate);
                page.connectSong(context, page.songBuffer(context, wav, info)).start(0);
                context.startRendering().then((buffer) => {
                  const floats = buffer.getChannelData(0);
                  const samples = new Int16Array(floats.length);
                  for (let i = 0; i < floats.length; ++i) samples[i] = Math.round(floats[i] * 32768);
                  const bytes = new Uint8Array(samples.buffer);
                  let text = '';
                  for (let i = 0; i < bytes.length; i += 0x8000)
                    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
                  done([info.rate, btoa(text)]);
                });""", slot)
            run(SONGLIB, self.work, "render", str(slot), "-o", "song.wav")
            rate, samples = wav_samples(self.work / "song.wav")
            self.assertEqual(rendered[0], rate)
            self.assertEqual(base64.b64decode(rendered[1]), samples, "slot %d" % slot)

    def test_a_group_plays_its_voices_together_and_shows_each_in_its_colour(self):
        voices = pathlib.Path(SOURCE_DIR) / "examples/voices"
        self.assertEqual(self.folder_copy(voices).returncode, 0)
        self.pick_folder(voices)
        titles = [title.text for title in self.driver.find_elements(By.CSS_SELECTOR, ".slot-title")]
        self.assertEqual(titles[1], "1 duet.2.h voice 2 of duet")
        # Any voice's slot plays the whole group, mixed, as songlib render mixes it.
        for slot in (0, 1):
            self.element('button[data-action="show"][data-slot="%d"]' % slot).click()
            run(SONGLIB, self.work, "render", str(slot), "-o", "song.wav")
            self.assertEqual(self.downloaded("#download-wav", "duet.%d.wav" % (slot + 1)),
                             (self.work / "song.wav").read_bytes(), "slot %d" % slot)
        self.element('button[data-action="show"][data-slot="4"]').click()
        bars = self.script("""
            return [1, 2, 3].map((v) =>
              document.querySelectorAll(`#piano-roll rect.note.voice-${v}`).length);""")
        self.assertEqual(bars, [19, 11, 6])  # the trio's notes, voice by voice
        self.element("#play").click()
        # Every voice's sounding note lights up, and the shown voice's in the text.
        self.wait_for(lambda: self.script("""
            const lit = [1, 2, 3].filter((v) =>
              document.querySelector(`#piano-roll rect.voice-${v}.playing`) !== null);
            return lit.length === 3 && document.querySelector('#song-text .playing') !== null;"""),
                      "a note of each voice to light up")
        self.element("#stop").click()

    def test_works_with_the_keyboard_alone(self):
        packed = self.folder_copy(pathlib.Path(SOURCE_DIR) / "examples/classics")
        self.assertEqual(packed.returncode, 0)
        self.script("document.activeElement.blur()")
        self.tab_to("pick-folder")
        # The file chooser itself is the system's: its files come in as a pick would bring them.
        self.driver.switch_to.active_element.send_keys(
            str(pathlib.Path(SOURCE_DIR) / "examples/classics/data"))
        self.wait_for(lambda: self.slot_count() == 5, "the folder to be taken in")

        self.tab_to("play 1")
        self.press(Keys.ENTER)
        self.wait_for(lambda: self.element("#play-status").text.startswith("Playing"),
                      "the song to play")
        self.wait_for(lambda: self.script(
            "return document.querySelector('#song-text .playing') !== null"), "a note to light up")
        self.tab_to("stop")
        self.press(Keys.SPACE)
        self.wait_for(lambda: self.element("#play-status").text == "Stopped.", "the stop")
        self.assertFalse(self.script("return document.querySelector('.playing') !== null"))

        self.tab_to("play")
        self.press(Keys.SPACE)
        self.wait_for(lambda: self.element("#play-status").text.startswith("Playing"), "play")
        self.press(Keys.ESCAPE)
        self.wait_for(lambda: self.element("#play-status").text == "Stopped.", "Escape to stop")

        self.tab_to("source-editor")
        self.press(Keys.CONTROL, Keys.END, Keys.NULL, "\nbroken")
        self.wait_for(lambda: "warning" in self.element("#source-messages").text,
                      "the check of the edited source")

        self.script("window.scrollTo(0, 0); document.activeElement.blur()")
        self.tab_to("download-library")
        self.press(Keys.ENTER)
        with_edit = self.download_named("songlib.dat")
        (self.work / "data/lullaby.h").write_bytes(
            (self.work / "data/lullaby.h").read_bytes() + b"\nbroken")
        self.assertEqual(run(SONGPACK, self.work).returncode, 0)
        self.assertEqual(with_edit, (self.work / "songlib.dat").read_bytes())

    def test_the_check_runs_as_the_song_is_typed(self):
        self.pick_folder(pathlib.Path(SOURCE_DIR) / "examples/classics")
        editor = self.element("#source-editor")
        editor.clear()
        editor.send_keys('const char s[] PROGMEM =\n"typed:d=4,o=5,b=100:c,e,g,x";\n')
        # What is packed as the keys come: the song as typed so far, until it is all there.
        self.wait_for(lambda: self.script(
            "const wrong = document.querySelector('#song-text .wrong');"
            "return wrong !== null && wrong.textContent === 'x'"), "the wrong note to show")
        self.assertIn("not in ring tone notation", self.element("#source-messages").text)
        editor.send_keys(Keys.CONTROL, Keys.END, Keys.UP, Keys.END, Keys.LEFT, Keys.LEFT,
                         Keys.BACKSPACE, Keys.BACKSPACE)
        self.wait_for(lambda: self.script(
            "return document.querySelectorAll('#piano-roll rect.note').length === 3 &&"
            " document.getElementById('source-messages').children.length === 0"),
            "the song to pass")

    def test_ring_tone_collections_become_slots(self):
        tones = self.work / "tones.txt"
        songs = ["Tune One:d=4,o=5,b=120:c,e,g", "tune two:d=8,o=6,b=90:c,p,2e",
                 "not a song", "", "tune three:d=4,o=5,b=100:a,b"]
        tones.write_bytes("\r\n".join(songs).encode())
        self.element("#pick-tones").send_keys(str(tones))
        self.wait_for(lambda: "songs listed" in self.element("#intake-messages").text,
                      "the collection to be taken in")
        self.assertIn("songlib: tones.txt:3:11: not in ring tone notation",
                      self.element("#intake-messages").text)
        self.assertIn("tones.txt: 3 songs listed, 1 line left out",
                      self.element("#intake-messages").text)
        self.assertEqual(self.slot_count(), 3)
        # What the import changed, beside the slot it is about.
        beside, _ = self.page_messages()
        self.assertIn("songlib: tones.txt:1:1: warning: b=120 became b=125: the song plays 4% "
                      "faster [tempo-not-classic]", beside[0][1])
        library = self.downloaded("#download-library", "songlib.dat")
        (self.work / "songlib.dat").write_bytes(library)
        portable = ["Tune One:d=4,o=5,b=125:c,e,g", "tune two:d=8,o=6,b=90:c,p,2e",
                    "tune three:d=4,o=5,b=100:a,b"]
        for slot, song in enumerate(portable):
            self.assertEqual(run(SONGLIB, self.work, "cat", str(slot)).stdout.decode(), song)
        self.assertEqual(run(SONGLIB, self.work, "check", "--rtttl").returncode, 0)

    def test_midi_files_become_slots_as_songlib_import_makes_them(self):
        """A MIDI file of mido's, where mido is installed, and one of songlib export's, picked
        as MIDI files: the library is the one songpack packs of what songlib import writes."""
        midi = self.work / "midi"
        midi.mkdir()
        made = subprocess.run(["/usr/bin/python3", str(pathlib.Path(SOURCE_DIR) /
                                                      "tests/import/mido_fixtures.py"), str(midi)],
                              capture_output=True, timeout=WAIT_SECONDS)
        files = ["velocity_zero.mid"] if made.returncode == 0 else []
        if made.returncode not in (0, SKIP):
            self.fail(made.stderr.decode())
        self.assertEqual(self.folder_copy(pathlib.Path(SOURCE_DIR) / "examples/classics")
                         .returncode, 0)
        exported = run(SONGLIB, self.work, "export", "march.h", "-o", str(midi / "march.mid"))
        self.assertEqual(exported.returncode, 0, exported.stderr)
        files.insert(0, "march.mid")
        self.element("#pick-midi").send_keys("\n".join(str(midi / name) for name in files))
        self.wait_for(lambda: all(name + ": 1 song listed" in
                                  self.element("#intake-messages").text for name in files),
                      "the MIDI files to be taken in")
        self.assertEqual(self.slot_count(), len(files))
        beside, _ = self.page_messages()
        for slot, name in enumerate(files):
            self.assertTrue(any(line.startswith("songlib: %s: note: took track 1" % name)
                                for line in beside[slot][1]), beside[slot])
            self.assertTrue(any(" notes in, " in line for line in beside[slot][1]), beside[slot])
        library = self.downloaded("#download-library", "songlib.dat")

        # The same files through the tools.
        tools = self.work / "tools"
        (tools / "data").mkdir(parents=True)
        for name in files:
            shutil.copy(midi / name, tools / name)
        imported = run(SONGLIB, tools, "import", *files)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        self.assertEqual(run(SONGPACK, tools).returncode, 0)
        self.assertEqual(library, (tools / "songlib.dat").read_bytes())

    def test_fits_a_phone_screen(self):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 360, "height": 740, "deviceScaleFactor": 1,
                                     "mobile": True})
        try:
            self.driver.refresh()
            self.wait_for(lambda: self.script("return document.body.dataset.ready") == "true",
                          "the engine to load")
            self.pick_folder(pathlib.Path(SOURCE_DIR) / "tests/styles")
            self.assertLessEqual(self.script("return document.documentElement.scrollWidth"), 360)
            for control in self.driver.find_elements(By.CSS_SELECTOR, "button, input, textarea"):
                if control.is_displayed():
                    box = control.rect
                    self.assertLessEqual(box["x"] + box["width"], 360, control.get_attribute(
                        "outerHTML")[:80])
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_a_midi_file_of_millions_of_notes_is_left_out_and_the_slots_stay(self):
        """16 MiB of 5.6 million notes: a message beside the file, the slots as they were, and
        the next file picked taken in alone."""
        self.pick_folder(pathlib.Path(SOURCE_DIR) / "examples/classics")
        before = self.slots_shown()
        huge = self.work / "huge.mid"
        huge.write_bytes(midi_of_notes(0, size_limit=16 * MIB))
        self.assertGreater(huge.stat().st_size, 16 * MIB - 4)
        started = time.monotonic()
        self.pick("#pick-midi", huge)
        self.wait_for(lambda: any(text.startswith("huge.mid: ") for text, _ in self.intake_lines()),
                      "a message about huge.mid")
        # How long it took is the benchmark's to measure (bench/web.py); this says it.
        print("\nhuge.mid: told after %.1f s" % (time.monotonic() - started), file=sys.stderr)
        self.wait_for_engine()
        lines = self.intake_lines()
        # The reader's refusal, then what was listed of the file: nothing.
        self.assertEqual(len(lines), 2, lines)
        self.assertIn("more than 1000000 notes", lines[0][0])
        self.assertEqual([kind for _, kind in lines], ["error", "error"], lines)
        self.assertEqual(self.slots_shown(), before)
        self.check_the_next_file_comes_in_alone(before)

    def test_an_engine_that_stops_is_started_anew_with_the_slots_it_had(self):
        self.pick_folder(pathlib.Path(SOURCE_DIR) / "examples/classics")
        tones = self.work / "tones.txt"
        tones.write_text("Tune One:d=4,o=5,b=120:c,e,g\ntune two:d=8,o=6,b=90:c,p,2e\n")
        self.pick("#pick-tones", tones)
        self.wait_for(lambda: self.intake_lines() == [("tones.txt: 2 songs listed", "info")],
                      "the ring tones to be taken in")
        before = self.slots_shown()
        self.assertTrue(any(lines for _, lines in before[1]), "the import should say something")
        library = self.downloaded("#download-library", "songlib.dat")

        self.assertEqual(self.script(TAKE_THE_ENGINES_MEMORY), 2048 * MIB)
        notes = self.work / "notes.mid"
        notes.write_bytes(midi_of_notes(100000))
        self.pick("#pick-midi", notes)
        self.wait_for(lambda: self.intake_lines() == [
            ("notes.mid: left out: the engine stopped on it (it ran out of memory, most likely); "
             "it was started again with the songs it had", "error")], "a message about notes.mid")
        self.wait_for_engine()
        self.assertIn("The engine stopped taking in notes.mid (it ran out of memory, most likely) "
                      "and was started again with the songs it had.",
                      self.element("#engine-status").text)
        # The new engine holds what the old one held: the same slots, messages and library.
        self.assertEqual(self.slots_shown(), before)
        self.assertEqual(self.downloaded("#download-library", "songlib.dat"), library)
        self.check_the_next_file_comes_in_alone(before)

    def test_files_picked_together_come_in_one_by_one_once_the_engine_stopped_on_them(self):
        self.assertEqual(self.script(TAKE_THE_ENGINES_MEMORY), 2048 * MIB)
        for name, count in [("b.mid", 100000), ("a.mid", 50)]:
            (self.work / name).write_bytes(midi_of_notes(count))
        self.pick("#pick-midi", self.work / "b.mid", self.work / "a.mid")
        # The new engine has the memory for each: each is taken in, in the order of their names.
        self.wait_for(lambda: [text for text, _ in self.intake_lines()
                               if text.endswith("listed")] == ["a.mid: 1 song listed",
                                                               "b.mid: 1 song listed"],
                      "both files to be taken in")
        self.wait_for_engine()
        self.assertEqual(self.slots_shown()[0], ["0 a.h", "1 b.h"])
        self.assertIn("The engine stopped taking in 2 files", self.element("#engine-status").text)

    def test_show_and_a_skip_link_reach_the_editor_from_a_slot_in_three_presses(self):
        """On a desk's screen and a phone's, by keyboard alone: Show brings the song into view
        with the focus on it, and the link after its title leads to the editor."""
        classics = pathlib.Path(SOURCE_DIR) / "examples/classics"
        listed = (classics / "data/!flist").read_text().splitlines()
        for phone in (False, True):
            with self.subTest(phone=phone):
                if phone:
                    self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                        "width": PHONE[0], "height": PHONE[1], "deviceScaleFactor": 1,
                        "mobile": True})
                try:
                    self.driver.refresh()
                    self.wait_for(lambda: self.script("return document.body.dataset.ready") == "true",
                                  "the engine to load")
                    self.pick_folder(classics)
                    # The first press from the top of the page skips the pickers.
                    self.script("window.scrollTo(0, 0); document.activeElement.blur()")
                    self.press(Keys.TAB)
                    self.assertEqual(self.active(), "skip-to-slots")
                    self.press(Keys.ENTER)
                    self.assertEqual(self.active(), "slots-title")
                    self.press(Keys.TAB)
                    self.assertEqual(self.active(), "show 0")
                    self.tab_to("show 3")

                    self.press(Keys.ENTER)
                    self.assertEqual(self.active(), "song-title")
                    self.assertTrue(self.in_view("song-title"), "the song is out of view")
                    self.assertTrue(self.element("#song-title").text.startswith("Slot 3: "))
                    if phone and SCREENSHOT:
                        self.driver.save_screenshot(phone_screenshot(SCREENSHOT))
                    self.press(Keys.TAB)
                    self.assertEqual(self.active(), "skip-to-editor")
                    self.press(Keys.ENTER)
                    self.assertEqual(self.active(), "source-editor")
                    self.assertTrue(self.in_view("source-editor"), "the editor is out of view")
                    self.assertEqual(self.element("#source-editor").get_property("value"),
                                     (classics / "data" / listed[3]).read_text())
                finally:
                    self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_screenshot(self):
        if not SCREENSHOT:
            self.skipTest("no screenshot asked for")
        self.driver.set_window_size(1000, 1700)
        self.pick_folder(pathlib.Path(SOURCE_DIR) / "examples/classics")
        self.element('button[data-action="play"][data-slot="2"]').click()
        self.wait_for(lambda: self.script(
            "return document.querySelectorAll('#piano-roll .playing').length > 0 && "
            "document.querySelector('#song-text [data-note=\"4\"].playing') !== null"),
            "the fifth note to light up")
        self.script("window.scrollTo(0, 0)")
        self.driver.save_screenshot(SCREENSHOT)
        self.element("#stop").click()


def phone_screenshot(path):
    """Where the phone's screenshot goes: beside the desk's, "-phone" added to its name."""
    path = pathlib.Path(path)
    return str(path.with_name(path.stem + "-phone" + path.suffix))


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    PAGE_DIR, SOURCE_DIR, SONGPACK, SONGLIB = (os.path.abspath(arg) for arg in sys.argv[1:5])
    SCREENSHOT = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else None
    if not (shutil.which("chromium") and shutil.which("chromedriver")):
        print("page_test: chromium and chromium-driver are not installed: skipped")
        sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0], "-v"])
