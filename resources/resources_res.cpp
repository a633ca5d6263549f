/*
 * Loads an asset through the engine's built-in resource loader, at once or as a coroutine. The
 * constructor cuts the route prefix off the name to get the loader's path. Both load steps ask for
 * the kind BuiltinTypeOf gives and then compare the object with the requested type. While an
 * asynchronous load runs, CalculateProgress reads the request it has stored.
 */
#include "resources/resources_res.h"

#include "engine/assets/assets.h"
#include "resources/res_log.h"

namespace VDX {

// A type not listed here becomes Any, so the isInstance test after the load is what drops an
// object of another class.
engine::AssetType BuiltinTypeOf(AssetTypeDesc type) {
  if (!type) return engine::AssetType::Any;
  if (type == engine::TypeOf<engine::TextAsset>()) return engine::AssetType::TextAsset;
  if (type == engine::TypeOf<engine::Texture2D>()) return engine::AssetType::Texture2D;
  if (type == engine::TypeOf<engine::Sprite>()) return engine::AssetType::Sprite;
  if (type == engine::TypeOf<engine::GameObjectTemplate>()) return engine::AssetType::Template;
  return engine::AssetType::Any;
}

ResourcesRes::ResourcesRes(const std::string& name, AssetTypeDesc assetType) {
  mFullName = name;
  // "resources:ui/icon" gives "ui/icon"; the bare prefix gives an empty name, which CanLoad
  // refuses.
  mAssetName = name.compare(0, RouteName.size(), RouteName) == 0 ? name.substr(RouteName.size()) : name;
  mAssetType = assetType;
}

Res::LoadOutcome ResourcesRes::LoadStep() {
  auto obj = engine::Resources::Load(mAssetName, BuiltinTypeOf(mAssetType));
  if (obj && mAssetType && !mAssetType->isInstance(obj.get())) obj.reset();
  if (!obj) {
    reslog::E("Failed to Load Asset From Resources:" + mAssetName);
    return {StepResult::Failed, nullptr};
  }
  return {StepResult::Loaded, std::move(obj)};
}

engine::Task ResourcesRes::LoadStepAsync(LoadOutcome& out) {
  mResourceRequest = engine::Resources::LoadAsync(mAssetName, BuiltinTypeOf(mAssetType));
  // The local copy keeps the request usable after the member is reset below.
  auto request = mResourceRequest;
  engine::WaitUntilDone wait{request};  // named, see AssetBundleRes::LoadStepAsync
  co_await wait;
  mResourceRequest.reset();
  if (!request->isDone()) {
    reslog::E("Failed to Load Resources:" + mAssetName);
    out = {StepResult::Failed, nullptr};
    co_return;
  }
  auto obj = request->asset();
  if (obj && mAssetType && !mAssetType->isInstance(obj.get())) obj.reset();
  out = {StepResult::Loaded, std::move(obj)};
}

float ResourcesRes::CalculateProgress() const { return mResourceRequest ? mResourceRequest->progress() : 0.0f; }

void ResourcesRes::OnReleaseRes() { Res::OnReleaseRes(); }

}  // namespace VDX
