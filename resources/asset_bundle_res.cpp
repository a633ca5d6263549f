/*
 * Loads one bundle file from the load root into an engine AssetBundle and unloads it on release.
 * Both load steps first check the name, then let the active version code decide whether the
 * request is keyed by the bundle's digest. LoadStep blocks its caller and returns the outcome,
 * while LoadStepAsync suspends and writes it to out. A keyed attempt that fails is followed by one
 * without the digest. mUnloadFlag, which UnloadImage may change in between, is handed to the
 * bundle at release.
 */
#include "resources/asset_bundle_res.h"

#include <chrono>

#include "engine/core/application.h"
#include "resources/res_context.h"
#include "resources/res_kit_util.h"
#include "resources/res_log.h"

namespace VDX {

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time cannot stretch or cut the load
// limit.
long long MillisSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// shared_from_this joins the ownership the bundle already has; a new shared_ptr built from the raw
// pointer would be a second, independent owner and delete it twice.
std::shared_ptr<engine::AssetBundle> LoadFile(const std::string& path) {
  if (auto* b = engine::AssetBundle::LoadFromFile(path))
    return std::static_pointer_cast<engine::AssetBundle>(b->shared_from_this());
  return nullptr;
}

}  // namespace

AssetBundleRes::AssetBundleRes(const AssetUnit& unit) {
  mFullName = unit.AssetName;
  mAssetName = unit.NickName;
  mDependResList = unit.Depends;
  md5 = unit.Md5;
  mAssetType = engine::TypeOf<engine::AssetBundle>();
}

// There is no table row here, so md5 stays empty until OnRecreate finds one under this name.
AssetBundleRes::AssetBundleRes(const std::string& bundleName, const NameList& depends) {
  mFullName = bundleName;
  mAssetName = bundleName;
  mDependResList = depends;
  mAssetType = engine::TypeOf<engine::AssetBundle>();
}

engine::AssetBundle* AssetBundleRes::AssetBundle() const { return dynamic_cast<engine::AssetBundle*>(mAsset.get()); }

std::string AssetBundleRes::BundlePath() const { return ResKitUtil::LoadABPath() + "/" + mFullName; }

std::string AssetBundleRes::BundleUrl() const {
  std::string path = BundlePath();
  if (engine::Application::platform() == engine::RuntimePlatform::Android &&
      StartsWith(path, engine::Application::streamingAssetsPath()))
    return path;
  return "file://" + path;
}

bool AssetBundleRes::CheckNameInsideRoot() const {
  if (ResKitUtil::IsSafeRelativeName(mFullName)) return true;
  reslog::E("Failed Load AssetBundle:" + mFullName + " Exception:bundle name leaves the load root");
  return false;
}

// Without a context the result is 0, which is below 15, so the loads take the branch without a
// digest.
std::int32_t AssetBundleRes::ActiveVersionCode() const {
  ResContext* ctx = CtxIfAny();
  return ctx ? ctx->VersionCode() : 0;
}

