#include "resources/res.h"

#include <algorithm>

#include "engine/assets/assets.h"
#include "engine/io/resources.h"
#include "resources/res_manager.h"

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
  --mRefCount;
  if (mRefCount <= 0 && ResManager::HasInstance()) ResManager::Instance()->NoteReleased(*this);
}

void Res::RegisteResListener(const ResListener& listener) {
  if (!listener) return;
  if (mResState == ResState::Ready) {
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
  auto keepAlive = weak_from_this().lock();
  for (auto& l : listeners) l.fn(result, this);
}

void Res::OnResLoadFaild() {
  mResState = ResState::Waiting;
  NotifyResEvent(false);
}

bool Res::LoadSync() { return false; }
void Res::LoadAsync() {}
const NameList& Res::GetDependResList() {
  static const NameList none;
  return none;
}
bool Res::UnloadImage(bool) { return false; }

bool Res::IsDependResLoadFinish() {
  const NameList& deps = GetDependResList();
  if (!deps || deps->empty()) return true;
  ResManager* mgr = ResManager::Instance();
  if (!mgr) return false;
  for (auto it = deps->rbegin(); it != deps->rend(); ++it) {
    IResPtr r = mgr->GetRes(*it, nullptr, false);
    if (!r || r->State() != ResState::Ready) return false;
  }
  return true;
}

void Res::HoldDependRes() {
  const NameList& deps = GetDependResList();
  if (!deps || deps->empty()) return;
  ResManager* mgr = ResManager::Instance();
  if (!mgr) return;
  for (auto it = deps->rbegin(); it != deps->rend(); ++it)
    if (IResPtr r = mgr->GetRes(*it, nullptr, false)) r->Retain(nullptr);
}

void Res::UnHoldDependRes() {
  const NameList& deps = GetDependResList();
  if (!deps || deps->empty()) return;
  ResManager* mgr = ResManager::Instance();
  if (!mgr) return;
  for (auto it = deps->rbegin(); it != deps->rend(); ++it)
    if (IResPtr r = mgr->GetRes(*it, nullptr, false)) r->Release(nullptr);
}

bool Res::ReleaseRes() {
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

engine::Task Res::DoLoadAsync(std::function<void()> finishCallback) {
  if (finishCallback) finishCallback();
  co_return;
}

std::string Res::ToString() const {
  return "Name:" + mFullName + "\t State:" + ResStateName(mResState) + "\t RefCount:" + std::to_string(mRefCount);
}

}  // namespace VDX
