// Text splitting, number lists and digests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/md5.h"
#include "foundation/types.h"

class StringTools {
 public:
  // True for null, empty or white-space-only text.
  static bool isNull(const VDX::NullableString& str);
  // The pieces between separator characters; empty pieces are dropped.
  static std::vector<std::string> SplitString(std::string_view str, char separator);
  // Empty for null, empty or white-space text; each non-empty piece parsed (white
  // space around a number allowed). Throws VDX::FormatException for a piece that
  // is not a number or does not fit.
  static std::vector<std::int32_t> SplitInt(const VDX::NullableString& str, char separator);
  static std::vector<float> SplitFloat(const VDX::NullableString& str, char separator);
  // Empty text for null or empty input; else the hexadecimal MD5 of the text.
  static std::string Md5(const VDX::NullableString& value);
  static std::string GetMd5Hash(VDX::Md5Hasher& md5, std::string_view input);
  // Whether the digest of input equals hash, ignoring letter case.
  static bool VerifyMd5Hash(VDX::Md5Hasher& md5, std::string_view input, std::string_view hash);
};
