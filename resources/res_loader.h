// A per-owner holder of resources: a loader holds one reference to each resource
// it loaded (dependencies included), loads them synchronously or asynchronously
// in dependency order, and gives them all back in one call. The script host keeps
// one for Lua files; the scripts create their own.
//
// A load resolves the script's name through the asset table once and hands the
// unit on, and the loader tells each queued resource which resources its
// dependencies are, so a load of an asset in a bundle asks the registry once for
// the asset and once for each bundle.
#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/bundle_assets.h"
#include "engine/core/name_map.h"
#include "engine/assets/assets.h"
#include "resources/asset_datas.h"
#include "resources/res.h"
#include "resources/res_context.h"

namespace VDX {

class ResLoader : public std::enable_shared_from_this<ResLoader> {
 public:
  // A loader of the running game's registry.
  ResLoader();
  // A loader of `context`, which must outlive it.
  explicit ResLoader(ResContext* context);
  // A loader that goes away gives back what it holds, so no resource keeps a
  // count (or a finish handler) for an owner that no longer exists.
  ~ResLoader();
  ResLoader(const ResLoader&) = delete;
  ResLoader& operator=(const ResLoader&) = delete;

  std::shared_ptr<engine::GameObjectTemplate> LoadGameObject(const std::string& assetName);
  std::shared_ptr<engine::TextAsset> LoadTextAsset(const std::string& assetName);
  std::shared_ptr<engine::SpriteAtlas> LoadSpriteAtlas(const std::string& assetName);
  std::shared_ptr<engine::Texture2D> LoadTexture(const std::string& assetName);
  std::shared_ptr<engine::Sprite> LoadSprite(const std::string& assetName);
  std::shared_ptr<engine::Sprite> LoadSingleSprite(const std::string& assetName) { return LoadSprite(assetName); }
  std::shared_ptr<engine::Shader> LoadShader(const std::string& assetName);
  std::shared_ptr<engine::AudioClip> LoadAudioClip(const std::string& assetName);
  std::shared_ptr<engine::Material> LoadMaterial(const std::string& assetName);
  // The text asset's text, opened when it carries the encryption header.
  std::optional<std::string> LoadJsonSync(const std::string& fileName);

  template <class T> std::shared_ptr<T> LoadSync(const std::string& assetName) {
    return std::dynamic_pointer_cast<T>(LoadSync(assetName, engine::TypeOf<T>()));
  }
  // The loaded object when it is of `type` (any type when null), else null.
  std::shared_ptr<engine::Object> LoadSync(const std::string& assetName, AssetTypeDesc type);

  void AddToLoad(const std::string& assetName);
  void AddToLoadList(const std::vector<std::string>* list);
  void AddToLoadList(const std::vector<std::string>& list) { AddToLoadList(&list); }
  bool IsAsset(const std::string& assetName) const;
  float Progress() const;

  void LoadSync();
  void LoadAsync(std::function<void()> listener);

  void ReleaseRes(const std::string& fullName);
  void ReleaseRes(const std::vector<std::string>* names);
  void ReleaseRes(const std::vector<std::string>& names) { ReleaseRes(&names); }
  void ReleaseAllRes();
  void Dispose() { ReleaseAllRes(); }
  void Dump() const;

  // Internal steps, public for the binding and tests.
  void Add2Load(const std::string& fullName, AssetTypeDesc assetType);
  std::shared_ptr<engine::Object> DoLoadSync(const std::string& fullName, AssetTypeDesc assetType);
  bool HasRes(const std::string& fullName) const { return mResDictionary.count(fullName) > 0; }
  std::size_t HeldCount() const { return mResDictionary.size(); }
  std::size_t WaitingCount() const { return mWaitLoadList.size(); }
  bool HasListener() const { return static_cast<bool>(mListener); }

  engine::NameMap<IResPtr> mResDictionary;
  std::list<IResPtr> mWaitLoadList;
  std::function<void()> mListener;
  std::int32_t mLoadingCount = 0;
  std::int32_t mLoadingBundleCount = 0;

 private:
  // The full name the table gives for `assetName` (which is returned when the
  // table does not know it); `keep` holds the table's unit the name is read from.
  const std::string& ResolveName(const std::string& assetName, AssetUnitPtr& keep) const;
  // Add2Load's work: gives the resource now held under `fullName` (null when
  // none could be made). `unit` is the table's unit for the name when known.
  IResPtr Queue(const std::string& fullName, AssetTypeDesc assetType, const AssetUnit* unit);
  std::shared_ptr<engine::Object> LoadOne(const std::string& fullName, AssetTypeDesc assetType, const AssetUnit* unit);
  // Logs the dependency cycle that reaches `fullName` again from the names
  // being queued.
  void ReportCycle(const std::string& fullName) const;
  void AddRes2Array(const IResPtr& res);
  ResContext* Ctx() const;
  ResContext* CtxIfAny() const;
  void DoLoadAsync();
  void OnResLoadFinish(bool result, IRes* res);
  void CallListener();
  ResListener FinishHandler();
  void MarkRegistryDirty() const;

  ResContext* mContext = nullptr;  // null: the running game's registry
  std::vector<const std::string*> mQueueChain;  // the names Queue is inside of, outermost first
};
using ResLoaderPtr = std::shared_ptr<ResLoader>;

}  // namespace VDX
