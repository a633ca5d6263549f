// Text helpers of the framework's extension kit.
#pragma once
#include <string>
#include <vector>

namespace VDX {

class StringExtention {
 public:
  static bool IsNullOrEmpty(const std::string& s) { return s.empty(); }
  static bool IsNotNullAndEmpty(const std::string& s) { return !s.empty(); }
  // Not empty once trimmed.
  static bool IsTrimNotNullAndEmpty(const std::string& s);
  static std::vector<std::string> Split(const std::string& text, char separator);
  static std::string UppercaseFirst(const std::string& s);
  static std::string LowercaseFirst(const std::string& s);
  // "\r\n" and "\r" become "\n".
  static std::string ToUnixLineEndings(const std::string& s);
  // Empty values dropped, the others trimmed and joined with ", ".
  static std::string ToCSV(const std::vector<std::string>& values);
  // Split at "," and each piece trimmed.
  static std::vector<std::string> ArrayFromCSV(const std::string& text);
  // "MyHTTPName" -> "My HTTP Name", "helloWorld" -> "hello World".
  static std::string ToSpacedCamelCase(const std::string& s);
  static std::string Append(const std::string& s, const std::string& tail) { return s + tail; }
  static std::string AddPrefix(const std::string& s, const std::string& prefix) { return prefix + s; }
  // The last space-separated word.
  static std::string LastWord(const std::string& s);
  // The number, or `fallback` when the whole text is not one.
  static int ToInt(const std::string& s, int fallback = 0);
  static float ToFloat(const std::string& s, float fallback = 0);
  // Any character in U+4E00..U+9FA5 (UTF-8 text).
  static bool HasChinese(const std::string& s);
  static bool HasSpace(const std::string& s) { return s.find(' ') != std::string::npos; }
  // Every occurrence of every target removed.
  static std::string RemoveString(const std::string& s, const std::vector<std::string>& targets);
};

}  // namespace VDX
