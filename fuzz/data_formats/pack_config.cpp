// Fuzz target: any bytes as a packaging configuration. Loading refuses what
// is wrong with an error naming the file, and never anything else.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "pack_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto file =
      std::filesystem::temp_directory_path() / ("vdx-fuzz-pack-" + std::to_string(::getpid()) + ".json");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    auto cfg = vdxpack::LoadPackConfig(file);
    for (const auto& pkg : cfg.packages)
      for (const auto& b : pkg.bundles)
        if (!vdxpack::IsSafeRelativePath(b.name) || !vdxpack::ControlFileClash(b.name, cfg.packages).empty())
          __builtin_trap();  // accepted a name the loader must refuse
  } catch (const std::runtime_error& e) {
    if (std::string(e.what()).rfind(file.string(), 0) != 0) __builtin_trap();  // the error must name the file
  }
  return 0;
}
