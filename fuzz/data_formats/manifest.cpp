// Fuzz target: any bytes as a project manifest, read as the hot update reads
// it and as `vdx-pack verify` checks it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "package_builder.h"
#include "resources/project_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto m = VDX::ProjectManifest::Parse(text)) {
    m->ReSetDataList();
    for (const auto& f : m->DataList) (void)m->HasSame(f);
  }
  static const auto dir = std::filesystem::temp_directory_path() / ("vdx-fuzz-manifest-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(dir / "project.manifest", std::ios::binary | std::ios::trunc);
    out << text;
  }
  try {
    (void)vdxpack::VerifyPackage(dir, dir / "project.manifest", true);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
