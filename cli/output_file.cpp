// SPDX-License-Identifier: MIT
//
// The output file written beside its target and renamed into place. The
// temporary name is .NAME.XXXXXX.EXT in the target's directory (created with
// O_EXCL by mkstemps, so nothing already there is opened), keeping the
// extension from which the drawing code chooses its format; a target without
// one gets .NAME-XXXXXX, which has none either.
#include "output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "format.hpp"

namespace korvath::cli {
namespace {

// The temporary file while it exists, for the signal handler to remove it
// when the command is interrupted.
char pending[4096];
volatile std::sig_atomic_t have_pending = 0;

extern "C" void remove_pending(int sig) {
  if (have_pending != 0) unlink(pending);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

constexpr int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void watch(const std::string& temp) {
  if (temp.size() >= sizeof pending) return;
  std::memcpy(pending, temp.c_str(), temp.size() + 1);
  have_pending = 1;
  for (const int sig : caught_signals) {
    struct sigaction action {};
    action.sa_handler = remove_pending;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

void unwatch() {
  have_pending = 0;
  for (const int sig : caught_signals) std::signal(sig, SIG_DFL);
}

std::string kind_of(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string quoted(const std::string& path) {
  return "'" + printable(path) + "'";
}

}  // namespace

bool input_id(const std::string& path, FileId* id) {
  struct stat st {};
  if (path == "-" ? fstat(STDIN_FILENO, &st) != 0
                  : stat(path.c_str(), &st) != 0) {
    return false;
  }
  id->dev = st.st_dev;
  id->ino = st.st_ino;
  return true;
}

OutputFile::OutputFile(std::string target, std::vector<FileId> inputs)
    : target_(std::move(target)), inputs_(std::move(inputs)) {}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::check(std::string* error) const {
  struct stat st {};
  if (lstat(target_.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;  // a new file; open() finds out more
    *error =
        "--plot: cannot write " + quoted(target_) + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "--plot: " + quoted(target_) + " is " + kind_of(st.st_mode) +
             "; the picture replaces only a regular file (or makes a new one)";
    return false;
  }
  for (const FileId& in : inputs_) {
    if (in.dev == st.st_dev && in.ino == st.st_ino) {
      *error = "--plot: " + quoted(target_) +
               " is the data file being read; the picture would replace it";
      return false;
    }
  }
  return true;
}

bool OutputFile::open(std::string* temp, std::string* error) {
  discard();
  const std::size_t slash = target_.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  std::string name =
      slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // The extension as std::filesystem sees it: from the last dot that does
  // not begin the name.
  std::size_t start = name.find_first_not_of('.');
  if (start == std::string::npos) start = name.size();
  const std::size_t dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > start;
  const std::string ext = has_ext ? name.substr(dot) : "";
  std::string stem = name.substr(start, (has_ext ? dot : name.size()) - start);
  // Room for the random letters within the 255 bytes of a file name.
  if (stem.size() > 100) stem.resize(100);
  if (ext.size() > 100) {
    *error = "--plot: " + quoted(target_) + ": the extension is too long";
    return false;
  }
  std::string path = dir + "." + stem + (has_ext ? ".XXXXXX" : "-XXXXXX") + ext;
  const int fd = mkstemps(path.data(), static_cast<int>(ext.size()));
  if (fd < 0) {
    *error =
        "--plot: cannot write " + quoted(target_) + ": " + std::strerror(errno);
    return false;
  }
  fd_ = fd;
  temp_ = path;
  watch(temp_);
  *temp = temp_;
  return true;
}

// Whether the temporary path still names the file that open() created, and
// nothing put in its place.
bool OutputFile::still_ours() const {
  struct stat mine {
  }, there{};
  return fd_ >= 0 && fstat(fd_, &mine) == 0 &&
         lstat(temp_.c_str(), &there) == 0 && S_ISREG(there.st_mode) &&
         mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

bool OutputFile::commit(std::string* error) {
  const auto fail = [&](const std::string& why) {
    *error = "--plot: cannot write " + quoted(target_) + ": " + why;
    discard();
    return false;
  };
  if (!still_ours()) return fail("the temporary file was replaced or removed");
  struct stat st {};
  if (fstat(fd_, &st) != 0 || st.st_size == 0) {
    return fail("nothing was written");
  }
  // The target's permissions if it exists, else those of a new file.
  mode_t mode;
  struct stat old {};
  if (lstat(target_.c_str(), &old) == 0) {
    // Checked again: the target may have changed since check().
    std::string why;
    if (!check(&why)) {
      *error = why;
      discard();
      return false;
    }
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd_, mode) != 0) return fail(std::strerror(errno));
  // On the disk before it replaces the old file.
  if (fsync(fd_) != 0) return fail(std::strerror(errno));
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    return fail(std::strerror(errno));
  }
  close(fd_);
  fd_ = -1;
  temp_.clear();
  unwatch();
  return true;
}

void OutputFile::discard() {
  if (fd_ < 0) return;
  if (still_ours()) unlink(temp_.c_str());
  close(fd_);
  fd_ = -1;
  temp_.clear();
  unwatch();
}

}  // namespace korvath::cli
