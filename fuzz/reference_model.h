// Straightforward models of the text format, written from its rules and not from the
// reader's code, for the fuzz targets to compare against.
#pragma once

#include <string>
#include <vector>

namespace songpack {

/// The lines of a text file: CR LF read as LF, nothing from the first Ctrl+Z on; each line
/// ends at an LF, which goes with one CR directly before it; a last line without LF loses
/// a CR that ends the file.
inline std::vector<std::string> model_lines(const std::string& raw) {
  std::string text = raw.substr(0, raw.find('\x1a'));
  std::string translated;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    translated += text[i];
  }
  std::vector<std::string> lines;
  std::string line;
  for (char byte : translated) {
    if (byte != '\n') {
      line += byte;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

/// The song text of a source: the lines after the first that holds "PROGMEM", joined, with
/// double quotes and semicolons dropped. `found` tells whether any line holds the marker.
inline std::string model_song_text(const std::string& raw, bool* found) {
  std::string text;
  *found = false;
  for (const std::string& line : model_lines(raw)) {
    if (!*found) {
      *found = line.find("PROGMEM") != std::string::npos;
      continue;
    }
    for (char byte : line) {
      if (byte != '"' && byte != ';') text += byte;
    }
  }
  return text;
}

}  // namespace songpack
