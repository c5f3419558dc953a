// Every LineReader and ByteFile that is open is listed here, so that one call can close
// them all at the end of a pass, whatever path the pass took.
#pragma once

#include "io/status.h"

namespace songpack {

/// A file that close_all_files can reach. Subclasses call track() when they open a file
/// and untrack() when they close it.
class OpenFile {
 public:
  virtual ~OpenFile();
  /// Closes the file; closing one that is not open does nothing.
  virtual Status close() = 0;

 protected:
  OpenFile() = default;
  void track();
  void untrack();

 private:
  bool tracked_ = false;
};

/// Closes every open LineReader and ByteFile. Returns the first failure, if any.
Status close_all_files();

}  // namespace songpack
