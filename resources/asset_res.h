// One asset out of a loaded bundle: element 0 of the unit's Depends names the
// bundle, which must be loaded (by the loader that queued both) first.
#pragma once
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "resources/asset_datas.h"
#include "resources/res.h"

namespace VDX {

class AssetRes : public Res {
 public:
  AssetRes(const AssetUnit& unit, AssetTypeDesc assetType);
  AssetRes(const std::string& assetName, const std::string& bundleName, AssetTypeDesc assetType);

  // Element 0 of the bundle list; empty when there is none.
  const std::string& AssetBundleName() const;

  const NameList& GetDependResList() override { return mAssetBundleArray; }
  float CalculateProgress() const override;

  NameList mAssetBundleArray;
  engine::AssetBundleRequestPtr mAssetBundleRequest;

 protected:
  bool CanLoad() const override { return !AssetBundleName().empty(); }
  LoadOutcome LoadStep() override;
  engine::Task LoadStepAsync(LoadOutcome& out) override;

 private:
  // The loaded bundle of element 0, null when it is not registered or not loaded.
  engine::AssetBundle* FindBundle();
};

}  // namespace VDX
