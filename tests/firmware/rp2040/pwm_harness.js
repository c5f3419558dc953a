// pwm_harness: runs a firmware image that plays songs on an RP2040 in the rp2040js emulator
// and holds what it played to the songs' note listings, as `songlib render --notes` prints
// them (START LENGTH FREQUENCY: milliseconds, milliseconds, hertz).
//
// usage: node pwm_harness.js [--label NAME] FIRMWARE.bin LISTING...
//
// The image is loaded at the flash base and the core started from its vector table, with no
// boot ROM and no boot stage 2, at the emulator's 125 MHz. It plays the songs in the listings'
// order on GPIO 15 and holds GPIO 25 high while each plays; a song's time starts at GPIO 25's
// rising edge. Every edge of GPIO 15 is recorded with its time in nanoseconds and decoded into
// tones (wave_decoder.js).
//
// Targets: every tone present, in order (one after silence starting with a rising edge); the
// pitch of every tone within 0.01 cent of its listed frequency; every start within 2 us of its
// start in the listing; no drift (in each
// song, the last start's error within 1 us of the first's); every pause silent once the tone
// before it has ended its high half; no edge that belongs to no tone. Exit status: 0 when all
// are met, 1 when one is missed, 2 when the run could not be made.
import { readFileSync } from 'node:fs';
import { ConsoleLogger, GPIOPinState, LogLevel, RP2040 } from 'rp2040js';

import { decodeWave } from './wave_decoder.js';

const FLASH_BASE = 0x10000000;
const CYCLE_NS = 8; // 125 MHz
const TONE_GPIO = 15;
const SONG_GPIO = 25;
const MAX_SIMULATED_NS = 600e9;
const MAX_CENTS = 0.01;
const MAX_START_ERROR_US = 2;
const MAX_DRIFT_US = 1;

function fail(message) {
  console.error(`pwm_harness: ${message}`);
  process.exit(2);
}

function readListing(path) {
  let text;
  try {
    text = readFileSync(path, 'utf8');
  } catch (error) {
    fail(`${path}: ${error.message}`);
  }
  const notes = [];
  for (const line of text.split('\n')) {
    const fields = line.trim().split(/\s+/).map(Number);
    if (fields.length !== 3 || fields.some(Number.isNaN)) continue;
    notes.push({ startUs: fields[0] * 1000, lengthUs: fields[1] * 1000, hertz: fields[2] });
  }
  if (notes.length === 0) fail(`${path}: not a note listing`);
  return notes;
}

// Runs the image to its `bkpt` and records the edges of both pins. rp2040js 1.4.3 looks for an
// interrupt while the core sleeps in WFI only when a peripheral raises a new one, so one that
// was pending already, or SysTick's, would never wake it: the loop looks after every alarm.
function run(image) {
  const mcu = new RP2040();
  mcu.logger = new ConsoleLogger(LogLevel.Error);
  mcu.flash.set(image, 0);
  mcu.core.VTOR = FLASH_BASE;
  mcu.core.reset();
  const edges = { tone: [], song: [] };
  const record = (list) => (state) => {
    if (state === GPIOPinState.High || state === GPIOPinState.Low) {
      list.push({ ns: mcu.clock.nanos, high: state === GPIOPinState.High });
    }
  };
  mcu.gpio[TONE_GPIO].addListener(record(edges.tone));
  mcu.gpio[SONG_GPIO].addListener(record(edges.song));
  let breakCode = null;
  mcu.onBreak = (code) => {
    breakCode = code;
  };
  const { core, clock } = mcu;
  const started = process.hrtime.bigint();
  while (breakCode === null && clock.nanos < MAX_SIMULATED_NS) {
    if (!core.waiting) {
      clock.tick(core.executeInstruction() * CYCLE_NS);
    } else if (core.checkForInterrupts()) {
      core.waiting = false;
    } else if (clock.nextAlarm) {
      clock.tick(clock.nanosToNextAlarm);
    } else {
      fail('the core sleeps and nothing is left to wake it');
    }
  }
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  return { edges, breakCode, simulatedS: clock.nanos / 1e9, seconds };
}

const cents = (got, wanted) => 1200 * Math.abs(Math.log2(got / wanted));
const signed = (value) => `${value >= 0 ? '+' : ''}${value.toFixed(2)}`;
// The octave of the equal-tempered note nearest `hertz`, as the notation counts them.
const octaveOf = (hertz) => Math.floor((Math.round(12 * Math.log2(hertz / 440)) + 57) / 12);

