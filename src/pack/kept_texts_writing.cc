#include "pack/kept_texts_writing.h"

#include "io/open_files.h"
#include "library/library_file.h"
#include "pack/library_texts.h"

namespace songpack {

bool write_kept_texts(BuildContext& build) {
  ByteFile library = build.open_library();
  write_directory(build.directory, library);
  if (!library.status().is_ok()) return build.report.stop(library.status());
  Status opened = build.scratch.reopen();
  if (!opened.is_ok()) return build.report.stop(opened);
  LibraryTexts texts(build, library);
  for (const LineSongs& songs : build.sized) {
    for (const ScratchFile::Text& text : songs.texts) {
      if (!texts.copy(text)) return false;
    }
  }
  Status closed = close_all_files();
  if (!closed.is_ok()) return build.report.stop(closed);
  return true;
}

}  // namespace songpack
