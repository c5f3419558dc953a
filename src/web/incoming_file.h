// A file the page takes in, and what taking it in says.
#pragma once

#include <string>

namespace songpack {

/// A file as the browser hands it over: its path below what was dropped or picked ("data/
/// !flist", "songs/march.h", or a bare name), and its bytes.
struct IncomingFile {
  std::string path;
  std::string bytes;
};

/// What was taken in, a line for each file or song: "<path>: <what happened>"; a problem
/// when something was left out.
struct IntakeMessage {
  std::string text;
  bool problem = false;
};
}  // namespace songpack
