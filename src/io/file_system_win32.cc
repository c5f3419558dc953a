// The file system on Windows, through the Win32 API. Names are bytes in the ANSI code page,
// as the song list holds them; "/" and "\" both separate folders. Files are read and written
// as bytes: the tool does its own text translation.
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>

#include "io/folder_names.h"
#include "io/interrupt.h"
#include "io/platform.h"

namespace songpack {
namespace {

// The name Windows opens: every "/" a "\".
std::string native(const std::string& path) {
  std::string converted = path;
  for (char& c : converted) {
    if (c == '/') c = '\\';
  }
  return converted;
}

std::wstring wide(const std::string& ansi) {
  int length =
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), length);
  return out;
}

// The errno value that says what a Windows error says.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FILE_IN_USE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_DIRECTORY:
      return EISDIR;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

class WinFile : public File {
 public:
  explicit WinFile(HANDLE handle) : handle_(handle) {}
  ~WinFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  long read(char* dest, size_t n, int* error) override {
    DWORD got = 0;
    DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    if (!ReadFile(handle_, dest, want, &got, nullptr)) {
      *error = errno_of(GetLastError());
      return -1;
    }
    return static_cast<long>(got);
  }

  int write(const char* src, size_t n) override {
    while (n > 0) {
      DWORD put = 0;
      DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
      if (!WriteFile(handle_, src, want, &put, nullptr)) return errno_of(GetLastError());
      src += put;
      n -= put;
    }
    return 0;
  }

  int size(uint64_t* bytes) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) return errno_of(GetLastError());
    *bytes = static_cast<uint64_t>(size.QuadPart);
    return 0;
  }

  int seek(uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) ? 0 : errno_of(GetLastError());
  }

  int truncate(uint64_t bytes) override {
    LARGE_INTEGER here, zero, to;
    zero.QuadPart = 0;
    to.QuadPart = static_cast<LONGLONG>(bytes);
    if (!SetFilePointerEx(handle_, zero, &here, FILE_CURRENT) ||
        !SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_) ||
        !SetFilePointerEx(handle_, here, nullptr, FILE_BEGIN)) {
      return errno_of(GetLastError());
    }
    return 0;
  }

  int close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) ? 0 : errno_of(GetLastError());
  }

 private:
  HANDLE handle_;
};

