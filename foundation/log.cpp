/*
 * Passes messages to the engine log when the current level admits them; the level is tested before
 * any formatting, so a suppressed message costs none and cannot throw for a malformed text.
 */
#include "foundation/log.h"

#include "engine/core/log.h"
#include "foundation/type_name.h"

namespace VDX {

void Log::I(std::string_view msg) {
  if (Enabled(LogLevel::Normal)) engine::Debug::Log(msg);
}

void Log::I(std::string_view msg, const FormatArgs& args) {
  if (!Enabled(LogLevel::Normal)) return;
  if (args.empty()) {
    engine::Debug::Log(msg);
  } else {
    engine::Debug::Log(Format(msg, args));
  }
}

void Log::E(std::string_view msg) {
  if (Enabled(LogLevel::Error)) engine::Debug::LogError(msg);
}

void Log::E(std::string_view msg, const FormatArgs& args) {
  if (!Enabled(LogLevel::Error)) return;
  if (args.empty()) {
    engine::Debug::LogError(msg);
  } else {
    engine::Debug::LogError(Format(msg, args));
  }
}

void Log::W(std::string_view msg) {
  if (Enabled(LogLevel::Warning)) engine::Debug::LogWarning(msg);
}

void Log::W(std::string_view msg, const FormatArgs& args) {
  if (Enabled(LogLevel::Warning)) engine::Debug::LogWarning(Format(msg, args));
}

// typeid on a reference to a polymorphic type yields the dynamic type, so a std::runtime_error
// passed here is logged under its own type name, not as std::exception.
void Log::E(const std::exception& exception) {
  if (!Enabled(LogLevel::Exception)) return;
  // The engine attaches the stack trace to exception messages itself.
  engine::Debug::LogException(DemangledTypeName(typeid(exception)) + ": " + exception.what());
}

}  // namespace VDX
