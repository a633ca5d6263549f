// Test helpers: a temporary directory removed afterwards, file shortcuts, and a
// capture of the engine log.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace vdxtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& data);
// Runs a shell command, returns its exit status and (optionally) its output.
int RunCommand(const std::string& command, std::string* output = nullptr);

struct LogLine {
  engine::LogType type;
  std::string text;
};

// Collects what reaches the engine log while it lives (standard error stays quiet).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<LogLine>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  int token_ = 0;
  bool stderrWas_ = true;
  std::vector<LogLine> lines_;
};

}  // namespace vdxtest
