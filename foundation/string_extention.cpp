/*
 * Text is treated as bytes here: methods build and return new strings, keep no state between calls
 * and can be used in any order. The local Trim, which strips space, tab, carriage return and line
 * feed, decides what counts as empty for the CSV, last-word and number methods. Parsing failures
 * come back as the caller's fallback instead of an exception.
 */
#include "foundation/string_extention.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace VDX {

namespace {
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  // No second npos test is needed: b found a character to keep, so this search finds one too.
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}
// The cast matters because isupper is undefined for a negative char, which UTF-8 bytes can be.
bool Upper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool Lower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
}  // namespace

bool StringExtention::IsTrimNotNullAndEmpty(const std::string& s) { return !Trim(s).empty(); }

// Empty pieces are kept, so "a,,b" gives "a", "", "b" and an empty text gives one empty piece.
std::vector<std::string> StringExtention::Split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string::size_type start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

std::string StringExtention::UppercaseFirst(const std::string& s) {
  std::string out = s;
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

std::string StringExtention::LowercaseFirst(const std::string& s) {
  std::string out = s;
  if (!out.empty()) out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  return out;
}

std::string StringExtention::ToUnixLineEndings(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out.push_back('\n');
      // Skipping the line feed of a pair makes "\r\n" one line end, while "\r\r\n" still gives
      // two.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Values are not quoted, so one that contains a comma comes back from ArrayFromCSV as two.
std::string StringExtention::ToCSV(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) {
    const std::string t = Trim(v);
    if (t.empty()) continue;
    if (!out.empty()) out += ", ";
    out += t;
  }
  return out;
}

std::vector<std::string> StringExtention::ArrayFromCSV(const std::string& text) {
  std::vector<std::string> out = Split(text, ',');
  for (std::string& piece : out) piece = Trim(piece);
  return out;
}

std::string StringExtention::ToSpacedCamelCase(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (i > 0 && Upper(c) && s[i - 1] != ' ') {
      const bool afterLower = Lower(s[i - 1]);
      // Splits before the last capital of a run when a lower-case letter follows: in "HTTPName"
      // the N is preceded by P and followed by a, so the space goes before N.
      const bool endOfAcronym = Upper(s[i - 1]) && i + 1 < s.size() && Lower(s[i + 1]);
      if (afterLower || endOfAcronym) out.push_back(' ');
    }
    out.push_back(c);
  }
  return out;
}

std::string StringExtention::LastWord(const std::string& s) {
  const std::string t = Trim(s);
  const auto space = t.rfind(' ');
  return space == std::string::npos ? t : t.substr(space + 1);
}

int StringExtention::ToInt(const std::string& s, int fallback) {
  const std::string t = Trim(s);
  int v = 0;
  // from_chars takes no leading '+', so "+5" gives the fallback, as do "12a" and a value outside
  // int.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && end == t.data() + t.size() && !t.empty() ? v : fallback;
}

float StringExtention::ToFloat(const std::string& s, float fallback) {
  const std::string t = Trim(s);
  if (t.empty()) return fallback;
  char* end = nullptr;
  const float v = std::strtof(t.c_str(), &end);
  return end == t.c_str() + t.size() ? v : fallback;
}

bool StringExtention::HasChinese(const std::string& s) {
  // Decode UTF-8 three-byte sequences (the range lies there).
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if ((b0 & 0xF0) != 0xE0) continue;
    const auto b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
    if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) continue;
    const unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    if (cp >= 0x4E00 && cp <= 0x9FA5) return true;
  }
  return false;
}

std::string StringExtention::RemoveString(const std::string& s, const std::vector<std::string>& targets) {
  std::string out = s;
  for (const std::string& t : targets) {
    if (t.empty()) continue;
    // The search resumes at the cut, so text joined across it is not matched again: removing "ab"
    // from "aabb" leaves "ab".
    for (auto at = out.find(t); at != std::string::npos; at = out.find(t, at)) out.erase(at, t.size());
  }
  return out;
}

}  // namespace VDX
