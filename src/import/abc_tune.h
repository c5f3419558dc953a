// ABC tunes as a player hears them: a file of one or many tunes, each from its "X:" line to
// the blank line after its body, read into the notes each voice plays, in microseconds.
//
// The header: X (the tune's number), T (its title: the first), M (the meter: "6/8", "C",
// "C|", "none"), L (the unit note length; without it 1/16 when the meter is below 3/4, else
// 1/8), Q (the tempo: "1/4=120", "3/8=60", "1/4 1/8=80", words in quotes around it, or a
// number alone, a quarter's; without it 120 quarters a minute), P (the order of the parts),
// V (voices and their names) and K (the key, abc_key.h), which ends the header. The file's
// own header, before the first tune, gives M, L and Q to every tune.
//
// The body, as abc2midi plays it:
//   - notes: accidentals (^ ^^ _ __ =) that last to the bar's end for that letter in every
//     octave ("%%propagate-accidentals octave" keeps them to the octave, "not" to the note),
//     octaves (' and ,), lengths ("3/2", "/", "//", "/4"), ties (also across bars, carrying the
//     accidental), broken rhythm (> < >> << >>> <<<), tuplets ("(3", "(3:2:4", also over
//     rests and chords; the time of 2 or 3 notes as the meter is simple or compound), chords
//     ([CEG], the first note's length times the chord's), rests (z, x) and multi-measure rests
//     (Z, X: of the meter's bars);
//   where abc2midi plays otherwise, as the standard has it: "[C2E2]2" lasts 4 units (abc2midi:
//     2), '>' is 3:1 in a hornpipe too (abc2midi: 2:1), !staccato! is '.', an ending of the
//     third pass ends the repeat, and the file's header holds for its tunes;
//   - staccato (. or !staccato!) sounds for half the note's length;
//   - a clef's octave mark moves what is played ("clef=treble-8" an octave down), as do the
//     key's and voice's transpose= and octave=;
//   - repeats expanded: |: :| :: with first, second and later endings ([1 |1 :|2 [1,3 [2-3);
//     a repeat with no start goes back to the tune's start or the end of the repeat before;
//   - parts (P:A in the body) played in the header's order ("P:AABB", "P:(AB)2C");
//   - inline fields [K:] [M:] [L:] [Q:] [V:] [P:], and K: M: L: Q: V: P: lines in the body;
//   - voices (V:), each on its own, named by name= or nm=, with their own key parameters.
// Left out, and told: grace notes ({ }), which take no time of their own; voice overlays (&)
// to the bar's end; what is no ABC. Played as plain notes, and told: trills, rolls, mordents,
// turns, fermatas and other ornaments. Ignored: chord symbols and annotations ("..."), slurs,
// other decorations, lyrics (w: W:), other fields, remarks and "%%" directives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "midi/midi_file.h"

namespace songpack {

/// A note as a MIDI file's notes are held (midi_file.h), so that the import takes a tune's
/// notes as they stand: its MIDI note number (C is 60, c 72; a note played outside 0 to 127 at
/// the nearest of them), start and end; track and channel 0.
using AbcNote = midi::Note;

struct AbcVoice {
  std::string id;              // as V: gives it; "1" for a tune with no V:
  std::string name;            // its name=, or ""
  std::vector<AbcNote> notes;  // by start
  int64_t end_us = 0;
};

struct AbcTune {
  std::string number;  // X:
  std::string title;   // the first T:, or ""
  size_t line = 0;     // of its X:
  std::vector<AbcVoice> voices;
  /// Its tempos in quarters a minute, the one that holds longest first.
  std::vector<int> tempos;
  /// What was left out, played plain or not understood, each where it stands.
  std::vector<Diagnostic> messages;
  bool ok = false;
  Diagnostic error;  // when not ok
};

/// The tunes of `bytes`, in the file's order. `file_name` names the file in the messages.
std::vector<AbcTune> read_abc(std::string_view file_name, std::string_view bytes);

/// Whether a file is ABC: named .abc, or its first line that is no comment starts a tune
/// ("X:" and a number) or says "%abc".
bool looks_like_abc(std::string_view file_name, std::string_view bytes);

}  // namespace songpack
