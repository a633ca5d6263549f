#include "engine/io/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {
namespace {

bool Fail(FileReadError* error, FileReadFailure failure, std::string message) {
  if (error) *error = FileReadError{failure, std::move(message)};
  return false;
}

// Closes the descriptor on every way out.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens a regular file for reading; -1 (and the reason in `error`) otherwise.
int OpenRegular(const std::filesystem::path& path, std::size_t& size, FileReadError* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail(error, FileReadFailure::Open, std::strerror(errno));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Fail(error, FileReadFailure::NotRegular, "not a regular file");
    return -1;
  }
  size = static_cast<std::size_t>(st.st_size);
  return fd;
}

// Reads up to `want` bytes; the count read, or -1 on a read error.
long long ReadSome(int fd, std::uint8_t* into, std::size_t want) {
  std::size_t got = 0;
  while (got < want) {
    ssize_t n = ::read(fd, into + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(got);
}

// The stated size first, then whatever follows until the end: kernel files
// report a size of 0, and a file may grow while it is read.
template <class Buffer> bool ReadGrowing(const std::filesystem::path& path, Buffer& out, FileReadError* error) {
  std::size_t size = 0;
  Fd file{OpenRegular(path, size, error)};
  if (file.fd < 0) return false;
  Buffer bytes;
  bytes.resize(size);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(bytes.size() + 64 * 1024);
    long long n = ReadSome(file.fd, reinterpret_cast<std::uint8_t*>(bytes.data()) + got, bytes.size() - got);
    if (n < 0) return Fail(error, FileReadFailure::Read, "short read");
    got += static_cast<std::size_t>(n);
    if (got < bytes.size()) break;  // the end of the file
  }
  if (got < size) return Fail(error, FileReadFailure::Read, "short read");
  bytes.resize(got);
  out = std::move(bytes);
  if (error) *error = FileReadError{};
  return true;
}

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, const std::function<std::uint8_t*(std::size_t)>& allocate,
                   FileReadError* error) {
  std::size_t size = 0;
  Fd file{OpenRegular(path, size, error)};
  if (file.fd < 0) return false;
  std::uint8_t* into = allocate(size);
  if (ReadSome(file.fd, into, size) != static_cast<long long>(size))
    return Fail(error, FileReadFailure::Read, "short read");
  if (error) *error = FileReadError{};
  return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out, FileReadError* error) {
  return ReadGrowing(path, out, error);
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out, FileReadError* error) {
  return ReadGrowing(path, out, error);
}

}  // namespace engine
