/*
 * Separated text is turned into lists of strings or numbers, and MD5 digests are made and
 * compared. The number lists pass through SplitString first and then through a strict parser for
 * each piece, so one bad piece throws and no partial list is returned. Null or blank text is
 * filtered out before the optional is read.
 */
#include "foundation/string_tools.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "foundation/exception.h"

namespace {

bool IsSpace(unsigned char c) { return std::isspace(c) != 0; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && IsSpace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Parses a whole piece: " +5 " gives 5, while "5a" and a lone "+" throw.
std::int32_t ParseInt(std::string_view piece) {
  std::string_view t = Trim(piece);
  // One optional sign: from_chars takes '-' itself, so "+-5" must not get through.
  if (!t.empty() && t.front() == '+') {
    t.remove_prefix(1);
    if (!t.empty() && t.front() == '-') t = {};
  }
  std::int32_t value = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // Tested before the format check, so too many digits followed by other characters are reported
  // as a range error.
  if (ec == std::errc::result_out_of_range)
    throw VDX::FormatException("Value was either too large or too small for an Int32: '" + std::string(piece) + "'");
  if (t.empty() || ec != std::errc() || p != t.data() + t.size())
    throw VDX::FormatException("Input string was not in a correct format: '" + std::string(piece) + "'");
  return value;
}

float ParseFloat(std::string_view piece) {
  // The copy supplies the terminating NUL that strtof needs and a string_view does not promise.
  std::string t(Trim(piece));
  // Decimal numbers only: strtof would also read hexadecimal ("0x10" as 16).
  if (t.empty() || t.find_first_of("xX") != std::string::npos)
    throw VDX::FormatException("Input string was not in a correct format: '" + std::string(piece) + "'");
  // strtof in the "C" locale of this process: '.' is the decimal point.
  char* end = nullptr;
  float value = std::strtof(t.c_str(), &end);
  if (end != t.c_str() + t.size())
    throw VDX::FormatException("Input string was not in a correct format: '" + std::string(piece) + "'");
  return value;
}

}  // namespace

bool StringTools::isNull(const VDX::NullableString& str) {
  return VDX::IsNullOrWhiteSpace(str);
}

std::vector<std::string> StringTools::SplitString(std::string_view str, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // An end of text sets start to size + 1, which ends the loop. For ",a,,b," the pieces are "a"
  // and "b".
  while (start <= str.size()) {
    std::size_t end = str.find(separator, start);
    if (end == std::string_view::npos) end = str.size();
    if (end > start) out.emplace_back(str.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::vector<std::int32_t> StringTools::SplitInt(const VDX::NullableString& str, char separator) {
  std::vector<std::int32_t> out;
  if (isNull(str)) return out;
  // SplitString drops empty pieces but not blank ones, so "1,,2" gives two numbers while "1, ,2"
  // throws.
  for (const std::string& piece : SplitString(*str, separator)) out.push_back(ParseInt(piece));
  return out;
}

std::vector<float> StringTools::SplitFloat(const VDX::NullableString& str, char separator) {
  std::vector<float> out;
  if (isNull(str)) return out;
  for (const std::string& piece : SplitString(*str, separator)) out.push_back(ParseFloat(piece));
  return out;
}

std::string StringTools::Md5(const VDX::NullableString& value) {
  if (!value || value->empty()) return {};
  return VDX::MD5::Hex(*value);
}

// Unlike Md5, an empty input is hashed here too, with the hasher the caller supplies.
std::string StringTools::GetMd5Hash(VDX::Md5Hasher& md5, std::string_view input) {
  return VDX::MD5::FormatMD5(md5.ComputeHash(input));
}

bool StringTools::VerifyMd5Hash(VDX::Md5Hasher& md5, std::string_view input, std::string_view hash) {
  std::string digest = GetMd5Hash(md5, input);
  // Equal lengths keep hash[i] in range in the loop below.
  if (digest.size() != hash.size()) return false;
  for (std::size_t i = 0; i < digest.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(digest[i])) != std::tolower(static_cast<unsigned char>(hash[i])))
      return false;
  return true;
}
