// The one rule by which no command writes over what it reads: an output and an input are one
// file when the system says so (device and inode, the file ID on Windows), by whatever name
// each is given (a link, "../", a hard link); a file that is not there yet is told by the
// folder it would be made in and its name there. A character device (/dev/null) takes what
// any number of writers give it, so it overlaps nothing. pack, export, render, import and the
// commands that write to standard output all refuse so, before anything is written.
#pragma once

#include <string>
#include <string_view>

#include "io/file_system.h"
#include "io/status.h"

namespace songpack {

/// Whether writing the file `output` names would overwrite the file `input` names.
bool would_overwrite(const FileIdentity& output, const FileIdentity& input);

/// "OUTPUT: the library would overwrite the song list LIST", the refusal's words.
Status overwrite_refusal(std::string_view output_path, std::string_view output_what,
                         std::string_view input_what, std::string_view input_path);

/// The refusal, "...; nothing written", of writing `output` (replaced as `options` say) when it
/// is the file `input`; ok when they are apart.
Status output_apart_from_input(FileSystem& files, const std::string& output,
                               const ReplaceOptions& options, std::string_view output_what,
                               const std::string& input, std::string_view input_what);

}  // namespace songpack
