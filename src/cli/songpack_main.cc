// songpack: packs the songs named in data/!flist into songlib.dat. Takes no arguments.
#include "io/platform.h"
#include "pack/build_driver.h"

int main() {
  songpack::start_process("songpack");
  std::unique_ptr<songpack::FileSystem> files = songpack::make_file_system();
  // Its list lines, written to a file, go in one write.
  std::unique_ptr<songpack::Console> console = songpack::make_console("songpack", true);
  songpack::BuildOptions options;
  options.program_path = songpack::program_path();
  return songpack::build_library(*files, *console, options);
}
