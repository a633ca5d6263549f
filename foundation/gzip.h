// gzip (RFC 1952) of bytes and texts.
#pragma once
#include <string>
#include <string_view>

#include "foundation/types.h"

namespace VDX {

class GZip {
 public:
  // One gzip stream at the default compression level.
  static Bytes Compress(const Bytes& data);
  static Bytes Compress(std::string_view data);
  // Inflates one gzip stream. Throws FormatException for data that is not a
  // complete gzip stream.
  static Bytes Decompress(const Bytes& data);
  static Bytes Decompress(const std::uint8_t* data, std::size_t size);
  // The same, straight into a text (no copy from bytes).
  static std::string DecompressToText(const std::uint8_t* data, std::size_t size);
  // Empty text for null or empty input; else Base64 of Compress of the UTF-8 text.
  static std::string CompressString(const NullableString& text);
  // Empty text for null or empty input; else the text of Decompress of the
  // Base64-decoded input. Throws FormatException for bad Base64 or gzip.
  static std::string DecompressString(const NullableString& text);
};

}  // namespace VDX
