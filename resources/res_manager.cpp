#include "resources/res_manager.h"

#include <algorithm>

#include "engine/io/resources.h"
#include "resources/res_factory.h"
#include "resources/res_kinds.h"
#include "resources/res_kit_util.h"
#include "resources/res_log.h"

namespace VDX {

ResContext* ResContext::Default() { return ResManager::Instance(); }
ResContext* ResContext::Existing() { return ResManager::HasInstance() ? ResManager::Instance() : nullptr; }

ResManager::~ResManager() {
  for (const auto& r : mResList) Detach(r);
}

void ResManager::Detach(const IResPtr& res) {
  if (Res* r = res->AsRes(); r && r->Context() == this) r->SetContext(nullptr);
}

void ResManager::Init() {
  ResManager* mgr = Instance();
  if (!mgr) return;
  mgr->mConfig = ResKitUtil::LoadResConfig(ResKitUtil::LoadABPath());
  mgr->InitData();
}

void ResManager::InitData() {
  if (!mConfig) return;
  for (const auto& name : mConfig->packages) {
    // One unreadable table must not stop the start-up: it is logged and the
    // game goes on without that package, as with a missing one.
    try {
      LoadGroupData(name);
    } catch (const std::exception& ex) {
      reslog::E(std::string("[AssetDatas] Failed Load AssetDataTable: ") + ex.what());
    }
  }
}

void ResManager::LoadGroupData(const std::string& groupName) {
  if (!ResKitUtil::IsSafeRelativeName(groupName)) {
    reslog::E("[ResManager] Refused package name outside the load root: " + groupName);
    return;
  }
  if (ResKitUtil::IsCandy()) mResDatas.LoadCachePackageData(groupName);
  else mResDatas.LoadResourcesPackageData(groupName);
}

std::int32_t ResManager::Versions() const { return mConfig ? mConfig->versions : 0; }
std::int32_t ResManager::BaseVersion() const { return mConfig ? mConfig->baseVersion : 0; }
std::int32_t ResManager::VersionCode() const { return mConfig ? mConfig->versionCode : 0; }
std::string ResManager::ResVersion() const { return mConfig ? mConfig->resVersion : std::string(); }

std::int32_t ResManager::CandyVersion() const {
  auto c = ResKitUtil::getCandyConfig();
  return c ? c->versions : 0;
}

AssetUnitPtr ResManager::ResolveUnit(const std::string& name) {
  ++mLookups.table;
  return mResDatas.GetAssetData(name);
}

const AssetUnit* ResManager::FindFullNameUnit(std::string_view fullName) {
  ++mLookups.table;
  return mResDatas.FindFullNameAssetData(fullName);
}

IResPtr ResManager::Find(const std::string& fullName) const {
  ++mLookups.registry;
  auto it = mResDictionary.find(fullName);
  return it == mResDictionary.end() ? nullptr : it->second.res;
}

IResPtr ResManager::GetRes(const std::string& assetName, AssetTypeDesc assetType, bool createNew,
                           const AssetUnit* unit) {
  if (IResPtr r = Find(assetName)) return r;
  if (!createNew) {
    reslog::I("[ResManager] CreateNew:False");
    return nullptr;
  }
  ResPtr res = ResFactory::Create(*this, assetName, assetType, unit);
  if (!res) return nullptr;
  res->SetContext(this);
  mResList.push_back(res);
  Entry e;
  e.res = res;
  e.seq = mNextSeq++;
  e.pos = std::prev(mResList.end());
  e.candidate = true;  // nobody holds it yet
  mSweepCandidates.emplace_back(e.seq, res.get());
  mResDictionary[res->FullName()] = std::move(e);
  return res;
}

void ResManager::NoteReleased(const IRes& res) {
  if (res.RefCount() > 0) return;
  auto it = mResDictionary.find(res.FullName());
  if (it == mResDictionary.end() || it->second.res.get() != &res || it->second.candidate) return;
  it->second.candidate = true;
  mSweepCandidates.emplace_back(it->second.seq, it->second.res.get());
}

void ResManager::PushIEnumeratorTask(const IEnumeratorTaskPtr& task) {
  if (!task) return;
  mIEnumeratorTaskStack.push_back(task);
  TryStartNextIEnumeratorTask();
}

void ResManager::TryStartNextIEnumeratorTask() {
  if (mIEnumeratorTaskStack.empty() || mCurrentCoroutineCount >= mMaxCoroutineCount) return;
  IEnumeratorTaskPtr task = mIEnumeratorTaskStack.front();
  mIEnumeratorTaskStack.pop_front();
  ++mCurrentCoroutineCount;
  engine::Ref<ResManager> self(this);
  StartCoroutine(task->DoLoadAsync([self]() {
    if (ResManager* m = self.Get()) m->OnIEnumeratorTaskFinish();
  }));
}

void ResManager::OnIEnumeratorTaskFinish() {
  if (mCurrentCoroutineCount > 0) --mCurrentCoroutineCount;  // a finish without a start (a script's call) must not raise the limit
  TryStartNextIEnumeratorTask();
}

void ResManager::ClearAllIEnumeratorTask() {
  StopAllCoroutines();
  mIEnumeratorTaskStack.clear();
  mCurrentCoroutineCount = 0;
}

void ResManager::RemoveUnusedRes() {
  if (!mIsResMapDirty || mSweeping) return;
  mIsResMapDirty = false;
  if (mSweepCandidates.empty()) return;
  mSweeping = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{mSweeping};
  // The two lists trade places, so neither is allocated anew every frame; after
  // a burst (a large scene created or released at once) the larger one is given
  // back, so that later frames do not carry its size.
  std::vector<std::pair<std::uint64_t, IRes*>>& order = mSweepOrder;
  order.clear();
  order.swap(mSweepCandidates);
  if (mSweepCandidates.capacity() > 4 * order.size() + 1024) mSweepCandidates.shrink_to_fit();
  // Newest first: the order a walk of the creation list from its end gives.
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::uint64_t previous = UINT64_MAX;
  for (auto& [seq, raw] : order) {
    if (seq == previous) continue;  // listed twice by code run inside a release
    previous = seq;
    auto it = mResDictionary.find(raw->FullName());
    if (it == mResDictionary.end() || it->second.seq != seq) continue;
    Entry& entry = it->second;
    entry.candidate = false;
    if (raw->RefCount() > 0) continue;  // held again; a later release brings it back
    IResPtr res = entry.res;
    bool released = res->State() != ResState::Loading && res->ReleaseRes();
    // ReleaseRes runs engine code that may touch the registry: find the entry again.
    it = mResDictionary.find(raw->FullName());
    if (it == mResDictionary.end() || it->second.seq != seq) continue;
    if (released) {
      Detach(res);
      mResList.erase(it->second.pos);
      mResDictionary.erase(it);
    } else {
      it->second.candidate = true;  // looked at again by the next sweep
      mSweepCandidates.emplace_back(seq, raw);
    }
  }
}

void ResManager::ClearAll() {
  mResDatas.Clear();
  std::vector<IResPtr> all(mResList.begin(), mResList.end());
  for (const auto& r : all) {
    if (std::dynamic_pointer_cast<AssetRes>(r)) continue;
    reslog::I("[ResManager] ClearAll 卸载资源:" + r->FullName());
    r->ReleaseRes();
  }
  for (const auto& r : all) Detach(r);
  mResList.clear();
  mResDictionary.clear();
  mSweepCandidates.clear();
  mSweepOrder.clear();
  engine::Resources::UnloadUnusedAssets();
}

void ResManager::PrintResInfo() const {
  for (const auto& r : mResList) reslog::I(r->ToString());
}

std::size_t ResManager::RecreateLoaded() {
  std::vector<IResPtr> all(mResList.begin(), mResList.end());
  std::size_t failed = 0;
  // The bundles first: an asset reloads from its bundle's new contents.
  for (bool bundles : {true, false}) {
    for (const auto& r : all) {
      if (r->State() != ResState::Ready || (dynamic_cast<AssetBundleRes*>(r.get()) != nullptr) != bundles) continue;
      Res* res = r->AsRes();
      if (!res || !res->Recreate()) ++failed;
    }
  }
  return failed;
}

void ResManager::Update() {
  if (mIsResMapDirty) RemoveUnusedRes();
}

}  // namespace VDX
