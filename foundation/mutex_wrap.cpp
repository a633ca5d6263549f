#include "foundation/mutex_wrap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "foundation/md5.h"

namespace VDX {

namespace {

std::string RuntimeDir() {
  // Per-user runtime directory where there is one; the shared temporary directory
  // otherwise (the lock file is then opened without following links).
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (xdg && *xdg == '/' && ::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) return xdg;
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && *tmp == '/' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) return tmp;
  return "/tmp";
}

}  // namespace

std::string MutexWrap::LockFilePath(const std::string& id) {
  // The id is outside text: it only ever picks a file name inside the runtime
  // directory. A readable part for people, a digest so different ids never meet.
  std::string readable;
  for (char c : id) {
    if (readable.size() >= 40) break;
    unsigned char u = static_cast<unsigned char>(c);
    readable += (std::isalnum(u) || c == '-' || c == '_' || c == '.') && u < 0x80 ? c : '_';
  }
  return RuntimeDir() + "/vdx-mutex-" + readable + "-" + MD5::Hex(id).substr(0, 16) + ".lock";
}

std::unique_ptr<MutexWrap> MutexWrap::Create(const NullableString& id) {
  if (IsNullOrWhiteSpace(id)) return nullptr;
  const std::string path = LockFilePath(*id);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  // Each open file description is its own holder, so a second Create in this
  // process is refused like another process is.
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<MutexWrap> wrap(new MutexWrap());
  wrap->mutex = fd;
  return wrap;
}

MutexWrap::~MutexWrap() { Close(); }

void MutexWrap::Close() {
  if (mutex < 0) return;
  ::flock(mutex, LOCK_UN);
  ::close(mutex);
  mutex = -1;
}

void MutexWrap::Relase() {
  if (mutex < 0) return;
  ::close(mutex);
  mutex = -1;
}

}  // namespace VDX
