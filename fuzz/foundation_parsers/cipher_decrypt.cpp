// Decrypts arbitrary bytes under an arbitrary key: never throws, never reads
// outside the input, and encryption always comes back.
#include <cstdint>
#include <cstdlib>

#include "foundation/xxtea.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t keyLen = data[0] % 21;  // up to 20: short, exact and long keys
  if (size < 1 + keyLen) return 0;
  VDX::Bytes key(data + 1, data + 1 + keyLen);
  VDX::Bytes body(data + 1 + keyLen, data + size);
  std::optional<VDX::Bytes> plain = VDX::XXTEA::Decrypt(body, key);
  if (plain && plain->size() > (body.size() + 3) / 4 * 4) std::abort();
  if (!body.empty()) {
    VDX::Bytes cipher = VDX::XXTEA::Encrypt(body, key);
    if (cipher.size() != ((body.size() + 3) / 4 + 1) * 4) std::abort();
    if (VDX::XXTEA::Decrypt(cipher, key) != body) std::abort();
  }
  return 0;
}
