#include "pack/list_hints.h"

#include <algorithm>
#include <vector>

#include "extract/indentation_review.h"
#include "io/path_names.h"
#include "pack/build_context.h"

namespace songpack {
namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_but_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lower_ascii(x) == lower_ascii(y);
         });
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), lower_ascii);
  return text;
}

// A warning on list line `line_number`, from 1: "data/!flist:3: warning: what". It is about
// the list, which names the song wrongly, more than about the song: it carries no slot.
void warn_on_line(BuildContext& build, size_t line_number, const std::string& what,
                  const char* rule) {
  build.report.warn({Severity::Warning, build.options.list_path, line_number, 0, what, rule});
}

std::vector<std::string> path_parts(const std::string& path) {
  std::vector<std::string> parts(1);
  for (char c : path) {
    if (c == '/' || c == '\\') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

}  // namespace

std::string found_in_any_case(FileSystem& files, const std::string& folder,
                              const std::string& relative, bool* exact) {
  *exact = true;
  std::string found = host_path(folder);
  std::vector<std::string> names;
  const std::vector<std::string> parts = path_parts(relative);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const std::string separator = i + 1 < parts.size() ? "/" : "";
    // An empty part (a doubled separator), "." and ".." are no names a folder lists.
    if (part.empty() || part == "." || part == "..") {
      found += part + separator;
      continue;
    }
    if (files.list_folder(found, &names) != 0) return std::string();
    if (std::find(names.begin(), names.end(), part) != names.end()) {
      found += part + separator;
      continue;
    }
    auto near = std::find_if(names.begin(), names.end(),
                             [&](const std::string& name) { return equal_but_case(name, part); });
    if (near == names.end()) return std::string();
    *exact = false;
    found += *near + separator;
  }
  return found;
}

void say_unread_song(BuildContext& build, size_t line_number, const ListLine& line,
                     const Status& problem) {
  if (line.length != 0) {
    build.report.song_failed(problem, line_number - 1);
    return;
  }
  // The folder it names cannot be opened as a file; that it is the empty line says more.
  warn_on_line(build, line_number,
               "line " + std::to_string(line_number) + " of " + printable(build.options.list_path) +
                   " is empty: packed as an empty song",
               "empty-list-line");
  build.report.mark_failed();
}

namespace {

// What to say of a name that ends in blanks or tabs, `tail`: that they are part of it, and
// whether the name without them is there.
std::string blank_end_hint(FileSystem& files, const std::string& folder, const std::string& trimmed,
                           const std::string& tail, bool opened) {
  const std::string without = tail.size() == 1 ? "without it" : "without them";
  std::string what = "the line ends in " + blanks_in_words(tail) + ", which " +
                     (tail.size() == 1 ? "is" : "are") + " part of the " +
                     (opened ? "file's and the slot's name" : "name") + "; ";
  if (trimmed.empty()) return what + without + " the line is empty";
  bool exact = true;
  const std::string found = found_in_any_case(files, folder, trimmed, &exact);
  if (found.empty()) {
    return what + printable(folder + trimmed) + ", " + without + ", is not there" +
           (opened ? "" : " either");
  }
  if (exact) return what + printable(found) + ", " + without + ", is there";
  return what + without + ", did you mean " + printable(found) + "?";
}

}  // namespace

void review_list_line_name(BuildContext& build, size_t line_number, const std::string& name,
                           bool opened) {
  const std::string& folder = build.options.source_folder;
  // `ls > '!flist'` in the list's folder lists the list too: the shell makes it first. Only a
  // line ending in the list's own name (in any case, for systems that fold it) is looked up,
  // so that a list of songs costs no look-ups.
  if (opened &&
      equal_but_case(base_name(name, Separators::Either),
                     base_name(build.options.list_path, Separators::Either)) &&
      build.files.identify_input(host_path(folder + name)) ==
          build.files.identify_input(host_path(build.options.list_path))) {
    warn_on_line(build, line_number,
                 "the line names the song list itself, " + printable(build.options.list_path) +
                     ", which is no song source (a list made with ls in its own folder names "
                     "itself); remove the line",
                 "list-names-itself");
    return;
  }
  const size_t end = name.find_last_not_of(" \t") + 1;  // 0 when all are blanks
  if (end < name.size()) {
    warn_on_line(build, line_number,
                 blank_end_hint(build.files, folder, name.substr(0, end), name.substr(end), opened),
                 "blanks-after-name");
    return;
  }
  if (opened || name.empty()) return;
  bool exact = true;
  const std::string found = found_in_any_case(build.files, folder, name, &exact);
  if (found.empty() || exact) return;
  warn_on_line(build, line_number,
               "did you mean " + printable(found) + "? the case of a name counts on this system",
               "name-case");
}

