// The resource cipher (a Block TEA variant on 32-bit words with the byte count
// stored as a last word) and the "JIAMI" envelope of encrypted text resources.
//
// Text data and keys are taken as their UTF-8 bytes. Keys are fixed to 16 bytes:
// shorter ones are padded with zero bytes, longer ones cut.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/types.h"

namespace VDX {

class XXTEA {
 public:
  // The envelope header.
  static inline const std::string RES_PRE = "JIAMI";
  // Round constant of the cipher (a build setting shared with the packaging tools).
  static const std::uint32_t delta;

  static Bytes Encrypt(const Bytes& data, const Bytes& key);
  static Bytes Encrypt(const Bytes& data, std::string_view key);
  static Bytes Encrypt(std::string_view data, const Bytes& key);
  static Bytes Encrypt(std::string_view data, std::string_view key);

  static std::string EncryptToBase64String(const Bytes& data, const Bytes& key);
  static std::string EncryptToBase64String(const Bytes& data, std::string_view key);
  static std::string EncryptToBase64String(std::string_view data, const Bytes& key);
  static std::string EncryptToBase64String(std::string_view data, std::string_view key);

  // Null when the stored length does not fit the data (wrong key or damaged
  // data); never throws. Empty data is returned unchanged.
  static std::optional<Bytes> Decrypt(const Bytes& data, const Bytes& key);
  static std::optional<Bytes> Decrypt(const Bytes& data, std::string_view key);
  // Throws FormatException for text that is not Base64.
  static std::optional<Bytes> DecryptBase64String(std::string_view data, const Bytes& key);
  static std::optional<Bytes> DecryptBase64String(std::string_view data, std::string_view key);

  // Text of the decrypted bytes; throws FormatException where Decrypt gives null.
  static std::string DecryptToString(const Bytes& data, const Bytes& key);
  static std::string DecryptToString(const Bytes& data, std::string_view key);
  static std::string DecryptBase64StringToString(std::string_view data, const Bytes& key);
  static std::string DecryptBase64StringToString(std::string_view data, std::string_view key);

  static std::string LuaEncryptString(std::string_view data, std::string_view key) {
    return EncryptToBase64String(data, key);
  }
  static std::string LuaDecryptString(std::string_view data, std::string_view key) {
    return DecryptBase64StringToString(data, key);
  }

  // ---- the envelope: RES_PRE + Base64(Encrypt(gzip(text), resource key)) ----
  static bool IsVDXResEncrypt(std::string_view data);
  // A text that already has the header is returned unchanged.
  static std::string VDXResEncrypt(std::string_view data);
  // A text without the header is returned unchanged. Throws FormatException when
  // the envelope does not decode, decrypt or decompress.
  static std::string VDXResDecrypt(std::string_view data);
  // The resource key (a build setting). Never log it.
  static std::string GetResKey();

  // In-place word operations (n >= 2 words; fewer are left unchanged).
  static void EncryptWords(std::uint32_t* v, std::size_t n, const std::uint32_t k[4]);
  static void DecryptWords(std::uint32_t* v, std::size_t n, const std::uint32_t k[4]);
};

}  // namespace VDX
