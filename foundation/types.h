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

// True for a missing text and for one made only of white space. White space is
// every Unicode space character (a full-width or no-break space counts, as it does
// for the script-side callers), decoded from UTF-8; a byte that is not valid UTF-8
// is not white space.
inline bool IsNullOrWhiteSpace(const NullableString& text) {
  if (!text) return true;
  const std::string& s = *text;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = 0;
    std::size_t len = 0;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1Fu;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0Fu;
      len = 3;
    } else {
      return false;  // no white space needs four bytes
    }
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    const bool space = (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
                       (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
                       cp == 0x205F || cp == 0x3000;
    if (!space) return false;
    i += len;
  }
  return true;
}

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string ToText(const Bytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace VDX
