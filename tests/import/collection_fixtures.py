"""Writes ring tone collections in the ways public ones are written, each song a melody made
up here: a phone archive of one song a line with '_' for sharps, capitals, e# and b#, octaves
3 and 8, odd durations and the settings' faults; a forum's folder of one song a file, each
ending in a comma; a sketch's collection with comments, blank lines and blanks after the
commas; and one whose songs are broken over lines. A few songs hold what no reading makes
sure (a note letter that is none, a setting given two values, a duration of 0), at about the
rate public archives do. Usage: collection_fixtures.py FOLDER. Writes FOLDER/expected.txt:
for each collection, its songs and how many of them no reading makes sure."""

import os
import random
import sys

LETTERS = ["c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"]
WORDS = ["Castle", "on", "the", "Hill", "Water", "Morning", "Star", "The", "Hag's", "Reel",
         "Old", "Bell", "Tune", "Dance", "Night", "Rain", "Summer", "Blue", "Road", "Home",
         "Little", "Song", "of", "Fair", "Wind", "Green", "Valley", "Silver", "Moon", "Ring"]
DURATIONS = [4, 8, 8, 8, 16, 16, 2, 4, 4, 32, 1]


def melody(rng, notes):
    """A song's notes as (duration or None, letter, octave or None, dotted), stepping mostly."""
    out = []
    pitch = rng.randint(60, 79)
    for _ in range(notes):
        if rng.random() < 0.08:
            out.append((rng.choice(DURATIONS), "p", None, False))
            continue
        pitch = max(60, min(95, pitch + rng.choice([-2, -1, -1, 0, 1, 1, 2, 3, -3, 5, -4])))
        duration = rng.choice(DURATIONS + [None, None])
        octave = pitch // 12 - 1
        out.append((duration, LETTERS[pitch % 12], octave, rng.random() < 0.1))
    return out


def name(rng):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 4)))


def note_text(note, default_octave, sharp="#", capital=False, digit_always=False):
    duration, letter, octave, dotted = note
    text = str(duration) if duration else ""
    if letter == "p":
        text += "P" if capital else "p"
    else:
        written = letter.replace("#", sharp)
        text += written.upper() if capital else written
        if octave is not None and (octave != default_octave or digit_always):
            text += str(octave)
    return text + ("." if dotted else "")


def song_text(rng, title, notes, style):
    """A song, with the faults its collection's style writes into it."""
    default_octave = rng.choice([5, 5, 6])
    sharp = "_" if style.get("underscore") and rng.random() < 0.3 else "#"
    capital = style.get("capitals") and rng.random() < 0.3
    tempo = rng.choice([63, 80, 100, 112, 120, 125, 140, 160, 180, 200, 225])
    settings = [f"d=4", f"o={default_octave}", f"b={tempo}"]
    if capital:
        settings = [s.upper() for s in settings]
    if style.get("settings") and rng.random() < 0.1:
        fault = rng.choice(["order", "missing", "b0", "o0", "again", "loop"])
        if fault == "order":
            settings = [settings[2], settings[0], settings[1]]
        elif fault == "missing":
            del settings[rng.randint(0, 2)]
        elif fault == "b0":
            settings[2] = "b=0"
        elif fault == "o0":
            settings[1] = "o=0"
        elif fault == "again":
            settings.append(settings[0])
        elif fault == "loop":
            settings.append("l=15")
    e_sharp = style.get("e_sharp") and rng.random() < 0.05
    octave_at = rng.randrange(len(notes)) if style.get("octaves") and rng.random() < 0.02 else -1
    duration_at = rng.randrange(len(notes)) if style.get("durations") and rng.random() < 0.01 else -1
    written = []
    for index, note in enumerate(notes):
        text = note_text(note, default_octave, sharp, capital)
        duration, letter, octave, dotted = note
        if e_sharp and letter == "f":
            text = text.replace("F", "E#").replace("f", "e#")
        if index == octave_at and letter != "p":
            moved = 3 if octave <= 5 else 8
            text = note_text((duration, letter, moved, dotted), default_octave, sharp, capital,
                             True)
        if index == duration_at:
            text = rng.choice(["3", "6", "12", "64"]) + text.lstrip("0123456789")
        written.append(text)
    comma = ", " if style.get("blanks") else ","
    body = comma.join(written)
    if style.get("trailing_comma") and rng.random() < 0.98:
        body += ","
    if style.get("doubled_comma") and rng.random() < 0.05:
        body = body.replace(",", ",,", 1)
    return f"{title}:{','.join(settings)}:{body}"


