/*
 * Takes a component through its lifecycle and routes its coroutines and messages.
 * EnterActiveInternal and LeaveActiveInternal deliver the hooks, and the flags awoken_,
 * enabledCalled_ and started_ keep them from being repeated or sent unpaired. Coroutines and the
 * queue for Start belong to the current world, so without one no coroutine starts and Start is not
 * queued.
 */
#include "engine/core/component.h"

#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const { return gameObject_ ? gameObject_->name() : Object::name(); }

void Component::set_name(std::string n) {
  if (gameObject_)
    gameObject_->set_name(std::move(n));
  else
    Object::set_name(std::move(n));
}

void Component::set_enabled(bool value) {
  if (isTransform_ || enabled_ == value || IsDestroyed()) return;
  enabled_ = value;
  NoteStructureChanged();
  // The new value is kept even when no hook can run yet; EnterActiveInternal reads it once the
  // object is live and active.
  if (!gameObject_ || !gameObject_->liveInWorld_ || !gameObject_->activeInHierarchy()) return;
  if (value)
    EnterActiveInternal();
  else
    LeaveActiveInternal();
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !IsDestroyed() && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::EnterActiveInternal() {
  if (isTransform_ || IsDestroyed() || IsDestroying()) return;
  if (!gameObject_ || !gameObject_->activeInHierarchy()) return;
  if (!awoken_) {
    // Set before the call, so that an Awake which leads back into this method does not run a
    // second time.
    awoken_ = true;
    World::Invoke(this, "Awake", [this] { Awake(); });
    // Awake may destroy this component or deactivate its object, so the conditions are checked
    // again. If it only deactivated the object, a later call skips Awake and goes on to OnEnable.
    if (IsDestroyed() || IsDestroying() || !gameObject_ || !gameObject_->activeInHierarchy()) return;
  }
  // A disabled component still gets Awake, but neither OnEnable nor a queued Start until it is
  // enabled.
  if (enabled_ && !enabledCalled_) {
    enabledCalled_ = true;
    World::Invoke(this, "OnEnable", [this] { OnEnable(); });
    if (!started_ && !IsDestroyed())
      if (World* w = CurrentWorld()) w->QueueStart(this);
  }
}

void Component::LeaveActiveInternal() {
  if (!enabledCalled_) return;
  // Cleared before the hook, so that an OnDisable which disables the component again does not get
  // a second call.
  enabledCalled_ = false;
  World::Invoke(this, "OnDisable", [this] { OnDisable(); });
}

Coroutine Component::StartCoroutine(Task task) {
  // An invalid task gives an empty handle silently, while the refusals below also log an error.
  if (!task.valid()) return {};
  World* w = CurrentWorld();
  if (!w || IsNull(this) || IsDestroying() || !gameObject_ || !gameObject_->liveInWorld_) {
    Debug::LogError("Coroutine couldn't be started because the component is not part of a running world");
    return {};
  }
  if (!gameObject_->activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the the game object '" + gameObject_->name() +
                    "' is inactive!");
    return {};
  }
  auto state = w->StartTask(this, task.Release());
  return Coroutine(state);
}

void Component::StopCoroutine(const Coroutine& c) {
  auto s = c.state().lock();
  // A handle whose task is gone, or which belongs to another component, is ignored.
  if (!s || s->owner != this) return;
  if (World* w = CurrentWorld()) w->StopTask(s);
}

void Component::StopAllCoroutines() {
  if (World* w = CurrentWorld()) w->StopTasksOf(this);
}

void Component::RegisterMessage(const std::string& method, MessageHandler handler) {
  messages_[method] = std::move(handler);
}

bool Component::HandleMessage(const std::string& method, const std::string& arg) {
  auto it = messages_.find(method);
  if (it != messages_.end() && it->second) {
    auto handler = it->second;  // the handler may replace itself
    handler(arg);
    return true;
  }
  // Then the methods the type declares in the component registry.
  const ComponentType* type = ComponentRegistry::Find(std::type_index(typeid(*this)));
  // The lookup uses the exact run-time type, so a class that is not registered itself takes
  // nothing here, even if its base class is registered.
  if (!type) return false;
  if (const MessageInfo* m = type->FindMessage(method)) {
    m->call(*this, arg);
    return true;
  }
  // The catch-all comes last, and its return value decides whether the message counts as taken.
  return type->anyMessage && type->anyMessage(*this, method, arg);
}

void Component::OnDestroyNow() {
  World* w = CurrentWorld();
  if (!isTransform_ && gameObject_ && gameObject_->liveInWorld_) {
    // OnDisable comes before OnDestroy, and both run while gameObject_ is still set, so the hooks
    // can reach their object. A component that never got Awake gets neither.
    LeaveActiveInternal();
    if (awoken_) World::Invoke(this, "OnDestroy", [this] { OnDestroy(); });
  }
  if (w) {
    w->StopTasksOf(this);
    w->Unregister(this);
  }
  messages_.clear();
  // A destroyed component forgets its object (which may be freed before it);
  // a transform keeps it, as it lives exactly as long as its object.
  if (gameObject_ && !isTransform_) {
    // The pointer is cleared before the object drops this component, so the removal already sees
    // it detached. An object that is itself being destroyed is not asked to remove it.
    GameObject* go = gameObject_;
    gameObject_ = nullptr;
    if (!go->IsDestroying()) go->RemoveComponentInternal(this);
  }
}

}  // namespace engine
