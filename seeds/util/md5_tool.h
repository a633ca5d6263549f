// MD5 digests as 32 lower-case hexadecimal digits.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "seeds/util/bytes.h"

namespace SolitaireSeed {

class MD5Tool {
 public:
  // Any failure (a missing file included) is logged as an exception; nullopt.
  static std::optional<std::string> BuildFileMd5(const std::string& path);
  // nullopt for an empty array.
  static std::optional<std::string> BuildBytesMd5(const Bytes& bytes);
  // The digest of the UTF-8 bytes; "" gives the digest of no bytes.
  static std::string GetStringMd5(std::string_view text);
  static std::string FormatMD5(const Bytes& bytes);
  static std::string FormatMD5(const std::uint8_t* data, std::size_t size);
};

}  // namespace SolitaireSeed
