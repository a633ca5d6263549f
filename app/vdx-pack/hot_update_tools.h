// Hot-update helpers of vdx-pack: what a client holding one package downloads
// to get another, and the detached signature of a package.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vdxpack {

struct DiffGroup {
  std::string name;
  std::vector<std::pair<std::string, double>> files;  // name, manifest size
  double bytes = 0;
};

// Per group of NEW (in its order), the files a client holding OLD must fetch:
// those whose name, digest or size differ from every file of OLD. Each
// argument is a package directory or a manifest file. Throws on unreadable input.
std::vector<DiffGroup> DiffPackages(const std::filesystem::path& oldPackage, const std::filesystem::path& newPackage);

}  // namespace vdxpack
