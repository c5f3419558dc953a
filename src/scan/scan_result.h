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
};

/// What a scan stopped at.
enum class ScanStop {
  Limit,         // nothing before the limit
  Marker,        // the marker starts here
  EndByte,       // the end-of-file byte
  Backslash,     // Lines: a backslash
  CommentOpen,   // Lines: "/*"
  CommentClose,  // BlockComment: "*/"
  LineBreak,     // RestOfLine: an LF
  CodeByte,      // RestOfLine: one of \ / " ' #
};

struct ScanResult {
  size_t at = 0;  // the offset of what was found, or the limit
  ScanStop stop = ScanStop::Limit;
  size_t lines = 0;  // the LFs in [0, at), in the modes that count them
};

}  // namespace songpack
