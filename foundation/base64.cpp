/*
 * Converts bytes to Base64 text and back with OpenSSL's block routines, slicing the input because
 * they take int lengths. Encoding cuts at whole 3-byte groups and decoding at whole 4-character
 * groups, so padding can occur only in the last slice. Decode drops white space and checks length
 * and alphabet itself before OpenSSL sees the text.
 */
#include "foundation/base64.h"

#include <openssl/evp.h>

#include "foundation/exception.h"

namespace VDX {

std::string Base64::Encode(const std::uint8_t* data, std::size_t size) {
  // Each started group of 3 bytes gives 4 characters: 4 bytes need 4 * ((4 + 2) / 3) = 8.
  std::string out(4 * ((size + 2) / 3), '\0');
  if (size == 0) return out;
  // EVP_EncodeBlock takes an int length: encode in large slices of whole triples.
  constexpr std::size_t kSlice = 3u * (1u << 28);
  std::size_t written = 0;
  for (std::size_t off = 0; off < size; off += kSlice) {
    std::size_t len = std::min(kSlice, size - off);
    // EVP_EncodeBlock also writes a NUL after its output; the next slice overwrites it, and the
    // last one lands on the string's own terminator.
    written += static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                        data + off, static_cast<int>(len)));
  }
  out.resize(written);
  return out;
}

namespace {

[[noreturn]] void BadBase64() {
  throw FormatException("The input is not a valid Base-64 string.");
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsAlphabet(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

Bytes Base64::Decode(std::string_view text) {
  std::string clean;
  bool hasSpace = false;
  for (char c : text) {
    if (IsSpace(c)) {
      hasSpace = true;
      break;
    }
  }
  if (hasSpace) {
    clean.reserve(text.size());
    for (char c : text)
      if (!IsSpace(c)) clean += c;
    text = clean;
  }
  if (text.size() % 4 != 0) BadBase64();
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=') ++pad;
  // "AA=A" counts one pad here, so the loop below still meets the "=" at index 2 and rejects it.
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
  // Only the last two characters may be padding; everything else is the alphabet.
  for (std::size_t i = 0; i + pad < text.size(); ++i)
    if (!IsAlphabet(static_cast<unsigned char>(text[i]))) BadBase64();
  Bytes out(text.size() / 4 * 3);
  constexpr std::size_t kSlice = 4u * (1u << 28);
  std::size_t written = 0;
  for (std::size_t off = 0; off < text.size(); off += kSlice) {
    std::size_t len = std::min(kSlice, text.size() - off);
    int n = EVP_DecodeBlock(out.data() + written, reinterpret_cast<const unsigned char*>(text.data() + off),
                            static_cast<int>(len));
    if (n < 0) BadBase64();
    written += static_cast<std::size_t>(n);
  }
  // EVP_DecodeBlock returns padding as zero bytes: "QQ==" gives 3 bytes, and taking off pad = 2
  // leaves the single byte 'A'.
  out.resize(written - pad);
  return out;
}

}  // namespace VDX
