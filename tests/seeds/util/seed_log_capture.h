// Collects what reaches the engine log while a test runs.
#pragma once
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace seedtest {

struct LogLine {
  engine::LogType type;
  std::string text;
};

class LogCapture {
 public:
  LogCapture() : stderrWas_(engine::Debug::StderrEnabled()) {
    engine::Debug::SetMainThread();
    engine::Debug::SetStderrEnabled(false);
    token_ = engine::Debug::AddLogHandler(
        [this](const std::string& condition, const std::string&, engine::LogType type) {
          lines.push_back({type, condition});
        });
  }
  ~LogCapture() {
    engine::Debug::RemoveLogHandler(token_);
    engine::Debug::SetStderrEnabled(stderrWas_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Contains(engine::LogType type, const std::string& part) const {
    for (const LogLine& l : lines) {
      if (l.type == type && l.text.find(part) != std::string::npos) return true;
    }
    return false;
  }
  int Count(engine::LogType type) const {
    int n = 0;
    for (const LogLine& l : lines) n += l.type == type;
    return n;
  }

  std::vector<LogLine> lines;

 private:
  bool stderrWas_;
  int token_ = 0;
};

}  // namespace seedtest
