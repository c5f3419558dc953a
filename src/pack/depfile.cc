#include "pack/depfile.h"

#include <cstring>

#include "io/whole_file.h"

namespace songpack {
namespace {

// What both tools take as part of a name without an escape. ninja's depfile reader ends a
// name at any other byte that it has no escape for.
bool plain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
         std::strchr("+,/_.~){}%@]!-", c) != nullptr;
}

std::string quoted(char c) {
  const char* mark = c == '\'' ? "\"" : "'";
  return mark + printable(std::string(1, c)) + mark;
}

// Why `c` at `at` cannot stand in the name, or empty. A backslash comes only in targets on
// systems where it is no separator.
std::string trouble(const std::string& path, size_t at, bool target) {
  const char c = path[at];
  if (c == '\n' || c == '\r') return "it holds a line break, which ends a rule";
  if (c == ';') return "make takes ';' for the start of a command";
  if (c == '=') return "make takes '=' for an assignment";
  if (c == '*' || c == '?' || c == '[') return "make takes " + quoted(c) + " for a wildcard";
  if (c == '~' && at == 0) return "make takes a leading '~' for a home folder";
  if (c == '%' && target) return "make takes a target holding '%' for a pattern";
  // make reads lib(member) as a member of an archive, and the parentheses may be words apart.
  if (c == '(') return "make takes '(' for the start of an archive's member";
  // make joins a rule's lines with the blanks around the line break, an escaped one too.
  if (c == ' ' && (at == 0 || at + 1 == path.size())) {
    return "make reads a blank at either end of a name otherwise";
  }
  if (c == ':' && at + 1 == path.size()) return "ninja reads a name ending in ':' otherwise";
  if (c == '\\') {
    if (at + 1 == path.size()) return "make and ninja read a trailing '\\' otherwise";
    if (!plain(static_cast<unsigned char>(path[at + 1]))) {
      return "make and ninja read '\\' before " + quoted(path[at + 1]) + " otherwise";
    }
    return std::string();
  }
  if (plain(static_cast<unsigned char>(c)) || c == ' ' || c == '#' || c == '$' || c == ':') {
    return std::string();
  }
  return "ninja ends a name at " + quoted(c);
}

// A target that make reads as something other than a file: .NAME in capitals may be one of
// its special targets.
std::string whole_name_trouble(const std::string& path, bool target) {
  if (target && path.size() > 1 && path[0] == '.' &&
      path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", 1) == std::string::npos) {
    return "make takes " + path + " for one of its special targets";
  }
  return std::string();
}

}  // namespace

std::optional<std::string> make_escaped(const std::string& path, bool target, std::string* why) {
  *why = whole_name_trouble(path, target);
  for (size_t at = 0; at < path.size() && why->empty(); ++at) *why = trouble(path, at, target);
  if (!why->empty()) return std::nullopt;
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == ':') out += '\\';
    out += c;
    if (c == '$') out += '$';
  }
  return out;
}

DepfileRule depfile_rule(const std::string& library_path, const std::string& list_path,
                         const std::vector<std::string>& sources, bool backslash_separates) {
  DepfileRule rule;
  auto name = [&](const std::string& path, bool target) -> std::optional<std::string> {
    const std::string written = backslash_separates ? host_path(path) : path;
    std::string why;
    std::optional<std::string> escaped = make_escaped(written, target, &why);
    if (!escaped) rule.left_out.push_back({path, why});
    return escaped;
  };
  std::optional<std::string> library = name(library_path, true);
  std::optional<std::string> list = name(host_path(list_path), false);
  if (!library || !list) return rule;  // no rule at all: the sources need no word
  std::string text = *library + ": " + *list;
  for (const std::string& source : sources) {
    if (std::optional<std::string> escaped = name(source, false)) text += " \\\n  " + *escaped;
  }
  rule.text = text + "\n";
  return rule;
}

Status write_depfile(FileSystem& files, const std::string& path, const std::string& rule) {
  return write_whole_file(files, path, [&](ByteFile& file) {
    file.write(rule);
    file.truncate(rule.size());
  });
}

}  // namespace songpack