void say_empty_list(BuildContext& build) {
  build.report.warn({Severity::Warning, build.options.list_path, 0, 0,
                     "the list is empty, so the library holds no song", "empty-list"});
}

namespace {

// The note for a list whose folder is not there: the deepest folder of its path that is, and
// the first part that is not.
std::string missing_folder_note(FileSystem& files, const std::string& folder,
                                const std::string& list_name) {
  std::vector<std::string> names;
  std::string parent;  // "" for the working folder
  std::string missing = folder;
  size_t part_start = 0;
  for (size_t end = 0; end <= folder.size(); ++end) {
    if (end < folder.size() && folder[end] != '/' && folder[end] != '\\') continue;
    const std::string prefix = folder.substr(0, end == 0 ? 1 : end);  // "/" for the root
    if (end > part_start) {
      if (files.list_folder(prefix, &names) != 0) {
        missing = folder.substr(part_start, end - part_start);
        break;
      }
      parent = prefix;
    } else if (end == 0) {
      parent = prefix;
    }
    part_start = end + 1;
  }
  return printable(files.absolute_path(parent)) + " holds no folder " + printable(missing) +
         ", where the song list " + printable(list_name) + " belongs";
}

// The names in a folder that are the list's but for case, blanks at the end, or an extension.
std::vector<std::string> near_names(const std::vector<std::string>& names,
                                    const std::string& list_name) {
  std::vector<std::string> near;
  const std::string wanted = lowered(list_name);
  for (const std::string& name : names) {
    std::string lower = lowered(name);
    const bool extended = lower.rfind(wanted + ".", 0) == 0;
    lower.erase(lower.find_last_not_of(" \t") + 1);
    if (lower == wanted || extended) near.push_back(name);
  }
  return near;
}

}  // namespace

void hint_missing_list(FileSystem& files, const std::string& list_path, BuildReport& report) {
  const std::string folder = parent_folder(list_path);
  const std::string list_name = base_name(list_path);
  std::vector<std::string> names;
  if (files.list_folder(folder, &names) != 0) {
    report.note(missing_folder_note(files, folder, list_name));
    return;
  }
  if (std::find(names.begin(), names.end(), list_name) != names.end()) return;  // it is there
  const std::vector<std::string> near = near_names(names, list_name);
  std::string note = "looked in " + printable(files.absolute_path(folder)) + ", which holds ";
  if (near.empty()) {
    report.note(note + "no " + printable(list_name));
    return;
  }
  for (size_t i = 0; i < near.size(); ++i) {
    note += (i == 0 ? "" : i + 1 == near.size() ? " and " : ", ") + printable(near[i]);
  }
  note += " but no " + printable(list_name) + ": rename " + (near.size() == 1 ? "it" : "one") +
          " to " + printable(list_name);
  const bool notepad = std::any_of(near.begin(), near.end(), [&](const std::string& name) {
    return lowered(name) == lowered(list_name) + ".txt";
  });
  if (notepad) note += " (Notepad adds .txt when it saves, and Explorer hides it)";
  report.note(note);
}

void hint_bundled_examples(FileSystem& files, const BuildOptions& options, BuildReport& report) {
  if (options.program_path.empty()) return;
  const std::string own_folder = parent_folder(options.program_path, Separators::Host);
  if (own_folder.empty() || files.absolute_path(".") != files.absolute_path(own_folder)) return;
  // bin\songpack.exe and examples\classics\data\!flist, as the .zip holds them.
  const std::string examples = files.absolute_path(
      join_path(parent_folder(own_folder, Separators::Host), "examples/classics"));
  std::vector<std::string> names;
  const std::string list_in_examples = join_path(examples, options.list_path);
  if (files.list_folder(parent_folder(list_in_examples), &names) != 0 ||
      std::find(names.begin(), names.end(), base_name(options.list_path)) == names.end()) {
    return;
  }
  report.note("the examples that came with " + options.program + " are in " + printable(examples) +
              ": copy " + printable(base_name(options.program_path, Separators::Host)) +
              " there, beside their data folder, and start it there");
}

void review_list_encoding(const ListLine& first, const std::string& list_path,
                          BuildReport& report) {
  const std::string problem = list_encoding_problem(first);
  if (!problem.empty()) report.warn({Severity::Warning, list_path, 1, 0, problem, "list-encoding"});
}

}  // namespace songpack
