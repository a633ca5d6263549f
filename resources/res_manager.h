// The one registry of resource objects: creates them through the factory, keeps
// them by full name in creation order, runs their asynchronous loads at most two
// at a time, and in the frame after a holder lets go sweeps the resources that
// nobody holds. It also owns the asset table and the active configuration.
// Resources filed here, the loaders and the factory reach it as their
// ResContext.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/name_map.h"
#include "foundation/mono_singleton.h"
#include "resources/asset_datas.h"
#include "resources/res.h"
#include "resources/res_config.h"
#include "resources/res_context.h"

namespace VDX {

class ResManager : public MonoSingleton<ResManager>, public ResContext {
 public:
  ResManager() = default;
  // Resources that outlive the registry forget it.
  ~ResManager() override;
  VDX_OBJECT_TYPE(ResManager, engine::Component)

  // Reads the active package's configuration from the load root and its tables.
  static void Init();
  void InitData();
  void LoadGroupData(const std::string& groupName);
  void ClearGroupData() { mResDatas.Clear(); }

  AssetDatas& ResDatas() { return mResDatas; }
  std::int32_t Versions() const;
  std::int32_t BaseVersion() const;
  std::int32_t VersionCode() const override;
  std::string ResVersion() const;
  std::int32_t CandyVersion() const;
  ResConfigPtr CacheResConfig() const { return mCacheConfig; }
  void SetCacheResConfig(ResConfigPtr c) { mCacheConfig = std::move(c); }
  ResConfigPtr ResourcesConfig() const { return mResourcesConfig; }
  void SetResourcesConfig(ResConfigPtr c) { mResourcesConfig = std::move(c); }
  ResConfigPtr resConfig() const { return mCacheConfig ? mCacheConfig : mResourcesConfig; }
  ResConfigPtr Config() const { return mConfig; }
  void SetConfig(ResConfigPtr c) { mConfig = std::move(c); }

  bool IsAsset(const std::string& assetName) const override { return mResDatas.IsAssetData(assetName); }
  bool IsPackage(const std::string& packageName) { return mResDatas.GetPackageData(packageName, false) != nullptr; }

  // The resource of exactly that name; with createNew, made (not loaded, not
  // retained) when missing. Without it a missing name logs and gives null.
  IResPtr GetRes(const std::string& assetName, AssetTypeDesc assetType, bool createNew,
                 const AssetUnit* unit = nullptr) override;
  AssetUnitPtr ResolveUnit(const std::string& name) override;
  const AssetUnit* FindFullNameUnit(std::string_view fullName) override;
  template <class T> std::shared_ptr<T> GetRes(const std::string& assetName) {
    return std::dynamic_pointer_cast<T>(Find(assetName));
  }
  template <class T> std::shared_ptr<T> GetAsset(const std::string& name) {
    IResPtr r = Find(name);
    return r ? std::dynamic_pointer_cast<T>(r->Asset()) : nullptr;
  }
  // Lookup without creation and without a log line.
  IResPtr Find(const std::string& fullName) const;

  void PushIEnumeratorTask(const IEnumeratorTaskPtr& task) override;
  void TryStartNextIEnumeratorTask();
  void OnIEnumeratorTaskFinish();
  void ClearAllIEnumeratorTask();

  void ClearOnUpdate() override { mIsResMapDirty = true; }
  void RemoveUnusedRes();
  void ClearAll();
  void PrintResInfo() const;
  // Reloads every loaded resource in place from the active package (after a hot
  // update or for a development reload): bundles first, in creation order, then
  // the rest. Gives the number that did not reload.
  std::size_t RecreateLoaded();

  // A holder let go of a resource: it is looked at by the next sweep.
  void NoteReleased(const IRes& res) override;

  // How often the registry's resources and the asset table were looked up by
  // name (GetRes and Find; ResolveUnit and FindFullNameUnit), for tests of the
  // load path.
  struct Lookups {
    std::uint64_t registry = 0;
    std::uint64_t table = 0;
  };
  const Lookups& LookupCounts() const { return mLookups; }

  // Registered resources in creation order (the binding and tests read it).
  std::vector<IResPtr> ResList() const { return {mResList.begin(), mResList.end()}; }
  std::size_t ResCount() const { return mResList.size(); }
  std::int32_t RunningTaskCount() const { return mCurrentCoroutineCount; }
  std::size_t QueuedTaskCount() const { return mIEnumeratorTaskStack.size(); }
  bool IsResMapDirty() const { return mIsResMapDirty; }

  void Update() override;
  unsigned FrameHooks() const override { return kUpdate; }

  ResConfigPtr mConfig;
  ResConfigPtr mCacheConfig;
  ResConfigPtr mResourcesConfig;
  AssetDatas mResDatas;
  std::int32_t mCurrentCoroutineCount = 0;
  std::int32_t mMaxCoroutineCount = 2;
  std::list<IEnumeratorTaskPtr> mIEnumeratorTaskStack;
  bool mIsResMapDirty = false;

 private:
  struct Entry {
    IResPtr res;
    std::uint64_t seq = 0;
    std::list<IResPtr>::iterator pos;
    bool candidate = false;  // listed in mSweepCandidates
  };
  void Detach(const IResPtr& res);

  std::list<IResPtr> mResList;
  // By full name, in an open-addressing table: a lookup reads one control group
  // and the matching slot, never the entries of other resources, so its cost does
  // not depend on how many resources are registered.
  engine::NameMap<Entry> mResDictionary;
  // Resources that may have no holder (new, released to zero, or loading at the
  // last sweep), with their creation numbers: the sweep visits only these, newest
  // first, so its cost does not grow with the number of live resources. Each is
  // listed once (its entry's `candidate` flag). The pointers stay valid: an entry
  // leaves the registry only in the sweep (which takes every candidate out first)
  // or in ClearAll (which drops them all).
  std::vector<std::pair<std::uint64_t, IRes*>> mSweepCandidates;
  std::vector<std::pair<std::uint64_t, IRes*>> mSweepOrder;  // the sweep's working copy, kept between frames
  std::uint64_t mNextSeq = 0;
  bool mSweeping = false;  // a sweep asked for from inside a release waits for the next frame
  std::vector<engine::Coroutine> mRunning;
  mutable Lookups mLookups;
};

}  // namespace VDX
