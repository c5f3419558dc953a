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
#include <string_view>
#include <vector>

#include "extract/text_hash.h"
#include "io/byte_file.h"
#include "io/file_system.h"
#include "io/status.h"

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
  /// One text in the file.
  struct Text {
    uint64_t offset = 0;  // where its bytes start in the file
    uint64_t size = 0;    // its length, with the bytes past the limit that were not written
    uint64_t hash = 0;
  };

  /// A scratch file for texts of at most `size_limit` bytes; longer ones are measured but
  /// not written out. `path` names it in messages and, when kept, is where it goes.
  ScratchFile(FileSystem& files, std::string path, uint64_t size_limit);

  /// From now on the texts of every source stay, each source's behind the last one's, so
  /// that a library can be written from them without reading the sources again; bytes
  /// past `file_limit` in the file are not written (they are only measured), as no library
  /// that fits the format needs them.
  void keep_every_text(uint64_t file_limit);
  /// From now on texts are measured and held in memory, for a pass that reads every source
  /// again and copies the texts on from there, but not written: the file keeps what it holds,
  /// the same texts as such a pass gives anew while no source changes, and a pass that finds
  /// one changed keeps nothing.
  void hold_texts_in_memory() { memory_only_ = true; }
  bool holds_texts_in_memory() const { return memory_only_; }
  /// Makes the file empty for the texts of one source, and begins the first: from byte 0,
  /// or, keeping every text, behind the texts of the sources before. Returns the failure
  /// to create it, if any.
  Status start_text();
  /// Ends the text begun last and begins another behind it.
  void next_text();
  /// Drops the text begun last, its bytes too; the texts before it stay as they were. A write
  /// after it begins another text.
  void drop_text();
  void write(const char* data, size_t n) override;
  /// Ends the last text: writes them out and cuts the file to their length. Returns the
  /// first failure since start_text().
  Status finish_text();
  /// The texts since start_text(), in order.
  const std::vector<Text>& texts() const { return texts_; }
  /// The last text's length, with the bytes past the limit, and its hash.
  uint64_t text_size() const { return texts_.empty() ? 0 : texts_.back().size; }
  uint64_t text_hash() const { return texts_.empty() ? TextHash().value() : texts_.back().hash; }
  /// The bytes of `text`, a text of the source begun last, as written, where they are still
  /// at hand in memory; false where they must be read back from the file.
  bool written_bytes(const Text& text, std::string_view* bytes) const;
  /// Reads the next `n` bytes from where rewind_text() put the position. Returns the bytes
  /// actually read.
  size_t read_text(char* dest, size_t n) { return file_.read(dest, n); }
  /// Puts the position at the start of `text`, or of the last text.
  void rewind_text() { file_.seek(texts_.empty() ? 0 : texts_.back().offset); }
  void rewind_text(const Text& text) { file_.seek(text.offset); }
  const Status& status() const { return file_.status(); }
  /// Lets the handle go, as at the end of a pass; the file itself stays until the run ends.
  Status close() { return file_.close(); }
  /// A handle on the file again after close(), to read the texts it holds.
  Status reopen();
  /// Puts the last text in place under the scratch file's path. Without this the file goes
  /// when the scratch file does.
  Status keep();

 private:
  FileSystem& files_;
  std::string path_;
  uint64_t size_limit_;
  std::unique_ptr<Replacement> replacement_;
  void end_current_text();
  Status open_handle();

  ByteFile file_;
  uint64_t file_size_ = 0;  // may still count older, longer texts until it is cut
  bool keep_every_text_ = false;
  uint64_t kept_end_ = 0;  // where the next source's texts begin
  uint64_t file_limit_ = UINT64_MAX;
  std::vector<Text> texts_;
  TextHash hash_;           // of the text begun last
  bool text_open_ = false;  // the last text is still being written
  // The bytes written for the source begun last, from `retained_from_` in the file, while
  // they take no more than RETAINED_LIMIT: so that they are copied on without a read.
  static constexpr size_t RETAINED_LIMIT = 256 * 1024;
  std::string retained_;
  uint64_t retained_from_ = 0;
  bool retaining_ = false;
  bool memory_only_ = false;
};

}  // namespace songpack
