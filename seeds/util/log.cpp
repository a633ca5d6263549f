/*
 * Formats messages and passes them to the engine log when the current level admits them. Plain
 * text goes straight to the level check and the writers, while calls with arguments expand their
 * format through FormatComposite first. The level is one static value shared by all callers.
 */
#include "seeds/util/log.h"

#include <string>

#include "engine/core/log.h"
#include "seeds/util/errors.h"

namespace SolitaireSeed {

// Scans once from left to right and appends arguments straight to the output, so braces inside an
// argument are never read as placeholders.
std::string FormatComposite(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size() + 16);
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '}') {
      if (i + 1 < format.size() && format[i + 1] == '}') {
        out += '}';
        ++i;
        continue;
      }
      throw FormatError("Input string was not in a correct format.");
    }
    if (c != '{') {
      out += c;
      continue;
    }
    // The doubled brace must be tested before searching for "}", or "{{" would be taken as the
    // start of a placeholder.
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    std::size_t close = format.find('}', i);
    if (close == std::string_view::npos) throw FormatError("Input string was not in a correct format.");
    std::string_view item = format.substr(i + 1, close - i - 1);
    std::string_view itemFormat;
    if (std::size_t colon = item.find(':'); colon != std::string_view::npos) {
      itemFormat = item.substr(colon + 1);
      item = item.substr(0, colon);
    }
    if (item.empty() || item.find_first_not_of("0123456789") != std::string_view::npos) {
      throw FormatError("Input string was not in a correct format.");
    }
    std::size_t index = std::stoul(std::string(item));
    if (index >= args.size()) {
      throw FormatError("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
    }
    std::string value = args[index];
    // Only D with a width changes the value; other item formats are ignored. The width counts
    // digits without the sign and never shortens: under D2, "-7" becomes "-07" and "123" stays.
    if (itemFormat.size() >= 2 && (itemFormat[0] == 'D' || itemFormat[0] == 'd') &&
        itemFormat.substr(1).find_first_not_of("0123456789") == std::string_view::npos) {
      std::size_t width = std::stoul(std::string(itemFormat.substr(1)));
      bool neg = !value.empty() && value[0] == '-';
      std::string digits = neg ? value.substr(1) : value;
      if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
      value = neg ? "-" + digits : digits;
    }
    out += value;
    // The loop's own increment then steps past the closing brace.
    i = close;
  }
  return out;
}

// A higher level admits more: at Warning (3) this call is dropped because Normal is 4, while
// warnings and errors still pass.
void Log::I(std::string_view msg) {
  if (mLogLevel >= LogLevel::Normal) WriteInfo(msg);
}

void Log::W(std::string_view msg) {
  if (mLogLevel >= LogLevel::Warning) WriteWarning(msg);
}

void Log::E(std::string_view msg) {
  if (mLogLevel >= LogLevel::Error) WriteError(msg);
}

// Exception is the lowest level above None, so exceptions are still written when errors are
// switched off.
void Log::E(const std::exception& e) {
  if (mLogLevel >= LogLevel::Exception) engine::Debug::LogException(e.what());
}

void Log::WriteInfo(std::string_view text) { engine::Debug::Log(std::string(kPrefix) + std::string(text)); }
void Log::WriteWarning(std::string_view text) {
  engine::Debug::LogWarning(std::string(kPrefix) + std::string(text));
}
void Log::WriteError(std::string_view text) { engine::Debug::LogError(std::string(kPrefix) + std::string(text)); }

}  // namespace SolitaireSeed
