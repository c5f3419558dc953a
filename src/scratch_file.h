// The scratch file: it holds one song text at a time. Each run writes into a private file of
// its own, created where the kept file will stand and opened once; each new text is written
// over the previous one from byte 0 and the file cut to the new text's length, so that after
// every extraction it holds exactly that text. When the run is done the last text is put in
// place, atomically, as "tmp.txt", so that concurrent runs never write into one file and a
// link planted under that name is replaced, never followed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "io/byte_file.h"
#include "io/file_system.h"
#include "io/status.h"
#include "text_hash.h"

namespace songpack {

/// Where the extraction puts a song text.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void write(const char* data, size_t n) = 0;
};

/// The scratch file kept after a run, in the working directory.
constexpr const char* SCRATCH_PATH = "tmp.txt";

class ScratchFile : public TextSink {
 public:
  /// A scratch file for texts of at most `size_limit` bytes; longer ones are measured but
  /// not written out. `path` names it in messages and, when kept, is where it goes.
  ScratchFile(FileSystem& files, std::string path, uint64_t size_limit);

  /// Makes the file empty for a new text. Returns the failure to create it, if any.
  Status start_text();
  void write(const char* data, size_t n) override;
  /// Ends the text: writes it out and cuts the file to its length. Returns the first
  /// failure since start_text().
  Status finish_text();
  /// The length of the text last finished, with the bytes past the limit.
  uint64_t text_size() const { return text_size_; }
  uint64_t text_hash() const { return hash_.value(); }
  /// Reads the next `n` bytes of the finished text, from its start on after
  /// rewind_text(). Returns the bytes actually read.
  size_t read_text(char* dest, size_t n) { return file_.read(dest, n); }
  void rewind_text() { file_.seek(0); }
  const Status& status() const { return file_.status(); }
  /// Lets the handle go, as at the end of a pass; the file itself stays until the run ends.
  Status close() { return file_.close(); }
  /// Puts the last text in place under the scratch file's path. Without this the file goes
  /// when the scratch file does.
  Status keep();

 private:
  FileSystem& files_;
  std::string path_;
  uint64_t size_limit_;
  std::unique_ptr<Replacement> replacement_;
  ByteFile file_;
  uint64_t file_size_ = 0;  // may still count an older, longer text until it is cut
  uint64_t text_size_ = 0;
  TextHash hash_;
};

}  // namespace songpack
