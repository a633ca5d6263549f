// Resource objects: one per asset the game uses (a bundle, an asset inside a
// bundle, a built-in asset, a network image). A resource knows its names, its
// loading state, the engine object it loaded, how many holders it has, what it
// needs loaded first and who waits for it. The registry (ResManager) owns every
// resource; holders only count themselves in mRefCount.
//
// `Res` runs the loading state machine for every kind (the checks before a
// load, the task preamble, the state and listener changes after it); a kind
// supplies only its own loading step (LoadStep, LoadStepAsync) and says when a
// load can start (CanLoad). docs/architecture.md has the recipe for a new kind.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object_type.h"
#include "engine/core/coroutine.h"
#include "engine/core/enum_names.h"
#include "engine/core/object.h"

namespace VDX {

enum class ResState : std::int32_t { Waiting = 0, Loading = 1, Ready = 2 };
constexpr auto EnumNames(ResState) {
  using enum ResState;
  return engine::MakeEnumNames<ResState>({{"Waiting", Waiting}, {"Loading", Loading}, {"Ready", Ready}});
}
const char* ResStateName(ResState s);

// Kind codes for the scripts; nothing in the host branches on them.
class ResType {
 public:
  static constexpr std::int16_t AssetBundle = 0;
  static constexpr std::int16_t ABAsset = 1;
  static constexpr std::int16_t ABScene = 2;
  static constexpr std::int16_t Internal = 3;
  static constexpr std::int16_t NetImageRes = 4;
  static constexpr std::int16_t LocalImageRes = 5;
};

class IRes;
class Res;
class ResContext;
using IResPtr = std::shared_ptr<IRes>;
using AssetTypeDesc = const engine::ObjectType*;  // null: any type
using NameList = std::optional<std::vector<std::string>>;  // null and empty differ

// One registration of a load-result callback. Two registrations are equal when
// they name the same target and operation (a loader's finish handler, a script
// function); a listener without a target equals nothing but itself by id.
struct ResListener {
  std::function<void(bool result, IRes* res)> fn;
  const void* target = nullptr;
  std::uintptr_t method = 0;

  ResListener() = default;
  ResListener(std::function<void(bool, IRes*)> f, const void* t, std::uintptr_t m)
      : fn(std::move(f)), target(t), method(m) {}
  explicit operator bool() const { return static_cast<bool>(fn); }
  bool operator==(const ResListener& o) const { return target == o.target && method == o.method; }
};

// A resource kind's asynchronous load: a frame-stepped task that calls
// `finishCallback` exactly once, when it ends.
class IEnumeratorTask {
 public:
  virtual ~IEnumeratorTask() = default;
  virtual engine::Task DoLoadAsync(std::function<void()> finishCallback) = 0;
};
using IEnumeratorTaskPtr = std::shared_ptr<IEnumeratorTask>;

class IRes {
 public:
  virtual ~IRes() = default;
  virtual const std::string& FullName() const = 0;
  virtual const std::string& AssetName() const = 0;
  virtual ResState State() const = 0;
  virtual const std::shared_ptr<engine::Object>& Asset() const = 0;
  virtual AssetTypeDesc AssetType() const = 0;
  virtual void SetAssetType(AssetTypeDesc type) = 0;
  virtual float Progress() const = 0;
  virtual std::int32_t RefCount() const = 0;
  virtual void Retain(const void* refOwner = nullptr) = 0;
  virtual void Release(const void* refOwner = nullptr) = 0;
  virtual void RegisteResListener(const ResListener& listener) = 0;
  virtual void UnRegisteResListener(const ResListener& listener) = 0;
  virtual bool UnloadImage(bool flag) = 0;
  virtual bool LoadSync() = 0;
  virtual void LoadAsync() = 0;
  // What must be loaded first; null when nothing. The list stays valid while the
  // resource lives and its dependencies are not reassigned.
  virtual const NameList& GetDependResList() = 0;
  virtual bool IsDependResLoadFinish() = 0;
  virtual bool ReleaseRes() = 0;
  virtual std::string ToString() const = 0;
  // The resource as the base class every kind derives from (null for none).
  virtual Res* AsRes() { return nullptr; }
};

class Res : public IRes, public IEnumeratorTask, public std::enable_shared_from_this<Res> {
 public:
  Res() = default;
  explicit Res(std::string assetName) : mAssetName(std::move(assetName)) {}