// Holds one song's tones, decoded from the edges from `fromNs` on, to its listing; adds to
// `summary` and returns the song's line.
function compareSong(listing, wave, edges, fromNs, song, summary) {
  const tones = listing.filter((note) => note.hertz > 0);
  const result = { worstStart: 0, worstCents: 0, first: null, last: 0, found: 0 };
  let inOrder = wave.runs.length === tones.length;
  let runIndex = 0;
  listing.forEach((note, index) => {
    const where = `song ${song}, note ${index + 1}`;
    const startNs = fromNs + note.startUs * 1000;
    if (note.hertz === 0) {
      // Silent from where the tone before it has ended its high half to the next start.
      const before = index > 0 && listing[index - 1].hertz > 0 ? wave.runs[runIndex - 1] : null;
      const quietFromNs = startNs + (before ? before.highNs : 0) + 2000;
      const quietToNs = startNs + note.lengthUs * 1000;
      summary.pauses += 1;
      if (edges.some((edge) => edge.ns > quietFromNs && edge.ns < quietToNs)) {
        summary.loudPauses += 1;
      }
      if (before) {
        summary.pauseStop = Math.max(summary.pauseStop, (before.lastNs - startNs) / 1000);
      }
      return;
    }
    const run = wave.runs[runIndex++];
    // After silence a tone starts with its rising edge; after a tone, a half of its own before
    // its first edge, where its first period began.
    const afterSilence = index === 0 || listing[index - 1].hertz === 0;
    if (!run || cents(run.hertz, note.hertz) > 50 || (afterSilence && !run.firstHigh)) {
      inOrder = false;
      return;
    }
    result.found += 1;
    const error = ((afterSilence ? run.firstNs : run.startNs) - startNs) / 1000;
    const pitch = cents(run.hertz, note.hertz);
    if (result.first === null) result.first = error;
    result.last = error;
    if (Math.abs(error) > Math.abs(result.worstStart)) result.worstStart = error;
    if (Math.abs(error) > Math.abs(summary.start)) {
      [summary.start, summary.startAt] = [error, where];
    }
    result.worstCents = Math.max(result.worstCents, pitch);
    if (pitch > summary.cents) [summary.cents, summary.centsAt] = [pitch, where];
    const octave = octaveOf(note.hertz);
    summary.octaves.set(octave, Math.max(summary.octaves.get(octave) ?? 0, pitch));
  });
  const drift = result.last - (result.first ?? 0);
  if (Math.abs(drift) > Math.abs(summary.drift)) summary.drift = drift;
  summary.tones += tones.length;
  summary.found += result.found;
  summary.strayEdges += wave.strayEdges;
  if (!inOrder) summary.inOrder = false;
  return (
    `song ${song}: ${result.found} of ${tones.length} tones` +
    `${inOrder ? ', in order' : ', NOT in order'}` +
    `; start error: worst ${signed(result.worstStart)} us, first ${signed(result.first ?? 0)} us,` +
    ` last ${signed(result.last)} us; pitch: worst ${result.worstCents.toFixed(4)} cents`
  );
}

function main() {
  const args = process.argv.slice(2);
  let label = 'the firmware';
  if (args[0] === '--label' && args.length > 1) {
    label = args[1];
    args.splice(0, 2);
  }
  if (args.length < 2) fail('usage: node pwm_harness.js [--label NAME] FIRMWARE.bin LISTING...');
  let image;
  try {
    image = readFileSync(args[0]);
  } catch (error) {
    fail(`${args[0]}: ${error.message}`);
  }
  const listings = args.slice(1).map(readListing);
  const { edges, breakCode, simulatedS, seconds } = run(image);
  const ending =
    { 0: '', null: ', and it did not end' }[breakCode] ?? `, and it stopped at bkpt ${breakCode}`;
  console.log(
    `${label}: ran ${simulatedS.toFixed(2)} s of a 125 MHz RP2040 in ${seconds.toFixed(2)} s` +
      ` (${(simulatedS / seconds).toFixed(0)} times real time)${ending}`,
  );
  // The pin goes from an input to a low output before the first song: a song is a rise.
  const rises = edges.song.filter((edge) => edge.high);
  if (rises.length !== listings.length) {
    console.log(`${label}: GPIO 25 marked ${rises.length} songs, not ${listings.length}`);
    return 1;
  }
  const summary = {
    tones: 0, found: 0, inOrder: true, pauses: 0, loudPauses: 0, pauseStop: 0, strayEdges: 0,
    cents: 0, centsAt: '', start: 0, startAt: '', drift: 0, octaves: new Map(),
  };
  listings.forEach((listing, index) => {
    const fromNs = rises[index].ns;
    // The song's edges: to the next song's start, since a pause at the end lets the high half
    // in progress finish after GPIO 25 falls.
    const toNs = index + 1 < rises.length ? rises[index + 1].ns : Infinity;
    const songEdges = edges.tone.filter((edge) => edge.ns >= fromNs && edge.ns < toNs);
    console.log(compareSong(listing, decodeWave(songEdges), songEdges, fromNs, index + 1, summary));
  });
  const octaves = [...summary.octaves.keys()].sort((a, b) => a - b);
  const byOctave = octaves.map((octave) => `${octave}: ${summary.octaves.get(octave).toFixed(4)}`);
  console.log(
    `${label}: ${summary.found} of ${summary.tones} tones present; worst pitch error` +
      ` ${summary.cents.toFixed(4)} cents (${summary.centsAt}), by octave ${byOctave.join(', ')};` +
      ` worst start error ${signed(summary.start)} us (${summary.startAt}); worst drift from` +
      ` the first note to the last ${signed(summary.drift)} us;` +
      ` ${summary.pauses - summary.loudPauses} of ${summary.pauses} pauses silent, the tone` +
      ` before one ending ${summary.pauseStop.toFixed(0)} us into it at most;` +
      ` ${summary.strayEdges} edges outside the tones`,
  );
  if (
    breakCode !== 0 || summary.found !== summary.tones || !summary.inOrder ||
    summary.loudPauses > 0 || summary.strayEdges > 0 || summary.cents >= MAX_CENTS ||
    Math.abs(summary.start) > MAX_START_ERROR_US || Math.abs(summary.drift) > MAX_DRIFT_US
  ) {
    console.log(
      `${label}: a target is missed: every tone in order, under ${MAX_CENTS} cent, within` +
        ` ${MAX_START_ERROR_US} us, drift under ${MAX_DRIFT_US} us, pauses silent, no stray edge`,
    );
    return 1;
  }
  console.log(`${label}: every target met`);
  return 0;
}

process.exitCode = main();
