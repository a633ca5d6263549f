// Collects every line that reaches the engine log while it lives. Standard error
// stays quiet meanwhile (tests provoke errors on purpose) unless asked otherwise.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace vdxtest {

struct LogLine {
  engine::LogType type;
  std::string text;
  std::string stack;  // where stack traces are on for the type
};

class LogCapture {
 public:
  enum class Stderr { Quiet, Keep };
  explicit LogCapture(Stderr stderrMode = Stderr::Quiet);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }

  // A line that is exactly `text` / starts with `prefix` / of `type` containing `part`.
  bool Has(const std::string& text) const;
  bool HasPrefix(const std::string& prefix) const;
  bool Contains(engine::LogType type, const std::string& part) const;
  bool Contains(const std::string& part) const;
  // Lines that are exactly `text` / lines of `type`.
  std::size_t Count(const std::string& text) const;
  int Count(engine::LogType type) const;
  // The lines of `type`, in order.
  std::vector<std::string> Texts(engine::LogType type) const;

 private:
  int token_ = 0;
  bool stderrWas_ = true;
  bool quiet_ = true;
  std::vector<LogLine> lines_;
};

}  // namespace vdxtest
