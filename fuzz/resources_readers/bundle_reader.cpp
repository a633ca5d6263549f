// Fuzz target: any bytes as a bundle file. The reader must refuse what is not a
// complete bundle and never read outside the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/bundle/bundle_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string err;
  auto parsed = engine::ParseBundle(engine::ByteBlock::Copy(data, size), &err);
  if (!parsed) return 0;
  for (const auto& e : parsed->entries) {
    std::string_view payload;
    if (parsed->Payload(e, payload, &err) && payload.size() != e.size) __builtin_trap();
    (void)parsed->Find(e.name, e.kind);
  }
  return 0;
}