  // ---- IRes ----
  const std::string& FullName() const override { return mFullName; }
  void SetFullName(std::string v) { mFullName = std::move(v); }
  const std::string& AssetName() const override { return mAssetName; }
  void SetAssetName(std::string v) { mAssetName = std::move(v); }
  ResState State() const override { return mResState; }
  // Storing Ready answers every waiting listener with true and clears the list.
  void SetState(ResState value);
  const std::shared_ptr<engine::Object>& Asset() const override { return mAsset; }
  AssetTypeDesc AssetType() const override { return mAssetType; }
  void SetAssetType(AssetTypeDesc type) override { mAssetType = type; }
  float Progress() const override;
  std::int32_t RefCount() const override { return mRefCount; }
  void Retain(const void* refOwner = nullptr) override;
  void Release(const void* refOwner = nullptr) override;
  void RegisteResListener(const ResListener& listener) override;
  void UnRegisteResListener(const ResListener& listener) override;
  bool UnloadImage(bool flag) override;
  // Both loads start only from Waiting and when the kind can load (CanLoad).
  bool LoadSync() override;
  void LoadAsync() override;
  const NameList& GetDependResList() override;
  bool IsDependResLoadFinish() override;
  bool ReleaseRes() override;
  std::string ToString() const override;
  Res* AsRes() override { return this; }

  // ---- IEnumeratorTask ----
  // The queued load: gives up when nobody holds the resource any more, else runs
  // the kind's LoadStepAsync and stores its outcome.
  engine::Task DoLoadAsync(std::function<void()> finishCallback) override;

  // Reloads a loaded resource in place from the active package (hot update, a
  // development reload): the loaded object is given back and loaded again under
  // the same resource object, so holders, counts and names stay as they are.
  // Refused (false) unless Ready. Kinds with a synchronous load reload at once and
  // give its result; the others start an asynchronous load and give true.
  bool Recreate();

  // ---- helpers of the kinds ----
  virtual float CalculateProgress() const;
  virtual void OnReleaseRes();
  virtual void Recycle2Cache();
  void NotifyResEvent(bool result);
  void OnResLoadFaild();
  bool CheckLoadAble() const { return mResState == ResState::Waiting; }
  void HoldDependRes();
  void UnHoldDependRes();
  std::size_t ListenerCount() const { return mResListener.size(); }

  // The registry this resource is filed in; null while it is in none.
  ResContext* Context() const { return mContext; }
  void SetContext(ResContext* context) { mContext = context; }
  // Remembers that dependency `index` is `dep`, so later steps reach it without
  // asking the registry again. The loader that queued both tells it.
  void LinkDepend(std::size_t index, const IResPtr& dep);
  // The registered resource of dependency `index` (named `name`): the linked one
  // while it is still filed in this resource's registry, otherwise the registry's
  // (without creation), which is linked for next time.
  IResPtr DependRes(std::size_t index, const std::string& name);

  // Fields, as the kinds and the binding see them.
  std::int32_t mRefCount = 0;
  std::string mFullName;
  std::string mAssetName;
  ResState mResState = ResState::Waiting;
  std::shared_ptr<engine::Object> mAsset;
  std::vector<ResListener> mResListener;  // empty: nobody waits
  AssetTypeDesc mAssetType = nullptr;

 protected:
  // ---- the loading step each kind supplies ----
  enum class StepResult {
    Loaded,     // the step's asset (possibly none) is stored, Ready
    Failed,     // logged by the step; Waiting, listeners get false
    NotStarted  // refused before it began: back to Waiting, listeners not called
  };
  struct LoadOutcome {
    StepResult result = StepResult::Failed;
    std::shared_ptr<engine::Object> asset;
  };
  // Whether a load may start (the state is Waiting then): false in the base,
  // which loads nothing.
  virtual bool CanLoad() const { return false; }
  // Loads on the calling thread. The base does not load synchronously.
  virtual LoadOutcome LoadStep();
  // Loads over frames, as a child of the queued task; fills `out`.
  virtual engine::Task LoadStepAsync(LoadOutcome& out);
  // Whether Recreate can reload synchronously; else it starts LoadAsync.
  virtual bool LoadsSynchronously() const { return true; }
  // After the task's finish callback: when it gave up for want of holders, and
  // when its step ended.
  virtual void OnLoadTaskAbandoned() {}
  virtual void OnLoadTaskEnded(bool /*loaded*/) {}
  // Before Recreate gives the loaded object back: a kind takes what changed in
  // the active package's table.
  virtual void OnRecreate() {}

  // The registry, or the running game's one for a resource filed in none.
  ResContext* Ctx() const;
  // The same, but never making one.
  ResContext* CtxIfAny() const;

 private:
  ResContext* mContext = nullptr;
  std::vector<std::weak_ptr<Res>> mDependLinks;  // by dependency index
};
using ResPtr = std::shared_ptr<Res>;

}  // namespace VDX
