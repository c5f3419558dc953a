#include "web/web_session.h"

#include <sstream>

#include "cli/songlib.h"
#include "io/memory_console.h"
#include "library/library_file.h"
#include "pack/build_driver.h"
#include "web/slot_messages.h"

namespace songpack {
namespace {

// Where `songlib render` writes a song for the page; the sources all lie in the data folder.
constexpr const char* RENDER_PATH = "render.wav";

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

}  // namespace

WebSession::WebSession() { options_.wait_for_key = false; }

const SessionState& WebSession::refresh() {
  state_ = SessionState();
  MemoryFileSystem& files = workspace_.files();
  // The library is made anew of what the workspace holds now.
  files.remove(options_.library_path);
  MemoryConsole console(options_.program);
  state_.build_status = build_library(files, console, options_);

  const std::vector<std::string> lines = workspace_.list_lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    SlotState slot;
    slot.slot = i;
    slot.list_line = lines[i];
    slot.source_path = Workspace::source_path(lines[i]);
    slot.name = name_text(directory_name(lines[i]));
    slot.import_messages = workspace_.import_messages(lines[i]);
    state_.slots.push_back(std::move(slot));
  }
  const std::vector<std::optional<size_t>> about = message_lines(console, lines, options_);
  for (size_t i = 0; i < about.size(); ++i) {
    const std::string& message = console.error_lines()[i].text;
    if (about[i]) {
      state_.slots[*about[i]].build_messages.push_back(message);
    } else {
      state_.build_messages.push_back(message);
    }
  }
  if (const std::string* library = files.find(options_.library_path)) {
    state_.library = *library;
    check_library_written();
  }
  return state_;
}

void WebSession::check_library_written() {
  const std::string& library = *state_.library;
  const LibraryBytes bytes{library, library.size()};
  state_.check = check_library(bytes);
  for (const LibrarySong& song : state_.check.songs) {
    if (song.slot >= state_.slots.size()) continue;
    SlotState& slot = state_.slots[song.slot];
    slot.packed = true;
    slot.entry = song.entry;
    if (std::optional<std::string_view> text = song_text(bytes, song.entry)) slot.text = *text;
  }
  std::string out, err;
  state_.check_status =
      run_songlib_here({"check", "--rtttl", "--portable", options_.library_path}, &out, &err);
  for (const std::string& line : split_lines(out + err)) {
    std::optional<size_t> slot = check_line_slot(line, options_.library_path);
    if (slot && *slot < state_.slots.size()) {
      state_.slots[*slot].check_messages.push_back(line);
    } else {
      state_.check_messages.push_back(line);
    }
  }
}

int WebSession::run_songlib_here(const std::vector<std::string>& args, std::string* out,
                                 std::string* err) {
  MemoryFileSystem& files = workspace_.files();
  LibraryLoader load = [&files](const std::string& path, uint64_t limit, std::string* head,
                                uint64_t* size) {
    int error = 0;
    std::unique_ptr<File> file = files.open_for_reading(host_path(path), &error);
    if (!file) return io_error(path, "cannot read", error);
    Status read = read_head(*file, path, limit, head, size);
    file->close();
    return read;
  };
  std::ostringstream out_stream, err_stream;
  MemoryConsole console("songlib");
  WritingIo writing{files, console, false, "."};
  SonglibIo io{load, out_stream, err_stream, 0, &writing};
  const int status = run_songlib(args, io);
  *out = out_stream.str() + console.output();
  *err = err_stream.str() + console.errors();
  return status;
}

bool WebSession::c_header(std::string* text, std::string* problem) {
  std::string err;
  const int status = run_songlib_here({"header", "--progmem", options_.library_path}, text, &err);
  *problem = err;
  return status == SONGLIB_OK;
}

bool WebSession::render(size_t slot, std::string* wav, std::string* problem) {
  MemoryFileSystem& files = workspace_.files();
  files.remove(RENDER_PATH);
  std::string out;
  const int status = run_songlib_here(
      {"render", std::to_string(slot), "-o", RENDER_PATH, options_.library_path}, &out, problem);
  const std::string* written = files.find(RENDER_PATH);
  if (status != SONGLIB_OK || written == nullptr) return false;
  *wav = *written;
  files.remove(RENDER_PATH);
  return true;
}

}  // namespace songpack
