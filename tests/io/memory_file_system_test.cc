#include "io/memory_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "io/byte_file.h"
#include "io/platform.h"
#include "support/e2e_support.h"

namespace songpack {
namespace {

const char* const SOURCES[] = {"data/!flist", "data/a.h", "data/sub/b.h"};

std::string read_all(FileSystem& files, const std::string& path, int* error) {
  std::unique_ptr<File> file = files.open_for_reading(path, error);
  if (!file) return std::string();
  std::string bytes;
  uint64_t size = 0;
  EXPECT_TRUE(read_head(*file, path, 1024, &bytes, &size).is_ok());
  file->close();
  return bytes;
}

// The same files in memory and on the disk, where the POSIX layer opens them from the
// working folder.
class MemoryFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path : SOURCES) {
      memory_.put(path, std::string("bytes of ") + path);
      disk_folder_.write(path, std::string("bytes of ") + path);
    }
    ASSERT_NE(getcwd(old_folder_, sizeof old_folder_), nullptr);
    ASSERT_EQ(chdir(disk_folder_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(old_folder_), 0); }

  MemoryFileSystem memory_;
  TempDir disk_folder_;
  std::unique_ptr<FileSystem> disk_ = make_file_system();
  char old_folder_[4096] = {};
};

TEST_F(MemoryFileSystemTest, PathsOpenAsOnTheDisk) {
  const char* const cases[] = {"data/a.h",
                               "./data//a.h",
                               "data/sub/../a.h",
                               "data/missing/../a.h",
                               "data/sub/b.h",
                               "data",
                               "data/",
                               ".",
                               "",
                               "data/a.h/",
                               "data/a.h/x",
                               "data/a.h/.",
                               "../data/a.h",
                               "data/A.h",
                               "data/sub",
                               "data/../../data/a.h",
                               "data/sub/../../x.h",
                               "data/!flist/.."};
  for (const char* path : cases) {
    int memory_error = 0, disk_error = 0;
    std::string memory_bytes = read_all(memory_, path, &memory_error);
    std::string disk_bytes = read_all(*disk_, path, &disk_error);
    EXPECT_EQ(error_text(memory_error), error_text(disk_error)) << "path \"" << path << "\"";
    EXPECT_EQ(memory_bytes, disk_bytes) << "path \"" << path << "\"";
  }
}

TEST_F(MemoryFileSystemTest, ReplacementIsSeenOnlyOnceCommitted) {
  int error = 0;
  std::unique_ptr<File> old_handle = memory_.open_for_reading("data/a.h", &error);
  std::unique_ptr<Replacement> replacement =
      memory_.create_replacement("data/a.h", ReplaceOptions{}, &error);
  ASSERT_NE(replacement, nullptr);
  ByteFile file(replacement->open(&error), "data/a.h");
  file.write("new");
  ASSERT_TRUE(file.close().is_ok());
  EXPECT_EQ(*memory_.find("data/a.h"), "bytes of data/a.h");
  ASSERT_EQ(replacement->commit(), 0);
  EXPECT_EQ(*memory_.find("data/a.h"), "new");
  // A handle opened before goes on reading what it opened.
  char held[5] = {};
  EXPECT_EQ(old_handle->read(held, 5, &error), 5);
  EXPECT_EQ(std::string(held, 5), "bytes");
}

TEST_F(MemoryFileSystemTest, ReplacementNeverCommittedLeavesNothing) {
  int error = 0;
  {
    std::unique_ptr<Replacement> replacement =
        memory_.create_replacement("new.dat", ReplaceOptions{}, &error);
    ASSERT_NE(replacement, nullptr);
    ByteFile file(replacement->open(&error), "new.dat");
    file.write("lost");
    file.close();
  }
  EXPECT_EQ(memory_.find("new.dat"), nullptr);
  EXPECT_EQ(memory_.paths(), std::vector<std::string>(std::begin(SOURCES), std::end(SOURCES)));
}