Res::LoadOutcome AssetBundleRes::LoadStep() {
  auto start = Clock::now();
  std::shared_ptr<engine::AssetBundle> bundle;
  try {
    if (!CheckNameInsideRoot()) return {StepResult::Failed, nullptr};
    if (ActiveVersionCode() < 15) {
      bundle = LoadFile(BundlePath());
    } else {
      auto req = engine::AssetBundleWebRequest::GetAssetBundle(BundleUrl(), engine::Hash128::Parse(md5), 0);
      req->SendWebRequest();
      bool fallback = false;
      while (true) {
        // Tested before the time limit, so a request that has finished is used even if it took
        // longer than the limit.
        if (req->isDone()) {
          if (req->isNetworkError() || req->isHttpError()) {
            reslog::DebugError("Failed Load AssetBundle NetworkError or HttpError:" + mAssetName);
            fallback = true;
          } else {
            bundle = req->assetBundlePtr();
          }
          break;
        }
        if (MillisSince(start) > MAX_LOADSYNC_TIME) {
          reslog::DebugError("Failed Load AssetBundle MAX_LOADSYNC_TIME:" + mAssetName);
          fallback = true;
          break;
        }
        req->Poll(10);
      }
      // Reached after completion and after a timeout alike, and before the fallback opens the same
      // bundle from disk.
      req->Dispose();
      if (fallback) bundle = LoadFile(BundlePath());
    }
    if (ResKitUtil::isDebugBuild)
      reslog::W("加载 LoadSync :" + mFullName + " 总用时是:" + std::to_string(MillisSince(start)) + "毫秒");
    // Drops a false left by an earlier UnloadImage call, so each synchronous load starts from the
    // default.
    mUnloadFlag = true;
    if (!bundle) {
      reslog::E("Failed Load AssetBundle:" + mFullName);
      return {StepResult::Failed, nullptr};
    }
    return {StepResult::Loaded, std::move(bundle)};
  } catch (const std::exception& ex) {
    reslog::E("Failed Load AssetBundle:" + mFullName + " Exception:" + ex.what());
    return {StepResult::Failed, nullptr};
  }
}

// out is written once, after the last suspension, so the caller must keep it alive until the task
// ends.
engine::Task AssetBundleRes::LoadStepAsync(LoadOutcome& out) {
  auto start = Clock::now();
  std::shared_ptr<engine::AssetBundle> bundle;
  if (CheckNameInsideRoot()) {
    std::string url = BundleUrl();
    // One request without a version, or a versioned one and, when that gives
    // nothing, a second one without.
    std::vector<engine::Hash128> attempts;
    // Version code 14 gives one attempt with the default hash; 15 gives the digest first, then the
    // default hash if no bundle came back.
    if (ActiveVersionCode() < 15) attempts = {engine::Hash128{}};
    else attempts = {engine::Hash128::Parse(md5), engine::Hash128{}};
    for (const auto& version : attempts) {
      mRequest = engine::AssetBundleWebRequest::GetAssetBundle(url, version, 0);
      // Named: GCC 12 destroys a co_await temporary holding a shared_ptr twice.
      engine::WaitUntilDone wait{mRequest->SendWebRequest()};
      co_await wait;
      if (mRequest->isNetworkError() || mRequest->isHttpError()) {
        reslog::I(mRequest->error());
      } else {
        // Taken before Dispose and reset, because the request is gone afterwards.
        bundle = mRequest->assetBundlePtr();
      }
      mRequest->Dispose();
      mRequest.reset();
      if (bundle) break;
    }
  }
  if (ResKitUtil::isDebugBuild)
    reslog::W("加载 LoadAsync:" + mFullName + " 总用时是:" + std::to_string(MillisSince(start)) + "毫秒");
  if (!bundle) {
    reslog::E("AssetBundleCreateRequest Not Done! Path:" + mFullName);
    out = {StepResult::Failed, nullptr};
  } else {
    out = {StepResult::Loaded, std::move(bundle)};
  }
}

// With no context or no row for this name, the old digest stays.
void AssetBundleRes::OnRecreate() {
  ResContext* ctx = CtxIfAny();
  if (const AssetUnit* unit = ctx ? ctx->FindFullNameUnit(mFullName) : nullptr) md5 = unit->Md5;
}

// Only records the flag; the unloading itself waits for OnReleaseRes. Without a loaded bundle the
// flag is left as it was.
bool AssetBundleRes::UnloadImage(bool flag) {
  if (AssetBundle()) mUnloadFlag = flag;
  return true;
}

float AssetBundleRes::CalculateProgress() const {
  if (AssetBundle()) return 1.0f;
  return 0.0f;
}

void AssetBundleRes::OnReleaseRes() {
  if (auto* b = AssetBundle()) {
    if (ResKitUtil::isDebugBuild) reslog::W("释放资源:" + mAssetName);
    // Must come before the reset below, which gives up this object's hold on the bundle.
    b->Unload(mUnloadFlag);
  }
  mAsset.reset();
}

}  // namespace VDX
