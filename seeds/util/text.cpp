/*
 * Parses and formats numbers and splits strings without consulting a locale. The parsers trim
 * white space, deal with a leading sign and then require the rest of the text to be consumed. The
 * integer ones fail by exception, the floating-point ones by returning false with the output
 * untouched. Nothing is kept between calls.
 */
#include "seeds/util/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "seeds/util/errors.h"

namespace SolitaireSeed {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

template <class T>
T ParseInteger(std::string_view text, const char* what) {
  std::string_view s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Catches empty text, white space alone and a lone sign, which the loops below would otherwise
  // turn into 0.
  if (s.empty()) throw FormatError("Input string was not in a correct format: '" + std::string(text) + "'");
  for (char c : s) {
    if (c < '0' || c > '9') throw FormatError("Input string was not in a correct format: '" + std::string(text) + "'");
  }
  // Accumulate toward the negative side so the minimum value parses too.
  T value = 0;
  for (char c : s) {
    T digit = static_cast<T>(c - '0');
    // Tests whether value * 10 - digit would pass the minimum before computing it, since signed
    // overflow is undefined. For Int32 at -214748364, digit 8 gives the bound -214748364 and
    // passes; digit 9 gives -214748363 and throws.
    if (value < (std::numeric_limits<T>::min() + digit) / 10) {
      throw OverflowError(std::string("Value was either too large or too small for ") + what + ": '" +
                          std::string(text) + "'");
    }
    value = static_cast<T>(value * 10 - digit);
  }
  if (!negative) {
    // The minimum has no positive counterpart: 2147483648 without a minus arrives here as the
    // Int32 minimum and cannot be negated.
    if (value == std::numeric_limits<T>::min()) {
      throw OverflowError(std::string("Value was either too large or too small for ") + what + ": '" +
                          std::string(text) + "'");
    }
    value = static_cast<T>(-value);
  }
  return value;
}

}  // namespace

std::vector<std::string> Split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t pos = text.find(sep, start);
    if (pos == std::string_view::npos) {
      // The text after the last separator is a piece even when empty: "a|" gives "a" and "", and
      // empty text gives one empty piece.
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

std::int32_t ParseInt32(std::string_view text) { return ParseInteger<std::int32_t>(text, "an Int32"); }
std::int64_t ParseInt64(std::string_view text) { return ParseInteger<std::int64_t>(text, "an Int64"); }

bool TryParseFloat(std::string_view text, float& out) {
  std::string_view s = Trim(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  float value = 0.0f;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (ptr != s.data() + s.size()) return false;
  if (ec == std::errc::result_out_of_range) {
    // Beyond float range: saturate to infinity or round to zero, as the
    // platform's parser does, rather than fail.
    double wide = 0.0;
    // Reads again as double to tell too large from too small: 1e-50 fits a double and becomes 0,
    // while 1e39 exceeds the float maximum and becomes infinity. When the double is out of range
    // as well, a negative exponent, as in 1e-400, selects zero.
    auto r = std::from_chars(s.data(), s.data() + s.size(), wide, std::chars_format::general);
    bool neg = s.front() == '-';
    if (r.ec == std::errc() && std::abs(wide) <= std::numeric_limits<float>::max()) {
      out = static_cast<float>(wide);
    } else if (r.ec != std::errc() && s.find("e-") != std::string_view::npos) {
      out = neg ? -0.0f : 0.0f;
    } else if (r.ec != std::errc() && s.find("E-") != std::string_view::npos) {
      out = neg ? -0.0f : 0.0f;
    } else {
      out = neg ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    return true;
  }
  if (ec != std::errc()) return false;
  out = value;
  return true;
}

bool TryParseDouble(std::string_view text, double& out) {
  std::string_view s = Trim(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (ptr != s.data() + s.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) return false;
  // std::from_chars leaves value unchanged here, so the result comes from the text: 1e400 gives
  // infinity, -1e-400 gives negative zero.
  if (ec == std::errc::result_out_of_range) {
    bool neg = s.front() == '-';
    bool tiny = s.find("e-") != std::string_view::npos || s.find("E-") != std::string_view::npos;
    value = tiny ? (neg ? -0.0 : 0.0)
                 : (neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
  }
  out = value;
  return true;
}

std::string FormatFloat(float value) {
  char buf[64];
  // std::to_chars writes no terminating zero, so the string is built from the range ending at ptr.
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, ptr) : std::string();
}

std::string FormatDouble(double value) {
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, ptr) : std::string();
}

}  // namespace SolitaireSeed
