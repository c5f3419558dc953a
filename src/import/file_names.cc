#include "import/file_names.h"

#include <cctype>

#include "library/library_file.h"
#include "library/voice_groups.h"

namespace songpack {
namespace {

// Room for HEADER_SUFFIX and a "-NNN" that makes a name unique.
constexpr size_t MAX_STEM_SIZE = MAX_FILE_NAME_SIZE - HEADER_SUFFIX.size() - 4;

// U+00C0 to U+00FF in ASCII; "_" where there is no letter.
constexpr const char* LATIN1_LETTERS[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  "_", "o", "u", "u", "u", "u", "y", "th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  "_", "o", "u", "u", "u", "u", "y", "th", "y"};

constexpr const char* DEVICE_NAMES[] = {"con", "prn", "aux", "nul"};
constexpr const char* NUMBERED_DEVICES[] = {"com", "lpt"};

constexpr const char* KEYWORDS[] = {
    "alignas",  "alignof",   "and",      "asm",      "auto",      "bool",     "break",    "case",
    "catch",    "char",      "class",    "const",    "constexpr", "continue", "default",  "delete",
    "do",       "double",    "else",     "enum",     "explicit",  "export",   "extern",   "false",
    "float",    "for",       "friend",   "goto",     "if",        "inline",   "int",      "long",
    "mutable",  "namespace", "new",      "noexcept", "not",       "nullptr",  "operator", "or",
    "private",  "protected", "public",   "register", "restrict",  "return",   "short",    "signed",
    "sizeof",   "static",    "struct",   "switch",   "template",  "this",     "throw",    "true",
    "try",      "typedef",   "typename", "union",    "unsigned",  "using",    "virtual",  "void",
    "volatile", "while",     "xor"};

bool allowed(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

bool is_device_name(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* device : DEVICE_NAMES) {
    if (base == device) return true;
  }
  for (const char* device : NUMBERED_DEVICES) {
    if (base.size() == 4 && base.compare(0, 3, device) == 0 && base[3] >= '0' && base[3] <= '9') {
      return true;
    }
  }
  return false;
}

// Lower-case ASCII, accents dropped, every other byte or sequence as '_'.
std::string ascii_of(std::string_view name) {
  std::string ascii;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == 0xC3 && i + 1 < name.size() &&
        (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
      ascii += LATIN1_LETTERS[(static_cast<unsigned char>(name[i + 1]) & 0x3F)];
      ++i;
    } else {
      char lower = static_cast<char>(std::tolower(c < 0x80 ? c : '_'));
      ascii += allowed(lower) ? lower : '_';
    }
  }
  return ascii;
}

}  // namespace

std::string header_stem(std::string_view name) {
  std::string stem;
  for (char c : ascii_of(name)) {
    if (c == '_' && !stem.empty() && stem.back() == '_') continue;
    stem += c;
  }
  if (stem.size() > 2 && stem.compare(stem.size() - 2, 2, HEADER_SUFFIX) == 0)
    stem.resize(stem.size() - 2);
  size_t start = stem.find_first_not_of("._-");
  stem = start == std::string::npos ? "" : stem.substr(start);
  if (stem.size() > MAX_STEM_SIZE) stem.resize(MAX_STEM_SIZE);
  while (!stem.empty() && (stem.back() == '.' || stem.back() == '_' || stem.back() == '-')) {
    stem.pop_back();
  }
  if (stem.empty()) stem = "song";
  if (is_device_name(stem))
    stem.insert(stem.find('.') == std::string::npos ? stem.size() : stem.find('.'), "_");
  return stem;
}

std::string group_stem(std::string_view name) {
  std::string stem = header_stem(name);
  for (char& c : stem) {
    if (c == '.') c = '_';
  }
  auto trim = [&stem]() {
    while (!stem.empty() && (stem.back() == '_' || stem.back() == '-')) stem.pop_back();
  };
  if (stem.size() > MAX_GROUP_NAME_SIZE) stem.resize(MAX_GROUP_NAME_SIZE);
  trim();
  if (stem.empty()) stem = "song";
  if (is_device_name(stem)) stem = stem.substr(0, MAX_GROUP_NAME_SIZE - 1) + "_";
  return stem;
}

std::string voice_file_name(const std::string& group, int voice) {
  return group + "." + std::to_string(voice) + std::string(HEADER_SUFFIX);
}

std::string stem_of_no_group(const std::string& stem) {
  if (!slot_voice(slot_name(stem + std::string(HEADER_SUFFIX)))) return stem;
  std::string plain = stem;
  for (char& c : plain) {
    if (c == '.') c = '_';
  }
  return plain;
}

bool is_safe_file_name(std::string_view name) {
  if (name.empty() || name.size() > MAX_FILE_NAME_SIZE || name[0] == '.' || name.back() == '.') {
    return false;
  }
  for (char c : name) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letter && c != '_' && c != '-' && c != '.') return false;
  }
  return !is_device_name(name);
}

std::string slot_name(std::string_view list_line) {
  auto name = directory_name(list_line);
  std::string text;
  for (size_t i = 0; i < NAME_TEXT_SIZE && name[i] != 0; ++i) text += static_cast<char>(name[i]);
  return text;
}

std::string c_identifier(std::string_view stem) {
  std::string identifier;
  for (char c : ascii_of(stem)) {
    if (c == '-' || c == '.') c = '_';
    if (c == '_' && (identifier.empty() || identifier.back() == '_')) continue;
    identifier += c;
  }
  while (!identifier.empty() && identifier.back() == '_') identifier.pop_back();
  if (identifier.empty()) return "song";
  if (identifier[0] >= '0' && identifier[0] <= '9') identifier = "song_" + identifier;
  for (const char* keyword : KEYWORDS) {
    if (identifier == keyword) return identifier + "_song";
  }
  return identifier;
}

}  // namespace songpack
