// An asset built into the app, named "resources:<path>".
#pragma once
#include <string>

#include "engine/io/resources.h"
#include "resources/res.h"

namespace VDX {

class ResourcesRes : public Res {
 public:
  static inline const std::string RouteName = "resources:";

  ResourcesRes(const std::string& name, AssetTypeDesc assetType);

  float CalculateProgress() const override;
  void OnReleaseRes() override;

  engine::ResourceRequestPtr mResourceRequest;

 protected:
  bool CanLoad() const override { return !mAssetName.empty(); }
  LoadOutcome LoadStep() override;
  engine::Task LoadStepAsync(LoadOutcome& out) override;
};

// Maps a requested type to the built-in loader's kind.
engine::AssetType BuiltinTypeOf(AssetTypeDesc type);

}  // namespace VDX
