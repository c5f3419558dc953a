#include "io/in_place_output_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/interrupt.h"
#include "io/posix_file.h"

namespace songpack {
namespace {

constexpr size_t COPY_BLOCK_SIZE = 64 * 1024;

class InPlaceOutput : public Replacement {
 public:
  InPlaceOutput(std::string target, PrivateFile file, int refusal, int open_fd)
      : target_(std::move(target)), file_(std::move(file)), refusal_(refusal), open_fd_(open_fd) {}

  ~InPlaceOutput() override {
    if (!file_.name.empty()) {
      InterruptsHeld held;
      ::unlink(file_.name.c_str());
      forget_remove_on_interrupt(file_.record);
    }
    ::close(file_.fd);
  }

  std::unique_ptr<File> open(int* error) override { return duplicate_from_start(file_.fd, error); }

  int commit() override {
    if (refusal_ != 0) return refusal_;
    int out = open_fd_ >= 0 ? fcntl(open_fd_, F_DUPFD_CLOEXEC, 0)
                            : ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (out < 0) return errno;
    struct stat info;
    int error = fstat(out, &info) != 0 ? errno : 0;
    // Swapped for something else since the run began: nothing goes into that.
    if (error == 0 && !S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode)) error = EEXIST;
    if (error == 0) error = copy_into(out);
    int closed = ::close(out) == 0 ? 0 : errno;
    return error != 0 ? error : closed;
  }

  bool writes_in_place() const override { return true; }

 private:
  int copy_into(int out) {
    if (lseek(file_.fd, 0, SEEK_SET) < 0) return errno;
    std::string block(COPY_BLOCK_SIZE, '\0');
    for (;;) {
      ssize_t got = ::read(file_.fd, block.data(), block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      if (got == 0) return 0;
      if (int error = write_all(out, block.data(), static_cast<size_t>(got))) return error;
    }
  }

  std::string target_;
  PrivateFile file_;
  int refusal_;
  int open_fd_;
};

}  // namespace

std::unique_ptr<Replacement> make_in_place_output(std::string target, PrivateFile file, int refusal,
                                                  int open_fd) {
  return std::make_unique<InPlaceOutput>(std::move(target), std::move(file), refusal, open_fd);
}

}  // namespace songpack
