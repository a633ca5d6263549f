// Holds the Lua files the script host loaded, until a soft restart releases them.
// Script files come from the built-in text resources for now; the resource
// loader takes over once the package registry serves them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/io/assets.h"

namespace VDX {

class ScriptFileLoader {
 public:
  // The text asset named `assetName` ("Application.lua"), held by this loader;
  // null when there is none.
  std::shared_ptr<engine::TextAsset> LoadTextSync(const std::string& assetName);
  // Lets go of every held asset.
  void ReleaseAll();
  std::size_t HeldCount() const { return held_.size(); }

 private:
  std::vector<std::shared_ptr<engine::TextAsset>> held_;
};

}  // namespace VDX
