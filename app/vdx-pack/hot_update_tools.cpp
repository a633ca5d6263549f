/*
 * Reads two manifests and lists, group by group, the files of the new one that the old one has no
 * match for, adding up their sizes.
 */
#include "hot_update_tools.h"

#include <stdexcept>

#include "engine/io/file_read.h"
#include "resources/project_manifest.h"

namespace fs = std::filesystem;

namespace vdxpack {

namespace {

VDX::ProjectManifestPtr ReadManifest(const fs::path& p) {
  fs::path file = fs::is_directory(p) ? p / "project.manifest" : p;
  // A directory without a manifest at its top may keep it under Resources. If neither exists,
  // `file` stays as it was and the read below fails, naming it.
  if (fs::is_directory(p) && !fs::exists(file) && fs::exists(p / "Resources" / "project.manifest"))
    file = p / "Resources" / "project.manifest";
  std::string text;
  if (!engine::ReadWholeFile(file, text)) throw std::runtime_error("cannot read " + file.string());
  auto m = VDX::ProjectManifest::Parse(text);
  if (!m) throw std::runtime_error(file.string() + " is not a manifest");
  return m;
}

}  // namespace

std::vector<DiffGroup> DiffPackages(const fs::path& oldPackage, const fs::path& newPackage) {
  auto oldM = ReadManifest(oldPackage);
  auto newM = ReadManifest(newPackage);
  oldM->DataList.clear();  // compare against every group of OLD
  std::vector<DiffGroup> out;
  for (const auto& g : newM->GroupList) {
    DiffGroup d{g.Name, {}, 0};
    for (const auto& f : g.DataList) {
      if (oldM->HasSame(f)) continue;
      d.files.emplace_back(f.Name, f.Size);
      d.bytes += f.Size;
    }
    // A group with nothing to fetch is kept, with no files and 0 bytes.
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace vdxpack
