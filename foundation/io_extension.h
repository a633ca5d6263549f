// Path and file helpers of the framework's extension kit. Every path argument
// may use "/" or "\\" as its separator; results use "/". Writes go through the
// safe writer (no half-written file), reads through the whole-file reader.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace VDX {

class IOExtension {
 public:
  // Trimmed, every "\\" turned into "/".
  static std::string MakePathStandard(const std::string& path);
  // The directory's path (created when missing).
  static std::string CreateDirIfNotExists(const std::string& dirFullPath);
  static void DeleteDirIfExists(const std::string& dirFullPath);
  // Removes the directory's contents, keeping the directory.
  static void EmptyDirIfExists(const std::string& dirFullPath);
  // True when there was a file to delete.
  static bool DeleteFileIfExists(const std::string& fileFullPath);
  // The parts joined with single "/" separators.
  static std::string CombinePath(const std::string& a, const std::string& b);
  static std::string Combine(const std::vector<std::string>& parts);
  // Writes the text (its directory made when missing); false when it cannot.
  static bool SaveText(const std::string& text, const std::string& path);
  // The file's text, or nothing when it cannot be read.
  static std::optional<std::string> ReadText(const std::string& path);
  static std::string GetDirectoryName(const std::string& path);  // "a/b/c.txt" -> "a/b"
  static std::string GetFileName(const std::string& path);       // "a/b/c.txt" -> "c.txt"
  static std::string GetFileNameWithoutExtention(const std::string& path);  // -> "c"
  static std::string GetFilePathWithoutExtention(const std::string& path);  // -> "a/b/c"
  // Makes the directory of a file path exist.
  static void MakeFileDirectoryExist(const std::string& filePath);
  static void MakeDirectoryExist(const std::string& dirPath);
  static std::string GetPathParentFolder(const std::string& path);  // "a/b/c/" -> "a/b"
  // Files under `dir` (recursively when asked) whose names end with `suffix`
  // (any when empty), as standard paths, sorted.
  static std::vector<std::string> GetDirSubFilePathList(const std::string& dir, bool recursive = false,
                                                        const std::string& suffix = {});
  // Names of the directories directly under `dir`, sorted.
  static std::vector<std::string> GetDirSubDirNameList(const std::string& dir);
  static std::string GetFileNameWithoutExtend(const std::string& path) { return GetFileNameWithoutExtention(path); }
  static std::string GetFileExtendName(const std::string& path);  // ".txt", or "" without one
  static std::string GetDirPath(const std::string& path) { return GetDirectoryName(path); }
  static std::string GetLastDirName(const std::string& path);  // "a/b/c/" or "a/b/c" -> "c"
};

}  // namespace VDX
