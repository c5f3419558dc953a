"""Writes the MIDI files the import is tested on, with mido, a writer independent of
songpack's own. Usage: mido_fixtures.py FOLDER. Exits with 77 when mido is missing, so that
the tests can skip and say why."""

import random
import sys

try:
    import mido
except ImportError:
    print("mido_fixtures: python3-mido is not installed: no MIDI fixtures", file=sys.stderr)
    sys.exit(77)

TICKS = 480  # a quarter note


def melody_track(name, notes, channel=0, program=None, off_as_zero=False):
    """A track of (start tick, length in ticks, pitch) notes, one at a time or in chords."""
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("track_name", name=name, time=0))
    if program is not None:
        track.append(mido.Message("program_change", channel=channel, program=program, time=0))
    events = []
    for start, length, pitch in notes:
        events.append((start, 1, pitch))
        events.append((start + length, 0, pitch))
    events.sort()
    now = 0
    for tick, on, pitch in events:
        if on:
            message = mido.Message("note_on", channel=channel, note=pitch, velocity=90)
        elif off_as_zero:
            message = mido.Message("note_on", channel=channel, note=pitch, velocity=0)
        else:
            message = mido.Message("note_off", channel=channel, note=pitch, velocity=64)
        message.time = tick - now
        now = tick
        track.append(message)
    track.append(mido.MetaMessage("end_of_track", time=0))
    return track


def tempo_track(changes, title="", meter=(4, 4)):
    """Tempo changes as (tick, beats a minute)."""
    track = mido.MidiTrack()
    if title:
        track.append(mido.MetaMessage("track_name", name=title, time=0))
    track.append(mido.MetaMessage("time_signature", numerator=meter[0], denominator=meter[1],
                                  time=0))
    now = 0
    for tick, bpm in changes:
        track.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(bpm), time=tick - now))
        now = tick
    track.append(mido.MetaMessage("end_of_track", time=0))
    return track


def save(folder, name, tracks, file_type=1):
    midi = mido.MidiFile(type=file_type, ticks_per_beat=TICKS)
    midi.tracks.extend(tracks)
    midi.save(f"{folder}/{name}.mid")


# A tune in eighths and quarters: (beats from the start, beats long, pitch).
TUNE = [(0, 1, 76), (1, 0.5, 74), (1.5, 0.5, 72), (2, 1, 74), (3, 1, 76), (4, 0.5, 76),
        (4.5, 0.5, 76), (5, 1, 76), (6, 1, 74), (7, 0.5, 74), (7.5, 0.5, 74), (8, 2, 74),
        (10, 1, 76), (11, 1, 79), (12, 2, 79)]


def in_ticks(beats_notes, transpose=0, scale=1.0):
    return [(round(s * TICKS * scale), round(l * TICKS * scale), p + transpose)
            for s, l, p in beats_notes]


# A hymn in four parts, written here: G major, a quarter note a beat, (beats, pitch) for
# each part; the alto has passing eighths, so that it has more notes than the soprano.
SOPRANO = [74, 71, 67, 71, 72, 76, 74, 71, 69, 71, 72, 69, 67, 66, (2, 67),
           71, 74, 72, 69, 71, 67, 69, 66, 67, 69, 71, 72, 71, 69, (2, 67)]
ALTO = [71, 67, 62, 67, 67, (0.5, 67), (0.5, 69), 67, 67, 66, 67, (0.5, 64), (0.5, 66), 66,
        62, 62, (2, 62), 67, (0.5, 67), (0.5, 66), 64, 66, 67, 64, (0.5, 66), (0.5, 64), 62,
        64, 66, 67, (0.5, 67), (0.5, 66), 67, 66, (2, 62)]
TENOR = [55, 62, 59, 62, 64, 60, 59, 62, 62, 62, 60, 62, 59, 57, (2, 59),
         62, 59, 60, 62, 62, 59, 62, 57, 59, 62, 62, 64, 62, 60, (2, 59)]
BASS = [43, 43, 43, 43, 48, 48, 43, 43, 50, 43, 45, 50, 43, 50, (2, 43),
        43, 55, 45, 50, 43, 52, 50, 50, 52, 50, 55, 48, 50, 50, (2, 43)]


def part_notes(part, transpose=0):
    """(start tick, length in ticks, pitch) of a part of (beats, pitch) or pitch entries."""
    notes = []
    beat = 0.0
    for entry in part:
        beats, pitch = entry if isinstance(entry, tuple) else (1, entry)
        notes.append((round(beat * TICKS), round(beats * TICKS) - 10, pitch + transpose))
        beat += beats
    return notes


