// The level-gated logging facade over the engine log. It adds no prefix or time
// stamp of its own.
#pragma once
#include <cstdint>
#include <exception>
#include <string_view>

#include "engine/core/enum_names.h"
#include "foundation/composite_format.h"

namespace VDX {

enum class LogLevel : std::int32_t {
  None = 0,
  Exception = 1,
  Error = 2,
  Warning = 3,
  Normal = 4,
  Max = 5,
};
constexpr auto EnumNames(LogLevel) {
  using enum LogLevel;
  return engine::MakeEnumNames<LogLevel>({{"None", None}, {"Exception", Exception}, {"Error", Error},
      {"Warning", Warning}, {"Normal", Normal}, {"Max", Max}});
}

class Log {
 public:
  // The current level; a message is written when the level is at least the
  // message's threshold. Main thread only.
  static inline LogLevel mLogLevel = LogLevel::Normal;
  static LogLevel Level() { return mLogLevel; }
  static void SetLevel(LogLevel level) { mLogLevel = level; }

  // Information (threshold Normal). With no or empty `args` the text is written
  // as it is, braces included; otherwise it is a composite format string.
  static void I(std::string_view msg);
  static void I(std::string_view msg, const FormatArgs& args);
  // Error (threshold Error), the same formatting rule as I.
  static void E(std::string_view msg);
  static void E(std::string_view msg, const FormatArgs& args);
  // Warning (threshold Warning): W(msg) writes msg; W(msg, args) always formats,
  // even with empty args, and so throws FormatException for a malformed text.
  static void W(std::string_view msg);
  static void W(std::string_view msg, const FormatArgs& args);
  // Exception (threshold Exception): type and message with the current stack.
  static void E(const std::exception& exception);

  static void LogInfo(std::string_view msg) { I(msg); }
  static void LogWarning(std::string_view msg) { W(msg); }
  static void LogError(std::string_view msg) { E(msg); }
  static void LogException(const std::exception& exception) { E(exception); }

  // Debug lines are compiled out: these print nothing.
  static void LogDebugInfo(std::string_view, const FormatArgs& = {}) {}
  static void LogDebugError(std::string_view, const FormatArgs& = {}) {}

  // Whether a message of this threshold would be written now.
  static bool Enabled(LogLevel threshold) {
    return static_cast<std::int32_t>(mLogLevel) >= static_cast<std::int32_t>(threshold);
  }
};

}  // namespace VDX
