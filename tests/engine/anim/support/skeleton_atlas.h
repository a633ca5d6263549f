// The atlas of the example skeleton: four one-colour regions (red, green,
// blue, yellow) of 2x2 pixels cut from the middle of 4x2 cells of one 16x2
// texture, made by the render fixture's Pattern(kExampleAtlasRows); the margin
// keeps samples at a region's edge inside its colour.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/bundle_assets.h"
#include "engine/assets/assets.h"

namespace skeltest {

inline const std::vector<std::string> kExampleAtlasRows = {"rrrrggggbbbbyyyy", "rrrrggggbbbbyyyy"};

inline std::shared_ptr<engine::SpriteAtlas> ExampleAtlas(std::shared_ptr<engine::Texture2D> tex) {
  auto atlas = std::make_shared<engine::SpriteAtlas>();
  atlas->SetTexture(tex);
  const char* names[] = {"red", "green", "blue", "yellow"};
  for (int i = 0; i < 4; ++i)
    atlas->AddSprite(names[i], engine::Sprite::Create(tex, {static_cast<float>(4 * i + 1), 0, 2, 2}));
  return atlas;
}

}  // namespace skeltest
