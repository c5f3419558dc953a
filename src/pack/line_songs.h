// What one list line gave in one pass of a build: its songs' texts in the scratch file and
// their names, or why it gave an empty song.
#pragma once

#include <string>
#include <vector>

#include "extract/scratch_file.h"
#include "extract/song_extraction.h"
#include "io/status.h"

namespace songpack {

enum class Pass { Sizing, Writing };

struct LineSongs {
  ExtractionOutcome outcome = ExtractionOutcome::Extracted;
  Status problem = Status::ok();
  std::vector<ScratchFile::Text> texts;
  std::vector<std::string> names;  // what the name rule makes each slot's name from
};

}  // namespace songpack
