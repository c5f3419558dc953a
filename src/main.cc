// songpack: packs the songs named in data/!flist into songlib.dat. Takes no arguments.
#include <clocale>

#include "build_driver.h"
#include "io/console.h"
#include "io/file_system_posix.h"
#include "io/interrupt_posix.h"

int main() {
  // The name rule lower-cases under the user's character classification.
  std::setlocale(LC_CTYPE, "");
  songpack::install_interrupt_handlers();
  songpack::end_on_out_of_memory("songpack: out of memory\n");
  songpack::PosixFileSystem files;
  songpack::PosixConsole console("songpack");
  return songpack::build_library(files, console);
}
