#include "web/workspace_snapshot.h"

#include <gtest/gtest.h>

namespace songpack {
namespace {

Workspace held_songs() {
  Workspace workspace;
  workspace.files().put("data/!flist", "a.h\r\nsub/b.h\r\n");
  workspace.files().put("data/a.h", std::string("\"a:d=4:c\"\r\n\0\xFF\x1A", 15));
  workspace.files().put("data/sub/b.h", "");
  workspace.files().put("songlib.dat", "library");
  workspace.set_import_messages(
      "a.h", {{Severity::Warning, "tones.txt", 3, 7, "b=120 became b=125", "tempo", size_t{0}},
              {Severity::Note, "", 0, 0, "9 blanks left out"}});
  workspace.set_import_messages("sub/b.h", {{Severity::Error, "b.mid", 0, 0, "no notes"}});
  return workspace;
}

void expect_same(const Workspace& a, const Workspace& b) {
  EXPECT_EQ(a.files().paths(), b.files().paths());
  for (const std::string& path : a.files().paths()) {
    EXPECT_EQ(*a.files().find(path), *b.files().find(path)) << path;
  }
  ASSERT_EQ(a.all_import_messages().size(), b.all_import_messages().size());
  for (const auto& [line, said] : a.all_import_messages()) {
    const std::vector<Diagnostic> other = b.import_messages(line);
    ASSERT_EQ(said.size(), other.size()) << line;
    for (size_t i = 0; i < said.size(); ++i) {
      EXPECT_EQ(said[i].severity, other[i].severity);
      EXPECT_EQ(format_diagnostic(said[i]), format_diagnostic(other[i]));
      EXPECT_EQ(said[i].rule, other[i].rule);
      EXPECT_EQ(said[i].slot, other[i].slot);
    }
  }
}

TEST(WorkspaceSnapshotTest, AnEngineStartedAnewHoldsWhatTheOldOneHeld) {
  const Workspace old = held_songs();
  Workspace anew;
  anew.files().put("data/gone.h", "replaced by the snapshot");
  ASSERT_TRUE(restore_workspace(workspace_snapshot(old), &anew));
  expect_same(old, anew);
  EXPECT_EQ(anew.list_lines(), (std::vector<std::string>{"a.h", "sub/b.h"}));
  ASSERT_TRUE(restore_workspace(workspace_snapshot(Workspace()), &anew));
  EXPECT_TRUE(anew.files().paths().empty());
  EXPECT_TRUE(anew.all_import_messages().empty());
}

TEST(WorkspaceSnapshotTest, BytesThatAreNoWholeSnapshotChangeNothing) {
  const std::string snapshot = workspace_snapshot(held_songs());
  std::vector<std::string> broken = {"", "songpack workspace 2\n", snapshot + "x"};
  // Every snapshot cut short.
  for (size_t size = 0; size < snapshot.size(); ++size) broken.push_back(snapshot.substr(0, size));
  // A file that leads out of the folder.
  Workspace outside;
  outside.files().put("x", "");
  std::string leads_out = workspace_snapshot(outside);
  leads_out.replace(leads_out.find("\x01\0\0\0x", 0, 5), 5, std::string("\x02\0\0\0..", 6));
  broken.push_back(leads_out);
  for (const std::string& bytes : broken) {
    Workspace workspace = held_songs();
    EXPECT_FALSE(restore_workspace(bytes, &workspace)) << bytes.size();
    expect_same(held_songs(), workspace);
  }
}

}  // namespace
}  // namespace songpack