def chord_of(beat):
    """The hymn's harmony at a beat, as the bass and tenor give it: a triad's three keys."""
    bass = {start: pitch for start, _, pitch in part_notes(BASS)}
    tick = max(start for start in bass if start <= beat * TICKS)
    root = bass[tick] % 12
    third = 3 if root in (4, 9, 11) else 4  # e, a and b minor in g major
    return [root, root + third, root + 7]


def arpeggio(low, high):
    """Broken chords in eighths between `low` and `high`, on the hymn's harmony."""
    notes = []
    beats = sum(entry[0] if isinstance(entry, tuple) else 1 for entry in SOPRANO)
    for eighth in range(int(beats * 2)):
        keys = [p for p in range(low, high + 1) if p % 12 in [k % 12 for k in chord_of(eighth / 2)]]
        pattern = [0, 1, 2, 1]
        notes.append((eighth * TICKS // 2, TICKS // 2 - 10, keys[pattern[eighth % 4]]))
    return notes


def hymns(folder):
    parts = (("Soprano", SOPRANO), ("Alto", ALTO), ("Tenor", TENOR), ("Bass", BASS))
    tempo = tempo_track([(0, 96)], title="Hymn")
    # Four tracks named for the parts, on an organ.
    save(folder, "hymn_named", [tempo] + [melody_track(name, part_notes(part), channel=i,
                                                        program=19)
                                          for i, (name, part) in enumerate(parts)])
    # The same with no names, on a piano.
    save(folder, "hymn_unnamed", [tempo] + [melody_track("", part_notes(part), channel=i,
                                                          program=0)
                                            for i, (name, part) in enumerate(parts)])
    # One track of four channels, as a format 0 file.
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(96), time=0))
    events = []
    for channel, (_, part) in enumerate(parts):
        for start, length, pitch in part_notes(part):
            events.append((start, 1, channel, pitch))
            events.append((start + length, 0, channel, pitch))
    now = 0
    for tick, on, channel, pitch in sorted(events):
        kind = "note_on" if on else "note_off"
        track.append(mido.Message(kind, channel=channel, note=pitch, velocity=80, time=tick - now))
        now = tick
    track.append(mido.MetaMessage("end_of_track", time=0))
    save(folder, "hymn_channels", [track], file_type=0)
    # Two staves as two tracks of chords: soprano and alto on one, tenor and bass on the other.
    save(folder, "hymn_staves", [tempo,
                                 melody_track("Treble", part_notes(SOPRANO) + part_notes(ALTO)),
                                 melody_track("Bass staff", part_notes(TENOR) + part_notes(BASS),
                                              channel=1)])
    # The choir in four tracks and a piano's broken chords above them, named, then with only
    # the programs to tell them apart.
    choir = [melody_track("Choir " + name, part_notes(part), channel=i, program=52)
             for i, (name, part) in enumerate(parts)]
    save(folder, "choir_and_piano", [tempo] + choir +
         [melody_track("Piano accompaniment", arpeggio(74, 91), channel=4, program=0)])
    choir = [melody_track("", part_notes(part), channel=i, program=52)
             for i, (_, part) in enumerate(parts)]
    save(folder, "choir_and_piano_programs", [tempo] + choir +
         [melody_track("", arpeggio(74, 91), channel=4, program=0)])
    # A piano piece: the melody in the right hand, broken chords below in the left.
    save(folder, "piano_hands", [tempo_track([(0, 96)], title="Piano"),
                                 melody_track("Right hand", part_notes(SOPRANO), program=0),
                                 melody_track("Left hand", arpeggio(43, 62), channel=1, program=0)])
    # The same in one voice: the melody on top of the broken chords.
    save(folder, "piano_one_voice", [tempo_track([(0, 96)], title="Piano"),
                                     melody_track("Piano", part_notes(SOPRANO) + arpeggio(43, 62))])


