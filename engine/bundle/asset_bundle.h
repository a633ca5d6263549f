// Asset bundles: files of our own container format (bundle_format.h,
// docs/bundles.md) holding named assets of the engine's kinds.
//
//   auto* ab = engine::AssetBundle::LoadFromFile(root + "/ui/main.ab");
//   auto tex = ab->LoadAsset<engine::Texture2D>("icon");
//   ab->Unload(true);   // also destroys every object taken from it
//
// A loaded bundle stays loaded (listed by GetAllLoadedAssetBundles) until it is
// unloaded; the same bundle (by name) cannot be loaded twice at once. Objects
// taken from a bundle are shared: the bundle keeps them while it is loaded, and
// Unload(false) leaves them to whoever still holds them.
//
// Asynchronous operations complete on a later frame, advanced by BundleSystem in
// the frame loop's EarlyUpdate; a large file is read in slices, one per frame,
// so progress moves.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/bundle_format.h"
#include "engine/core/object_type.h"
#include "engine/core/async_operation.h"
#include "engine/core/player.h"

namespace engine {

class AssetBundle;

// An asynchronous bundle load (from a file or memory).
class AssetBundleCreateRequest : public AsyncOperation {
 public:
  // The loaded bundle; null until done, and when the load failed.
  AssetBundle* assetBundle() const { return bundle_.get(); }
  const std::shared_ptr<AssetBundle>& assetBundlePtr() const { return bundle_; }
  // Why the load failed (empty on success).
  const std::string& error() const { return error_; }

  // ---- internal ----
  void Finish(std::shared_ptr<AssetBundle> b, std::string error);
  struct FileRead;
  std::shared_ptr<FileRead> read_;

 private:
  std::shared_ptr<AssetBundle> bundle_;
  std::string error_;
};
using AssetBundleCreateRequestPtr = std::shared_ptr<AssetBundleCreateRequest>;

// An asynchronous asset load from a loaded bundle.
class AssetBundleRequest : public AsyncOperation {
 public:
  // The asset; null until done, and when the bundle has no such asset.
  const std::shared_ptr<Object>& asset() const { return asset_; }
  std::vector<std::shared_ptr<Object>> allAssets;

  // ---- internal ----
  void Finish(std::shared_ptr<Object> a) {
    asset_ = std::move(a);
    Complete();
  }

 private:
  std::shared_ptr<Object> asset_;
};
using AssetBundleRequestPtr = std::shared_ptr<AssetBundleRequest>;

class AssetBundle : public Object {
 public:
  explicit AssetBundle(std::shared_ptr<const BundleData> data);
  ~AssetBundle() override;
  VDX_OBJECT_TYPE(AssetBundle, Object)

  // ---- loading ----
  // Null (and an error line) when the file is missing, is not a complete bundle,
  // or a bundle of the same name is loaded already.
  static AssetBundle* LoadFromFile(const std::string& path);
  static AssetBundleCreateRequestPtr LoadFromFileAsync(const std::string& path);
  static AssetBundle* LoadFromMemory(std::vector<std::uint8_t> bytes);
  static AssetBundleCreateRequestPtr LoadFromMemoryAsync(std::vector<std::uint8_t> bytes);
  // A bundle over already parsed data (the web cache uses this): null when a
  // bundle of that name is loaded already.
  static std::shared_ptr<AssetBundle> Open(std::shared_ptr<const BundleData> data, std::string* error = nullptr);

  // Loaded bundles, in load order.
  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
  static std::shared_ptr<AssetBundle> FindLoaded(const std::string& bundleName);
  static void UnloadAllAssetBundles(bool unloadAllObjects);

  // ---- contents ----
  const std::string& bundleName() const;
  const std::vector<std::string>& GetAllDependencies() const;
  std::vector<std::string> GetAllAssetNames() const;
  std::vector<std::string> GetAllScenePaths() const;
  bool Contains(std::string_view assetName) const;
  bool isStreamedSceneAssetBundle() const;

  // The asset of that name; with a type, the first asset of the name whose
  // object is of that type (or derives from it). Null when none.
  std::shared_ptr<Object> LoadAsset(const std::string& name, const ObjectType* type = nullptr);
  template <class T> std::shared_ptr<T> LoadAsset(const std::string& name) {
    return std::dynamic_pointer_cast<T>(LoadAsset(name, TypeOf<T>()));
  }
  AssetBundleRequestPtr LoadAssetAsync(const std::string& name, const ObjectType* type = nullptr);
  std::vector<std::shared_ptr<Object>> LoadAllAssets(const ObjectType* type = nullptr);
  AssetBundleRequestPtr LoadAllAssetsAsync(const ObjectType* type = nullptr);

  // Unloads the bundle: it leaves the loaded list and its data is dropped. With
  // true, every object taken from it is destroyed as well (reads as null);
  // with false those objects stay usable for whoever holds them.
  void Unload(bool unloadAllLoadedObjects);
  bool isLoaded() const { return loaded_; }

  const std::shared_ptr<const BundleData>& data() const { return data_; }
  // Objects taken from this bundle and kept by it.
  std::size_t loadedObjectCount() const { return objectCount_; }
  // Why an asset of that name could not be taken (the line logged when it was
  // first tried); empty when none failed. A bundle's bytes never change while
  // it is loaded, so a failed asset is not decoded, nor logged, again.
  std::string LoadError(const std::string& name) const;

 protected:
  void OnDestroyNow() override;

 private:
  std::shared_ptr<Object> Materialize(std::size_t entryIndex);
  std::shared_ptr<const BundleData> data_;
  // By entry index (sized at the first load); objectCount_ counts the filled slots.
  std::vector<std::shared_ptr<Object>> objects_;
  std::size_t objectCount_ = 0;
  std::map<std::size_t, std::string> failed_;  // entry index -> the error logged
  bool loaded_ = false;
};

// Drives the asynchronous bundle and asset loads of the current player.
class BundleSystem : public EngineSystem {
 public:
  static BundleSystem& Current();  // the current player's (needs a running player)
  void EarlyUpdate() override;
  void Shutdown() override;

  // Bytes read per frame by an asynchronous file load.
  static constexpr std::size_t kReadSlice = 16u << 20;

  // ---- internal ----
  void AddCreate(AssetBundleCreateRequestPtr r) { creates_.push_back(std::move(r)); }
  void AddAssetLoad(std::function<void()> step) { assetSteps_.push_back(std::move(step)); }
  void AddStep(std::function<bool()> step) { steps_.push_back(std::move(step)); }
  std::size_t pendingCount() const { return creates_.size() + assetSteps_.size() + steps_.size(); }

 private:
  std::vector<AssetBundleCreateRequestPtr> creates_;
  std::vector<std::function<void()>> assetSteps_;
  std::vector<std::function<bool()>> steps_;  // true when finished
};

}  // namespace engine
