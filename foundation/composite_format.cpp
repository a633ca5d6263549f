/*
 * Expands numbered placeholders in one left-to-right pass. The position i moves over literal text,
 * doubled braces and placeholders; a placeholder is parsed to its closing brace before its
 * argument is looked up, padded and appended. Bad syntax and an index out of range both throw, so
 * a partly built text is never returned.
 */
#include "foundation/composite_format.h"

#include "foundation/exception.h"

namespace VDX {

namespace {
[[noreturn]] void BadFormat() { throw FormatException("Input string was not in a correct format."); }
}  // namespace

std::string Format(std::string_view format, const FormatArgs& args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  const std::size_t n = format.size();
  std::size_t i = 0;
  while (i < n) {
    char c = format[i];
    if (c == '}') {
      if (i + 1 < n && format[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      BadFormat();
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < n && format[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    // {index[,alignment][:formatString]}
    ++i;
    std::size_t index = 0;
    bool digits = false;
    while (i < n && format[i] >= '0' && format[i] <= '9') {
      index = index * 10 + static_cast<std::size_t>(format[i] - '0');
      // Tested after each digit, so a long run of digits cannot overflow index.
      if (index > 1000000) BadFormat();
      digits = true;
      ++i;
    }
    if (!digits) BadFormat();
    while (i < n && format[i] == ' ') ++i;
    long width = 0;
    bool left = false;
    if (i < n && format[i] == ',') {
      ++i;
      while (i < n && format[i] == ' ') ++i;
      if (i < n && format[i] == '-') {
        left = true;
        ++i;
      }
      bool widthDigits = false;
      while (i < n && format[i] >= '0' && format[i] <= '9') {
        width = width * 10 + (format[i] - '0');
        // The same per-digit limit keeps width from overflowing and also bounds the padding.
        if (width > 1000000) BadFormat();
        widthDigits = true;
        ++i;
      }
      if (!widthDigits) BadFormat();
      while (i < n && format[i] == ' ') ++i;
    }
    if (i < n && format[i] == ':') {
      // The format part runs to the closing brace; "}}" and "{{" are escapes inside it.
      ++i;
      while (true) {
        if (i >= n) BadFormat();
        if (format[i] == '}') {
          // "{0:x}}" is rejected: its two closing braces are taken as an escape, and the text then
          // ends without a closing brace.
          if (i + 1 < n && format[i + 1] == '}') {
            i += 2;
            continue;
          }
          break;
        }
        if (format[i] == '{') {
          if (i + 1 < n && format[i + 1] == '{') {
            i += 2;
            continue;
          }
          BadFormat();
        }
        ++i;
      }
    }
    if (i >= n || format[i] != '}') BadFormat();
    ++i;
    if (index >= args.size()) {
      throw FormatException(
          "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
    }
    const std::string& arg = args[index];
    // Comparing first keeps the unsigned subtraction from wrapping; an argument longer than the
    // width is appended uncut. For "{0,5}" and "abc" pad is 2 and the spaces come first; "{0,-5}"
    // puts them after.
    std::size_t pad = static_cast<std::size_t>(width) > arg.size() ? static_cast<std::size_t>(width) - arg.size() : 0;
    if (!left) out.append(pad, ' ');
    out += arg;
    if (left) out.append(pad, ' ');
  }
  return out;
}

}  // namespace VDX