def duet(folder):
    """Two voices at 100 beats a minute: a melody of quarters over a bass of halves, an octave
    and more below it, on tracks of their own, as a sequencer writes a duet."""
    melody = [(i * TICKS, TICKS - 20, pitch)
              for i, pitch in enumerate([60, 64, 67, 64, 65, 69, 72, 69, 67, 65, 64, 62])]
    melody.append((12 * TICKS, 2 * TICKS - 20, 60))
    bass = [(i * 2 * TICKS, 2 * TICKS - 20, pitch)
            for i, pitch in enumerate([48, 48, 53, 53, 55, 55, 48])]
    save(folder, "duet", [tempo_track([(0, 100)], title="Duet"),
                          melody_track("Melody", melody, channel=0, program=73),
                          melody_track("Bass", bass, channel=1, program=32)])
    # The same played by two hands: each start off by up to 15 ms, each length by a fifth.
    rng = random.Random(30)

    def played(notes):
        return [(max(0, start + rng.randint(-15, 15) * TICKS // 625),
                 max(30, round(length * rng.uniform(0.8, 0.97))), pitch)
                for start, length, pitch in notes]

    save(folder, "duet_played", [tempo_track([(0, 100)], title="Duet"),
                                 melody_track("Melody", played(melody), channel=0, program=73),
                                 melody_track("Bass", played(bass), channel=1, program=32)])


def main(folder):
    rng = random.Random(12)
    # Tempo changes: 125 beats a minute, 90 from the fifth beat on, 160 from the ninth.
    save(folder, "tempo_changes",
         [tempo_track([(0, 125), (4 * TICKS, 90), (8 * TICKS, 160)], title="Tempo Tune"),
          melody_track("Flute", in_ticks(TUNE), program=73)])
    # Note offs as note ons of velocity 0, in one track of format 0 at 100 beats a minute.
    track = melody_track("Zero", in_ticks(TUNE, transpose=-12), off_as_zero=True)
    track.insert(0, mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(100), time=0))
    save(folder, "velocity_zero", [track], file_type=0)
    # Chords under a melody on the top, held half notes, at 112.
    notes = []
    for beat, _, pitch in TUNE:
        notes.append((round(beat * TICKS), TICKS // 2, pitch))
        if beat % 2 == 0:
            notes += [(round(beat * TICKS), 2 * TICKS, pitch - 7), (round(beat * TICKS), 2 * TICKS, pitch - 12)]
    save(folder, "chords", [tempo_track([(0, 112)]), melody_track("Piano", notes)])
    # Rests: staccato eighths and whole rests, at 140.
    rests = [(0, 0.25, 72), (0.5, 0.25, 74), (1, 0.25, 76), (4, 1, 79), (6, 0.5, 77), (8, 2, 72)]
    save(folder, "rests", [tempo_track([(0, 140)]), melody_track("Rests", in_ticks(rests))])
    # Eighth-note triplets at 100, which the notation cannot write, between bars of
    # sixteenths: no classic tempo holds both.
    triplets = []
    for bar in range(4):
        start = bar * 4 * TICKS
        triplets += [(start + i * TICKS // 4, TICKS // 4, 72 + i % 5) for i in range(8)]
        triplets += [(start + 2 * TICKS + i * TICKS // 3, TICKS // 3, 79 - i % 4) for i in range(6)]
    save(folder, "triplets", [tempo_track([(0, 100)]), melody_track("Triplets", triplets)])
    # A long song: 400 sixteenths at 180 beats a minute, more than a player holds.
    long_notes = [(i * TICKS // 4, TICKS // 4, 60 + (i * 7) % 24) for i in range(400)]
    save(folder, "long", [tempo_track([(0, 180)]), melody_track("Long", long_notes)])
    # A band: drums on channel 10, a bass, a pad and the melody, at 120.
    drums = [(i * TICKS // 2, 60, 36 if i % 2 == 0 else 42) for i in range(32)]
    bass = [(i * TICKS, TICKS, 36 + (i % 4) * 2) for i in range(16)]
    pad = [(i * 4 * TICKS, 4 * TICKS, p) for i in range(4) for p in (60, 64, 67)]
    save(folder, "band", [tempo_track([(0, 120)], title="Band"),
                          melody_track("Drums", drums, channel=9),
                          melody_track("Bass", bass, channel=1, program=33),
                          melody_track("Strings", pad, channel=2, program=48),
                          melody_track("Lead", in_ticks(TUNE), channel=3, program=80)])
    # Played by hand at about 120: starts off by up to 15 ms, lengths by up to a fifth.
    played = []
    for start, length, pitch in in_ticks(TUNE * 1):
        jitter = rng.randint(-15, 15) * TICKS // 500  # 15 ms at 120 is 14 ticks
        played.append((max(0, start + jitter), max(30, round(length * rng.uniform(0.8, 0.97))), pitch))
    save(folder, "played", [tempo_track([(0, 120)]), melody_track("Played", played)])
    # Low: a bass clef melody two octaves down, which the notation's octaves cannot hold.
    save(folder, "low", [tempo_track([(0, 100)]), melody_track("Cello", in_ticks(TUNE, transpose=-24))])
    hymns(folder)
    duet(folder)
    # Format 2 is refused.
    save(folder, "format2", [melody_track("A", in_ticks(TUNE[:3])), melody_track("B", in_ticks(TUNE[:3]))],
         file_type=2)


if __name__ == "__main__":
    main(sys.argv[1])
