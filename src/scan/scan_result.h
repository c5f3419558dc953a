// What a scan of the text before a song's marker looks for, by where it stands in the C
// source, and what it stopped at: shared by the scan (source_scan.h) and its kernels at
// every vector width.
#pragma once

#include <cstddef>

namespace songpack {

/// Where the bytes scanned stand, and so what the scan stops at besides the marker's start
/// and the end-of-file byte:
enum class ScanMode {
  /// Lines of code that begin afresh: a backslash (which may join two lines) or "/*"
  /// (which may open a comment). Line breaks are counted.
  Lines,
  /// Inside a block comment: "*/". Line breaks are counted.
  BlockComment,
  /// The rest of a line of code whose state nothing in it changes but these bytes: a line
  /// break, or one of \ / " ' #.
  RestOfLine,
  /// The rest of a "//" comment: a line break that no backslash before it joins to the next
  /// line, which ends the comment. Line breaks passed over are counted. An LF at the first
  /// byte, or after a CR at the second, is a stop too: whether a backslash joins it lies
  /// before the bytes scanned, for the caller to see.
  LineComment,
  /// The rest of a string literal, or of a character constant: its quote, a backslash, or a
  /// line break, at which an unterminated one ends.
  String,
  Character,
};

/// How a scan's quick test looks for the marker and for "/*" or "*/". Adaptive: each by
/// one of its bytes (the marker's first, the star of "/*", the slash of "*/"), the least
/// work, until the places that lets through turn out to hold nothing too often (the P of a
/// licence's "Permission" and "PROVIDED", or of PORTB, PIN and PWM in code; the slash of
/// its "and/or"); from then on each by both its bytes, the marker's first and last, which
/// lets through only the places where both stand. Pair: by both from the start.
enum class MarkerTest { Adaptive, Pair };

/// What a scan stopped at.
enum class ScanStop {
  Limit,         // nothing before the limit
  Marker,        // the marker starts here
  EndByte,       // the end-of-file byte
  Backslash,     // Lines: a backslash
  CommentOpen,   // Lines: "/*"
  CommentClose,  // BlockComment: "*/"
  LineBreak,     // RestOfLine, String, Character: an LF; LineComment: an LF not joined
  CodeByte,      // RestOfLine: one of \ / " ' #; String, Character: its quote or a backslash
};

struct ScanResult {
  size_t at = 0;  // the offset of what was found, or the limit
  ScanStop stop = ScanStop::Limit;
  size_t lines = 0;  // the LFs in [0, at), in the modes that count them
};

}  // namespace songpack
