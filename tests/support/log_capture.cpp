/*
 * Records engine log lines by registering a handler with engine::Debug for the object's lifetime.
 * The handler captures this and appends to lines_, so the destructor has to remove it before the
 * members go. The queries scan lines_ from the start and leave it unchanged.
 */
#include "tests/support/log_capture.h"

namespace vdxtest {

LogCapture::LogCapture(Stderr stderrMode) : quiet_(stderrMode == Stderr::Quiet) {
  engine::Debug::SetMainThread();
  // Read before the switch below, so the destructor can put back what the caller had; with Keep
  // the setting is not touched at all.
  stderrWas_ = engine::Debug::StderrEnabled();
  if (quiet_) engine::Debug::SetStderrEnabled(false);
  token_ = engine::Debug::AddLogHandler(
      [this](const std::string& condition, const std::string& stack, engine::LogType type) {
        lines_.push_back({type, condition, stack});
      });
}

LogCapture::~LogCapture() {
  engine::Debug::RemoveLogHandler(token_);
  if (quiet_) engine::Debug::SetStderrEnabled(stderrWas_);
}

bool LogCapture::Has(const std::string& text) const {
  for (const LogLine& l : lines_)
    if (l.text == text) return true;
  return false;
}

// rfind with position 0 tests the start of the line only; an empty prefix matches any line.
bool LogCapture::HasPrefix(const std::string& prefix) const {
  for (const LogLine& l : lines_)
    if (l.text.rfind(prefix, 0) == 0) return true;
  return false;
}

bool LogCapture::Contains(engine::LogType type, const std::string& part) const {
  for (const LogLine& l : lines_)
    if (l.type == type && l.text.find(part) != std::string::npos) return true;
  return false;
}

bool LogCapture::Contains(const std::string& part) const {
  for (const LogLine& l : lines_)
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

std::size_t LogCapture::Count(const std::string& text) const {
  std::size_t n = 0;
  for (const LogLine& l : lines_) n += l.text == text;
  return n;
}

int LogCapture::Count(engine::LogType type) const {
  int n = 0;
  for (const LogLine& l : lines_) n += l.type == type;
  return n;
}

std::vector<std::string> LogCapture::Texts(engine::LogType type) const {
  std::vector<std::string> out;
  for (const LogLine& l : lines_)
    if (l.type == type) out.push_back(l.text);
  return out;
}

}  // namespace vdxtest
