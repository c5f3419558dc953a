// Reading a ring tone as people write it, where the notation's parser (rtttl.h) refuses it or
// players read it differently, and writing it so that every player reads what was meant.
// Each repair is told by its rule, the first place it applies (the text there as written and
// as written now) and how often; what changes the music says by how much. A song is refused
// only where no reading is sure, at the byte where that is so.
//
// What is read, and how it is written (rule names as the messages give them):
//   trailing-comma    a comma after the last note, or after the last setting: left out
//   doubled-comma     a comma with no note or setting before it: left out
//   blank             blanks inside a note or a setting, which the parser refuses; in the
//                     portable form every blank outside the name
//   underscore-sharp  '_' after a note for a sharp: '#'
//   e-sharp, b-sharp  e# is f, b# (and h#) c of the next octave
//   flat              a 'b' after a note's letter: the sharp of the note below (eb is d#,
//                     cb b of the octave below)
//   octave-outside    a note or the default below octave 4 or above 8: the whole song moves
//                     by the whole octaves that leave fewest notes outside (the fewest octaves
//                     of those), a note still outside moves alone, or with OctaveFit::Omit
//                     becomes a pause of its length; a pause's octave digit is left out
//   duration-outside  a duration other than 1, 2, 4, 8, 16, 32: the nearest length the
//                     notation has, dotted or not (d=, a plain one), with the change in ms
//   tempo-outside     b= below 25 or above 900: the nearest of those, told in percent
//   setting-zero      b=0, o=0 or d=0: as if it were not there
//   setting-again     a setting given twice with one value: once. Two values are refused
//   setting-unknown   a setting other than d=, o= and b= (l= for loops, s= for styles): left out
//   settings-missing  no settings part at all ("Tune:c,e"): the notation's defaults written
//   name-colon        a ':' inside the name, where a settings part follows: '-'
//   and in the portable form: capital (lower case), letter-h (b), dot-before-octave (after
//   it), settings-order (d=, o=, b=) and setting-missing (all three written).
//
// Refused: a text without ':', a note letter other than a to h and p, a duration of 0 or of
// more than four digits, two settings of one letter with two values, a setting that is no
// letter, '=' and a number, two dots, anything else the notes hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "import/octave_fit.h"

namespace songpack {

struct RepairOptions {
  /// Also write what only players read differently: capitals, blanks, 'h', the dot's place,
  /// the settings' order and those left out. Without it, only what the parser refuses is
  /// repaired, and a text the parser takes is left as it is.
  bool portable = true;
  OctaveFit octave_fit = OctaveFit::Transpose;
};

struct Repair {
  std::string rule;
  size_t position = 0;  // in the text as given, of the first place the rule applies
  std::string before;   // that place as written
  std::string after;    // and as written now
  std::string why;      // lower case, no final period
  size_t count = 1;     // the places it applies
  bool changes_music = false;
};

struct RepairedSong {
  bool ok = false;
  std::string text;             // when ok: the song, which the parser reads
  std::vector<Repair> repairs;  // by position
  size_t error_position = 0;    // when not ok
  std::string error;            // when not ok: why no reading is sure
};

RepairedSong repair_ring_tone(std::string_view text, const RepairOptions& options = {});

/// "\"8a_5\" written \"8a#5\", and 12 more: '_' is no sharp of the notation [underscore-sharp]".
std::string describe(const Repair& repair);

}  // namespace songpack
