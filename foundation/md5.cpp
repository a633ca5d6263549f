/*
 * Computes MD5 digests through OpenSSL's EVP interface, in one step for data in memory and piece
 * by piece for files. Both ways end in FormatMD5, which makes the hexadecimal text. Digest
 * failures throw, but BuildFileMd5 catches them, logs them and returns null, so its callers must
 * check the result. A hasher carries its running state between Update calls until Final closes the
 * digest and opens the next.
 */
#include "foundation/md5.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/log.h"
#include "foundation/exception.h"
#include "foundation/type_name.h"

namespace VDX {

// Keeps the OpenSSL context type out of the header.
struct Md5Hasher::Impl {
  EVP_MD_CTX* ctx = nullptr;
};

Md5Hasher::Md5Hasher() : impl_(std::make_unique<Impl>()) {
  impl_->ctx = EVP_MD_CTX_new();
  if (!impl_->ctx || EVP_DigestInit_ex(impl_->ctx, EVP_md5(), nullptr) != 1) throw Exception("MD5: digest unavailable");
}

Md5Hasher::~Md5Hasher() { EVP_MD_CTX_free(impl_->ctx); }

void Md5Hasher::Update(const void* data, std::size_t size) {
  // An empty piece never reaches OpenSSL, so a null pointer with size 0 is accepted.
  if (size && EVP_DigestUpdate(impl_->ctx, data, size) != 1) throw Exception("MD5: update failed");
}

Bytes Md5Hasher::Final() {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  // The second call restarts the context, which can't take more data once finalized; without it a
  // reused hasher would fail.
  if (EVP_DigestFinal_ex(impl_->ctx, out.data(), &len) != 1 || EVP_DigestInit_ex(impl_->ctx, EVP_md5(), nullptr) != 1)
    throw Exception("MD5: final failed");
  // The buffer has room for the largest EVP digest and is cut to the length actually written, 16
  // for MD5.
  out.resize(len);
  return out;
}

Bytes Md5Hasher::ComputeHash(std::string_view data) {
  EVP_DigestInit_ex(impl_->ctx, EVP_md5(), nullptr);
  Update(data);
  return Final();
}

std::string MD5::FormatMD5(const std::uint8_t* data, std::size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    // The high half of the byte comes first: 0x0a gives '0' then 'a', so leading zeros are kept.
    out[2 * i] = kHex[data[i] >> 4];
    out[2 * i + 1] = kHex[data[i] & 15];
  }
  return out;
}

std::string MD5::FormatMD5(const Bytes& bytes) { return FormatMD5(bytes.data(), bytes.size()); }

std::string MD5::Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr) != 1) throw Exception("MD5: digest failed");
  return FormatMD5(digest, len);
}

NullableString MD5::BuildBytesMd5(const Bytes& bytes) {
  if (bytes.empty()) return std::nullopt;
  return Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

NullableString MD5::GetStringMd5(const NullableString& text) {
  if (!text) return std::nullopt;
  return Hex(*text);
}

NullableString MD5::BuildFileMd5(const std::string& path) {
  try {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      int err = errno;
      if (err == ENOENT) throw FileNotFoundException("Could not find file '" + path + "'");
      throw IOException("Could not open file '" + path + "': " + std::strerror(err));
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Md5Hasher hasher;
    // Large reads keep the system-call count low; the digest itself dominates.
    constexpr std::size_t kChunk = 1u << 20;
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kChunk]);
    while (true) {
      // A read may return less than a full chunk; the digest doesn't depend on where the content
      // is cut.
      ssize_t n = ::read(fd, buffer.get(), kChunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Saved before close, which may overwrite errno.
        int err = errno;
        ::close(fd);
        throw IOException("Could not read file '" + path + "': " + std::strerror(err));
      }
      if (n == 0) break;
      hasher.Update(buffer.get(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return FormatMD5(hasher.Final());
  } catch (const std::exception& e) {
    // typeid on the reference gives the thrown class, so a missing file and a read error are
    // logged under different names.
    engine::Debug::LogError(DemangledTypeName(typeid(e)) + ": " + e.what());
    return std::nullopt;
  }
}

}  // namespace VDX
