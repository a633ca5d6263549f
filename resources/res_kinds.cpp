/*
 * Loads bundles, assets out of loaded bundles, built-in assets and network images, taking each
 * from Waiting through Loading to Ready or to the failure handler. LoadAsync only marks the state
 * and queues the object with the registry; the work is in the coroutine DoLoadAsync, which calls
 * finishCallback on its failure paths as well as on success. The LoadSync methods do the work
 * inside the call. An asset's bundle must be loaded before the asset is, because AssetRes only
 * looks the bundle up in the registry and does not load it.
 */
#include "resources/res_kinds.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/application.h"
#include "engine/web/web_request_system.h"
#include "foundation/md5.h"
#include "resources/res_kit_util.h"
#include "resources/res_log.h"
#include "resources/res_manager.h"

namespace VDX {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot stretch or cut short the timeout in
// AssetBundleRes::LoadSync.
long long MillisSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Asks HasInstance first so that reading the version does not create a registry. Without one the
// result is 0, which puts bundle loads on the path for codes below 15.
std::int32_t ActiveVersionCode() {
  ResManager* mgr = ResManager::HasInstance() ? ResManager::Instance() : nullptr;
  return mgr ? mgr->VersionCode() : 0;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The task is a shared pointer to the resource itself, so the resource must already be owned by a
// shared_ptr; otherwise shared_from_this throws.
void PushTask(Res* res) {
  if (ResManager* mgr = ResManager::Instance())
    mgr->PushIEnumeratorTask(std::static_pointer_cast<IEnumeratorTask>(res->shared_from_this()));
}

}  // namespace

// Compares exact type descriptors. A null type or one not listed gives Any, which leaves the
// narrowing to the isInstance test that ResourcesRes makes on the loaded object.
engine::AssetType BuiltinTypeOf(AssetTypeDesc type) {
  if (!type) return engine::AssetType::Any;
  if (type == engine::TypeOf<engine::TextAsset>()) return engine::AssetType::TextAsset;
  if (type == engine::TypeOf<engine::Texture2D>()) return engine::AssetType::Texture2D;
  if (type == engine::TypeOf<engine::Sprite>()) return engine::AssetType::Sprite;
  if (type == engine::TypeOf<engine::GameObjectTemplate>()) return engine::AssetType::Template;
  return engine::AssetType::Any;
}

// ---- AssetBundleRes ----

AssetBundleRes::AssetBundleRes(const AssetUnit& unit) {
  mFullName = unit.AssetName;
  mAssetName = unit.NickName;
  mDependResList = unit.Depends;
  md5 = unit.Md5;
  mAssetType = engine::TypeOf<engine::AssetBundle>();
}

AssetBundleRes::AssetBundleRes(const std::string& bundleName, const NameList& depends) {
  mFullName = bundleName;
  mAssetName = bundleName;
  mDependResList = depends;
  mAssetType = engine::TypeOf<engine::AssetBundle>();
}

// Null both when nothing is loaded and when the asset is of another type, so the methods below use
// it as their test for a loaded bundle.
engine::AssetBundle* AssetBundleRes::AssetBundle() const { return dynamic_cast<engine::AssetBundle*>(mAsset.get()); }

std::string AssetBundleRes::BundlePath() const { return ResKitUtil::LoadABPath() + "/" + mFullName; }

std::string AssetBundleRes::BundleUrl() const {
  std::string path = BundlePath();
  if (engine::Application::platform() == engine::RuntimePlatform::Android &&
      StartsWith(path, engine::Application::streamingAssetsPath()))
    return path;
  return "file://" + path;
}

// The name is joined onto the load root as plain text, so one with a ".." part would point outside
// it. Both load methods call this before they open or request anything.
bool AssetBundleRes::CheckNameInsideRoot() const {
  if (ResKitUtil::IsSafeRelativeName(mFullName)) return true;
  reslog::E("Failed Load AssetBundle:" + mFullName + " Exception:bundle name leaves the load root");
  return false;
}

// Blocks the caller until the bundle is loaded or has failed. False also means that the state was
// not Waiting, so a bundle that is already Ready gives false too; callers must look at the state
// to tell the cases apart.
bool AssetBundleRes::LoadSync() {
  if (mResState != ResState::Waiting) return false;
  mResState = ResState::Loading;
  auto start = Clock::now();
  std::shared_ptr<engine::AssetBundle> bundle;
  try {
    if (!CheckNameInsideRoot()) {
      OnResLoadFaild();
      return false;
    }
    // Codes below 15 read the file directly. From 15 on the bundle goes through a web request that
    // carries the parsed md5 as its version, with the direct read as the fallback.
    if (ActiveVersionCode() < 15) {
      // LoadFromFile returns a raw pointer. Going through shared_from_this joins the ownership
      // that already exists; a new shared_ptr made from the raw pointer would delete the bundle a
      // second time.
      if (auto* b = engine::AssetBundle::LoadFromFile(BundlePath()))
        bundle = std::static_pointer_cast<engine::AssetBundle>(b->shared_from_this());
    } else {
      auto req = engine::AssetBundleWebRequest::GetAssetBundle(BundleUrl(), engine::Hash128::Parse(md5), 0);
      req->SendWebRequest();
      bool fallback = false;
      // Leaves the loop when the request is done or when more than MAX_LOADSYNC_TIME milliseconds
      // have passed since the start. A request error and a timeout both set fallback; a request
      // that ends without an error does not, whatever it yields.
      while (true) {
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
      req->Dispose();
      if (fallback) {
        if (auto* b = engine::AssetBundle::LoadFromFile(BundlePath()))
          bundle = std::static_pointer_cast<engine::AssetBundle>(b->shared_from_this());
      }
    }
    if (ResKitUtil::isDebugBuild)
      reslog::W("加载 LoadSync :" + mFullName + " 总用时是:" + std::to_string(MillisSince(start)) + "毫秒");
    // OnReleaseRes passes this flag to Unload. UnloadImage can change it while the bundle is
    // loaded.
    mUnloadFlag = true;
    if (!bundle) {
      reslog::E("Failed Load AssetBundle:" + mFullName);
      OnResLoadFaild();
      return false;
    }
    // Stored before the state changes, so whoever sees Ready finds the asset in place.
    mAsset = bundle;
    SetState(ResState::Ready);
    return true;
  } catch (const std::exception& ex) {
    // An exception ends like any other failed load: no asset is kept, the failure handler runs and
    // the caller gets false.
    reslog::E("Failed Load AssetBundle:" + mFullName + " Exception:" + ex.what());
    mAsset.reset();
    OnResLoadFaild();
    return false;
  }
}

void AssetBundleRes::LoadAsync() {
  // The state leaves Waiting before the task is queued, so a second call returns here and does not
  // queue the resource twice.
  if (mResState != ResState::Waiting) return;
  mResState = ResState::Loading;
  PushTask(this);
}

engine::Task AssetBundleRes::DoLoadAsync(std::function<void()> finishCallback) {
  // The coroutine frame holds this reference, so the object outlives each suspension even if all
  // other holders let go meanwhile.
  auto keep = shared_from_this();
  // Holders may have let go between the queueing and this run. The load is then skipped, but the
  // callback still has to be called.
  if (mRefCount < 1) {
    OnResLoadFaild();
    finishCallback();
    co_return;
  }
  auto start = Clock::now();
  std::shared_ptr<engine::AssetBundle> bundle;
  if (CheckNameInsideRoot()) {
    std::string url = BundleUrl();
    // One request without a version, or a versioned one and, when that gives
    // nothing, a second one without.
    std::vector<engine::Hash128> attempts;
    if (ActiveVersionCode() < 15) attempts = {engine::Hash128{}};
    else attempts = {engine::Hash128::Parse(md5), engine::Hash128{}};
    // A request that fails and one that yields no bundle are treated alike: the loop goes on to
    // the next version, if there is one. With code 14 there is one attempt; with code 15 there are
    // up to two, and the second is skipped when the first gives a bundle.
    for (const auto& version : attempts) {
      mRequest = engine::AssetBundleWebRequest::GetAssetBundle(url, version, 0);
      // Named: GCC 12 destroys a co_await temporary holding a shared_ptr twice.
      engine::WaitUntilDone wait{mRequest->SendWebRequest()};
      co_await wait;
      if (mRequest->isNetworkError() || mRequest->isHttpError()) {
        reslog::I(mRequest->error());
      } else {
        bundle = mRequest->assetBundlePtr();
      }
      // The member is reused by the next attempt, so each request is disposed of and cleared
      // before the loop goes round.
      mRequest->Dispose();
      mRequest.reset();
      if (bundle) break;
    }
  }
  if (ResKitUtil::isDebugBuild)
    reslog::W("加载 LoadAsync:" + mFullName + " 总用时是:" + std::to_string(MillisSince(start)) + "毫秒");
  if (!bundle) {
    reslog::E("AssetBundleCreateRequest Not Done! Path:" + mFullName);
    OnResLoadFaild();
  } else {
    mAsset = bundle;
    SetState(ResState::Ready);
  }
  finishCallback();
}

// Unloads nothing by itself; it records the flag for OnReleaseRes. The result is true even when no
// bundle is loaded and the flag is dropped.
bool AssetBundleRes::UnloadImage(bool flag) {
  if (AssetBundle()) mUnloadFlag = flag;
  return true;
}

// Gives no partial values: 0 until the bundle is stored, then 1.
float AssetBundleRes::CalculateProgress() const {
  if (AssetBundle()) return 1.0f;
  return 0.0f;
}

// Unload has to come before the reset, which may drop the last reference to the bundle.
void AssetBundleRes::OnReleaseRes() {
  if (auto* b = AssetBundle()) {
    if (ResKitUtil::isDebugBuild) reslog::W("释放资源:" + mAssetName);
    b->Unload(mUnloadFlag);
  }
  mAsset.reset();
}

// ---- AssetRes ----

AssetRes::AssetRes(const AssetUnit& unit, AssetTypeDesc assetType) {
  mFullName = unit.AssetName;
  mAssetName = unit.NickName;
  // For an asset, the unit's Depends lists bundles, and AssetBundleName takes the first as the one
  // that holds the asset.
  mAssetBundleArray = unit.Depends;
  mAssetType = assetType;
}

AssetRes::AssetRes(const std::string& assetName, const std::string& bundleName, AssetTypeDesc assetType) {
  mFullName = assetName;
  mAssetName = assetName;
  mAssetBundleArray = std::vector<std::string>{bundleName};
  mAssetType = assetType;
}

// The result is a reference, so the case without a bundle needs a static empty string to refer to.
// The load methods take an empty name to mean that the asset cannot be loaded.
const std::string& AssetRes::AssetBundleName() const {
  static const std::string none;
  if (!mAssetBundleArray || mAssetBundleArray->empty()) return none;
  return mAssetBundleArray->front();
}

// Looks the bundle up without creating it, so a bundle that is not registered gives null. The
// registry may still list a bundle object that was destroyed or unloaded, hence the extra tests.
// The pointer is borrowed; the bundle's own resource keeps the ownership.
engine::AssetBundle* AssetRes::FindBundle() const {
  ResManager* mgr = ResManager::Instance();
  if (!mgr) return nullptr;
  IResPtr r = mgr->GetRes(AssetBundleName(), nullptr, false);
  auto* b = r ? dynamic_cast<engine::AssetBundle*>(r->Asset().get()) : nullptr;
  return b && !b->IsDestroyed() && b->isLoaded() ? b : nullptr;
}

bool AssetRes::LoadSync() {
  const std::string& bundleName = AssetBundleName();
  if (mResState != ResState::Waiting || bundleName.empty()) return false;
  engine::AssetBundle* bundle = FindBundle();
  // Returns before the state is touched, so the asset stays Waiting and can be loaded later, once
  // its bundle is there.
  if (!bundle) {
    reslog::E("Failed to Load Asset, Not Find AssetBundleImage:" + bundleName);
    return false;
  }
  HoldDependRes();
  mResState = ResState::Loading;
  if (ResKitUtil::isDebugBuild)
    reslog::I("AssetRes LoadSync AssetBundleName:" + bundleName + " AssetName:" + mAssetName);
  auto obj = bundle->LoadAsset(mAssetName, mAssetType);
  // Pairs with HoldDependRes above and runs before the result is judged, so neither success nor
  // failure leaves a hold behind.
  UnHoldDependRes();
  if (!obj) {
    reslog::E("Failed Load Asset:" + mAssetName);
    OnResLoadFaild();
    return false;
  }
  mAsset = obj;
  SetState(ResState::Ready);
  return true;
}

void AssetRes::LoadAsync() {
  if (mResState != ResState::Waiting || AssetBundleName().empty()) return;
  mResState = ResState::Loading;
  PushTask(this);
}

engine::Task AssetRes::DoLoadAsync(std::function<void()> finishCallback) {
  auto keep = shared_from_this();
  if (mRefCount < 1) {
    OnResLoadFaild();
    finishCallback();
    co_return;
  }
  // Copied, not bound by reference, because the name is used again after the suspension.
  std::string bundleName = AssetBundleName();
  engine::AssetBundle* bundle = FindBundle();
  // Unlike in LoadSync, the state is already Loading here, so a missing bundle must go through the
  // failure handler.
  if (!bundle) {
    reslog::E("Failed to Load Asset, Not Find AssetBundleImage:" + bundleName);
    OnResLoadFaild();
    finishCallback();
    co_return;
  }
  HoldDependRes();
  if (ResKitUtil::isDebugBuild)
    reslog::I("AssetRes DoLoadAsync 开始加载 AssetBundleName:" + bundleName + " AssetName:" + mAssetName);
  mAssetBundleRequest = bundle->LoadAssetAsync(mAssetName, mAssetType);
  // The member exists so that CalculateProgress can read the running request. This local copy
  // keeps the request alive for reading its result after the member is cleared.
  auto request = mAssetBundleRequest;
  engine::WaitUntilDone wait{request};  // named, see AssetBundleRes::DoLoadAsync
  co_await wait;
  mAssetBundleRequest.reset();
  if (ResKitUtil::isDebugBuild)
    reslog::I("AssetRes DoLoadAsync 加载完了 AssetBundleName:" + bundleName + " AssetName:" + mAssetName);
  UnHoldDependRes();
  if (request->isDone()) {
    mAsset = request->asset();
    SetState(ResState::Ready);
  } else {
    reslog::E("Failed Load Asset:" + mAssetName);
    OnResLoadFaild();
  }
  finishCallback();
}

// Follows the request only while it runs; before and after that it is 0, even for an asset that is
// Ready.
float AssetRes::CalculateProgress() const { return mAssetBundleRequest ? mAssetBundleRequest->progress() : 0.0f; }

// ---- ResourcesRes ----

ResourcesRes::ResourcesRes(const std::string& name, AssetTypeDesc assetType) {
  mFullName = name;
  // With the prefix "resources:", the name "resources:ui/icon" gives the asset name "ui/icon",
  // while mFullName keeps the whole text.
  mAssetName = StartsWith(name, RouteName) ? name.substr(RouteName.size()) : name;
  mAssetType = assetType;
}

bool ResourcesRes::LoadSync() {
  if (mResState != ResState::Waiting || mAssetName.empty()) return false;
  mResState = ResState::Loading;
  auto obj = engine::Resources::Load(mAssetName, BuiltinTypeOf(mAssetType));
  // BuiltinTypeOf may have widened the type to Any, so an object of the wrong type can come back.
  // It is dropped here and then counts as a failed load.
  if (obj && mAssetType && !mAssetType->isInstance(obj.get())) obj.reset();
  mAsset = obj;
  if (!mAsset) {
    reslog::E("Failed to Load Asset From Resources:" + mAssetName);
    OnResLoadFaild();
    return false;
  }
  SetState(ResState::Ready);
  return true;
}

void ResourcesRes::LoadAsync() {
  if (mResState != ResState::Waiting || mAssetName.empty()) return;
  mResState = ResState::Loading;
  PushTask(this);
}

engine::Task ResourcesRes::DoLoadAsync(std::function<void()> finishCallback) {
  auto keep = shared_from_this();
  if (mRefCount < 1) {
    OnResLoadFaild();
    finishCallback();
    co_return;
  }
  mResourceRequest = engine::Resources::LoadAsync(mAssetName, BuiltinTypeOf(mAssetType));
  auto request = mResourceRequest;
  engine::WaitUntilDone wait{request};  // named, see AssetBundleRes::DoLoadAsync
  co_await wait;
  mResourceRequest.reset();
  if (!request->isDone()) {
    reslog::E("Failed to Load Resources:" + mAssetName);
    OnResLoadFaild();
  } else {
    auto obj = request->asset();
    if (obj && mAssetType && !mAssetType->isInstance(obj.get())) obj.reset();
    mAsset = obj;
    SetState(ResState::Ready);
  }
  finishCallback();
}

float ResourcesRes::CalculateProgress() const { return mResourceRequest ? mResourceRequest->progress() : 0.0f; }

void ResourcesRes::OnReleaseRes() { Res::OnReleaseRes(); }

// ---- NetImageRes ----

std::string NetImageRes::SavePath() {
  // Normalizing takes out the "./", so a data path of /data/app gives /data/app/Cache/Image.
  return fs::absolute(fs::path(engine::Application::persistentDataPath()) / "./Cache/Image").lexically_normal().string();
}

NetImageRes::NetImageRes(const std::string& fullName) {
  mFullName = fullName;
  url = StartsWith(fullName, RouteName) ? fullName.substr(RouteName.size()) : fullName;
  mAssetName = url;
  // The digest of the URL is the name of the cache file. It contains no slashes, and the same URL
  // finds the same file again after a restart.
  md5Name = MD5::Hex(url);
  mAssetType = engine::TypeOf<engine::Texture2D>();
  reslog::I("[NetImageRes:NetImageRes] mAssetName：" + mAssetName);
}

void NetImageRes::LoadAsync() {
  if (mResState != ResState::Waiting) return;
  mResState = ResState::Loading;
  PushTask(this);
}

engine::Task NetImageRes::DoLoadAsync(std::function<void()> finishCallback) {
  auto keep = shared_from_this();
  if (mRefCount < 1) {
    OnResLoadFaild();
    finishCallback();
    reslog::I("[NetImageRes:DoLoadAsync] failed");
    co_return;
  }
  std::string saveDir = SavePath();
  std::string cacheFile = (fs::path(saveDir) / md5Name).string();
  std::error_code ec;
  // The file's existence alone decides: while it is there, the network is not asked. An error
  // during the test counts as not cached.
  bool fromCache = fs::is_regular_file(cacheFile, ec);
  std::string downloadUrl = fromCache ? "file://" + cacheFile : url;
  textureWebRequest = engine::WebRequest::GetTexture(downloadUrl);
  auto request = textureWebRequest;
  engine::WaitUntilDone wait{request->SendWebRequest()};  // named, see AssetBundleRes::DoLoadAsync
  co_await wait;
  if (!request->isNetworkError() && !request->isHttpError() &&
      request->result() == engine::WebRequestResult::Success) {
    reslog::I("[NetImageRes:DoLoadAsync] success url: " + downloadUrl);
    auto handler = std::dynamic_pointer_cast<engine::DownloadHandlerTexture>(request->downloadHandler);
    // Only a network download is saved; an image read from the cache would just be written over
    // itself.
    if (!fromCache && handler) {
      if (!fs::is_directory(saveDir, ec)) {
        fs::create_directories(saveDir, ec);
        reslog::I("[NetImageRes:DoLoadAsync] create Directory: " + saveDir);
      }
      reslog::I("[NetImageRes:DoLoadAsync] save path: " + cacheFile);
      // Written beside and renamed, so an interrupted write never leaves a
      // truncated image that later starts would read as the cached copy.
      std::string tmp = cacheFile + ".tmp";
      {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        const auto& bytes = handler->data();
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      }
      // Errors while saving do not fail the load. If the rename fails, the temporary file is
      // removed and the image is still used from memory.
      fs::rename(tmp, cacheFile, ec);
      if (ec) fs::remove(tmp, ec);
    }
    // The texture is taken as a shared pointer before the request is disposed of, so it does not
    // depend on the request any longer.
    std::shared_ptr<engine::Texture2D> texture = handler ? handler->texture() : nullptr;
    request->Dispose();
    textureWebRequest.reset();
    if (texture) {
      mAsset = texture;
      SetState(ResState::Ready);
      finishCallback();
      co_return;
    }
  } else {
    textureWebRequest.reset();
  }
  // Reached by failed requests and also by successful ones that gave no texture.
  OnResLoadFaild();
  finishCallback();
  reslog::I("[NetImageRes:DoLoadAsync] failed url: " + downloadUrl);
}

float NetImageRes::CalculateProgress() const { return textureWebRequest ? textureWebRequest->downloadProgress() : 0.0f; }

// The texture was created by this resource's own download, so it is destroyed here and not just
// released. The IsDestroyed test avoids destroying it twice.
void NetImageRes::OnReleaseRes() {
  if (mAsset && !mAsset->IsDestroyed()) engine::Object::DestroyImmediate(mAsset.get());
  mAsset.reset();
}

}  // namespace VDX
