// songlib: reads back a song library written by songpack, and packs one for builds. See
// songlib_cli.h and songlib_pack.h.
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <iostream>

#include "io/console.h"
#include "io/file_system_posix.h"
#include "io/interrupt_posix.h"
#include "songlib_cli.h"
#include "songlib_pack.h"

namespace {

int run(int argc, char** argv) {
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  winsize size{};
  int width = terminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
  songpack::PosixFileSystem files;
  songpack::PosixConsole console("songlib");
  const char* temporary = getenv("TMPDIR");
  songpack::WritingIo writing{files, console, terminal,
                              temporary != nullptr && *temporary != '\0' ? temporary : "/tmp"};
  songpack::SonglibIo io{songpack::read_file_head, std::cout, std::cerr, width, &writing};
  int status = songpack::run_songlib(std::vector<std::string>(argv + 1, argv + argc), io);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "songlib: standard output: cannot write\n";
    return songpack::SONGLIB_FAILED;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // The name rule of 'songlib cat NAME' and of pack lower-cases under the user's locale.
  std::setlocale(LC_CTYPE, "");
  std::ios::sync_with_stdio(false);
  songpack::install_interrupt_handlers();
  songpack::end_on_out_of_memory("songlib: out of memory\n");
  return run(argc, argv);
}
