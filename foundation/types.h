// Small vocabulary types of the foundation layer.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VDX {

// Raw bytes (file contents, cipher data, digests).
using Bytes = std::vector<std::uint8_t>;

// A text that may be absent. Several operations treat a missing text differently
// from an empty one (MD5 of "" is a digest, of nothing is nothing), so the two are
// kept apart in the signatures.
using NullableString = std::optional<std::string>;

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string ToText(const Bytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace VDX
