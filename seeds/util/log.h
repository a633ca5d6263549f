// The seed package's own logger: level-gated, writing to the engine log, every
// information, warning and error line prefixed with "[SolitaireSeed] ".
// Its level is independent of the framework logger's.
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/enum_names.h"
#include "seeds/util/text.h"

namespace SolitaireSeed {

enum class LogLevel : std::int32_t { None = 0, Exception = 1, Error = 2, Warning = 3, Normal = 4, Max = 5 };
constexpr auto EnumNames(LogLevel) {
  using enum LogLevel;
  return engine::MakeEnumNames<LogLevel>({{"None", None}, {"Exception", Exception}, {"Error", Error},
      {"Warning", Warning}, {"Normal", Normal}, {"Max", Max}});
}

namespace detail {
inline std::string LogArg(const std::string& v) { return v; }
inline std::string LogArg(std::string_view v) { return std::string(v); }
inline std::string LogArg(const char* v) { return v ? std::string(v) : std::string(); }
inline std::string LogArg(bool v) { return v ? "True" : "False"; }
inline std::string LogArg(float v) { return FormatFloat(v); }
inline std::string LogArg(double v) { return FormatDouble(v); }
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
inline std::string LogArg(T v) { return std::to_string(v); }
template <class T>
  requires std::is_enum_v<T>
inline std::string LogArg(T v) { return std::to_string(static_cast<std::underlying_type_t<T>>(v)); }
}  // namespace detail

// Composite formatting: "{0}", "{1}" ... replaced by the arguments, "{{" and "}}"
// give braces, "{0:D2}" pads an integer argument to two digits. A malformed
// format string throws FormatError.
std::string FormatComposite(std::string_view format, const std::vector<std::string>& args);

class Log {
 public:
  static inline LogLevel mLogLevel = LogLevel::Normal;
  static LogLevel Level() { return mLogLevel; }
  static void SetLevel(LogLevel level) { mLogLevel = level; }

  static constexpr std::string_view kPrefix = "[SolitaireSeed] ";

  // Information: written when the level is at least Normal. Without arguments the
  // text is written as it is (braces included).
  static void I(std::string_view msg);
  template <class... A>
    requires(sizeof...(A) > 0)
  static void I(std::string_view fmt, const A&... args) {
    if (mLogLevel >= LogLevel::Normal) WriteInfo(FormatComposite(fmt, {detail::LogArg(args)...}));
  }
  static void W(std::string_view msg);
  // Warnings with arguments are always formatted, even with an empty list.
  template <class... A>
  static void Wf(std::string_view fmt, const A&... args) {
    if (mLogLevel >= LogLevel::Warning) WriteWarning(FormatComposite(fmt, {detail::LogArg(args)...}));
  }
  template <class... A>
    requires(sizeof...(A) > 0)
  static void W(std::string_view fmt, const A&... args) { Wf(fmt, args...); }
  static void E(std::string_view msg);
  template <class... A>
    requires(sizeof...(A) > 0)
  static void E(std::string_view fmt, const A&... args) {
    if (mLogLevel >= LogLevel::Error) WriteError(FormatComposite(fmt, {detail::LogArg(args)...}));
  }
  // Exceptions are written as they are (no prefix) to the engine's exception log.
  static void E(const std::exception& e);

  static void LogInfo(std::string_view msg) { I(msg); }
  static void LogWarning(std::string_view msg) { W(msg); }
  static void LogError(std::string_view msg) { E(msg); }
  static void LogException(const std::exception& e) { E(e); }

 private:
  static void WriteInfo(std::string_view text);
  static void WriteWarning(std::string_view text);
  static void WriteError(std::string_view text);
};

}  // namespace SolitaireSeed
