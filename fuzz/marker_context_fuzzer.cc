// Where the marker stands, as the review's scan tells it, against lexing every byte before
// the marker: the same line, context and preprocessor state for any source, however the
// reader's buffer and the file's reads cut it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "csource/c_lexer.h"
#include "extract/marker_context.h"
#include "io/line_reader.h"
#include "support/fake_file_system.h"

namespace {

struct Place {
  bool found = false;
  uint64_t line = 0;
  songpack::CLexer::Context context = songpack::CLexer::Context::Code;
  bool directive = false;
  bool operator!=(const Place& o) const {
    return found != o.found ||
           (found && (line != o.line || context != o.context || directive != o.directive));
  }
};

// The first marker before any Ctrl+Z, and every byte before it lexed.
Place lexed(const std::string& source) {
  Place place;
  size_t marker = source.find("PROGMEM");
  if (marker == std::string::npos || source.find('\x1a') < marker) return place;
  songpack::CLexer lexer;
  lexer.feed(std::string_view(source).substr(0, marker));
  place = {true, lexer.line(), lexer.context(), lexer.in_directive()};
  return place;
}

class ContextSearch : public songpack::MarkerSearch {
 public:
  size_t search(const char* data, size_t limit, size_t size, std::string_view marker, char end,
                Found* found) override {
    return context_.search(data, limit, size, marker, end, found);
  }
  void marker_line(std::string_view) override {}
  songpack::MarkerContext context_;
};

Place scanned(const std::string& source, size_t buffer, size_t max_read) {
  songpack::FakeFileSystem fs;
  fs.create("song.h", source);
  fs.max_read_size_ = max_read;
  songpack::LineReader reader(fs, "song.h", buffer);
  ContextSearch search;
  Place place;
  if (!reader.skip_past_line_containing("PROGMEM", &search)) return place;
  const songpack::MarkerContext& c = search.context_;
  place = {true, c.line(), c.context(), c.in_directive()};
  return place;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t buffer = songpack::LineReader::MIN_BUFFER_SIZE + data[0] % 64;
  size_t max_read = data[1] % 8;
  std::string source(reinterpret_cast<const char*>(data) + 2, size - 2);
  Place expected = lexed(source);
  if (scanned(source, buffer, max_read) != expected) abort();
  if (scanned(source, songpack::LineReader::DEFAULT_BUFFER_SIZE, 0) != expected) abort();
  return 0;
}
