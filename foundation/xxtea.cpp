/*
 * Encrypts and decrypts byte strings as arrays of 32-bit words, and seals text resources in an
 * envelope. The public overloads reduce data and key to bytes, fix the key to four words and meet
 * in one raw routine for each direction. Encryption appends the byte count as a last word before
 * the in-place rounds; decryption runs the rounds backwards and uses that word to check the result
 * and cut the padding. The envelope compresses before encrypting and encodes as Base64 afterwards,
 * and opening undoes these steps in reverse order.
 */
#include "foundation/xxtea.h"

#include <bit>
#include <cstring>

#include "build_settings.h"
#include "foundation/base64.h"
#include "foundation/exception.h"
#include "foundation/gzip.h"

namespace VDX {

// Both directions build their running sum from this value, so data encrypted under one constant
// does not decrypt under another.
const std::uint32_t XXTEA::delta = build_settings::kXxteaDelta;

namespace {

using Words = std::vector<std::uint32_t>;

// Little-endian words of the bytes, the last one completed with zero bytes.
Words ToWords(const std::uint8_t* data, std::size_t size, bool includeLength) {
  // Rounds up to whole words: 5 bytes take 2 words, or 3 with the length word.
  std::size_t n = (size + 3) / 4;
  Words v(includeLength ? n + 1 : n, 0);
  // The copy and the shifts below give the same word values, so the cipher output does not depend
  // on the machine's byte order.
  if constexpr (std::endian::native == std::endian::little) {
    if (size > 0) std::memcpy(v.data(), data, std::min(size, n * 4));
  } else {
    for (std::size_t i = 0; i < size; ++i) v[i >> 2] |= static_cast<std::uint32_t>(data[i]) << ((i & 3) << 3);
  }
  if (includeLength) v[n] = static_cast<std::uint32_t>(size);
  return v;
}

// count must not exceed four times the number of words, since neither branch checks it.
Bytes WordsToBytes(const Words& v, std::size_t count) {
  Bytes out(count);
  if constexpr (std::endian::native == std::endian::little) {
    if (count > 0) std::memcpy(out.data(), v.data(), count);
  } else {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(v[i >> 2] >> ((i & 3) << 3));
  }
  return out;
}

struct Key {
  std::uint32_t k[4];
};

// The key "abc" becomes the words 0x00636261, 0, 0, 0.
Key FixKey(const std::uint8_t* key, std::size_t size) {
  std::uint8_t fixed[16] = {};
  if (size > 0) std::memcpy(fixed, key, std::min<std::size_t>(size, 16));
  Key out{};
  for (int i = 0; i < 16; ++i) out.k[i >> 2] |= static_cast<std::uint32_t>(fixed[i]) << ((i & 3) << 3);
  return out;
}

Key FixKey(const Bytes& key) { return FixKey(key.data(), key.size()); }
Key FixKey(std::string_view key) { return FixKey(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()); }

const std::uint8_t* Ptr(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Mixes a word's two neighbours with the round sum and a key word. e is 0 or 2, so the key index
// stays within 0 to 3: p = 3 with e = 2 picks k[1]. Encryption and decryption must pass identical
// arguments for the same step, or the subtraction does not cancel the addition.
inline std::uint32_t MX(std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::size_t p, std::uint32_t e,
                        const std::uint32_t k[4]) {
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

Bytes EncryptRaw(const std::uint8_t* data, std::size_t size, const Key& key) {
  if (size == 0) return {};
  // With the length word even one byte makes two words, the least that EncryptWords works on. Five
  // bytes therefore give 12 bytes of cipher data.
  Words v = ToWords(data, size, true);
  XXTEA::EncryptWords(v.data(), v.size(), key.k);
  return WordsToBytes(v, v.size() * 4);
}

std::optional<Bytes> DecryptRaw(const std::uint8_t* data, std::size_t size, const Key& key) {
  if (size == 0) return Bytes{};
  Words v = ToWords(data, size, false);
  XXTEA::DecryptWords(v.data(), v.size(), key.k);
  // The last word is the plain byte count; it must fit the words before it.
  const std::uint64_t n = static_cast<std::uint64_t>(v.size()) * 4 - 4;
  const std::uint64_t m = v.back();
  // The count may fall short of the word space by 3 padding bytes at most. For 12 cipher bytes n
  // is 8, so 5 to 8 pass while 4 and 9 are refused. The 64-bit type keeps m + 3 from wrapping.
  if (m + 3 < n || m > n) return std::nullopt;
  return WordsToBytes(v, static_cast<std::size_t>(m));
}

std::string DecryptedText(std::optional<Bytes> plain) {
  if (!plain) throw FormatException("XXTEA: the data does not decrypt with this key");
  return ToText(*plain);
}

}  // namespace

void XXTEA::EncryptWords(std::uint32_t* v, std::size_t count, const std::uint32_t k[4]) {
  if (count < 2) return;
  const std::size_t n = count - 1;
  std::uint32_t z = v[n], y, sum = 0;
  // Short data gets more rounds: 2 words take 28, and 53 or more take 2. DecryptWords must compute
  // the same number.
  std::size_t rounds = 52 / count + 2;
  while (rounds-- > 0) {
    sum += delta;
    const std::uint32_t e = (sum >> 2) & 2;
    std::size_t p;
    for (p = 0; p < n; ++p) {
      y = v[p + 1];
      // z carries the word just changed into the next step, while y is the right neighbour before
      // its change in this round. The last word wraps round and uses the new v[0].
      z = v[p] += MX(sum, y, z, p, e, k);
    }
    y = v[0];
    z = v[n] += MX(sum, y, z, p, e, k);
  }
}

void XXTEA::DecryptWords(std::uint32_t* v, std::size_t count, const std::uint32_t k[4]) {
  if (count < 2) return;
  const std::size_t n = count - 1;
  const std::uint32_t rounds = static_cast<std::uint32_t>(52 / count + 2);
  // Starts from the sum that encryption ended with; both wrap modulo 2^32 alike.
  std::uint32_t z, y = v[0], sum = rounds * delta;
  // Counted rounds rather than "until sum is 0": the same for every constant
  // whose multiples do not wrap to 0 early, and never endless for those that do.
  for (std::uint32_t r = 0; r < rounds; ++r) {
    const std::uint32_t e = (sum >> 2) & 2;
    std::size_t p;
    // Must run from the last word down. At each step the right neighbour is then back to its
    // earlier value and the left one is still encrypted, just as they were when this word was
    // encrypted.
    for (p = n; p > 0; --p) {
      z = v[p - 1];
      y = v[p] -= MX(sum, y, z, p, e, k);
    }
    z = v[n];
    y = v[0] -= MX(sum, y, z, p, e, k);
    sum -= delta;
  }
}

// The overloads differ only in how they reach the bytes, so equal bytes give equal output
// whichever types the caller passes.
Bytes XXTEA::Encrypt(const Bytes& data, const Bytes& key) { return EncryptRaw(data.data(), data.size(), FixKey(key)); }
Bytes XXTEA::Encrypt(const Bytes& data, std::string_view key) {
  return EncryptRaw(data.data(), data.size(), FixKey(key));
}
Bytes XXTEA::Encrypt(std::string_view data, const Bytes& key) {
  return EncryptRaw(Ptr(data), data.size(), FixKey(key));
}
Bytes XXTEA::Encrypt(std::string_view data, std::string_view key) {
  return EncryptRaw(Ptr(data), data.size(), FixKey(key));
}

std::string XXTEA::EncryptToBase64String(const Bytes& data, const Bytes& key) { return Base64::Encode(Encrypt(data, key)); }
std::string XXTEA::EncryptToBase64String(const Bytes& data, std::string_view key) {
  return Base64::Encode(Encrypt(data, key));
}
std::string XXTEA::EncryptToBase64String(std::string_view data, const Bytes& key) {
  return Base64::Encode(Encrypt(data, key));
}
std::string XXTEA::EncryptToBase64String(std::string_view data, std::string_view key) {
  return Base64::Encode(Encrypt(data, key));
}

std::optional<Bytes> XXTEA::Decrypt(const Bytes& data, const Bytes& key) {
  return DecryptRaw(data.data(), data.size(), FixKey(key));
}
std::optional<Bytes> XXTEA::Decrypt(const Bytes& data, std::string_view key) {
  return DecryptRaw(data.data(), data.size(), FixKey(key));
}
std::optional<Bytes> XXTEA::DecryptBase64String(std::string_view data, const Bytes& key) {
  return Decrypt(Base64::Decode(data), key);
}
std::optional<Bytes> XXTEA::DecryptBase64String(std::string_view data, std::string_view key) {
  return Decrypt(Base64::Decode(data), key);
}

std::string XXTEA::DecryptToString(const Bytes& data, const Bytes& key) { return DecryptedText(Decrypt(data, key)); }
std::string XXTEA::DecryptToString(const Bytes& data, std::string_view key) {
  return DecryptedText(Decrypt(data, key));
}
std::string XXTEA::DecryptBase64StringToString(std::string_view data, const Bytes& key) {
  return DecryptedText(DecryptBase64String(data, key));
}
std::string XXTEA::DecryptBase64StringToString(std::string_view data, std::string_view key) {
  return DecryptedText(DecryptBase64String(data, key));
}

bool XXTEA::IsVDXResEncrypt(std::string_view data) { return data.starts_with(RES_PRE); }

std::string XXTEA::GetResKey() { return build_settings::kResKey; }

std::string XXTEA::VDXResEncrypt(std::string_view data) {
  // Makes sealing repeatable: a second call on sealed text adds no further layer.
  if (IsVDXResEncrypt(data)) return std::string(data);
  // Compression has to come first, because cipher output has hardly any redundancy left to remove.
  Bytes packed = GZip::Compress(data);
  return RES_PRE + Base64::Encode(EncryptRaw(packed.data(), packed.size(), FixKey(std::string_view(build_settings::kResKey))));
}

std::string XXTEA::VDXResDecrypt(std::string_view data) {
  if (!IsVDXResEncrypt(data)) return std::string(data);
  Bytes cipher = Base64::Decode(data.substr(RES_PRE.size()));
  // Even the empty text seals to a gzip stream: no cipher bytes means a damaged envelope.
  if (cipher.empty()) throw FormatException("JIAMI envelope: the payload is empty");
  std::optional<Bytes> packed =
      DecryptRaw(cipher.data(), cipher.size(), FixKey(std::string_view(build_settings::kResKey)));
  // The length check catches most wrong keys but not every one; data that slips through still has
  // to inflate as gzip below.
  if (!packed) throw FormatException("JIAMI envelope: the data does not decrypt with the resource key");
  return GZip::DecompressToText(packed->data(), packed->size());
}

}  // namespace VDX
