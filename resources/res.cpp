/*
 * Moves a resource between Waiting, Loading and Ready and tells its listeners how each load ended.
 * LoadSync takes the loading step at once, while LoadAsync queues the resource itself as a task
 * whose body is DoLoadAsync. Both report success through SetState and failure through
 * OnResLoadFaild, and ReleaseRes takes a loaded resource back to Waiting. Dependencies are reached
 * through weak links, with the registry as the fallback.
 */
#include "resources/res.h"

#include <algorithm>

#include "engine/assets/assets.h"
#include "engine/io/resources.h"
#include "resources/res_context.h"

namespace VDX {

const char* ResStateName(ResState s) {
  switch (s) {
    case ResState::Waiting: return "Waiting";
    case ResState::Loading: return "Loading";
    case ResState::Ready: return "Ready";
  }
  return "Unknown";
}

void Res::SetState(ResState value) {
  mResState = value;
  if (value == ResState::Ready) NotifyResEvent(true);
}

float Res::Progress() const {
  switch (mResState) {
    case ResState::Loading: return CalculateProgress();
    case ResState::Ready: return 1.0f;
    default: return 0.0f;
  }
}

float Res::CalculateProgress() const { return 0.0f; }

void Res::Retain(const void*) { ++mRefCount; }
void Res::Release(const void*) {
  // Only the count changes here, not the state or the asset. Each release that leaves the count at
  // zero or below is reported to the registry, if the resource is filed in one.
  --mRefCount;
  if (mRefCount <= 0 && mContext) mContext->NoteReleased(*this);
}

ResContext* Res::Ctx() const { return mContext ? mContext : ResContext::Default(); }
ResContext* Res::CtxIfAny() const { return mContext ? mContext : ResContext::Existing(); }

void Res::LinkDepend(std::size_t index, const IResPtr& dep) {
  Res* r = dep ? dep->AsRes() : nullptr;
  if (!r) return;
  // Links may arrive in any order: linking index 2 first makes three slots, and the empty ones
  // lock to null, which sends DependRes to the registry. Being weak, a link never keeps a
  // dependency alive.
  if (mDependLinks.size() <= index) mDependLinks.resize(index + 1);
  mDependLinks[index] = r->weak_from_this();
}

IResPtr Res::DependRes(std::size_t index, const std::string& name) {
  ResContext* ctx = Ctx();
  if (!ctx) return nullptr;
  if (index < mDependLinks.size()) {
    // A link counts only while its resource is still the one filed under the
    // name: a swept or cleared resource has left the registry.
    if (std::shared_ptr<Res> linked = mDependLinks[index].lock();
        linked && linked->mContext == ctx && linked->mFullName == name)
      return linked;
  }
  IResPtr r = ctx->GetRes(name, nullptr, false);
  if (r) LinkDepend(index, r);
  return r;
}

void Res::RegisteResListener(const ResListener& listener) {
  if (!listener) return;
  if (mResState == ResState::Ready) {
    // The answer comes at once and the listener is not stored, so it hears nothing of a later
    // reload.
    listener.fn(true, this);
    return;
  }
  mResListener.push_back(listener);
}

void Res::UnRegisteResListener(const ResListener& listener) {
  if (!listener || mResListener.empty()) return;
  // The most recent equal registration goes, as a multicast removal does.
  for (auto it = mResListener.rbegin(); it != mResListener.rend(); ++it) {
    if (*it == listener) {
      // A reverse iterator's base lies one past its element, hence the step before converting.
      // Removing A from [A, B, A] leaves [A, B].
      mResListener.erase(std::next(it).base());
      return;
    }
  }
}

void Res::NotifyResEvent(bool result) {
  if (mResListener.empty()) return;
  // The list is taken before the calls: a listener may register again (for a
  // later load) or release resources without disturbing this round.
  auto listeners = std::move(mResListener);
  mResListener.clear();
  // A listener may drop the last owner of this resource; the lock keeps it alive until the loop
  // ends.
  auto keepAlive = weak_from_this().lock();
  for (auto& l : listeners) l.fn(result, this);
}

void Res::OnResLoadFaild() {
  // The state goes back first, so that a listener may start a new load from its callback; both
  // loads are refused unless the state is Waiting.
  mResState = ResState::Waiting;
  NotifyResEvent(false);
}

bool Res::LoadSync() {
  if (mResState != ResState::Waiting || !CanLoad()) return false;
  mResState = ResState::Loading;
  LoadOutcome out = LoadStep();
  switch (out.result) {
    case StepResult::NotStarted:
      mResState = ResState::Waiting;
      return false;
    case StepResult::Failed:
      OnResLoadFaild();
      return false;
    case StepResult::Loaded:
      break;
  }
  // The asset is stored before the state changes, because SetState calls the listeners and they
  // may read it.
  mAsset = std::move(out.asset);
  SetState(ResState::Ready);
  return true;
}

void Res::LoadAsync() {
  if (mResState != ResState::Waiting || !CanLoad()) return;
  // Set before the task is queued, so a second call made while it waits is refused instead of
  // queueing it twice.
  mResState = ResState::Loading;
  if (ResContext* ctx = Ctx()) ctx->PushIEnumeratorTask(std::static_pointer_cast<IEnumeratorTask>(shared_from_this()));
}

Res::LoadOutcome Res::LoadStep() { return {StepResult::NotStarted, nullptr}; }

engine::Task Res::LoadStepAsync(LoadOutcome& out) {
  out.result = StepResult::Failed;
  co_return;
}

engine::Task Res::DoLoadAsync(std::function<void()> finishCallback) {
  // Held in the coroutine's frame, this keeps the resource alive across every suspension.
  auto keep = weak_from_this().lock();
  if (!CanLoad()) {
    // Nothing this resource can load (the base class): a one-step task.
    if (mResState == ResState::Loading) OnResLoadFaild();
    if (finishCallback) finishCallback();
    co_return;
  }
  if (mRefCount < 1) {
    // Every holder let go while the load waited in the queue.
    OnResLoadFaild();
    if (finishCallback) finishCallback();
    OnLoadTaskAbandoned();
    co_return;
  }
  // Lives in this coroutine's frame, so the reference given to the step stays valid while it is
  // awaited. The result starts as Failed, so a step that ends without setting it counts as a
  // failure.
  LoadOutcome out;
  {
    engine::Task step = LoadStepAsync(out);  // named: see engine/core/coroutine.h on GCC 12
    co_await std::move(step);
  }
  bool loaded = out.result == StepResult::Loaded;
  if (loaded) {
    mAsset = std::move(out.asset);
    SetState(ResState::Ready);
  } else {
    OnResLoadFaild();
  }
  // By now the state is final and the listeners have been called.
  if (finishCallback) finishCallback();
  OnLoadTaskEnded(loaded);
}

bool Res::Recreate() {
  if (mResState != ResState::Ready) return false;
  OnRecreate();
  OnReleaseRes();
  mResState = ResState::Waiting;
  if (LoadsSynchronously()) return LoadSync();
  LoadAsync();
  // LoadAsync returns nothing and may refuse through CanLoad; the state shows whether the load was
  // really started.
  return mResState == ResState::Loading;
}

const NameList& Res::GetDependResList() {
  static const NameList none;
  return none;
}
bool Res::UnloadImage(bool) { return false; }

bool Res::IsDependResLoadFinish() {
  const NameList& deps = GetDependResList();
  if (!deps || deps->empty()) return true;
  // The index is unsigned, so it is tested before it is decremented: three dependencies are
  // visited as 2, 1, 0.
  for (std::size_t i = deps->size(); i-- > 0;) {
    IResPtr r = DependRes(i, (*deps)[i]);
    if (!r || r->State() != ResState::Ready) return false;
  }
  return true;
}

// Adds one count to each dependency that can be found. UnHoldDependRes takes the same counts back,
// so the two calls must be paired.
void Res::HoldDependRes() {
  const NameList& deps = GetDependResList();
  if (!deps || deps->empty()) return;
  for (std::size_t i = deps->size(); i-- > 0;)
    if (IResPtr r = DependRes(i, (*deps)[i])) r->Retain(nullptr);
}

void Res::UnHoldDependRes() {
  const NameList& deps = GetDependResList();
  if (!deps || deps->empty()) return;
  for (std::size_t i = deps->size(); i-- > 0;)
    if (IResPtr r = DependRes(i, (*deps)[i])) r->Release(nullptr);
}

bool Res::ReleaseRes() {
  // A load in progress cannot be released; the caller gets false and has to try again later. A
  // Waiting resource gives true with nothing to do, and a Ready one drops its listeners without
  // calling them.
  if (mResState == ResState::Loading) return false;
  if (mResState == ResState::Ready) {
    OnReleaseRes();
    mResListener.clear();
    mResState = ResState::Waiting;
  }
  return true;
}

void Res::OnReleaseRes() {
  if (mAsset) {
    // Templates are never unloaded one by one; other assets go back now. A
    // built-in asset also leaves the built-in cache, so a later load reads again.
    if (!dynamic_cast<engine::GameObjectTemplate*>(mAsset.get()) && !mAsset->IsDestroyed())
      engine::Resources::UnloadAsset(mAsset.get());
  }
  mAsset.reset();
}

void Res::Recycle2Cache() {}

std::string Res::ToString() const {
  return "Name:" + mFullName + "\t State:" + ResStateName(mResState) + "\t RefCount:" + std::to_string(mRefCount);
}

}  // namespace VDX
