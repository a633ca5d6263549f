/*
 * Enciphers bytes as a block of 32-bit words and wraps text in an envelope of header and Base64.
 * Encrypt appends the byte count as an extra word and mixes the words; Decrypt undoes the mixing
 * and uses the recovered count to reject inconsistent data and cut the padding. The other
 * overloads convert their arguments and end in these two. The envelope pair puts gzip before the
 * cipher and Base64 after it, and undoes them in reverse. Both directions need the same key, round
 * constant and header.
 */
#include "seeds/util/xxtea.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "build_settings.h"
#include "seeds/util/base64.h"
#include "seeds/util/errors.h"
#include "seeds/util/gzip.h"

namespace SolitaireSeed {

namespace {

constexpr std::uint32_t kDelta = build_settings::kXxteaDelta;

// Little-endian words of the bytes, the last one completed with zero bytes; on
// a little-endian machine that is the bytes themselves.
std::vector<std::uint32_t> ToWords(const std::uint8_t* data, std::size_t size, bool includeLength) {
  // Rounds up to whole words: 5 bytes need 2, and the length word makes it 3.
  std::size_t n = (size + 3) / 4;
  std::vector<std::uint32_t> v(includeLength ? n + 1 : n, 0);
  if constexpr (std::endian::native == std::endian::little) {
    // The bound is the size itself; spelled out so the compiler can see it.
    if (size > 0) std::memcpy(v.data(), data, std::min(size, v.size() * sizeof(std::uint32_t)));
  } else {
    // Byte i goes to word i / 4 at bit 8 * (i % 4), so byte 6 lands in word 1 shifted by 16.
    for (std::size_t i = 0; i < size; ++i) v[i >> 2] |= std::uint32_t(data[i]) << ((i & 3) << 3);
  }
  if (includeLength) v[n] = static_cast<std::uint32_t>(size);
  return v;
}

Bytes FromWords(const std::vector<std::uint32_t>& v) {
  Bytes out(v.size() * 4);
  if constexpr (std::endian::native == std::endian::little) {
    if (!out.empty()) std::memcpy(out.data(), v.data(), out.size());
  } else {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(v[i >> 2] >> ((i & 3) << 3));
  }
  return out;
}

std::vector<std::uint32_t> KeyWords(const Bytes& key) {
  std::uint8_t k[16] = {0};
  // k starts zeroed, so a short key is filled up with zeros, and bytes past the sixteenth have no
  // effect.
  if (!key.empty()) std::memcpy(k, key.data(), key.size() < 16 ? key.size() : 16);
  return ToWords(k, 16, false);
}

// Mixing term for word p from the next word y and the previous word z. e is 0 or 2, so the key
// index (p & 3) ^ e stays within 0 to 3; p = 5 with e = 2 picks key word 3. Encryption adds this
// term and decryption subtracts it, so both must pass the same values.
inline std::uint32_t MX(std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::size_t p, std::uint32_t e,
                        const std::vector<std::uint32_t>& k) {
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void EncryptWords(std::vector<std::uint32_t>& v, const std::vector<std::uint32_t>& k) {
  // v must hold at least one word, or the subtraction wraps around; the callers return early for
  // empty data.
  std::size_t n = v.size() - 1;
  if (n < 1) return;
  std::uint32_t z = v[n], y, sum = 0, e;
  // Short data gets more rounds: 2 words give 52 / 2 + 2 = 28, more than 52 words give 2.
  // DecryptWords has to compute the same number.
  std::size_t q = 52 / (n + 1) + 2;
  while (q-- > 0) {
    sum += kDelta;
    e = (sum >> 2) & 2;
    std::size_t p;
    for (p = 0; p < n; ++p) {
      y = v[p + 1];
      z = v[p] += MX(sum, y, z, p, e, k);
    }
    y = v[0];
    z = v[n] += MX(sum, y, z, p, e, k);
  }
}

void DecryptWords(std::vector<std::uint32_t>& v, const std::vector<std::uint32_t>& k) {
  std::size_t n = v.size() - 1;
  if (n < 1) return;
  std::uint32_t z, y = v[0], e;
  std::size_t q = 52 / (n + 1) + 2;
  // Starts from the sum of the last encryption round; after q subtractions it is back at 0, which
  // ends the loop. The product wraps just as the repeated additions did.
  std::uint32_t sum = static_cast<std::uint32_t>(q * kDelta);
  while (sum != 0) {
    e = (sum >> 2) & 2;
    std::size_t p;
    // Goes from the last word down, because word p was changed using an already changed word p - 1
    // and a still unchanged word p + 1.
    for (p = n; p > 0; --p) {
      z = v[p - 1];
      y = v[p] -= MX(sum, y, z, p, e, k);
    }
    z = v[n];
    y = v[0] -= MX(sum, y, z, p, e, k);
    sum -= kDelta;
  }
}

// The failure mark is nullopt, not emptiness: an empty plaintext is a present value and is passed
// on to ToText.
std::string DecodedText(const std::optional<Bytes>& bytes) {
  if (!bytes) throw ArgumentError("Decrypted data is inconsistent (wrong key or corrupt data).");
  return ToText(*bytes);
}

}  // namespace

bool XXTEA::IsVDXResEncrypt(std::string_view text) { return text.starts_with(RES_PRE); }

std::string XXTEA::VDXResDecrypt(std::string_view text) {
  if (!IsVDXResEncrypt(text)) return std::string(text);
  Bytes cipher = Base64Decode(text.substr(RES_PRE.size()));
  // Even the empty text seals to a gzip stream: no cipher bytes means a damaged envelope.
  if (cipher.empty()) throw ArgumentError("Encrypted text has an empty payload.");
  std::optional<Bytes> plain = Decrypt(cipher, std::string_view(build_settings::kResKey));
  if (!plain) throw ArgumentError("Encrypted text does not decrypt with the resource key.");
  return GZip::DecompressToText(*plain);
}

std::string XXTEA::VDXResEncrypt(std::string_view text) {
  if (IsVDXResEncrypt(text)) return std::string(text);
  Bytes zipped = GZip::Compress(text);
  return RES_PRE + Base64Encode(Encrypt(zipped, std::string_view(build_settings::kResKey)));
}

std::string XXTEA::GetResKey() { return build_settings::kResKey; }

Bytes XXTEA::Encrypt(const Bytes& data, const Bytes& key) {
  if (data.empty()) return data;
  std::vector<std::uint32_t> v = ToWords(data.data(), data.size(), true);
  EncryptWords(v, KeyWords(key));
  return FromWords(v);
}
Bytes XXTEA::Encrypt(const Bytes& data, std::string_view key) { return Encrypt(data, ToBytes(key)); }
Bytes XXTEA::Encrypt(std::string_view data, const Bytes& key) { return Encrypt(ToBytes(data), key); }
Bytes XXTEA::Encrypt(std::string_view data, std::string_view key) { return Encrypt(ToBytes(data), ToBytes(key)); }

std::string XXTEA::EncryptToBase64String(const Bytes& data, const Bytes& key) { return Base64Encode(Encrypt(data, key)); }
std::string XXTEA::EncryptToBase64String(const Bytes& data, std::string_view key) {
  return Base64Encode(Encrypt(data, key));
}
std::string XXTEA::EncryptToBase64String(std::string_view data, const Bytes& key) {
  return Base64Encode(Encrypt(data, key));
}
std::string XXTEA::EncryptToBase64String(std::string_view data, std::string_view key) {
  return Base64Encode(Encrypt(data, key));
}

std::optional<Bytes> XXTEA::Decrypt(const Bytes& data, const Bytes& key) {
  if (data.empty()) return data;
  std::vector<std::uint32_t> v = ToWords(data.data(), data.size(), false);
  DecryptWords(v, KeyWords(key));
  const long long words = static_cast<long long>(v.size());
  const long long count = v.back();
  // Of w words one is the length, so the data fills the other w - 1 with at most 3 bytes of
  // padding. For w = 3 the count must lie between 5 and 8.
  if (count < 4 * words - 7 || count > 4 * words - 4) return std::nullopt;
  Bytes out = FromWords(v);
  // Cuts off the length word and the zero padding together.
  out.resize(static_cast<std::size_t>(count));
  return out;
}
std::optional<Bytes> XXTEA::Decrypt(const Bytes& data, std::string_view key) { return Decrypt(data, ToBytes(key)); }

std::optional<Bytes> XXTEA::DecryptBase64String(std::string_view data, const Bytes& key) {
  return Decrypt(Base64Decode(data), key);
}
std::optional<Bytes> XXTEA::DecryptBase64String(std::string_view data, std::string_view key) {
  return Decrypt(Base64Decode(data), ToBytes(key));
}

std::string XXTEA::DecryptToString(const Bytes& data, const Bytes& key) { return DecodedText(Decrypt(data, key)); }
std::string XXTEA::DecryptToString(const Bytes& data, std::string_view key) { return DecodedText(Decrypt(data, key)); }
std::string XXTEA::DecryptBase64StringToString(std::string_view data, const Bytes& key) {
  return DecodedText(DecryptBase64String(data, key));
}
std::string XXTEA::DecryptBase64StringToString(std::string_view data, std::string_view key) {
  return DecodedText(DecryptBase64String(data, key));
}

}  // namespace SolitaireSeed
