/*
 * Provides file access in two styles. FileWrap works on raw descriptors and answers trouble with a
 * plain return or null; FileExplore uses std::filesystem and the engine's read and write helpers
 * and throws when an operation fails. ThrowFs picks the exception type from an error code, and
 * both listing methods share the recursive walk in Collect. No state is kept between calls, so
 * each one looks at the disk anew.
 */
#include "foundation/file_wrap.h"

#include "engine/io/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/io/file_read.h"
#include "foundation/exception.h"

namespace fs = std::filesystem;

namespace VDX {

namespace {

bool IsBlank(const NullableString& s) { return IsNullOrWhiteSpace(s); }

// write may take only part of the data, so the loop advances by what was taken until nothing is
// left. A call interrupted by a signal is repeated; after any other error part of the data may
// already be in the file.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A missing path gets the narrower FileNotFoundException, which handlers for IOException still
// catch.
[[noreturn]] void ThrowFs(const std::string& what, const std::string& path, const std::error_code& ec) {
  if (ec == std::errc::no_such_file_or_directory) throw FileNotFoundException(what + " '" + path + "': " + ec.message());
  throw IOException(what + " '" + path + "': " + ec.message());
}

}  // namespace

void FileWrap::Write(const NullableString& filePath, const NullableString& content) {
  if (IsBlank(filePath) || IsBlank(content)) return;
  // O_APPEND places each write at the file's current end, even if another writer has extended it
  // since the open.
  int fd = ::open(filePath->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  WriteAll(fd, content->data(), content->size());
  ::close(fd);
}

NullableString FileWrap::Read(const NullableString& filePath) {
  if (IsBlank(filePath)) return std::nullopt;
  // O_CREAT makes a missing file, which then reads as an empty string, not null. A missing parent
  // directory still fails the open and gives null.
  int fd = ::open(filePath->c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  std::string out;
  struct stat st {};
  // The size is only a hint for the reservation; the loop reads until end of file, so a file that
  // grows meanwhile is still read on.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      // Text read so far is dropped, so a caller never gets part of a file as if it were the
      // whole.
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

void FileExplore::SaveFile(const std::string& filePath, const std::string& data) {
  // Replaced by a rename: the old file stays whole until the new one is.
  std::string error;
  if (!engine::SafeWriteFile(filePath, data, &error))
    throw IOException("Could not write file '" + filePath + "': " + error);
}

NullableString FileExplore::ReadFile(const std::string& filePath) {
  std::error_code ec;
  // A directory at this path gives null as well, just like a missing file.
  if (!fs::is_regular_file(filePath, ec)) return std::nullopt;
  std::string text;
  engine::FileReadError error;
  if (!engine::ReadWholeFile(filePath, text, &error)) {
    if (error.failure == engine::FileReadFailure::NotRegular) return std::nullopt;  // replaced meanwhile
    if (error.failure == engine::FileReadFailure::Open) throw IOException("Could not open file '" + filePath + "'");
    throw IOException("Could not read file '" + filePath + "'");
  }
  return text;
}

bool FileExplore::isDirExist(const std::string& dirPath) {
  std::error_code ec;
  // With an error code passed in, a failed check counts as false instead of throwing.
  return !dirPath.empty() && fs::is_directory(dirPath, ec);
}

bool FileExplore::isFileExist(const std::string& filePath) {
  std::error_code ec;
  return !filePath.empty() && fs::is_regular_file(filePath, ec);
}

void FileExplore::deleteDir(const std::string& dirPath) {
  std::error_code ec;
  if (!fs::is_directory(dirPath, ec))
    throw DirectoryNotFoundException("Could not find a part of the path '" + dirPath + "'");
  fs::remove_all(dirPath, ec);
  if (ec) ThrowFs("Could not delete directory", dirPath, ec);
}

void FileExplore::createDir(const std::string& dirPath) {
  std::error_code ec;
  if (fs::is_directory(dirPath, ec)) {
    // The old tree is removed before the new directory is made, so if creation then fails the old
    // content is already gone.
    fs::remove_all(dirPath, ec);
    if (ec) ThrowFs("Could not delete directory", dirPath, ec);
  }
  fs::create_directories(dirPath, ec);
  if (ec) ThrowFs("Could not create directory", dirPath, ec);
}

void FileExplore::deleteFile(const std::string& filePath) {
  std::error_code ec;
  // A missing file, or a path that is a directory, is silently left alone. If the file vanishes
  // after this check, remove reports no error either.
  if (!fs::is_regular_file(filePath, ec)) return;
  fs::remove(filePath, ec);
  if (ec) ThrowFs("Could not delete file", filePath, ec);
}

namespace {

// A directory's own entries (sorted) first, then each subdirectory's in turn.
void Collect(const fs::path& dir, bool recurse, bool wantDirs, std::vector<std::string>& out) {
  std::vector<fs::path> files, dirs;
  std::error_code ec;
  // Opening and stepping both report through ec, which ends the loop; the check after it then
  // throws rather than return a partial list.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate code for the type checks keeps one odd entry, such as a link to nothing, from
    // ending the walk; it lands in neither list.
    std::error_code tec;
    if (it->is_directory(tec)) {
      dirs.push_back(it->path());
    } else if (it->is_regular_file(tec)) {
      files.push_back(it->path());
    }
  }
  if (ec) throw IOException("Could not list directory '" + dir.string() + "': " + ec.message());
  // Directory iteration has no fixed order, so sorting makes the result repeatable.
  std::sort(files.begin(), files.end());
  std::sort(dirs.begin(), dirs.end());
  if (wantDirs) {
    // For a directory holding x, x/z and y, the recursive result is x, y, x/z.
    for (auto& d : dirs) out.push_back(d.string());
  } else {
    for (auto& f : files) out.push_back(f.string());
  }
  if (!recurse) return;
  // Links to directories are listed but not followed, so a link loop cannot make
  // the walk endless.
  for (auto& d : dirs) {
    std::error_code lec;
    if (!fs::is_symlink(d, lec)) Collect(d, true, wantDirs, out);
  }
}

}  // namespace

std::optional<std::vector<std::string>> FileExplore::getFiles(const std::string& dir, bool recurse) {
  if (!isDirExist(dir)) return std::nullopt;
  std::vector<std::string> out;
  Collect(dir, recurse, false, out);
  return out;
}

std::optional<std::vector<std::string>> FileExplore::GetDirs(const std::string& dir, bool recurse) {
  if (!isDirExist(dir)) return std::nullopt;
  std::vector<std::string> out;
  Collect(dir, recurse, true, out);
  return out;
}

void FileExplore::CopyFile(const std::string& source, const std::string& dest, bool overwrite) {
  std::error_code ec;
  // A bare file name has an empty parent and needs no directory made.
  fs::path parent = fs::path(dest).parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    fs::create_directories(parent, ec);
    if (ec) ThrowFs("Could not create directory", parent.string(), ec);
  }
  if (!fs::is_regular_file(source, ec)) throw FileNotFoundException("Could not find file '" + source + "'");
  if (!overwrite && fs::exists(dest, ec)) throw IOException("The file '" + dest + "' already exists.");
  // Without overwrite, copy_file itself still refuses a destination that appeared after the check
  // above.
  fs::copy_file(source, dest, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec);
  if (ec) ThrowFs("Could not copy file to", dest, ec);
}

}  // namespace VDX
