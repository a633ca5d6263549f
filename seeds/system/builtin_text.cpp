/*
 * Turns a failed asset load into nullopt, so callers handle plain text and no engine asset.
 */
#include "seeds/system/builtin_text.h"

#include "engine/assets/assets.h"
#include "engine/io/resources.h"

namespace SolitaireSeed {

std::optional<std::string> LoadBuiltinText(const std::string& name) {
  auto asset = engine::Resources::Load<engine::TextAsset>(name);
  if (!asset) return std::nullopt;
  return asset->text();
}

}  // namespace SolitaireSeed
