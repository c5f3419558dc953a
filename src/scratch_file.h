// The scratch file "tmp.txt": it holds one song text at a time. The file is deleted and
// created anew when a pass first needs it and then kept open: each new text is written over
// the previous one from byte 0 and the file cut to the new text's length, so that after
// every extraction it holds exactly that text and nothing of an older, longer one.
#pragma once

#include <cstdint>

#include "io/byte_file.h"
#include "io/file_system.h"
#include "io/status.h"

namespace songpack {

/// The scratch file, in the working directory.
constexpr const char* SCRATCH_PATH = "tmp.txt";

class ScratchFile {
 public:
  explicit ScratchFile(FileSystem& files) : files_(files) {}

  /// Makes the file empty for a new text. Returns the failure to create it, if any.
  Status start_text();
  /// Where the text's bytes go.
  ByteFile& text() { return file_; }
  /// Ends the text: writes it out and cuts the file to its length. Returns the first
  /// failure since start_text().
  Status finish_text();
  /// The length of the text last finished.
  uint64_t text_size() const { return text_size_; }
  /// Reads the next `n` bytes of the finished text, from its start on after
  /// rewind_text(). Returns the bytes actually read.
  size_t read_text(char* dest, size_t n) { return file_.read(dest, n); }
  void rewind_text() { file_.seek(0); }
  const Status& status() const { return file_.status(); }
  Status close() { return file_.close(); }

 private:
  FileSystem& files_;
  ByteFile file_;
  uint64_t file_size_ = 0;  // may still count an older, longer text until it is cut
  uint64_t text_size_ = 0;
};

}  // namespace songpack
