// gzip streams (RFC 1952) of bytes and of Base64 text.
#pragma once
#include <string>
#include <string_view>

#include "seeds/util/bytes.h"

namespace SolitaireSeed {

class GZip {
 public:
  static Bytes Compress(const Bytes& bytes);
  static Bytes Compress(std::string_view bytes);
  // Throws SeedError on data that is not a complete gzip stream.
  static Bytes Decompress(const Bytes& bytes);
  static Bytes Decompress(std::string_view bytes);
  // The same, straight into a text (no copy from bytes).
  static std::string DecompressToText(const Bytes& bytes);
  // "" for empty input; else Base64 of the gzip of the UTF-8 bytes.
  static std::string CompressString(std::string_view text);
  // "" for empty input; else the text of the gunzip of the Base64-decoded input.
  static std::string DecompressString(std::string_view text);
};

}  // namespace SolitaireSeed
