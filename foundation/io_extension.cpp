/*
 * Each path argument passes through MakePathStandard before use, directly or through another
 * method, so later steps look for "/" alone. Splitting and joining work on the text and do not
 * touch the disk. The deleting and listing calls test what is on disk first, so a missing target
 * is a quiet no-op, false or an empty list. No state is kept between calls.
 */
#include "foundation/io_extension.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/io/file_read.h"
#include "engine/io/safe_write.h"

namespace VDX {

namespace fs = std::filesystem;

namespace {
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // Past this check a kept character exists, so the search from the end must succeed too; " ab "
  // gives b = 1, e = 2 and a length of 2.
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}
// The size test keeps a lone "/", so the root does not become an empty path.
std::string StripTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}
}  // namespace

std::string IOExtension::MakePathStandard(const std::string& path) {
  std::string out = Trim(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string IOExtension::CreateDirIfNotExists(const std::string& dir) {
  const std::string p = MakePathStandard(dir);
  std::error_code ec;
  // Missing parents are made too. The error code is not read, so the returned path says nothing
  // about success.
  fs::create_directories(p, ec);
  return p;
}

void IOExtension::DeleteDirIfExists(const std::string& dir) {
  std::error_code ec;
  const fs::path p = MakePathStandard(dir);
  if (fs::is_directory(p, ec)) fs::remove_all(p, ec);
}

void IOExtension::EmptyDirIfExists(const std::string& dir) {
  std::error_code ec;
  const fs::path p = MakePathStandard(dir);
  if (!fs::is_directory(p, ec)) return;
  for (const auto& entry : fs::directory_iterator(p, ec)) fs::remove_all(entry.path(), ec);
}

bool IOExtension::DeleteFileIfExists(const std::string& file) {
  std::error_code ec;
  const fs::path p = MakePathStandard(file);
  // A directory fails this test, so it stays in place and the result is false.
  if (!fs::is_regular_file(p, ec)) return false;
  return fs::remove(p, ec);
}

std::string IOExtension::CombinePath(const std::string& a, const std::string& b) {
  std::string left = MakePathStandard(a), right = MakePathStandard(b);
  while (!left.empty() && left.back() == '/') left.pop_back();
  while (!right.empty() && right.front() == '/') right.erase(right.begin());
  // An empty side adds no separator: "" and "b" give "b", not "/b".
  if (left.empty()) return right;
  if (right.empty()) return left;
  return left + "/" + right;
}

std::string IOExtension::Combine(const std::vector<std::string>& parts) {
  std::string out;
  // While out is empty the next part is taken without slash stripping, so a leading "/" survives:
  // {"", "/a", "b"} gives "/a/b".
  for (const std::string& p : parts) out = out.empty() ? MakePathStandard(p) : CombinePath(out, p);
  return out;
}

bool IOExtension::SaveText(const std::string& text, const std::string& path) {
  engine::SafeWriteOptions o;
  o.createParents = true;
  try {
    engine::SafeWriteFileOrThrow(MakePathStandard(path), text, o);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<std::string> IOExtension::ReadText(const std::string& path) {
  std::string out;
  if (!engine::ReadWholeFile(MakePathStandard(path), out)) return std::nullopt;
  return out;
}

std::string IOExtension::GetDirectoryName(const std::string& path) {
  const std::string p = MakePathStandard(path);
  const auto slash = p.rfind('/');
  // A trailing slash counts as the last separator, so "a/b/" gives "a/b".
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

std::string IOExtension::GetFileName(const std::string& path) {
  const std::string p = MakePathStandard(path);
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string IOExtension::GetFileNameWithoutExtention(const std::string& path) {
  const std::string name = GetFileName(path);
  const auto dot = name.rfind('.');
  // The last dot decides, and a dot at index 0 belongs to the name: "a.tar.gz" gives "a.tar",
  // ".config" stays whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string IOExtension::GetFilePathWithoutExtention(const std::string& path) {
  const std::string dir = GetDirectoryName(path);
  const std::string base = GetFileNameWithoutExtention(path);
  return dir.empty() ? base : dir + "/" + base;
}

void IOExtension::MakeFileDirectoryExist(const std::string& filePath) {
  const std::string dir = GetDirectoryName(filePath);
  if (!dir.empty()) CreateDirIfNotExists(dir);
}

void IOExtension::MakeDirectoryExist(const std::string& dirPath) { CreateDirIfNotExists(dirPath); }

std::string IOExtension::GetPathParentFolder(const std::string& path) {
  // Standardising comes first so that a trailing backslash is stripped as well.
  return GetDirectoryName(StripTrailingSlash(MakePathStandard(path)));
}

std::vector<std::string> IOExtension::GetDirSubFilePathList(const std::string& dir, bool recursive,
                                                            const std::string& suffix) {
  std::vector<std::string> out;
  std::error_code ec;
  const fs::path root = MakePathStandard(dir);
  if (!fs::is_directory(root, ec)) return out;
  auto take = [&](const fs::directory_entry& e) {
    if (!e.is_regular_file(ec)) return;
    const std::string p = MakePathStandard(e.path().generic_string());
    // The length test must come first, as the unsigned subtraction would wrap for a suffix longer
    // than the path. For "d/a.txt" and ".txt" the comparison starts at 7 - 4 = 3.
    if (suffix.empty() || (p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0))
      out.push_back(p);
  };
  if (recursive) {
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) take(e);
  } else {
    for (const auto& e : fs::directory_iterator(root, ec)) take(e);
  }
  // Directory iteration order is unspecified; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> IOExtension::GetDirSubDirNameList(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  const fs::path root = MakePathStandard(dir);
  if (!fs::is_directory(root, ec)) return out;
  for (const auto& e : fs::directory_iterator(root, ec))
    if (e.is_directory(ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string IOExtension::GetFileExtendName(const std::string& path) {
  const std::string name = GetFileName(path);
  const auto dot = name.rfind('.');
  // Uses the same dot test as GetFileNameWithoutExtention, so the two results joined give back the
  // file name.
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

std::string IOExtension::GetLastDirName(const std::string& path) {
  // Without the strip, "a/b/" would yield an empty name.
  return GetFileName(StripTrailingSlash(MakePathStandard(path)));
}

}  // namespace VDX
