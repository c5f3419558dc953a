#include "pack/output_overlap.h"

#include <optional>
#include <string>
#include <vector>

#include "io/overwrite_check.h"
#include "io/status.h"

namespace songpack {
namespace {

struct Role {
  const char* what;  // "the library"
  std::string path;
  FileIdentity identity;
};

// The files the run writes, in the order it writes them.
std::vector<Role> outputs(BuildContext& build) {
  const BuildOptions& options = build.options;
  std::vector<Role> roles;
  auto add = [&](const char* what, const std::string& path, const ReplaceOptions& replace) {
    roles.push_back({what, path, build.files.identify_output(path, replace)});
  };
  if (!options.library_to_output) add("the library", options.library_path, {true, true});
  if (!options.depfile_path.empty()) add("the depfile", options.depfile_path, {false, true});
  if (options.keep_scratch) add("the scratch file", options.scratch_path, {false, false});
  return roles;
}

bool refuse(BuildContext& build, const Role& output, const char* what, const std::string& path) {
  return build.report.stop(
      build.report.left_as_it_was(overwrite_refusal(output.path, output.what, what, path)));
}

bool apart_from(BuildContext& build, const std::vector<Role>& written, const char* what,
                const std::string& path, const std::optional<FileIdentity>& known = std::nullopt) {
  const FileIdentity read = known ? *known : build.files.identify_input(path);
  for (const Role& output : written) {
    if (would_overwrite(output.identity, read)) return refuse(build, output, what, path);
  }
  return true;
}

}  // namespace

bool outputs_apart_from_list(BuildContext& build) {
  const std::vector<Role> written = outputs(build);
  for (size_t i = 0; i < written.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (would_overwrite(written[i].identity, written[j].identity)) {
        return refuse(build, written[i], written[j].what, written[j].path);
      }
    }
  }
  return apart_from(build, written, "the song list", host_path(build.options.list_path));
}

bool outputs_apart_from_sources(BuildContext& build) {
  const std::vector<Role> written = outputs(build);
  // A source that was opened is known by its open file; one that was not, by its name.
  for (size_t i = 0; i < build.sources.size(); ++i) {
    if (!apart_from(build, written, "the song source", build.sources[i],
                    build.source_identities[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace songpack
