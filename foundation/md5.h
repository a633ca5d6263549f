// MD5 digests as 32 lower-case hexadecimal digits.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "foundation/types.h"

namespace VDX {

// An incremental digest, for callers that hash in pieces.
class Md5Hasher {
 public:
  Md5Hasher();
  ~Md5Hasher();
  Md5Hasher(const Md5Hasher&) = delete;
  Md5Hasher& operator=(const Md5Hasher&) = delete;
  void Update(const void* data, std::size_t size);
  void Update(std::string_view data) { Update(data.data(), data.size()); }
  // The 16 digest bytes; the hasher starts over afterwards.
  Bytes Final();
  // Digest of one piece of data, starting over first.
  Bytes ComputeHash(std::string_view data);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class MD5 {
 public:
  // Digest of the file's content, read as a stream. A failure is written to the
  // engine error log and gives null.
  static NullableString BuildFileMd5(const std::string& path);
  // Null for empty input.
  static NullableString BuildBytesMd5(const Bytes& bytes);
  // Null for null input; the empty text gives the digest of no bytes.
  static NullableString GetStringMd5(const NullableString& text);
  static std::string FormatMD5(const Bytes& bytes);
  static std::string FormatMD5(const std::uint8_t* data, std::size_t size);
  // Digest of raw bytes (the empty input included) as hexadecimal text.
  static std::string Hex(std::string_view data);
};

}  // namespace VDX
