/*
 * Reads, writes, copies and deletes whole files by path, creating the target's directory before a
 * save or copy and treating a missing file as an ordinary case when reading or deleting.
 */
#include "seeds/util/file_tool.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/io/safe_write.h"
#include "seeds/util/errors.h"

namespace fs = std::filesystem;

namespace SolitaireSeed {

namespace {
// A bare file name has an empty parent path, and then there is no directory to create.
void EnsureParent(const fs::path& p) {
  fs::path dir = p.parent_path();
  if (!dir.empty() && !fs::exists(dir)) fs::create_directories(dir);
}
}  // namespace

void FileTool::SaveFile(const std::string& path, std::string_view text) {
  fs::path p(path);
  EnsureParent(p);
  std::string error;
  if (!engine::SafeWriteFile(p, text, &error)) throw SeedError("Could not write file '" + path + "': " + error);
}

std::string FileTool::ReadFile(const std::string& path) {
  fs::path p(path);
  if (!fs::exists(p)) return std::string();
  // Binary mode keeps line endings exactly as stored.
  std::ifstream in(p, std::ios::binary);
  if (!in) throw SeedError("Could not read file '" + path + "'.");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw SeedError("Could not read file '" + path + "'.");
  return text;
}

void FileTool::CopyFile(const std::string& source, const std::string& dest) {
  fs::path d(dest);
  EnsureParent(d);
  fs::copy_file(source, d, fs::copy_options::overwrite_existing);
}

void FileTool::DeleteFile(const std::string& path) {
  std::error_code ec;
  // An error during the check counts as absent, but a failed removal throws.
  if (fs::exists(path, ec)) fs::remove(path);
}

bool FileTool::Exists(const std::string& path) {
  std::error_code ec;
  // False for a directory, and also when the check itself fails.
  return fs::is_regular_file(path, ec);
}

}  // namespace SolitaireSeed
