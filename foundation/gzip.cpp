#include "foundation/gzip.h"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>

#include <algorithm>
#include <cstring>

#include "foundation/base64.h"
#include "foundation/exception.h"

namespace VDX {

namespace {

// zlib counts in 32-bit units: feed and drain it in slices below that.
constexpr std::size_t kSlice = std::size_t{1} << 30;

Bytes CompressRaw(const std::uint8_t* data, std::size_t size) {
  z_stream zs{};
  // windowBits 15 + 16: a gzip wrapper instead of zlib's.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Exception("gzip: deflateInit2 failed");
  Bytes out(deflateBound(&zs, static_cast<uLong>(size)) + 32);
  std::size_t consumed = 0, produced = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    const std::size_t inSlice = std::min(kSlice, size - consumed);
    const bool last = consumed + inSlice == size;
    if (produced == out.size()) out.resize(out.size() * 2);
    const std::size_t outSlice = std::min(kSlice, out.size() - produced);
    zs.next_in = const_cast<Bytef*>(data + consumed);
    zs.avail_in = static_cast<uInt>(inSlice);
    zs.next_out = out.data() + produced;
    zs.avail_out = static_cast<uInt>(outSlice);
    rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
    consumed += inSlice - zs.avail_in;
    produced += outSlice - zs.avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      deflateEnd(&zs);
      throw Exception("gzip: compression failed");
    }
  }
  deflateEnd(&zs);
  out.resize(produced);
  return out;
}

}  // namespace

Bytes GZip::Compress(const Bytes& data) { return CompressRaw(data.data(), data.size()); }

Bytes GZip::Compress(std::string_view data) {
  return CompressRaw(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

Bytes GZip::Decompress(const Bytes& data) { return Decompress(data.data(), data.size()); }

namespace {

// Inflates one gzip stream into `out` (a byte container). The stream's trailer
// holds the plain size (mod 2^32), which sizes the output in one step for all but
// damaged or huge streams.
// The common case, a stream of one member and nothing after it, inflated in one
// call into a buffer of the size its trailer states (libdeflate checks the CRC
// and the size, and is faster than zlib's stream). False when that does not
// apply: the stream reader then decides, with its own errors.
template <class Out>
bool InflateWhole(const std::uint8_t* data, std::size_t size, Out& out) {
  if (size < 18) return false;
  const std::uint32_t isize = static_cast<std::uint32_t>(data[size - 4]) |
                              static_cast<std::uint32_t>(data[size - 3]) << 8 |
                              static_cast<std::uint32_t>(data[size - 2]) << 16 |
                              static_cast<std::uint32_t>(data[size - 1]) << 24;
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
void Inflate(const std::uint8_t* data, std::size_t size, Out& out) {
  out.clear();
  // No input reads as no output, as a stream reader sees it.
  if (size == 0) return;
  if (InflateWhole(data, size, out)) return;
  out.clear();
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 16) != Z_OK) throw Exception("gzip: inflateInit2 failed");
  std::size_t hint = 1024;
  if (size >= 18) {
    std::uint32_t isize = static_cast<std::uint32_t>(data[size - 4]) | static_cast<std::uint32_t>(data[size - 3]) << 8 |
                          static_cast<std::uint32_t>(data[size - 2]) << 16 |
                          static_cast<std::uint32_t>(data[size - 1]) << 24;
    // Deflate cannot expand more than about 1032 to 1, so a larger claim is damage;
    // past 256 MiB the output grows as it comes instead.
    if (isize > 0 && isize / 1032 <= size) hint = std::min<std::size_t>(isize, std::size_t{256} << 20);
  }
  std::size_t consumed = 0, have = 0;
  while (true) {
    if (have == out.size()) out.resize(have == 0 ? hint + 1 : have * 2);
    const std::size_t inSlice = std::min(kSlice, size - consumed);
    const std::size_t room = std::min(kSlice, out.size() - have);
    zs.next_in = const_cast<Bytef*>(data + consumed);
    zs.avail_in = static_cast<uInt>(inSlice);
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]) + have;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    consumed += inSlice - zs.avail_in;
    have += room - zs.avail_out;
    if (rc == Z_STREAM_END) {
      // A gzip file may hold several members one after another; anything else
      // after a member is not part of the stream.
      if (size - consumed >= 2 && data[consumed] == 0x1f && data[consumed + 1] == 0x8b) {
        inflateReset(&zs);
        continue;
      }
      break;
    }
    if (rc == Z_BUF_ERROR && consumed == size) {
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
  out.resize(have);
}

}  // namespace

Bytes GZip::Decompress(const std::uint8_t* data, std::size_t size) {
  Bytes out;
  Inflate(data, size, out);
  return out;
}

std::string GZip::DecompressToText(const std::uint8_t* data, std::size_t size) {
  std::string out;
  Inflate(data, size, out);
  return out;
}

std::string GZip::CompressString(const NullableString& text) {
  if (!text || text->empty()) return {};
  return Base64::Encode(Compress(*text));
}

std::string GZip::DecompressString(const NullableString& text) {
  if (!text || text->empty()) return {};
  Bytes packed = Base64::Decode(*text);
  return DecompressToText(packed.data(), packed.size());
}

}  // namespace VDX
