// The four resource kinds that do the actual loading: a bundle file of the
// active package, an asset out of a loaded bundle, a built-in asset, and an
// image fetched from the network and cached on disk.
#pragma once
#include <memory>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_web_request.h"
#include "engine/io/resources.h"
#include "engine/web/web_request.h"
#include "resources/asset_datas.h"
#include "resources/res.h"

namespace VDX {

class AssetBundleRes : public Res {
 public:
  static constexpr std::int32_t MAX_LOADSYNC_TIME = 5000;

  explicit AssetBundleRes(const AssetUnit& unit);
  AssetBundleRes(const std::string& bundleName, const NameList& depends);

  engine::AssetBundle* AssetBundle() const;
  void SetAssetBundle(std::shared_ptr<engine::AssetBundle> b) { mAsset = std::move(b); }

  bool LoadSync() override;
  void LoadAsync() override;
  engine::Task DoLoadAsync(std::function<void()> finishCallback) override;
  const NameList& GetDependResList() override { return mDependResList; }
  bool UnloadImage(bool flag) override;
  float CalculateProgress() const override;
  void OnReleaseRes() override;

  // The bundle's file and URL under the load root.
  std::string BundlePath() const;
  std::string BundleUrl() const;

  bool mUnloadFlag = true;
  NameList mDependResList;
  std::string md5;

 private:
  // Refuses (with an error line) a name that would leave the load root.
  bool CheckNameInsideRoot() const;
  engine::AssetBundleWebRequestPtr mRequest;  // the running web load, for progress
};

class AssetRes : public Res {
 public:
  AssetRes(const AssetUnit& unit, AssetTypeDesc assetType);
  AssetRes(const std::string& assetName, const std::string& bundleName, AssetTypeDesc assetType);

  // Element 0 of the bundle list; empty when there is none.
  const std::string& AssetBundleName() const;

  bool LoadSync() override;
  void LoadAsync() override;
  engine::Task DoLoadAsync(std::function<void()> finishCallback) override;
  const NameList& GetDependResList() override { return mAssetBundleArray; }
  float CalculateProgress() const override;

  NameList mAssetBundleArray;
  engine::AssetBundleRequestPtr mAssetBundleRequest;

 private:
  engine::AssetBundle* FindBundle() const;
};

class ResourcesRes : public Res {
 public:
  static inline const std::string RouteName = "resources:";

  ResourcesRes(const std::string& name, AssetTypeDesc assetType);

  bool LoadSync() override;
  void LoadAsync() override;
  engine::Task DoLoadAsync(std::function<void()> finishCallback) override;
  float CalculateProgress() const override;
  void OnReleaseRes() override;

  engine::ResourceRequestPtr mResourceRequest;
};

class NetImageRes : public Res {
 public:
  static inline const std::string RouteName = "netimage:";
  // <persistent data>/Cache/Image, absolute.
  static std::string SavePath();

  explicit NetImageRes(const std::string& fullName);

  void LoadAsync() override;
  engine::Task DoLoadAsync(std::function<void()> finishCallback) override;
  float CalculateProgress() const override;
  void OnReleaseRes() override;

  std::string mSaveFileName;
  std::string url;
  std::string md5Name;
  engine::WebRequestPtr textureWebRequest;
};

// Maps a requested type to the built-in loader's kind.
engine::AssetType BuiltinTypeOf(AssetTypeDesc type);

}  // namespace VDX
