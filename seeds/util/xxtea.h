// The seed package's copy of the resource cipher and of the "JIAMI" text
// envelope (Base64 of the enciphered gzip of the UTF-8 text). The key and the
// round constant come from the build; they are never logged.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "seeds/util/bytes.h"

namespace SolitaireSeed {

class XXTEA {
 public:
  // Header of the encrypted text form; the scripts may change it.
  static inline std::string RES_PRE = "JIAMI";

  // Envelope operations with the build's resource key.
  static bool IsVDXResEncrypt(std::string_view text);
  // Text without the header comes back unchanged. Bad Base64, a failed length
  // check or corrupt gzip data throw.
  static std::string VDXResDecrypt(std::string_view text);
  // Text that already has the header comes back unchanged.
  static std::string VDXResEncrypt(std::string_view text);
  static std::string GetResKey();

  // The cipher. Text data and text keys are used as their UTF-8 bytes; keys are
  // cut or zero-extended to 16 bytes.
  static Bytes Encrypt(const Bytes& data, const Bytes& key);
  static Bytes Encrypt(const Bytes& data, std::string_view key);
  static Bytes Encrypt(std::string_view data, const Bytes& key);
  static Bytes Encrypt(std::string_view data, std::string_view key);
  static std::string EncryptToBase64String(const Bytes& data, const Bytes& key);
  static std::string EncryptToBase64String(const Bytes& data, std::string_view key);
  static std::string EncryptToBase64String(std::string_view data, const Bytes& key);
  static std::string EncryptToBase64String(std::string_view data, std::string_view key);

  // Empty data comes back empty; nullopt when the stored length is inconsistent
  // (a wrong key usually ends here). Never throws.
  static std::optional<Bytes> Decrypt(const Bytes& data, const Bytes& key);
  static std::optional<Bytes> Decrypt(const Bytes& data, std::string_view key);
  // Throws FormatError on bad Base64.
  static std::optional<Bytes> DecryptBase64String(std::string_view data, const Bytes& key);
  static std::optional<Bytes> DecryptBase64String(std::string_view data, std::string_view key);
  // Text variants: a failed length check throws ArgumentError.
  static std::string DecryptToString(const Bytes& data, const Bytes& key);
  static std::string DecryptToString(const Bytes& data, std::string_view key);
  static std::string DecryptBase64StringToString(std::string_view data, const Bytes& key);
  static std::string DecryptBase64StringToString(std::string_view data, std::string_view key);
};

}  // namespace SolitaireSeed
