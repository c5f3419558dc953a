// songlib: reads back a song library written by songpack. See songlib_cli.h.
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <iostream>

#include "io/file_system_posix.h"
#include "io/interrupt_posix.h"
#include "songlib_cli.h"

namespace {

int run(int argc, char** argv) {
  winsize size{};
  int width =
      isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
  songpack::SonglibIo io{songpack::read_file_head, std::cout, std::cerr, width};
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
  std::setlocale(LC_CTYPE, "");  // for the name rule of 'songlib cat NAME'
  std::ios::sync_with_stdio(false);
  songpack::end_on_out_of_memory("songlib: out of memory\n");
  return run(argc, argv);
}
