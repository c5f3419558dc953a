#include "cli/command_table.h"

#include "cli/commands.h"

namespace songpack {
namespace {

const char HELP_HEAD[] =
    "\n"
    "Reads a song library written by songpack (FILE defaults to songlib.dat), and packs\n"
    "one for builds; imports songs of other forms into a song list, and exports them.\n"
    "\n";

const char HELP_EXIT[] =
    "\n"
    "Exit status: 0 sound or done, 1 a broken or unreadable file or no such song, or a\n"
    "pack that reported a problem, or an import that refused a song or failed on an\n"
    "input, 2 a usage error.\n";

const char COMMON_USAGE[] = "-h | --help | --version";

std::vector<Command> make_commands() {
  return {
      {"list",
       "list [--json] [FILE]",
       "  list     a row per filled slot: slot, name, offset, length, the text's start;\n"
       "           then how full the file is, and the groups of voices (duet.1.h,\n"
       "           duet.2.h...). --json prints the same as JSON.\n",
       {{"--json"}},
       run_list},
      {"check",
       "check [--rtttl] [--portable] [--strict] [FILE]",
       "  check    checks every rule of the format; prints each broken rule, or ok,\n"
       "           then notes on texts that are empty or look like C code.\n"
       "           --rtttl also checks every text against the ring tone notation;\n"
       "           --portable notes what some players read differently, each naming its\n"
       "           rule and byte: the dot's place, octaves, blanks, capitals, the order\n"
       "           of the settings, sharps, durations, tempos, long names, many notes;\n"
       "           --strict counts notes as broken rules. The groups of voices are\n"
       "           shown, with a note for one whose voices are not 1 to N in order or\n"
       "           differ in tempo or length.\n",
       {{"--rtttl"}, {"--portable"}, {"--strict"}},
       run_check},
      {"cat",
       "cat SLOT|NAME [FILE]",
       "  cat      writes one song's text to standard output, byte for byte.\n"
       "           SLOT is a slot number; NAME is matched as songpack forms names.\n",
       {},
       run_cat},
      {"header",
       "header [--array] [--progmem] [--used-slots] [FILE]",
       "  header   prints a C header with the format's constants and, per song, #defines\n"
       "           of its slot, offset and length. --array adds the library itself as a C\n"
       "           array, songlib_data; --progmem puts that array in AVR program memory;\n"
       "           --used-slots leaves the empty slots out of it, for the firmware reader.\n",
       {{"--array"}, {"--progmem"}, {"--used-slots"}},
       run_header},
      {"render",
       "render SLOT|NAME|GROUP [FILE] -o OUT.wav|OUT.svg|- [--rate N]\n"
       "                    [--wave square|sine] [--max-length SECONDS] [--voice N]\n"
       "       songlib render SLOT|NAME|GROUP [FILE] --notes [--json] [-o FILE] [--voice N]",
       "  render   plays one song's ring tone notation as a buzzer would, into a 16-bit WAV\n"
       "           (44100 samples a second, or --rate; a square wave, or --wave sine), or\n"
       "           draws it as a piano roll in SVG; -o - writes the WAV to standard output.\n"
       "           A song longer than an hour, or --max-length, is not rendered. --notes\n"
       "           lists the notes as the firmware plays them instead, a line each: start\n"
       "           and length in ms, frequency in Hz (0.00 a pause); --json as JSON.\n"
       "           A group of voices (its name, or a slot of any of its voices) plays its\n"
       "           voices mixed, is drawn with each voice in its colour, and lists each\n"
       "           voice's notes with its number first; --voice N takes voice N alone.\n",
       {{"-o", "FILE"},
        {"--rate", "N"},
        {"--wave", "square|sine"},
        {"--max-length", "SECONDS"},
        {"--notes"},
        {"--json"},
        {"--voice", "N"}},
       run_render,
       true},
      {"pack",
       "pack [-C DIR] [-l LIST] [-o FILE|-] [-v] [--strict] [--depfile FILE]\n"
       "                    [--c-strings [-D NAME[=VALUE]]... [-U NAME]...]",
       "  pack     builds a library as songpack does, for builds and scripts: from LIST\n"
       "           (data/!flist) in DIR (.), whose lines name sources beside LIST, to FILE\n"
       "           (songlib.dat), or to standard output with -o -. It never waits for a\n"
       "           key, writes no tmp.txt and prints nothing on success; -v prints each\n"
       "           song as packed, --strict fails on any warning and keeps the old\n"
       "           library, --depfile writes a Make rule of the sources for make, ninja and\n"
       "           CMake. --c-strings reads each song as C does: the string that\n"
       "           initialises a declaration holding PROGMEM; a list line may name one\n"
       "           (songs.h:starwars) or take all (songs.h:*). Lines are spliced and #if\n"
       "           groups followed as the compiler would, with the compiler's -D and -U.\n",
       {{"-C", "DIR"},
        {"-l", "FILE"},
        {"-o", "FILE"},
        {"-v"},
        {"--strict"},
        {"--depfile", "FILE"},
        {"--c-strings"},
        {"-D", "NAME[=VALUE]"},
        {"-U", "NAME"}},
       run_pack,
       true,
       CommandOperands::None},
      {"import",
       "import FILE... [-o DIR] [--list FILE] [--as-is] [--keep] [--replace]\n"
       "                      [--keep-names] [--dry-run] [--no-wait] [--track N]\n"
       "                      [--channel N] [--reduce highest|lowest|latest] [--tempo N]\n"
       "                      [--fastest N] [--max-notes N] [--tolerance MS] [--name NAME]\n"
       "                      [--keep-silence] [--octaves move|omit] [--voice ID]\n"
       "                      [--voices N]",
       "  import   makes a song header of each song of ring tone collections (.txt,\n"
       "           .rtttl: a song a line), MIDI files and ABC tunes (.abc), in DIR (data,\n"
       "           made with its parents), and adds it to the song list there (DIR/!flist,\n"
       "           or --list FILE, in the headers' folder).\n"
       "           Nothing is written unless every song fits the library with those\n"
       "           listed. Songs take the portable form, which every player reads, unless\n"
       "           --as-is. What a reader can tell is meant is repaired, each repair told;\n"
       "           a song with no sure reading is skipped, and an input that fails\n"
       "           stops the import; --keep keeps such a song as written and imports the\n"
       "           rest. A header takes the next free name rather than a file's place,\n"
       "           unless --replace; --keep-names keeps a slot name another song has.\n"
       "           --dry-run says what would be done and writes nothing. Imports into\n"
       "           one list take turns; --no-wait refuses rather than wait for its turn.\n"
       "           MIDI files: the voice that carries the melody, or --track N, --channel\n"
       "           N or both; of a chord, its --reduce note (highest); starts put on the\n"
       "           32nds of the best tempo up to --fastest (255) or of --tempo; at most\n"
       "           --max-notes (255; 0 for no limit) notes and pauses; --name for the\n"
       "           song. --tolerance MS (1) takes start errors that close as equal: for a\n"
       "           file played by hand, about its timing's spread (20 to 40) gives a\n"
       "           shorter text with fewer pauses. --keep-silence keeps the silence\n"
       "           before the first note and after the last; --octaves omit leaves out\n"
       "           notes outside the octaves written rather than move them. ABC tunes:\n"
       "           the melody's voice, or --voice ID (its V: id or number).\n"
       "           --voices N (2 to 9) takes up to N voices of a MIDI file or an ABC tune,\n"
       "           as the headers GROUP.1.h to GROUP.N.h: the melody and then the lowest\n"
       "           line, or the parts --track, --channel or --voice give, in order\n"
       "           (repeated, or listed: --track 2,3); notes of chords go to the voices\n"
       "           no part has, highest first; every voice on one tempo and one grid.\n",
       {{"-o", "DIR"},
        {"--list", "FILE"},
        {"--as-is"},
        {"--keep"},
        {"--replace"},
        {"--keep-names"},
        {"--dry-run"},
        {"--no-wait"},
        {"--track", "N"},
        {"--channel", "N"},
        {"--reduce", "highest|lowest|latest"},
        {"--tempo", "N"},
        {"--fastest", "N"},
        {"--max-notes", "N"},
        {"--tolerance", "MS"},
        {"--name", "NAME"},
        {"--keep-silence"},
        {"--octaves", "move|omit"},
        {"--voice", "ID"},
        {"--voices", "N"}},
       run_import,
       true},
      {"export",
       "export SLOT|NAME [FILE] -o OUT.mid|-",
       "  export   writes one song as a MIDI file, to check it in any MIDI tool: format 0,\n"
       "           the song's tempo, each note held for its whole length; -o - writes it\n"
       "           to standard output.\n",
       {{"-o", "FILE"}},
       run_export,
       true},
      {"help",
       "help [COMMAND]",
       "  help     prints this help, or one command's: songlib help pack.\n",
       {},
       run_help,
       false,
       CommandOperands::Commands},
  };
}

}  // namespace

const std::vector<Command>& songlib_commands() {
  static const std::vector<Command> commands = make_commands();
  return commands;
}

const Command* find_command(std::string_view name) {
  for (const Command& command : songlib_commands()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

const std::vector<CommandOption>& common_options() {
  static const std::vector<CommandOption> options = {{"-h"}, {"--help"}, {"--version"}};
  return options;
}

std::string usage_text() {
  std::string usage;
  for (const Command& command : songlib_commands()) {
    usage +=
        (usage.empty() ? "usage: songlib " : "       songlib ") + std::string(command.usage) + "\n";
  }
  return usage + "       songlib " + COMMON_USAGE + "\n";
}

std::string help_text() {
  std::string help = usage_text() + HELP_HEAD;
  for (const Command& command : songlib_commands()) help += command.help;
  return help + HELP_EXIT;
}

std::string command_help_text(const Command& command) {
  return "usage: songlib " + std::string(command.usage) + "\n\n" + command.help + HELP_EXIT;
}

}  // namespace songpack
