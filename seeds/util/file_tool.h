// Plain-text file routines. Failures (other than a missing file where noted)
// throw std::filesystem::filesystem_error or SeedError.
#pragma once
#include <string>
#include <string_view>

namespace SolitaireSeed {

class FileTool {
 public:
  // Creates the directory if missing, replaces an existing file.
  static void SaveFile(const std::string& path, std::string_view text);
  // "" when the file does not exist.
  static std::string ReadFile(const std::string& path);
  // Creates the destination's directory if missing; overwrites.
  static void CopyFile(const std::string& source, const std::string& dest);
  // Deletes the file if it exists.
  static void DeleteFile(const std::string& path);
  static bool Exists(const std::string& path);
};

}  // namespace SolitaireSeed
