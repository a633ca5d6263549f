/*
 * Keeps a shared pointer for each successful load, so loading one name twice adds two entries;
 * misses add none.
 */
#include "host/script_file_loader.h"

#include "engine/io/resources.h"

namespace VDX {

std::shared_ptr<engine::TextAsset> ScriptFileLoader::LoadTextSync(const std::string& assetName) {
  auto asset = engine::Resources::Load<engine::TextAsset>(assetName);
  if (asset) held_.push_back(asset);
  return asset;
}

void ScriptFileLoader::ReleaseAll() { held_.clear(); }

}  // namespace VDX
