#include "foundation/gzip.h"

#include <zlib.h>

#include <cstring>

#include "foundation/base64.h"
#include "foundation/exception.h"

namespace VDX {

namespace {

Bytes CompressRaw(const std::uint8_t* data, std::size_t size) {
  z_stream zs{};
  // windowBits 15 + 16: a gzip wrapper instead of zlib's.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Exception("gzip: deflateInit2 failed");
  Bytes out(deflateBound(&zs, static_cast<uLong>(size)) + 32);
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  std::size_t produced = zs.total_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw Exception("gzip: compression failed");
  out.resize(produced);
  return out;
}

}  // namespace

Bytes GZip::Compress(const Bytes& data) { return CompressRaw(data.data(), data.size()); }

Bytes GZip::Compress(std::string_view data) {
  return CompressRaw(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

Bytes GZip::Decompress(const Bytes& data) { return Decompress(data.data(), data.size()); }

Bytes GZip::Decompress(const std::uint8_t* data, std::size_t size) {
  // No input reads as no output, as a stream reader sees it.
  if (size == 0) return {};
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 16) != Z_OK) throw Exception("gzip: inflateInit2 failed");
  Bytes out;
  out.reserve(size * 4 + 1024);
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // Grow the output as the stream inflates.
    std::size_t have = out.size();
    std::size_t chunk = std::max<std::size_t>(1024, have);
    out.resize(have + chunk);
    zs.next_out = out.data() + have;
    zs.avail_out = static_cast<uInt>(chunk);
    rc = inflate(&zs, Z_NO_FLUSH);
    out.resize(have + (chunk - zs.avail_out));
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
      inflateEnd(&zs);
      throw FormatException("gzip: the stream ends before its end marker");
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      std::string why = zs.msg ? zs.msg : "invalid data";
      inflateEnd(&zs);
      throw FormatException("gzip: " + why);
    }
  }
  inflateEnd(&zs);
  return out;
}

std::string GZip::CompressString(const NullableString& text) {
  if (!text || text->empty()) return {};
  return Base64::Encode(Compress(*text));
}

std::string GZip::DecompressString(const NullableString& text) {
  if (!text || text->empty()) return {};
  return ToText(Decompress(Base64::Decode(*text)));
}

}  // namespace VDX
