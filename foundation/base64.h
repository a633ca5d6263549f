// Standard Base64 (A-Z a-z 0-9 + /, "=" padding, no line breaks).
#pragma once
#include <string>
#include <string_view>

#include "foundation/types.h"

namespace VDX {

class Base64 {
 public:
  static std::string Encode(const std::uint8_t* data, std::size_t size);
  static std::string Encode(const Bytes& data) { return Encode(data.data(), data.size()); }
  static std::string Encode(std::string_view data) {
    return Encode(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  }
  // Accepts white space between characters, as the usual decoders do; throws
  // FormatException for anything else that is not Base64.
  static Bytes Decode(std::string_view text);
};

}  // namespace VDX
