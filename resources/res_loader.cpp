#include "resources/res_loader.h"

#include "foundation/xxtea.h"
#include "resources/res_kinds.h"
#include "resources/res_log.h"
#include "resources/res_manager.h"

namespace VDX {

namespace {
bool IsBundle(const IResPtr& r) { return dynamic_cast<const AssetBundleRes*>(r.get()) != nullptr; }
bool IsBundle(const IRes* r) { return dynamic_cast<const AssetBundleRes*>(r) != nullptr; }
}  // namespace

ResLoader::ResLoader() = default;

ResLoader::~ResLoader() { ReleaseAllRes(); }

ResListener ResLoader::FinishHandler() {
  return ResListener([this](bool result, IRes* res) { OnResLoadFinish(result, res); }, this, 1);
}

void ResLoader::MarkRegistryDirty() {
  if (ResManager::HasInstance()) ResManager::Instance()->ClearOnUpdate();
}

const std::string& ResLoader::ResolveName(const std::string& assetName, AssetUnitPtr& keep) const {
  ResManager* mgr = ResManager::Instance();
  if (!mgr) return assetName;
  keep = mgr->ResDatas().GetAssetData(assetName);
  return keep ? keep->AssetName : assetName;
}

std::shared_ptr<engine::GameObjectTemplate> ResLoader::LoadGameObject(const std::string& n) {
  return LoadSync<engine::GameObjectTemplate>(n);
}
std::shared_ptr<engine::TextAsset> ResLoader::LoadTextAsset(const std::string& n) { return LoadSync<engine::TextAsset>(n); }
std::shared_ptr<engine::SpriteAtlas> ResLoader::LoadSpriteAtlas(const std::string& n) {
  return LoadSync<engine::SpriteAtlas>(n);
}
std::shared_ptr<engine::Texture2D> ResLoader::LoadTexture(const std::string& n) { return LoadSync<engine::Texture2D>(n); }
std::shared_ptr<engine::Sprite> ResLoader::LoadSprite(const std::string& n) { return LoadSync<engine::Sprite>(n); }
std::shared_ptr<engine::Shader> ResLoader::LoadShader(const std::string& n) { return LoadSync<engine::Shader>(n); }
std::shared_ptr<engine::AudioClip> ResLoader::LoadAudioClip(const std::string& n) { return LoadSync<engine::AudioClip>(n); }
std::shared_ptr<engine::Material> ResLoader::LoadMaterial(const std::string& n) { return LoadSync<engine::Material>(n); }

std::optional<std::string> ResLoader::LoadJsonSync(const std::string& fileName) {
  auto text = LoadTextAsset(fileName);
  if (!text) return std::nullopt;
  return XXTEA::VDXResDecrypt(text->text());
}

std::shared_ptr<engine::Object> ResLoader::LoadSync(const std::string& assetName, AssetTypeDesc type) {
  AssetUnitPtr unit;
  auto obj = DoLoadSync(ResolveName(assetName, unit), type);
  if (obj && type && !type->isInstance(obj.get())) return nullptr;
  return obj;
}

std::shared_ptr<engine::Object> ResLoader::DoLoadSync(const std::string& fullName, AssetTypeDesc assetType) {
  Add2Load(fullName, assetType);
  LoadSync();
  ResManager* mgr = ResManager::Instance();
  IResPtr res = mgr ? mgr->GetRes(fullName, nullptr, false) : nullptr;
  if (!res) {
    reslog::W("Failed to Load ResName:" + fullName);
    return nullptr;
  }
  return res->Asset();
}

void ResLoader::AddToLoad(const std::string& assetName) {
  AssetUnitPtr unit;
  Add2Load(ResolveName(assetName, unit), nullptr);
}

void ResLoader::AddToLoadList(const std::vector<std::string>* list) {
  if (!list || list->empty()) return;
  for (auto it = list->rbegin(); it != list->rend(); ++it) AddToLoad(*it);
}

bool ResLoader::IsAsset(const std::string& assetName) const {
  ResManager* mgr = ResManager::Instance();
  return mgr && mgr->IsAsset(assetName);
}

float ResLoader::Progress() const {
  if (mLoadingCount <= 0 || mResDictionary.empty()) return 1.0f;
  float held = static_cast<float>(mResDictionary.size());
  return (held - static_cast<float>(mLoadingCount)) / held;
}

void ResLoader::Add2Load(const std::string& fullName, AssetTypeDesc assetType) {
  if (mResDictionary.count(fullName)) return;
  ResManager* mgr = ResManager::Instance();
  if (!mgr) return;
  IResPtr res = mgr->GetRes(fullName, assetType, true);
  if (!res) return;
  AddRes2Array(res);
  const NameList& deps = res->GetDependResList();
  if (!deps) return;
  for (const auto& d : *deps) Add2Load(d, nullptr);
}

void ResLoader::AddRes2Array(const IResPtr& res) {
  if (!mResDictionary.try_emplace(res->FullName(), res).second) return;
  res->Retain(nullptr);
  if (res->State() != ResState::Ready) {
    ++mLoadingCount;
    mWaitLoadList.push_front(res);
  }
}

void ResLoader::LoadSync() {
  while (!mWaitLoadList.empty()) {
    IResPtr res = mWaitLoadList.front();
    --mLoadingCount;
    mWaitLoadList.pop_front();
    res->LoadSync();
  }
}

void ResLoader::CallListener() {
  if (!mListener) return;
  auto listener = std::move(mListener);
  mListener = nullptr;
  listener();
}

void ResLoader::LoadAsync(std::function<void()> listener) {
  mListener = std::move(listener);
  mLoadingBundleCount = 0;
  for (const auto& r : mWaitLoadList)
    if (IsBundle(r)) ++mLoadingBundleCount;
  DoLoadAsync();
}

void ResLoader::DoLoadAsync() {
  if (mLoadingCount == 0) {
    CallListener();
    return;
  }
  // Take the first startable entry each time: a start may finish at once and
  // run a nested pass that changes the queue under us.
  auto self = weak_from_this().lock();  // a listener may drop its owner's last reference
  while (true) {
    IResPtr next;
    for (auto it = mWaitLoadList.begin(); it != mWaitLoadList.end(); ++it) {
      const IResPtr& r = *it;
      // Below zero counts as none pending: a bundle started by an earlier
      // LoadAsync of this loader finishes under this one's count.
      if (IsBundle(r) || (mLoadingBundleCount <= 0 && r->IsDependResLoadFinish())) {
        next = r;
        mWaitLoadList.erase(it);
        break;
      }
    }
    if (!next) break;
    if (next->State() == ResState::Ready) {
      --mLoadingCount;
      if (IsBundle(next)) --mLoadingBundleCount;
    } else {
      next->RegisteResListener(FinishHandler());
      next->LoadAsync();
    }
  }
  if (mLoadingCount == 0) CallListener();
}

void ResLoader::OnResLoadFinish(bool /*result*/, IRes* res) {
  auto self = weak_from_this().lock();
  --mLoadingCount;
  if (IsBundle(res)) --mLoadingBundleCount;
  DoLoadAsync();
  if (mLoadingCount == 0) CallListener();
}

void ResLoader::ReleaseRes(const std::string& fullName) {
  if (fullName.empty()) return;
  ResManager* mgr = ResManager::HasInstance() ? ResManager::Instance() : nullptr;
  if (!mgr) return;
  IResPtr res = mgr->GetRes(fullName, nullptr, false);
  if (!res) return;
  for (auto it = mWaitLoadList.begin(); it != mWaitLoadList.end(); ++it) {
    if (*it == res) {
      mWaitLoadList.erase(it);
      --mLoadingCount;
      if (mLoadingCount == 0) mListener = nullptr;
      break;
    }
  }
  auto held = mResDictionary.find(fullName);
  if (held != mResDictionary.end() && held->second == res) {
    mResDictionary.erase(held);
    res->UnRegisteResListener(FinishHandler());
    res->Release(nullptr);
    mgr->ClearOnUpdate();
  }
}

void ResLoader::ReleaseRes(const std::vector<std::string>* names) {
  if (!names || names->empty()) return;
  for (auto it = names->rbegin(); it != names->rend(); ++it) ReleaseRes(*it);
}

void ResLoader::ReleaseAllRes() {
  mListener = nullptr;
  mLoadingCount = 0;
  mWaitLoadList.clear();
  if (mResDictionary.empty()) return;
  auto held = std::move(mResDictionary);
  mResDictionary.clear();
  for (auto& [name, res] : held) {
    res->UnRegisteResListener(FinishHandler());
    res->Release(nullptr);
  }
  MarkRegistryDirty();
}

void ResLoader::Dump() const {
  for (const auto& [name, res] : mResDictionary) reslog::I(res->AssetName());
}

}  // namespace VDX