// Whether a replacement of `target` takes its place, made and committed.
bool replaces(FileSystem& files, const std::string& target) {
  int error = 0;
  std::unique_ptr<Replacement> replacement =
      files.create_replacement(target, ReplaceOptions{false, false}, &error);
  return replacement != nullptr && replacement->commit() == 0;
}

TEST_F(MemoryFileSystemTest, ReplacementsTakeTheirPlaceWhereTheyDoOnTheDisk) {
  for (const char* target : {"missing/x.dat", "data", "data/a.h/x", "data/sub/", "data/sub",
                             "new.dat", "data/sub/new.h", "data/a.h"}) {
    EXPECT_EQ(replaces(memory_, target), replaces(*disk_, target)) << target;
  }
}

TEST_F(MemoryFileSystemTest, ReplacementsAreRefusedWithTheDisksErrors) {
  for (const char* target : {"missing/x.dat", "data", "data/a.h/x", "data/sub/", "."}) {
    int memory_error = 0, disk_error = 0;
    EXPECT_EQ(memory_.create_replacement(target, ReplaceOptions{}, &memory_error), nullptr);
    EXPECT_EQ(disk_->create_replacement(target, ReplaceOptions{}, &disk_error), nullptr);
    EXPECT_EQ(error_text(memory_error), error_text(disk_error)) << target;
  }
}

TEST(MemoryFileSystemPutTest, RefusesWhatNoFileCanBe) {
  MemoryFileSystem files;
  ASSERT_TRUE(files.put("data/a.h", "a"));
  EXPECT_FALSE(files.put("../outside.h", "x"));
  EXPECT_FALSE(files.put("data", "x"));        // a folder
  EXPECT_FALSE(files.put("data/a.h/x", "x"));  // below a file
  EXPECT_FALSE(files.put("", "x"));
  EXPECT_TRUE(files.put("./data//b.h", "b"));
  EXPECT_EQ(files.paths(), (std::vector<std::string>{"data/a.h", "data/b.h"}));
  EXPECT_TRUE(files.remove("data/./a.h"));
  EXPECT_FALSE(files.remove("data/a.h"));
}

// What `files` holds below `folder`, a line a file or folder, to compare the two whole.
std::string tree(FileSystem& files, const std::string& folder = std::string()) {
  std::vector<std::string> names;
  std::string said;
  if (files.list_folder(folder, &names) != 0) return "cannot list " + folder + "\n";
  for (const std::string& name : names) {
    const std::string path = folder.empty() ? name : folder + "/" + name;
    std::vector<std::string> inside;
    if (files.list_folder(path, &inside) == 0) {
      said += path + "/\n" + tree(files, path);
    } else {
      int error = 0;
      said += path + ": " + read_all(files, path, &error) + "\n";
    }
  }
  return said;
}

// A change that the page's files make as the calls of the POSIX system make it.
struct Change {
  enum Call { CREATE_FILE, OPEN_FOR_UPDATE, RENAME, MAKE_FOLDER, REMOVE_FOLDER } call;
  std::string path;
  std::string to;  // where RENAME moves the file
};

std::ostream& operator<<(std::ostream& out, const Change& change) {
  const char* const calls[] = {"create_file", "open_for_update", "rename", "make_folder",
                               "remove_folder"};
  return out << calls[change.call] << "(\"" << change.path << "\", \"" << change.to << "\")";
}

// The change on the page's files; a file opened has "new" written at its start.
int change_in_memory(MemoryFileSystem& files, const Change& change) {
  int error = 0;
  std::unique_ptr<File> file;
  switch (change.call) {
    case Change::CREATE_FILE:
      file = files.create_file(change.path, &error);
      break;
    case Change::OPEN_FOR_UPDATE:
      file = files.open_for_update(change.path, &error);
      break;
    case Change::RENAME:
      return files.rename(change.path, change.to);
    case Change::MAKE_FOLDER:
      return files.make_folder(change.path);
    case Change::REMOVE_FOLDER:
      return files.remove_folder(change.path);
  }
  if (!file) return error;
  EXPECT_EQ(file->write("new", 3), 0);
  return file->close();
}

