/*
 * Computes MD5 digests of files, byte arrays and text and returns them as hexadecimal text. Each
 * call creates its own Md5 object, feeds it the data and finishes it with Hex, which formats the
 * raw digest through FormatMD5. No state is shared between calls.
 */
#include "seeds/util/md5_tool.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

#include "seeds/util/errors.h"
#include "seeds/util/log.h"

namespace SolitaireSeed {

namespace {

// Owns one OpenSSL digest context, freed with the object. Hex finalises the context, so call it
// once, after the last Update.
struct Md5 {
  Md5() : ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) throw SeedError("MD5 is not available");
  }
  void Update(const void* data, std::size_t size) { EVP_DigestUpdate(ctx.get(), data, size); }
  std::string Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &len);
    return MD5Tool::FormatMD5(digest, len);
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx;
};

}  // namespace

std::optional<std::string> MD5Tool::BuildFileMd5(const std::string& path) {
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SeedError("Could not find file '" + path + "'.");
    Md5 md5;
    char buf[64 * 1024];
    while (in) {
      in.read(buf, sizeof buf);
      // The last read usually comes up short and sets the stream's fail state, yet its bytes still
      // count, so gcount decides what is hashed.
      if (in.gcount() > 0) md5.Update(buf, static_cast<std::size_t>(in.gcount()));
    }
    // The loop ends on both end of file and a read error; only bad() marks the latter.
    if (in.bad()) throw SeedError("Error reading file '" + path + "'.");
    return md5.Hex();
  } catch (const std::exception& e) {
    Log::E(e);
    return std::nullopt;
  }
}

std::optional<std::string> MD5Tool::BuildBytesMd5(const Bytes& bytes) {
  if (bytes.empty()) return std::nullopt;
  Md5 md5;
  md5.Update(bytes.data(), bytes.size());
  return md5.Hex();
}

std::string MD5Tool::GetStringMd5(std::string_view text) {
  Md5 md5;
  md5.Update(text.data(), text.size());
  return md5.Hex();
}

std::string MD5Tool::FormatMD5(const Bytes& bytes) { return FormatMD5(bytes.data(), bytes.size()); }

std::string MD5Tool::FormatMD5(const std::uint8_t* data, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: 0xAF becomes "af".
    out[2 * i] = kHex[data[i] >> 4];
    out[2 * i + 1] = kHex[data[i] & 15];
  }
  return out;
}

}  // namespace SolitaireSeed
