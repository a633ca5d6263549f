/*
 * Loads a single asset out of a bundle that another resource has already loaded. Both load steps
 * look the bundle up through the first dependency, hold the dependencies while the engine reads
 * the asset, and release them before reporting the outcome. Neither step loads the bundle itself,
 * so it has to be loaded beforehand.
 */
#include "resources/asset_res.h"

#include "resources/res_kit_util.h"
#include "resources/res_log.h"

namespace VDX {

AssetRes::AssetRes(const AssetUnit& unit, AssetTypeDesc assetType) {
  mFullName = unit.AssetName;
  mAssetName = unit.NickName;
  mAssetBundleArray = unit.Depends;
  mAssetType = assetType;
}

AssetRes::AssetRes(const std::string& assetName, const std::string& bundleName, AssetTypeDesc assetType) {
  mFullName = assetName;
  mAssetName = assetName;
  mAssetBundleArray = std::vector<std::string>{bundleName};
  mAssetType = assetType;
}

// The first dependency is taken as the bundle that contains the asset. The static empty string
// gives the returned reference something lasting to refer to when there is none.
const std::string& AssetRes::AssetBundleName() const {
  static const std::string none;
  if (!mAssetBundleArray || mAssetBundleArray->empty()) return none;
  return mAssetBundleArray->front();
}

// Null when the dependency is not found, is not a bundle, was destroyed or is not loaded, so
// callers need just one check.
engine::AssetBundle* AssetRes::FindBundle() {
  IResPtr r = DependRes(0, AssetBundleName());
  auto* b = r ? dynamic_cast<engine::AssetBundle*>(r->Asset().get()) : nullptr;
  return b && !b->IsDestroyed() && b->isLoaded() ? b : nullptr;
}

Res::LoadOutcome AssetRes::LoadStep() {
  const std::string& bundleName = AssetBundleName();
  engine::AssetBundle* bundle = FindBundle();
  if (!bundle) {
    // Refused before it began: the listeners keep waiting for a later load.
    reslog::E("Failed to Load Asset, Not Find AssetBundleImage:" + bundleName);
    return {StepResult::NotStarted, nullptr};
  }
  HoldDependRes();
  if (ResKitUtil::isDebugBuild)
    reslog::I("AssetRes LoadSync AssetBundleName:" + bundleName + " AssetName:" + mAssetName);
  auto obj = bundle->LoadAsset(mAssetName, mAssetType);
  // Comes before the null check so that the failure path releases the dependencies too.
  UnHoldDependRes();
  if (!obj) {
    reslog::E("Failed Load Asset:" + mAssetName);
    return {StepResult::Failed, nullptr};
  }
  return {StepResult::Loaded, std::move(obj)};
}

engine::Task AssetRes::LoadStepAsync(LoadOutcome& out) {
  // A copy, not a reference as in LoadStep, because the name is used again after the suspension.
  std::string bundleName = AssetBundleName();
  engine::AssetBundle* bundle = FindBundle();
  if (!bundle) {
    reslog::E("Failed to Load Asset, Not Find AssetBundleImage:" + bundleName);
    out = {StepResult::Failed, nullptr};
    co_return;
  }
  HoldDependRes();
  if (ResKitUtil::isDebugBuild)
    reslog::I("AssetRes DoLoadAsync 开始加载 AssetBundleName:" + bundleName + " AssetName:" + mAssetName);
  mAssetBundleRequest = bundle->LoadAssetAsync(mAssetName, mAssetType);
  // This second owner keeps the request alive once the member is cleared; its result is read
  // below.
  auto request = mAssetBundleRequest;
  engine::WaitUntilDone wait{request};  // named, see AssetBundleRes::LoadStepAsync
  co_await wait;
  mAssetBundleRequest.reset();
  if (ResKitUtil::isDebugBuild)
    reslog::I("AssetRes DoLoadAsync 加载完了 AssetBundleName:" + bundleName + " AssetName:" + mAssetName);
  UnHoldDependRes();
  if (request->isDone()) {
    out = {StepResult::Loaded, request->asset()};
  } else {
    reslog::E("Failed Load Asset:" + mAssetName);
    out = {StepResult::Failed, nullptr};
  }
}

// Reads 0 before the asynchronous request starts and again after it ends, since the member is
// cleared then.
float AssetRes::CalculateProgress() const { return mAssetBundleRequest ? mAssetBundleRequest->progress() : 0.0f; }

}  // namespace VDX
