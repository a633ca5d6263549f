/*
 * Converts bytes to Base64 text and back, treating three bytes and four letters as one 24-bit
 * value. Both directions share one alphabet string, which the decoder turns into a reverse table.
 * Decoding drops white space, checks the length, counts the padding, and then handles the last
 * group apart from the others, since padding may stand only there.
 */
#include "seeds/util/base64.h"

#include <array>
#include <cstdint>

#include "seeds/util/errors.h"

namespace SolitaireSeed {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::string Base64Encode(const std::uint8_t* data, std::size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    std::uint32_t v = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two left-over bytes are extended with zero bits and "=" fills the group: the byte 0x4D
  // gives the values 19 and 16, so "TQ==". When the size is a multiple of three, neither branch
  // runs.
  if (size - i == 1) {
    std::uint32_t v = std::uint32_t(data[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (size - i == 2) {
    std::uint32_t v = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

Bytes Base64Decode(std::string_view text) {
  std::string clean;
  if (text.find_first_of(" \t\r\n") != std::string_view::npos) {
    clean.reserve(text.size());
    for (char c : text) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      clean += c;
    }
    // The view now points into clean, which is declared outside this block so that it outlives the
    // decoding below.
    text = clean;
  }
  if (text.size() % 4 != 0) throw FormatError("The input is not a valid Base-64 string (bad length).");
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=') ++pad;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
  // One table look-up per character; a negative entry is no alphabet letter.
  static const auto kValues = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return t;
  }();
  Bytes out(text.size() / 4 * 3);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t body = text.empty() ? 0 : text.size() - 4;  // the last group may hold padding
  std::size_t o = 0;
  for (std::size_t i = 0; i < body; i += 4, o += 3) {
    const int a = kValues[in[i]], b = kValues[in[i + 1]], c = kValues[in[i + 2]], d = kValues[in[i + 3]];
    // A character outside the alphabet maps to -1, which has all bits set, so one bad character
    // makes the whole OR negative.
    if ((a | b | c | d) < 0) throw FormatError("The input is not a valid Base-64 string (bad character).");
    const std::uint32_t w = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | d;
    out[o] = static_cast<std::uint8_t>(w >> 16);
    out[o + 1] = static_cast<std::uint8_t>(w >> 8);
    out[o + 2] = static_cast<std::uint8_t>(w);
  }
  if (!text.empty()) {
    int v[4];
    for (int k = 0; k < 4; ++k) {
      const unsigned char c = in[body + k];
      // "=" counts as zero bits only in the last pad places: "AB=C" has pad 1, so its third
      // character is rejected.
      if (c == '=' && k >= 4 - static_cast<int>(pad)) {
        v[k] = 0;
        continue;
      }
      v[k] = kValues[c];
      if (v[k] < 0) throw FormatError("The input is not a valid Base-64 string (bad character).");
    }
    const std::uint32_t w = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) | (std::uint32_t(v[2]) << 6) | v[3];
    out[o++] = static_cast<std::uint8_t>(w >> 16);
    if (pad < 2) out[o++] = static_cast<std::uint8_t>(w >> 8);
    if (pad < 1) out[o++] = static_cast<std::uint8_t>(w);
  }
  // The buffer was sized for full groups: "TQ==" reserves three bytes and keeps one.
  out.resize(o);
  return out;
}

}  // namespace SolitaireSeed