// Opens without waiting on what is not a file on a disk, and keeps only regular files.
std::unique_ptr<File> open_regular(const std::string& path, int* error) {
  // Backup semantics let a folder be opened, so that it is told apart.
  HANDLE handle = CreateFileA(native(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = errno_of(GetLastError());
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info;
  int failure = GetFileType(handle) != FILE_TYPE_DISK                ? NOT_A_REGULAR_FILE
                : !GetFileInformationByHandle(handle, &info)         ? errno_of(GetLastError())
                : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR
                                                                     : 0;
  if (failure != 0) {
    *error = failure;
    CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<WinFile>(handle);
}

// Why a file could not be replaced. Windows says "access denied" also when another program
// holds the file open without letting it be deleted; asking for that access tells which.
int replace_error(DWORD error, const std::wstring& target) {
  if (error != ERROR_ACCESS_DENIED) return errno_of(error);
  HANDLE probe =
      CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return EACCES;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION ? FILE_IN_USE : EACCES;
}

// Whether a file goes when its last handle closes; a replacement is marked so until it is
// put in place, so that not even a process that is killed leaves it behind.
void set_delete_on_close(HANDLE handle, bool remove) {
  FILE_DISPOSITION_INFO disposition;
  disposition.DeleteFile = remove ? TRUE : FALSE;
  SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

class WinReplacement : public Replacement {
 public:
  WinReplacement(std::string target, HANDLE handle, std::string temporary, int record,
                 ReplaceOptions options)
      : target_(std::move(target)),
        handle_(handle),
        temporary_(std::move(temporary)),
        record_(record),
        options_(options) {}

  ~WinReplacement() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!committed_) DeleteFileA(temporary_.c_str());
    forget_remove_on_interrupt(record_);
  }

  std::unique_ptr<File> open(int* error) override {
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), handle_, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      *error = errno_of(GetLastError());
      return nullptr;
    }
    auto file = std::make_unique<WinFile>(copy);
    if (int failure = file->seek(0)) {
      *error = failure;
      return nullptr;
    }
    return file;
  }

  int commit() override {
    const bool durable = options_.durable || synced_;
    if (options_.durable && !synced_ && !FlushFileBuffers(handle_)) {
      return errno_of(GetLastError());
    }
    set_delete_on_close(handle_, false);
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    // A read-only file cannot be replaced on Windows: the attribute comes off for the move,
    // and goes on the new file, as a file's mode carries over elsewhere.
    const std::wstring target = wide(native(target_));
    DWORD attributes = GetFileAttributesW(target.c_str());
    bool read_only =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (read_only) SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // Without MOVEFILE_REPLACE_EXISTING, a move never takes the place of a file that is there.
    DWORD flags = (options_.keep_existing ? 0 : MOVEFILE_REPLACE_EXISTING) |
                  (durable ? MOVEFILE_WRITE_THROUGH : 0);
    if (!MoveFileExW(wide(temporary_).c_str(), target.c_str(), flags)) {
      DWORD failure = GetLastError();
      int error = options_.keep_existing ? errno_of(failure) : replace_error(failure, target);
      if (read_only) SetFileAttributesW(target.c_str(), attributes);
      DeleteFileA(temporary_.c_str());
      return error;
    }
    if (read_only) SetFileAttributesW(target.c_str(), attributes);
    committed_ = true;
    return 0;
  }

  bool in_place() const override { return committed_; }

  int take_back() override {
    if (!committed_ || !options_.keep_existing) return EINVAL;
    if (!DeleteFileW(wide(native(target_)).c_str())) return errno_of(GetLastError());
    committed_ = false;
    return 0;
  }

  /// Writes the file to the disk now; the move that commits it then goes through to the disk.
  int sync() {
    if (!FlushFileBuffers(handle_)) return errno_of(GetLastError());
    synced_ = true;
    return 0;
  }

  std::string warning() const override {
    HANDLE target = CreateFileA(native(target_).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (target == INVALID_HANDLE_VALUE) return std::string();
    BY_HANDLE_FILE_INFORMATION info;
    bool linked = GetFileInformationByHandle(target, &info) && info.nNumberOfLinks > 1;
    CloseHandle(target);
    if (!linked) return std::string();
    return "has " + std::to_string(info.nNumberOfLinks) +
           " hard links; the new file replaces this name only, the others keep the old one";
  }

 private:
  std::string target_;
  HANDLE handle_;
  std::string temporary_;
  int record_;
  ReplaceOptions options_;
  bool synced_ = false;
  bool committed_ = false;
};

// The folder of `path` and its name there, either separator counting.
std::pair<std::string, std::string> split_path(const std::string& path) {
  size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return {".", path};
  return {separator == 0 ? path.substr(0, 1) : path.substr(0, separator),
          path.substr(separator + 1)};
}

// The file ID of what `path` opens: its volume's serial number and its index there, which
// tell one file by any of its names.
bool file_id(const std::string& path, FileIdentity* identity) {
  HANDLE handle =
      CreateFileA(native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(handle, &info);
  identity->character_device = GetFileType(handle) == FILE_TYPE_CHAR;
  CloseHandle(handle);
  if (!known && !identity->character_device) return false;
  identity->device = known ? info.dwVolumeSerialNumber : 0;
  identity->inode =
      known ? (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
  return true;
}

class WinFolderLock : public FolderLock {
 public:
  explicit WinFolderLock(HANDLE mutex) : mutex_(mutex) {}
  ~WinFolderLock() override {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
};

class WinInterruptHold : public InterruptHold {
 public:
  WinInterruptHold() { begin_interrupt_hold(); }
  ~WinInterruptHold() override { end_interrupt_hold(); }
};

class WinFileSystem : public FileSystem {
 public:
  bool backslash_separates_folders() const override { return true; }
  int list_folder(const std::string& folder, std::vector<std::string>* names) override {
    return read_folder_names(folder, names);
  }
  std::string absolute_path(const std::string& path) override {
    return songpack::absolute_path(path);
  }
  int make_folder(const std::string& folder) override { return songpack::make_folder(folder); }
  int remove_folder(const std::string& folder) override {
    return RemoveDirectoryA(native(folder).c_str()) ? 0 : errno_of(GetLastError());
  }

  // Windows locks no folder, and a lock on the list would be on the old file once a commit
  // has replaced it: the runs meet at a mutex named after the folder's file ID instead, which
  // the system gives to the next run also when the holder is killed.
  std::unique_ptr<FolderLock> lock_folder(const std::string& folder, bool wait,
                                          int* error) override {
    const std::string path = folder.empty() ? "." : folder;
    FileIdentity before;
    if (!file_id(path, &before)) {
      *error = errno_of(GetLastError());
      return nullptr;
    }
    char name[96];
    std::snprintf(name, sizeof name, "songlib-folder-%08llx-%016llx",
                  static_cast<unsigned long long>(before.device),
                  static_cast<unsigned long long>(before.inode));
    // Every user's runs, where the system lets this one name a mutex for all sessions.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, (std::string("Global\\") + name).c_str());
    if (mutex == nullptr)
      mutex = CreateMutexA(nullptr, FALSE, (std::string("Local\\") + name).c_str());
    if (mutex == nullptr) {
      *error = errno_of(GetLastError());
      return nullptr;
    }
    DWORD waited = WaitForSingleObject(mutex, wait ? INFINITE : 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      *error = waited == WAIT_TIMEOUT ? EWOULDBLOCK : errno_of(GetLastError());
      CloseHandle(mutex);
      return nullptr;
    }
    auto lock = std::make_unique<WinFolderLock>(mutex);
    // The folder waited on may have gone meanwhile.
    FileIdentity after;
    if (!file_id(path, &after) || after.device != before.device || after.inode != before.inode) {
      *error = ENOENT;
      return nullptr;
    }
    return lock;
  }

  std::unique_ptr<InterruptHold> hold_interrupts() override {
    return std::make_unique<WinInterruptHold>();
  }

  int sync_files(const std::vector<Replacement*>& batch) override {
    // Windows syncs one file at a time.
    for (Replacement* replacement : batch) {
      if (auto* file = dynamic_cast<WinReplacement*>(replacement)) {
        if (int error = file->sync()) return error;
      }
    }
    return 0;
  }

  FileIdentity identify_input(const std::string& path) override {
    FileIdentity identity;
    if (file_id(path, &identity)) {
      identity.kind = FileIdentity::Kind::File;
      return identity;
    }
    // Not there yet: its folder and its name, in one case, as Windows compares names.
    auto [folder, name] = split_path(path);
    FileIdentity folder_identity;
    if (file_id(folder, &folder_identity)) {
      identity.kind = FileIdentity::Kind::Folder;
      identity.device = folder_identity.device;
      identity.inode = folder_identity.inode;
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      identity.name = name;
      return identity;
    }
    identity = FileIdentity();
    identity.name = plain_path(path);
    return identity;
  }

  FileIdentity identify_output(const std::string& target, const ReplaceOptions&) override {
    return identify_input(target);
  }

  FileIdentity identify_standard_output() override {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(output) != FILE_TYPE_DISK || !GetFileInformationByHandle(output, &info)) {
      return FileSystem::identify_standard_output();
    }
    FileIdentity identity;
    identity.kind = FileIdentity::Kind::File;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return identity;
  }
  std::unique_ptr<File> open_for_reading(const std::string& path, int* error) override {
    return open_regular(path, error);
  }

  std::unique_ptr<Replacement> create_replacement(const std::string& target,
                                                  const ReplaceOptions& options,
                                                  int* error) override {
    DWORD attributes = GetFileAttributesA(native(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *error = EISDIR;  // it could never be replaced: say so before anything is written
      return nullptr;
    }
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t seed = GetCurrentProcessId() * 0x9E3779B97F4A7C15ull ^ GetTickCount64() ^
                    static_cast<uint64_t>(std::time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = native(target) + ".";
      for (int i = 0; i < 6; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        name += LETTERS[(seed >> 33) % (sizeof LETTERS - 1)];
      }
      // Private: nobody else may open it, though this process may delete it while open.
      HANDLE handle =
          CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        DWORD failure = GetLastError();
        if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) continue;
        *error = errno_of(failure);
        return nullptr;
      }
      set_delete_on_close(handle, true);
      int record = remove_on_interrupt(name);
      return std::make_unique<WinReplacement>(target, handle, name, record, options);
    }
    *error = EEXIST;
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<FileSystem> make_file_system() { return std::make_unique<WinFileSystem>(); }

Status read_file_head(const std::string& path, uint64_t limit, std::string* head, uint64_t* size) {
  int error = 0;
  std::unique_ptr<File> file = open_regular(path, &error);
  if (!file) return io_error(path, "cannot read", error);
  return read_head(*file, path, limit, head, size);
}

}  // namespace songpack
