#include "engine/io/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> gTempCounter{0};

std::string Reason(int err) { return std::error_code(err, std::generic_category()).message(); }

// The file a symbolic link finally names (relative links resolve against the
// link's own directory), so that the rename replaces the file, not the link.
fs::path FollowLinks(fs::path target) {
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
    fs::path next = fs::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

bool SyncDirectory(const fs::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a directory
  ::close(fd);
  return ok;
}

}  // namespace

SafeWriter::SafeWriter(fs::path target, SafeWriteOptions options)
    : target_(FollowLinks(std::move(target))), options_(options) {
  std::error_code ec;
  if (options_.createParents && target_.has_parent_path()) {
    fs::create_directories(target_.parent_path(), ec);
    if (ec) {
      Fail("cannot create directory " + target_.parent_path().string(), ec.value());
      return;
    }
  }
  struct stat st{};
  if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      Fail("cannot write", EISDIR);
      return;
    }
    // Devices and pipes cannot be renamed over: write straight into them.
    inPlace_ = true;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) Fail("cannot open", errno);
    return;
  }
  // A hidden, unique name beside the target: the rename stays inside one file system.
  const std::string name = target_.filename().string();
  mode_t mode = 0666;  // the umask applies; an existing file keeps its permissions
  bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists) mode = st.st_mode & 07777;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = target_.parent_path() /
            ("." + name + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(gTempCounter++));
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    int err = errno;
    temp_.clear();
    Fail("cannot create a file beside", err);
    return;
  }
  if (exists) (void)::fchmod(fd_, mode);
}

SafeWriter::~SafeWriter() {
  if (!committed_) Discard();
}

void SafeWriter::Fail(const std::string& what, int err) {
  if (error_.empty()) error_ = what + " " + target_.string() + ": " + Reason(err);
}

void SafeWriter::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool SafeWriter::Write(const void* data, std::size_t size) {
  if (!ok() || committed_) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write", errno);
      Discard();
      return false;
    }
    if (n == 0) {  // no progress and no error: treat as a full device
      Fail("cannot write", ENOSPC);
      Discard();
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SafeWriter::Commit() {
  if (!ok() || committed_) return false;
  // Regular files are synced when asked; a pipe or terminal cannot be.
  if (options_.durable && !inPlace_ && ::fsync(fd_) != 0) {
    Fail("cannot sync", errno);
    Discard();
    return false;
  }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    Fail("cannot write", errno);  // a deferred write error (NFS, quota) shows up here
    Discard();
    return false;
  }
  if (inPlace_) {
    committed_ = true;
    return true;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    Fail("cannot move into place", errno);
    Discard();
    return false;
  }
  temp_.clear();
  committed_ = true;
  if (options_.durable && !SyncDirectory(target_.parent_path())) {
    // The data is in place, only its directory entry may not have reached the disk.
    error_ = "cannot sync the directory of " + target_.string() + ": " + Reason(errno);
    return false;
  }
  return true;
}

bool SafeWriteFile(const fs::path& target, std::string_view data, std::string* error, SafeWriteOptions options) {
  SafeWriter writer(target, options);
  bool ok = writer.Write(data) && writer.Commit();
  if (!ok && error) *error = writer.error();
  return ok;
}

void SafeWriteFileOrThrow(const fs::path& target, std::string_view data, SafeWriteOptions options) {
  std::string error;
  if (!SafeWriteFile(target, data, &error, options)) throw SafeWriteError(error);
}

}  // namespace engine
