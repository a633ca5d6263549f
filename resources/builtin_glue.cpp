/*
 * Loads a named text asset and copies its bytes or its text out, giving nullopt when the load
 * yields none.
 */
#include "resources/builtin_glue.h"

#include "engine/io/resources.h"

namespace VDX::builtin {

std::optional<std::vector<std::uint8_t>> LoadBytes(const std::string& name) {
  auto asset = engine::Resources::Load<engine::TextAsset>(name);
  if (!asset) return std::nullopt;
  // Copied before the unload, because the result must outlive the asset.
  std::vector<std::uint8_t> out = asset->bytes();
  engine::Resources::UnloadAsset(asset.get());
  return out;
}

std::optional<std::string> LoadText(const std::string& name) {
  auto asset = engine::Resources::Load<engine::TextAsset>(name);
  if (!asset) return std::nullopt;
  std::string out = asset->text();
  engine::Resources::UnloadAsset(asset.get());
  return out;
}

}  // namespace VDX::builtin
