// Components: the behaviour attached to a game object, with the usual lifecycle.
//   Awake       once, when the component is added to an object (or its scene loads)
//   OnEnable    each time it becomes enabled and its object active in the hierarchy
//   Start       once, before its first Update
//   Update / LateUpdate (after every Update) / FixedUpdate (fixed step) / OnGUI
//   OnDisable   each time it stops being enabled or active
//   OnDestroy   once, when it (or its object) is destroyed
//   OnApplicationPause(bool) / OnApplicationFocus(bool)
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "engine/core/coroutine.h"
#include "engine/core/object.h"

namespace engine {

class GameObject;
class Transform;
class Player;

class Component : public Object {
 public:
  Component();
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const override;
  void set_name(std::string n) override;
  VDX_OBJECT_TYPE(Component, Object)

  bool enabled() const { return enabled_; }
  void set_enabled(bool value);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  template <class T> T* GetComponent() const;
  template <class T> T* AddComponent();

  // Frame-stepped tasks owned by this component; they stop when it is destroyed
  // (and pause while it is inactive, as they do not advance when it is disabled:
  // like the usual engines, disabling the object stops them).
  Coroutine StartCoroutine(Task task);
  void StopCoroutine(const Coroutine& c);
  void StopAllCoroutines();

  // Messages by method name with one text argument (SendMessage, animation
  // events): handlers registered on this instance first, then the methods its
  // type declares in the component registry (ComponentRegistry's Message and
  // AnyMessage). False when nothing took it.
  using MessageHandler = std::function<void(const std::string&)>;
  void RegisterMessage(const std::string& method, MessageHandler handler);
  bool HandleMessage(const std::string& method, const std::string& arg);

  // Components that want the immediate-mode GUI pass set this in their constructor.
  bool wantsGUI = false;

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}

  // Which per-frame hooks this type implements; the frame loop only visits those.
  enum Hooks : unsigned { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4 };
  virtual unsigned FrameHooks() const { return kUpdate | kLateUpdate | kFixedUpdate; }

  // Serialized fields (scene files) go through the component registry; a type may
  // also take its own JSON here.
  virtual void AfterDeserialize() {}

  // ---- internal, used by GameObject and the frame loop ----
  void AttachTo(GameObject* go) { gameObject_ = go; }
  // Delivers Awake (once) and OnEnable when the component is enabled and its
  // object active in the hierarchy; OnDisable when it stops being so.
  void EnterActiveInternal();
  void LeaveActiveInternal();
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
  int loopIndex_ = -1;          // slot in the frame loop's list

 protected:
  void OnDestroyNow() override;
  bool isTransform_ = false;

 private:
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  std::unordered_map<std::string, MessageHandler> messages_;
};

}  // namespace engine

#include "engine/core/game_object.h"

namespace engine {
template <class T> T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->template GetComponent<T>() : nullptr;
}
template <class T> T* Component::AddComponent() {
  return gameObject_ ? gameObject_->template AddComponent<T>() : nullptr;
}
}  // namespace engine
