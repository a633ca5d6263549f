// The engine log. Every message has a type, a text and a stack-trace text; it is
// written to standard error with its type and delivered to subscribers of the log
// event on the main thread (messages from other threads wait for the next frame).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/enum_names.h"

namespace engine {

enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
constexpr auto EnumNames(LogType) {
  using enum LogType;
  return engine::MakeEnumNames<LogType>({{"Error", Error}, {"Assert", Assert}, {"Warning", Warning},
      {"Log", Log}, {"Exception", Exception}});
}

const char* LogTypeName(LogType type);

using LogHandler = std::function<void(const std::string& condition, const std::string& stackTrace, LogType type)>;

class Debug {
 public:
  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  static void LogException(std::string_view message);
  static void LogAssertion(std::string_view message);
  static void LogType_(LogType type, std::string_view message);  // generic entry
  static void Write(LogType type, std::string_view message) { LogType_(type, message); }

  // Log event: any number of subscribers, called on the main thread.
  static int AddLogHandler(LogHandler handler);
  static void RemoveLogHandler(int token);

  // Standard-error output can be silenced (tests that flood the log) without
  // affecting the event.
  static void SetStderrEnabled(bool enabled);
  static bool StderrEnabled();

  // Stack-trace capture per type: on by default for Error, Assert and
  // Exception, off for Warning and Log (a debug build turns those on).
  static void SetStackTraceEnabled(LogType type, bool enabled);
  static bool StackTraceEnabled(LogType type);

  // Delivers messages logged from other threads; the player calls this every frame.
  static void FlushPending();
  // Marks the calling thread as the main thread (the player does this at start).
  static void SetMainThread();
  static bool IsMainThread();
};

// Captures the calling thread's stack as text, one frame a line, skipping `skip` frames.
std::string CaptureStackTrace(int skip = 1);

}  // namespace engine
