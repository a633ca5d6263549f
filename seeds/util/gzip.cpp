#include "seeds/util/gzip.h"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>

#include "seeds/util/base64.h"
#include "seeds/util/errors.h"

namespace SolitaireSeed {

namespace {

Bytes Deflate(const std::uint8_t* data, std::size_t size) {
  z_stream zs{};
  // 15 window bits + 16: a gzip header and trailer instead of zlib's.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw SeedError("gzip: cannot start compression");
  }
  Bytes out(deflateBound(&zs, static_cast<uLong>(size)) + 32);
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  std::size_t written = zs.total_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw SeedError("gzip: compression failed");
  out.resize(written);
  return out;
}

// The common case, a stream of one member, inflated in one call into a buffer of
// the size its trailer states (libdeflate checks the CRC and the size). False
// when that does not apply (several members, a damaged stream, an implausible
// size): the stream reader then decides, with its own errors.
template <class Out>
bool InflateWhole(const std::uint8_t* data, std::size_t size, Out& out) {
  if (size < 18) return false;
  const std::uint32_t isize = std::uint32_t(data[size - 4]) | std::uint32_t(data[size - 3]) << 8 |
                              std::uint32_t(data[size - 2]) << 16 | std::uint32_t(data[size - 1]) << 24;
  // Deflate expands at most about 1032 to 1.
  if (isize / 1032 > size || isize > (std::uint32_t{256} << 20)) return false;
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(libdeflate_alloc_decompressor(),
                                                                                 &libdeflate_free_decompressor);
  if (!d) return false;
  out.resize(isize);
  std::size_t inUsed = 0, outUsed = 0;
  const auto rc = libdeflate_gzip_decompress_ex(d.get(), data, size, out.data(), out.size(), &inUsed, &outUsed);
  return rc == LIBDEFLATE_SUCCESS && inUsed == size && outUsed == isize;
}

template <class Out>
Out Inflate(const std::uint8_t* data, std::size_t size) {
  Out out;
  if (size == 0) return out;
  if (InflateWhole(data, size, out)) return out;
  out.clear();
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 16) != Z_OK) throw SeedError("gzip: cannot start decompression");
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  std::uint8_t chunk[1024];
  int rc = Z_OK;
  while (true) {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
    if (rc == Z_STREAM_END) {
      // Concatenated members decompress one after the other.
      if (zs.avail_in == 0) break;
      if (inflateReset(&zs) != Z_OK) break;
      continue;
    }
    if (zs.avail_in == 0 && zs.avail_out != 0) {
      rc = Z_BUF_ERROR;  // input ended inside the stream
      break;
    }
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) throw SeedError("gzip: the data is not a complete gzip stream");
  return out;
}

}  // namespace

Bytes GZip::Compress(const Bytes& bytes) { return Deflate(bytes.data(), bytes.size()); }
Bytes GZip::Compress(std::string_view bytes) {
  return Deflate(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
Bytes GZip::Decompress(const Bytes& bytes) { return Inflate<Bytes>(bytes.data(), bytes.size()); }
Bytes GZip::Decompress(std::string_view bytes) {
  return Inflate<Bytes>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
std::string GZip::DecompressToText(const Bytes& bytes) { return Inflate<std::string>(bytes.data(), bytes.size()); }

std::string GZip::CompressString(std::string_view text) {
  if (text.empty()) return std::string();
  return Base64Encode(Compress(text));
}

std::string GZip::DecompressString(std::string_view text) {
  if (text.empty()) return std::string();
  return ToText(Decompress(Base64Decode(text)));
}

}  // namespace SolitaireSeed
