// The scans of the text before a song's marker, one pass over each chunk of the file that
// finds at once what the extraction needs (the marker and the end-of-file byte) and what a
// reader of the C around it needs (what can carry over a line start, and the line breaks).
// Which bytes count depends on where the chunk stands in the C source: see ScanMode.
#pragma once

#include <cstddef>
#include <string_view>

#include "scan/scan_result.h"

namespace songpack {

/// Scans `data` for the first place before `limit` where the marker starts, the byte `end`
/// stands, or what `mode` stops at. Bytes up to `size` may be read to decide a place: a
/// marker counts only when all of it lies before `size`, a two-byte opener or closer when
/// both of its bytes do.
/// REQUIRES: limit <= size, marker.size() >= 2.
ScanResult scan_source(ScanMode mode, const char* data, size_t limit, size_t size,
                       std::string_view marker, char end);

}  // namespace songpack
