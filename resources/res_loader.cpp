/*
 * Keeps one reference to each resource it queues and gives those references back on release or
 * destruction. Queue takes a resource from the registry, records it, and then walks its
 * dependencies, while entries that are not ready go to the front of a shared wait list. LoadSync
 * drains that list from the front; LoadAsync starts bundles first and other resources once no
 * bundle is pending, and each finish callback starts the next pass. The loading count covers
 * waiting and started entries, and the listener runs when it reaches zero.
 */
#include "resources/res_loader.h"

#include "foundation/xxtea.h"
#include "resources/res_kinds.h"
#include "resources/res_log.h"

namespace VDX {

namespace {
bool IsBundle(const IResPtr& r) { return dynamic_cast<const AssetBundleRes*>(r.get()) != nullptr; }
bool IsBundle(const IRes* r) { return dynamic_cast<const AssetBundleRes*>(r) != nullptr; }
}  // namespace

ResLoader::ResLoader() = default;
ResLoader::ResLoader(ResContext* context) : mContext(context) {}

ResContext* ResLoader::Ctx() const { return mContext ? mContext : ResContext::Default(); }
// Existing() gives null when there is no manager instance, so release paths then leave the
// registry alone.
ResContext* ResLoader::CtxIfAny() const { return mContext ? mContext : ResContext::Existing(); }

ResLoader::~ResLoader() { ReleaseAllRes(); }

// Each call builds a new handler. A std::function cannot be compared for equality, so the loader's
// address and the number are passed along with it.
ResListener ResLoader::FinishHandler() {
  return ResListener([this](bool result, IRes* res) { OnResLoadFinish(result, res); }, this, 1);
}

void ResLoader::MarkRegistryDirty() const {
  if (ResContext* ctx = CtxIfAny()) ctx->ClearOnUpdate();
}

// The returned reference points into assetName or into the unit held by keep, so both must outlive
// its use.
const std::string& ResLoader::ResolveName(const std::string& assetName, AssetUnitPtr& keep) const {
  ResContext* ctx = Ctx();
  if (!ctx) return assetName;
  keep = ctx->ResolveUnit(assetName);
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
  const std::string& fullName = ResolveName(assetName, unit);
  auto obj = LoadOne(fullName, type, unit.get());
  // The registry finds an existing resource by name alone, so its object may be of another type.
  // The caller then gets null, but the loader still holds the resource.
  if (obj && type && !type->isInstance(obj.get())) return nullptr;
  return obj;
}

std::shared_ptr<engine::Object> ResLoader::DoLoadSync(const std::string& fullName, AssetTypeDesc assetType) {
  return LoadOne(fullName, assetType, nullptr);
}

std::shared_ptr<engine::Object> ResLoader::LoadOne(const std::string& fullName, AssetTypeDesc assetType,
                                                   const AssetUnit* unit) {
  IResPtr res = Queue(fullName, assetType, unit);
  // Drains the whole wait list, so names queued earlier through AddToLoad are loaded here too.
  LoadSync();
  ResContext* ctx = Ctx();
  // The queued resource is the registry's answer while it is still filed there;
  // otherwise (none was made, or the registry was cleared meanwhile) ask it.
  Res* queued = res ? res->AsRes() : nullptr;
  if (!queued || !ctx || queued->Context() != ctx) res = ctx ? ctx->GetRes(fullName, nullptr, false) : nullptr;
  if (!res) {
    reslog::W("Failed to Load ResName:" + fullName);
    return nullptr;
  }
  return res->Asset();
}

void ResLoader::AddToLoad(const std::string& assetName) {
  AssetUnitPtr unit;
  const std::string& fullName = ResolveName(assetName, unit);
  Queue(fullName, nullptr, unit.get());
}

void ResLoader::AddToLoadList(const std::vector<std::string>* list) {
  if (!list || list->empty()) return;
  // Walks backwards because new entries go to the front: for a, b, first b and then a is pushed,
  // so a is loaded first.
  for (auto it = list->rbegin(); it != list->rend(); ++it) AddToLoad(*it);
}

bool ResLoader::IsAsset(const std::string& assetName) const {
  ResContext* ctx = Ctx();
  return ctx && ctx->IsAsset(assetName);
}

// Gives the finished share of the held resources: with 4 held and 1 still loading, 0.75. The early
// return also keeps an empty loader from dividing by zero.
float ResLoader::Progress() const {
  if (mLoadingCount <= 0 || mResDictionary.empty()) return 1.0f;
  float held = static_cast<float>(mResDictionary.size());
  return (held - static_cast<float>(mLoadingCount)) / held;
}

void ResLoader::Add2Load(const std::string& fullName, AssetTypeDesc assetType) { Queue(fullName, assetType, nullptr); }

IResPtr ResLoader::Queue(const std::string& fullName, AssetTypeDesc assetType, const AssetUnit* unit) {
  if (auto held = mResDictionary.find(fullName); held != mResDictionary.end()) {
    if (!mQueueChain.empty()) ReportCycle(fullName);
    return held->second;
  }
  ResContext* ctx = Ctx();
  if (!ctx) return nullptr;
  IResPtr res = ctx->GetRes(fullName, assetType, true, unit);
  if (!res) return nullptr;
  // Must come before the dependency walk: a cycle back to this name then finds it held and stops
  // instead of recursing without end. An asset A with a new bundle B gives the list A, then B, A,
  // so B loads first.
  AddRes2Array(res);
  const NameList& deps = res->GetDependResList();
  if (!deps || deps->empty()) return res;
  Res* linkTo = res->AsRes();
  // The chain stores pointers to names; the local res keeps this one alive until Pop removes it,
  // on an exception too.
  mQueueChain.push_back(&res->FullName());
  struct Pop {
    std::vector<const std::string*>& chain;
    ~Pop() { chain.pop_back(); }
  } pop{mQueueChain};
  // By index: a dependency's own queueing never changes this list.
  for (std::size_t i = 0; i < deps->size(); ++i) {
    // A dependency that cannot be made is left unlinked, and the resource itself stays queued.
    IResPtr dep = Queue((*deps)[i], nullptr, nullptr);
    if (dep && linkTo) linkTo->LinkDepend(i, dep);
  }
  return res;
}

void ResLoader::ReportCycle(const std::string& fullName) const {
  // Only a name that is still being queued closes a cycle; one held from before
  // is a shared dependency.
  std::size_t from = mQueueChain.size();
  for (std::size_t i = 0; i < mQueueChain.size(); ++i) {
    if (*mQueueChain[i] == fullName) {
      from = i;
      break;
    }
  }
  if (from == mQueueChain.size()) return;
  std::string path;
  // With the chain A, B, C and B reached again, this logs B -> C -> B.
  for (std::size_t i = from; i < mQueueChain.size(); ++i) path += *mQueueChain[i] + " -> ";
  reslog::E("[ResLoader] Dependency cycle: " + path + fullName);
}

void ResLoader::AddRes2Array(const IResPtr& res) {
  // A name already held takes no second reference, which matches the single Release on the way
  // out. Ready resources are held but neither counted nor queued.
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
    // The entry leaves the count and the list before its load runs, so code called from that load
    // does not meet it again.
    --mLoadingCount;
    mWaitLoadList.pop_front();
    res->LoadSync();
  }
}

