// Small file and directory utilities. Paths are used as given.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "foundation/types.h"

namespace VDX {

// Forgiving helpers: they never throw.
class FileWrap {
 public:
  // Appends the text to the file, creating it if missing. Does nothing for a null,
  // empty or white-space path or content; failures are swallowed.
  static void Write(const NullableString& filePath, const NullableString& content);
  // The whole file as text, creating an empty file when it is missing. Null for a
  // null, empty or white-space path and for any failure.
  static NullableString Read(const NullableString& filePath);
};

// Strict helpers: failures throw IOException (or a subclass).
class FileExplore {
 public:
  // Replaces the file with the text.
  static void SaveFile(const std::string& filePath, const std::string& data);
  // Null when the file does not exist.
  static NullableString ReadFile(const std::string& filePath);
  static bool isDirExist(const std::string& dirPath);
  static bool isFileExist(const std::string& filePath);
  // Deletes the directory with its content; a missing directory throws
  // DirectoryNotFoundException.
  static void deleteDir(const std::string& dirPath);
  // Makes an empty directory (and missing parents), emptying an existing one.
  static void createDir(const std::string& dirPath);
  static void deleteFile(const std::string& filePath);
  // Paths of the files (or directories) in `dir`, of its subdirectories too with
  // `recurse`: a directory's own entries first, sorted, then each subdirectory's.
  // Null when the directory does not exist.
  static std::optional<std::vector<std::string>> getFiles(const std::string& dir, bool recurse);
  static std::optional<std::vector<std::string>> GetDirs(const std::string& dir, bool recurse);
  // Makes the destination's directory if needed; an existing destination throws
  // IOException unless `overwrite`.
  static void CopyFile(const std::string& source, const std::string& dest, bool overwrite);
};

}  // namespace VDX
