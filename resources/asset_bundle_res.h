// A bundle file of the active package, read from the load root (a file below
// versionCode 15, otherwise through the engine's bundle web request with the
// bundle's digest as cache version).
#pragma once
#include <memory>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_web_request.h"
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

 protected:
  bool CanLoad() const override { return true; }
  LoadOutcome LoadStep() override;
  engine::Task LoadStepAsync(LoadOutcome& out) override;
  // A recreated bundle takes its digest from the active table: a new package's
  // file must not be answered from the decoded copy of the old one.
  void OnRecreate() override;

 private:
  // Refuses (with an error line) a name that would leave the load root.
  bool CheckNameInsideRoot() const;
  std::int32_t ActiveVersionCode() const;
  engine::AssetBundleWebRequestPtr mRequest;  // the running web load, for progress
};

}  // namespace VDX
