#include "notation/piano_roll.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "notation/note_timing.h"

namespace songpack {
namespace {

constexpr double TITLE_HEIGHT = 40;  // above the first row
constexpr double AXIS_HEIGHT = 22;   // below each row's notes: the ticks and their seconds
constexpr double ROW_GAP = 14;       // between one row's axis and the next row
constexpr double RIGHT = 16;
constexpr double KEY_HEIGHT = 18;  // the key of a group's colours, under the title
constexpr double KEY_WIDTH = 64;   // of a voice's swatch and words in the key

std::string xml_escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // XML 1.0 has no place for most control bytes; bytes of 128 and more are kept.
        if (c >= 0x20 || c == '\t') out += static_cast<char>(c);
    }
  }
  return out;
}

std::string number(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// What every row shares: the pitches it spans and how long it is.
struct RowShape {
  int lowest;   // a C
  int highest;  // the B of the highest note's octave
  double seconds;
  double notes_height() const { return (highest - lowest + 1) * PIANO_ROLL_SEMITONE; }
  double height() const { return notes_height() + AXIS_HEIGHT + ROW_GAP; }
  double y_of(int semitone) const { return (highest - semitone) * PIANO_ROLL_SEMITONE; }
};

// A voice to draw: its song, where its notes fall, and how its bars are marked.
struct DrawnVoice {
  const RtttlSong* song;
  std::vector<NoteSpan> spans;
  int number;  // in its group; 0 for a song alone, whose bars carry no mark of a voice
};

RowShape row_shape(const std::vector<DrawnVoice>& voices, double total_seconds) {
  int lowest = 12 * 9, highest = 0;
  for (const DrawnVoice& voice : voices) {
    for (const RtttlNote& note : voice.song->notes) {
      if (note.semitone < 0) continue;
      lowest = std::min(lowest, semitone_number(note));
      highest = std::max(highest, semitone_number(note));
    }
  }
  if (lowest > highest) lowest = highest = 12 * 5;  // only pauses: an octave to show
  // A short song gets a row as long as itself, in whole seconds; a longer one full rows.
  double seconds = std::max(1.0, std::ceil(total_seconds - 1e-9));
  return {lowest / 12 * 12, highest / 12 * 12 + 11, std::min(PIANO_ROLL_SECONDS_PER_ROW, seconds)};
}

// The row's lines: each octave's C labelled, a grid line each second, the time axis.
std::string row_lines(const RowShape& shape, double row_start) {
  const double right = PIANO_ROLL_LEFT + shape.seconds * PIANO_ROLL_PIXELS_PER_SECOND;
  const double axis = shape.notes_height();
  std::string svg;
  for (int second = 0; second <= static_cast<int>(shape.seconds); ++second) {
    const double x = PIANO_ROLL_LEFT + second * PIANO_ROLL_PIXELS_PER_SECOND;
    svg += "<line class=\"second\" x1=\"" + number(x, 1) + "\" y1=\"0.0\" x2=\"" + number(x, 1) +
           "\" y2=\"" + number(axis + 4, 1) + "\" stroke=\"#e4e4e4\" stroke-width=\"1\"/>\n";
    svg += "<text class=\"time\" x=\"" + number(x, 1) + "\" y=\"" + number(axis + 16, 1) +
           "\" font-size=\"10\" text-anchor=\"middle\">" +
           std::to_string(static_cast<int>(row_start) + second) + " s</text>\n";
  }
  svg += "<line class=\"axis\" x1=\"" + number(PIANO_ROLL_LEFT, 1) + "\" y1=\"" + number(axis, 1) +
         "\" x2=\"" + number(right, 1) + "\" y2=\"" + number(axis, 1) +
         "\" stroke=\"#666666\" stroke-width=\"1\"/>\n";
  for (int octave_c = shape.lowest; octave_c <= shape.highest; octave_c += 12) {
    const double y = shape.y_of(octave_c) + PIANO_ROLL_SEMITONE;  // under the C's row
    if (y >= axis) continue;                                      // the axis stands there
    svg += "<line class=\"octave\" x1=\"" + number(PIANO_ROLL_LEFT, 1) + "\" y1=\"" + number(y, 1) +
           "\" x2=\"" + number(right, 1) + "\" y2=\"" + number(y, 1) +
           "\" stroke=\"#999999\" stroke-width=\"1\"/>\n";
  }
  for (int octave_c = shape.lowest; octave_c <= shape.highest; octave_c += 12) {
    const double y = shape.y_of(octave_c) + PIANO_ROLL_SEMITONE;
    svg += "<text x=\"6\" y=\"" + number(y - 1, 1) + "\" font-size=\"11\">C" +
           std::to_string(octave_c / 12) + "</text>\n";
  }
  return svg;
}

std::string bar(const std::string& kind, double x, double y, double width, const char* colour,
                const std::string& marks) {
  return "<rect class=\"" + kind + "\"" + marks + " x=\"" + number(x, 2) + "\" y=\"" +
         number(y, 1) + "\" width=\"" + number(width, 2) + "\" height=\"" +
         number(PIANO_ROLL_SEMITONE, 1) + "\" fill=\"" + colour +
         "\" stroke=\"#ffffff\" stroke-width=\"0.5\"/>\n";
}

// The bars of a voice's notes that sound in the row from `row_start`.
std::string row_bars(const DrawnVoice& voice, const RowShape& shape, double row_start) {
  const double row_end = row_start + PIANO_ROLL_SECONDS_PER_ROW;
  const RtttlSong& song = *voice.song;
  const std::string kind_of_voice =
      voice.number > 0 ? " voice-" + std::to_string(voice.number) : std::string();
  std::string svg;
  for (size_t i = 0; i < song.notes.size(); ++i) {
    const RtttlNote& note = song.notes[i];
    const NoteSpan& span = voice.spans[i];
    const double end = span.start_seconds + span.seconds;
    if (note.semitone < 0 || end <= row_start || span.start_seconds >= row_end) continue;
    const double from = std::max(span.start_seconds, row_start);
    const double to = std::min(end, row_end);
    const std::string marks = voice.number > 0 ? " data-voice=\"" + std::to_string(voice.number) +
                                                     "\" data-note=\"" + std::to_string(i) + "\""
                                               : std::string();
    svg += bar((from > span.start_seconds ? "note continued" : "note") + kind_of_voice,
               PIANO_ROLL_LEFT + (from - row_start) * PIANO_ROLL_PIXELS_PER_SECOND,
               shape.y_of(semitone_number(note)), (to - from) * PIANO_ROLL_PIXELS_PER_SECOND,
               voice_colour(std::max(voice.number, 1)), marks);
  }
  return svg;
}

// The key of a group's colours, a swatch and "voice N" each, on the line under the title.
std::string colour_key(const std::vector<DrawnVoice>& voices) {
  std::string svg;
  double x = PIANO_ROLL_LEFT;
  for (const DrawnVoice& voice : voices) {
    svg += "<rect class=\"key\" x=\"" + number(x, 1) + "\" y=\"34.0\" width=\"10.0\" " +
           "height=\"" + number(PIANO_ROLL_SEMITONE, 1) + "\" fill=\"" +
           voice_colour(voice.number) + "\"/>\n";
    svg += "<text x=\"" + number(x + 14, 1) + "\" y=\"42.0\" font-size=\"11\">voice " +
           std::to_string(voice.number) + "</text>\n";
    x += KEY_WIDTH;
  }
  return svg;
}

// The roll of `voices`, under `title`; a key of colours when `key`.
std::string roll(const std::vector<DrawnVoice>& voices, const std::string& title, double total,
                 bool key) {
  const RowShape shape = row_shape(voices, total);
  const double title_height = key ? TITLE_HEIGHT + KEY_HEIGHT : TITLE_HEIGHT;
  const int rows =
      std::max(1, static_cast<int>(std::ceil(total / PIANO_ROLL_SECONDS_PER_ROW - 1e-9)));
  double width = PIANO_ROLL_LEFT + shape.seconds * PIANO_ROLL_PIXELS_PER_SECOND + RIGHT;
  // A group's roll is as wide as its key, and as its title takes at about 8 pixels a byte.
  if (key) {
    width = std::max({width, PIANO_ROLL_LEFT + KEY_WIDTH * voices.size() + RIGHT,
                      PIANO_ROLL_LEFT + 8.0 * title.size() + RIGHT});
  }
  const double height = title_height + rows * shape.height();

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width, 0) + "\" height=\"" +
         number(height, 0) + "\" viewBox=\"0 0 " + number(width, 1) + " " + number(height, 1) +
         "\" font-family=\"sans-serif\">\n";
  svg += "<title>" + title + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<text x=\"" + number(PIANO_ROLL_LEFT, 0) + "\" y=\"24\" font-size=\"15\">" + title +
         "</text>\n";
  if (key) svg += colour_key(voices);
  for (int row = 0; row < rows; ++row) {
    const double row_start = row * PIANO_ROLL_SECONDS_PER_ROW;
    svg += "<g class=\"row\" transform=\"translate(0 " +
           number(title_height + row * shape.height(), 1) + ")\">\n";
    svg += row_lines(shape, row_start);
    for (const DrawnVoice& voice : voices) svg += row_bars(voice, shape, row_start);
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

double end_of(const std::vector<NoteSpan>& spans) {
  return spans.empty() ? 0 : spans.back().start_seconds + spans.back().seconds;
}

}  // namespace

std::string piano_roll_svg(const RtttlSong& song) {
  std::vector<DrawnVoice> voices = {{&song, note_spans(song, 1000), 0}};
  const double total = end_of(voices[0].spans);
  const std::string title = xml_escaped(song.name) + " \xE2\x80\x94 tempo " +
                            std::to_string(song.tempo) + " beats per minute, " + number(total, 2) +
                            " s";
  return roll(voices, title, total, false);
}

std::string group_piano_roll_svg(const std::string& group, const std::vector<GroupVoice>& voices) {
  std::vector<DrawnVoice> drawn;
  double total = 0;
  std::vector<int> tempos;
  for (const GroupVoice& voice : voices) {
    drawn.push_back({voice.song, note_spans(*voice.song, 1000), voice.number});
    total = std::max(total, end_of(drawn.back().spans));
    if (std::find(tempos.begin(), tempos.end(), voice.song->tempo) == tempos.end()) {
      tempos.push_back(voice.song->tempo);
    }
  }
  std::string tempo_words = tempos.size() == 1 ? "tempo " : "tempos ";
  for (size_t i = 0; i < tempos.size(); ++i) {
    tempo_words += (i ? ", " : "") + std::to_string(tempos[i]);
  }
  const std::string title = xml_escaped(group) + " \xE2\x80\x94 " + std::to_string(voices.size()) +
                            " voices, " + tempo_words + " beats per minute, " + number(total, 2) +
                            " s";
  return roll(drawn, title, total, true);
}

const char* voice_colour(int number) {
  static const char* const COLOURS[] = {"#3b6fb6", "#d9642b", "#2f9e5a", "#9b4fb8", "#b8912a",
                                        "#1b93a3", "#c2417a", "#6b6b6b", "#8c5a2b"};
  const int count = static_cast<int>(sizeof COLOURS / sizeof COLOURS[0]);
  return COLOURS[(std::max(number, 1) - 1) % count];
}

}  // namespace songpack