def unsure(rng, text):
    """A song no reading makes sure of, as a few in every archive are."""
    kind = rng.choice(["letter", "twice", "zero"])
    head, _, body = text.rpartition(":")
    notes = body.split(",")
    at = rng.randrange(len(notes))
    if kind == "letter":
        notes[at] = "8x"
    elif kind == "zero":
        notes[at] = "0" + notes[at].strip().lstrip("0123456789")
    else:
        name_part, _, settings = head.partition(":")
        return f"{name_part}:{settings},d=8:{body}"
    return head + ":" + ",".join(notes)


def collection(rng, count, style, unsure_rate):
    songs, refused = [], 0
    for _ in range(count):
        text = song_text(rng, name(rng), melody(rng, rng.randint(8, 60)), style)
        if rng.random() < unsure_rate:
            text = unsure(rng, text)
            refused += 1
        songs.append(text)
    return songs, refused


def wrapped(text, width):
    """A song broken over lines at its commas, as a mail or a forum post breaks it."""
    lines, line = [], ""
    for piece in text.split(","):
        if line and len(line) + len(piece) + 1 > width:
            lines.append(line + ",")
            line = piece
        else:
            line = piece if not line else line + "," + piece
    lines.append(line)
    return lines


def main(folder):
    rng = random.Random(26)
    expected = []
    # A phone archive: one song a line, CR LF, '_' sharps, capitals, e#, octaves, durations.
    songs, refused = collection(rng, 1500, {"underscore": True, "capitals": True,
                                            "e_sharp": True, "octaves": True, "durations": True,
                                            "settings": True}, 0.003)
    with open(os.path.join(folder, "phone_archive.txt"), "w", newline="") as out:
        out.write("".join(song + "\r\n" for song in songs))
    expected.append(("phone_archive.txt", len(songs), refused))
    # A forum's folder: one song a file, a trailing comma after nearly every one.
    os.makedirs(os.path.join(folder, "forum"))
    songs, refused = collection(rng, 229, {"trailing_comma": True, "underscore": True,
                                           "doubled_comma": True}, 0.0)
    for i, song in enumerate(songs):
        with open(os.path.join(folder, "forum", f"tone{i:03d}.rtttl"), "w") as out:
            out.write(song + "\n")
    expected.append(("forum", len(songs), refused))
    # A sketch's collection: comments, blank lines, blanks after commas and in the settings.
    songs, refused = collection(rng, 400, {"blanks": True, "settings": True, "octaves": True},
                                0.005)
    with open(os.path.join(folder, "sketch_tunes.txt"), "w") as out:
        out.write("# ring tones for the door bell sketch\n")
        for song in songs:
            head, _, body = song.rpartition(":")
            out.write("\n// " + head.split(":")[0] + "\n" + head.replace(",", ", ") + ":" + body +
                      "\n")
    expected.append(("sketch_tunes.txt", len(songs), refused))
    # Songs broken over lines at 60 columns.
    songs, refused = collection(rng, 300, {"underscore": True, "capitals": True}, 0.0)
    with open(os.path.join(folder, "wrapped.txt"), "w") as out:
        for song in songs:
            out.write("\n".join(wrapped(song, 60)) + "\n\n")
    expected.append(("wrapped.txt", len(songs), refused))
    with open(os.path.join(folder, "expected.txt"), "w") as out:
        for name_, count, refused in expected:
            out.write(f"{name_} {count} {refused}\n")


if __name__ == "__main__":
    main(sys.argv[1])
