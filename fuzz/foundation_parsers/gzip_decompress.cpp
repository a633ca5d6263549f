// Inflates arbitrary bytes: a stream either inflates or raises FormatException,
// and compressed data always comes back.
#include <cstdint>
#include <cstdlib>

#include "foundation/exception.h"
#include "foundation/gzip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)VDX::GZip::Decompress(data, size);
  } catch (const VDX::FormatException&) {
  }
  VDX::Bytes input(data, data + size);
  if (VDX::GZip::Decompress(VDX::GZip::Compress(input)) != input) std::abort();
  return 0;
}
