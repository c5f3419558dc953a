// The texts of a library's data area, copied from the scratch file behind the directory: each
// text and its zero byte, in slot order, and with -v a line "slot name bytes" for each song as
// it is packed. Both ways of writing a library, the writing pass and the writing from the texts
// the sizing pass kept, copy through this.
#pragma once

#include <cstddef>
#include <string>

#include "pack/build_context.h"

namespace songpack {

class LibraryTexts {
 public:
  /// Copies into `library`, whose position stands where the next text goes.
  LibraryTexts(BuildContext& build, ByteFile& library);

  /// Copies `text` and its zero byte into the next slot's place. Returns false when the run
  /// stops; what stopped it has been said.
  bool copy(const ScratchFile::Text& text);

 private:
  void say_packed(uint64_t bytes);

  BuildContext& build_;
  ByteFile& library_;
  std::string block_;
  size_t slot_ = 0;
};

}  // namespace songpack
