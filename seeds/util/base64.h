// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
#pragma once
#include <string>
#include <string_view>

#include "seeds/util/bytes.h"

namespace SolitaireSeed {

std::string Base64Encode(const std::uint8_t* data, std::size_t size);
inline std::string Base64Encode(const Bytes& bytes) { return Base64Encode(bytes.data(), bytes.size()); }
// White space is skipped; any other character outside the alphabet, a bad length
// or misplaced padding throws FormatError.
Bytes Base64Decode(std::string_view text);

}  // namespace SolitaireSeed
