// ABC's key field (K:, and the key parts of V:), as a player reads it: the sharps and flats
// of the key and its mode, accidentals given one by one, and the parameters that move the
// pitches played.
//
//   K:G            G major, one sharp          K:Ddor, K:D dorian     two sharps less: none
//   K:F#m          F sharp minor, three sharps K:Bb mix, K:Eb lydian  ...any of the seven modes
//   K:D ^g         D major with g sharp too    K:D exp ^f _b          only f sharp and b flat
//   K:none, K:     no accidentals              K:HP, K:Hp             highland pipes: f and c sharp
//   K:C transpose=-2 octave=1 clef=bass        played two semitones down, an octave up; a
//                                              clef changes nothing played, but for its
//                                              octave mark: treble-8 sounds an octave down
//
// Modes are known by their first three letters, in any case ("maj", "min", "m", "ion",
// "aeo", "mix", "dor", "phr", "lyd", "loc").
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace songpack {

struct AbcKey {
  /// For each letter, c to b, what the key adds to it in semitones: 1 a sharp, -1 a flat.
  std::array<int, 7> accidentals{};
  int transpose = 0;    // semitones every note is played moved by
  int octave = 0;       // octaves every note is played moved by
  int clef_octave = 0;  // octaves the clef's mark moves what is played: treble-8 is -1
};

struct AbcKeyRead {
  AbcKey key;
  /// Words of the field that were not understood, for a warning; empty when all were.
  std::string ignored;
};

/// Reads the text after "K:" (or the parameters of "V:"). Parameters not given keep the
/// values of `before`, the key in force; a key given sets the accidentals anew.
AbcKeyRead read_abc_key(std::string_view text, const AbcKey& before = {});

/// The letter's index, 0 for c to 6 for b, of 'a' to 'g' in either case; -1 for another.
int abc_letter_index(char letter);

}  // namespace songpack