int change_on_disk(FileSystem& disk, const Change& change) {
  int fd = -1;
  switch (change.call) {
    case Change::CREATE_FILE:
      fd = ::open(change.path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
      break;
    case Change::OPEN_FOR_UPDATE:
      fd = ::open(change.path.c_str(), O_RDWR);
      break;
    case Change::RENAME:
      return ::rename(change.path.c_str(), change.to.c_str()) == 0 ? 0 : errno;
    case Change::MAKE_FOLDER:
      return disk.make_folder(change.path);
    case Change::REMOVE_FOLDER:
      return disk.remove_folder(change.path);
  }
  if (fd < 0) return errno;
  EXPECT_EQ(::write(fd, "new", 3), 3);
  return ::close(fd) == 0 ? 0 : errno;
}

// Each change made on fresh files in memory and on the disk, which hold the same after.
TEST(MemoryFileSystemChangeTest, ChangesAsOnTheDisk) {
  const Change changes[] = {
      {Change::CREATE_FILE, "new.dat", ""},
      {Change::CREATE_FILE, "data/a.h", ""},
      {Change::CREATE_FILE, "data/sub/../n.h", ""},
      {Change::CREATE_FILE, "data/empty/n.h", ""},
      {Change::CREATE_FILE, "data", ""},
      {Change::CREATE_FILE, "data/", ""},
      {Change::CREATE_FILE, "data/new/", ""},
      {Change::CREATE_FILE, "missing/x.h", ""},
      {Change::CREATE_FILE, "data/a.h/x", ""},
      {Change::CREATE_FILE, "", ""},
      {Change::OPEN_FOR_UPDATE, "data/a.h", ""},
      {Change::OPEN_FOR_UPDATE, "missing.h", ""},
      {Change::OPEN_FOR_UPDATE, "data", ""},
      {Change::OPEN_FOR_UPDATE, "data/a.h/", ""},
      {Change::RENAME, "data/a.h", "data/new.h"},
      {Change::RENAME, "data/a.h", "data/sub/b.h"},
      {Change::RENAME, "data/a.h", "data/a.h"},
      {Change::RENAME, "data/sub/b.h", "b.h"},
      {Change::RENAME, "data/a.h", "data/sub"},
      {Change::RENAME, "data/a.h", "data/empty"},
      {Change::RENAME, "data/a.h", "missing/x.h"},
      {Change::RENAME, "data/a.h", "data/!flist/x"},
      {Change::RENAME, "missing.h", "x.h"},
      {Change::RENAME, "data/a.h/", "x.h"},
      {Change::MAKE_FOLDER, "data/new", ""},
      {Change::MAKE_FOLDER, "data/new/", ""},
      {Change::MAKE_FOLDER, "data/empty/new", ""},
      {Change::MAKE_FOLDER, "data/sub/../new", ""},
      {Change::MAKE_FOLDER, "data", ""},
      {Change::MAKE_FOLDER, "data/.", ""},
      {Change::MAKE_FOLDER, "data/a.h", ""},
      {Change::MAKE_FOLDER, "data/a.h/x", ""},
      {Change::MAKE_FOLDER, "missing/x", ""},
      {Change::MAKE_FOLDER, "", ""},
      {Change::REMOVE_FOLDER, "data/empty", ""},
      {Change::REMOVE_FOLDER, "data/empty/", ""},
      {Change::REMOVE_FOLDER, "data/sub", ""},
      {Change::REMOVE_FOLDER, "data/a.h", ""},
      {Change::REMOVE_FOLDER, "missing", ""},
      {Change::REMOVE_FOLDER, "data/empty/.", ""},
      {Change::REMOVE_FOLDER, "data/sub/..", ""},
      {Change::REMOVE_FOLDER, ".", ""},
      {Change::REMOVE_FOLDER, "", ""},
  };
  char old_folder[4096] = {};
  ASSERT_NE(getcwd(old_folder, sizeof old_folder), nullptr);
  for (const Change& change : changes) {
    MemoryFileSystem memory;
    TempDir disk_folder;
    for (const char* path : SOURCES) {
      memory.put(path, std::string("bytes of ") + path);
      disk_folder.write(path, std::string("bytes of ") + path);
    }
    std::unique_ptr<FileSystem> disk = make_file_system();
    ASSERT_EQ(chdir(disk_folder.path().c_str()), 0);
    ASSERT_EQ(memory.make_folder("data/empty"), 0);
    ASSERT_EQ(disk->make_folder("data/empty"), 0);
    const int memory_error = change_in_memory(memory, change);
    const int disk_error = change_on_disk(*disk, change);
    EXPECT_EQ(error_text(memory_error), error_text(disk_error)) << change;
    EXPECT_EQ(tree(memory), tree(*disk)) << change;
    ASSERT_EQ(chdir(old_folder), 0);
  }
}

TEST_F(MemoryFileSystemTest, FoldersListAsOnTheDisk) {
  ASSERT_EQ(memory_.make_folder("data/empty"), 0);
  ASSERT_EQ(disk_->make_folder("data/empty"), 0);
  for (const char* folder : {"", ".", "data", "data/", "./data//sub", "data/empty", "data/a.h",
                             "missing", "data/sub/.."}) {
    std::vector<std::string> memory_names, disk_names;
    const int memory_error = memory_.list_folder(folder, &memory_names);
    const int disk_error = disk_->list_folder(folder, &disk_names);
    EXPECT_EQ(error_text(memory_error), error_text(disk_error)) << folder;
    EXPECT_EQ(memory_names, disk_names) << folder;
  }
}

// Names that sort before '/' ("a-b", "a.h") and the folder "a" keep the order a real
// folder's sorted listing has.
TEST(MemoryFileSystemListTest, NamesInByteOrder) {
  MemoryFileSystem files;
  for (const char* path : {"data/a-b", "data/a/x", "data/a.h", "data/a0"}) files.put(path, "");
  std::vector<std::string> names;
  ASSERT_EQ(files.list_folder("data", &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a-b", "a.h", "a0"}));
}

TEST_F(MemoryFileSystemTest, AFileOpenedForReadingIsNotWritten) {
  for (FileSystem* files : {static_cast<FileSystem*>(&memory_), disk_.get()}) {
    int error = 0;
    std::unique_ptr<File> file = files->open_for_reading("data/a.h", &error);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(error_text(file->write("x", 1)), error_text(EBADF));
    EXPECT_EQ(error_text(file->truncate(0)), error_text(EINVAL));
    file->close();
  }
  EXPECT_EQ(*memory_.find("data/a.h"), "bytes of data/a.h");
}

// A file cut by create_file() is cut for the handles open on it too, as O_TRUNC cuts it;
// one moved by rename() is written through the handles open on it where it went.
TEST(MemoryFileSystemHandleTest, HandlesFollowTheFile) {
  MemoryFileSystem files;
  ASSERT_TRUE(files.put("a.h", "old bytes"));
  int error = 0;
  std::unique_ptr<File> reader = files.open_for_reading("a.h", &error);
  std::unique_ptr<File> writer = files.create_file("a.h", &error);
  ASSERT_NE(writer, nullptr);
  uint64_t size = 1;
  ASSERT_EQ(reader->size(&size), 0);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(files.rename("a.h", "b.h"), 0);
  ASSERT_EQ(writer->write("new", 3), 0);
  EXPECT_EQ(files.find("a.h"), nullptr);
  EXPECT_EQ(*files.find("b.h"), "new");
}

}  // namespace
}  // namespace songpack
