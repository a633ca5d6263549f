// The one way this project writes a file.
//
// A regular file (or one that does not exist yet) is written to a temporary
// file beside it, every write checked, then flushed and closed (close checked)
// and renamed into place; on any failure the temporary file is removed and the
// target is left exactly as it was. A reader therefore sees either the old
// file or the whole new one, never a truncated one. With `durable` the data
// and the directory entry are synced before the call returns, so the file
// survives a power cut right after it.
//
// A target that exists and is not a regular file (a terminal, a pipe,
// /dev/stdout, /dev/full) cannot be replaced by a rename; it is written in
// place, every write checked. A symbolic link is followed: the file it names
// is replaced, the link stays.
//
// Errors name the file and the system's reason ("No space left on device").
#pragma once
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

struct SafeWriteOptions {
  bool durable = false;        // fsync the file and its directory
  bool createParents = false;  // create missing parent directories first
};

// Thrown by SafeWriteFileOrThrow.
class SafeWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Streams a file into place in pieces. Nothing is visible at the target until
// Commit() succeeds; a writer destroyed without a successful Commit() removes
// its temporary file.
class SafeWriter {
 public:
  explicit SafeWriter(std::filesystem::path target, SafeWriteOptions options = {});
  ~SafeWriter();
  SafeWriter(const SafeWriter&) = delete;
  SafeWriter& operator=(const SafeWriter&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // False once any write failed; later writes do nothing.
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view data) { return Write(data.data(), data.size()); }
  // Flushes, closes and renames into place; false (with error()) on failure.
  bool Commit();

 private:
  void Fail(const std::string& what, int err);
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  SafeWriteOptions options_;
  int fd_ = -1;
  bool inPlace_ = false;
  bool committed_ = false;
  std::string error_;
};

// Writes the whole file. Returns false and sets *error (when given) on failure.
bool SafeWriteFile(const std::filesystem::path& target, std::string_view data, std::string* error = nullptr,
                   SafeWriteOptions options = {});
// The same, throwing SafeWriteError with the message on failure.
void SafeWriteFileOrThrow(const std::filesystem::path& target, std::string_view data, SafeWriteOptions options = {});

}  // namespace engine