void ResLoader::CallListener() {
  if (!mListener) return;
  // Moved out before the call, so it runs once and may itself set a new listener through
  // LoadAsync.
  auto listener = std::move(mListener);
  mListener = nullptr;
  listener();
}

void ResLoader::LoadAsync(std::function<void()> listener) {
  // Replaces a listener that has not run yet; the earlier one is not called.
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
    // With bundle B and its asset A waiting, the bundle count is 1 and only B is taken. B's finish
    // lowers it to 0, and A can start once its dependencies have finished.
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
    // Entries left in the list wait for a later OnResLoadFinish to scan again.
    if (!next) break;
    // The resource may have become ready since it was queued, for example through another loader;
    // no finish call will come, so it is counted off here.
    if (next->State() == ResState::Ready) {
      --mLoadingCount;
      if (IsBundle(next)) --mLoadingBundleCount;
    } else {
      // Registered before the start, because a load that finishes at once would otherwise go
      // unnoticed.
      next->RegisteResListener(FinishHandler());
      next->LoadAsync();
    }
  }
  if (mLoadingCount == 0) CallListener();
}

// A failed load is counted off like a successful one, so it does not hold back the listener.
void ResLoader::OnResLoadFinish(bool /*result*/, IRes* res) {
  auto self = weak_from_this().lock();
  --mLoadingCount;
  if (IsBundle(res)) --mLoadingBundleCount;
  DoLoadAsync();
  if (mLoadingCount == 0) CallListener();
}

// Takes the full name without asking the asset table, and releases that resource only; its
// dependencies stay held.
void ResLoader::ReleaseRes(const std::string& fullName) {
  if (fullName.empty()) return;
  ResContext* mgr = CtxIfAny();
  if (!mgr) return;
  IResPtr res = mgr->GetRes(fullName, nullptr, false);
  if (!res) return;
  for (auto it = mWaitLoadList.begin(); it != mWaitLoadList.end(); ++it) {
    if (*it == res) {
      mWaitLoadList.erase(it);
      --mLoadingCount;
      // Removing the last pending entry drops the listener without calling it.
      if (mLoadingCount == 0) mListener = nullptr;
      break;
    }
  }
  auto held = mResDictionary.find(fullName);
  // After the registry was cleared, the name may belong to a newer resource; the one held here
  // then stays until ReleaseAllRes.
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
  // Walks a local copy, so code run by a release sees an empty loader and cannot change the map
  // during the loop.
  auto held = std::move(mResDictionary);
  mResDictionary.clear();
  for (auto& [name, res] : held) {
    // The handler captures a raw this, so it must be gone before the loader is destroyed.
    res->UnRegisteResListener(FinishHandler());
    res->Release(nullptr);
  }
  MarkRegistryDirty();
}

void ResLoader::Dump() const {
  for (const auto& [name, res] : mResDictionary) reslog::I(res->AssetName());
}

}  // namespace VDX
