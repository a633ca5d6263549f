// Built-in resources: the files under the game's "Resources/" directory, loaded
// by path relative to it, without extension ("ui/icon" for "Resources/ui/icon.png").
//
// Loaded assets are cached: loading the same path and type again returns the same
// object until it is unloaded. The cache holds one reference; an asset nobody else
// holds is "unused" and goes with UnloadUnusedAssets().
//
// Paths are relative names inside the resources directory: absolute paths and
// paths with ".." parts are refused (logged, null), so a name taken from data can
// never read a file elsewhere.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/assets.h"
#include "engine/core/async_operation.h"

namespace engine {

// An asynchronous built-in load; done on a later frame, asset() null when the
// resource was not found.
class ResourceRequest : public AsyncOperation {
 public:
  const std::shared_ptr<Object>& asset() const { return asset_; }
  const std::string& path() const { return path_; }
  AssetType type() const { return type_; }

  // ---- internal, used by the loader ----
  ResourceRequest(std::string path, AssetType type) : path_(std::move(path)), type_(type) {}
  void SetAsset(std::shared_ptr<Object> a) { asset_ = std::move(a); }

 private:
  std::string path_;
  AssetType type_;
  std::shared_ptr<Object> asset_;
};
using ResourceRequestPtr = std::shared_ptr<ResourceRequest>;

class Resources {
 public:
  // The resources directory of the current player (PlayerOptions::resourcesPath,
  // or <gameDir>/Resources).
  static std::filesystem::path RootPath();

  // Synchronous load; null (no log line) when there is no such resource.
  static std::shared_ptr<Object> Load(const std::string& path, AssetType type = AssetType::Any);
  template <class T> static std::shared_ptr<T> Load(const std::string& path);

  // Asynchronous load, advanced by the frame loop; the request reports progress
  // and completes on a later frame (never within this call).
  static ResourceRequestPtr LoadAsync(const std::string& path, AssetType type = AssetType::Any);

  // True when a file of the path (and type) exists.
  static bool Exists(const std::string& path, AssetType type = AssetType::Any);

  // Unloads one asset now: it leaves the cache and is destroyed (reads as null);
  // a later Load reads the file again. A sprite's texture stays loaded.
  static void UnloadAsset(Object* asset);
  // Unloads every cached asset that nobody but the cache holds; returns how many.
  static int UnloadUnusedAssets();
  // Number of assets in the cache (tests, diagnostics).
  static int CachedCount();
};

template <class T> struct AssetTypeFor;
template <> struct AssetTypeFor<TextAsset> { static constexpr AssetType value = AssetType::TextAsset; };
template <> struct AssetTypeFor<Texture2D> { static constexpr AssetType value = AssetType::Texture2D; };
template <> struct AssetTypeFor<Sprite> { static constexpr AssetType value = AssetType::Sprite; };
template <> struct AssetTypeFor<GameObjectTemplate> { static constexpr AssetType value = AssetType::Template; };
class Shader;
template <> struct AssetTypeFor<Shader> { static constexpr AssetType value = AssetType::Shader; };
template <> struct AssetTypeFor<Object> { static constexpr AssetType value = AssetType::Any; };

template <class T> std::shared_ptr<T> Resources::Load(const std::string& path) {
  return std::dynamic_pointer_cast<T>(Load(path, AssetTypeFor<T>::value));
}

}  // namespace engine
