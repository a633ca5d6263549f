// Scene objects: a name, an active flag, a layer and tag, a transform and components.
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/component_pool.h"
#include "engine/core/object.h"

namespace engine {

class Component;
class Transform;
class Scene;

class GameObject : public Object {
 public:
  // Creates a live object in the active scene (root of the hierarchy).
  static GameObject* Create(const std::string& name = "New Game Object");
  ~GameObject() override;
  VDX_OBJECT_TYPE(GameObject, Object)

  Transform* transform() const { return transform_; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool value);
  int layer = 0;
  std::string tag = "Untagged";

  template <class T> T* AddComponent();
  // Adds an already constructed component (the registry's factories use this).
  Component* AddComponent(std::shared_ptr<Component> component);
  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponents() const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
  Component* GetComponentByTypeName(const std::string& typeName) const;

  // Sends a message by method name with one text argument to every component of
  // this object that registered that method. Returns whether any took it.
  bool SendMessage(const std::string& method, const std::string& arg = {});

  // Finds an active object by name in the loaded scenes (or a path "a/b/c").
  static GameObject* Find(const std::string& nameOrPath);
  // Every live object, roots first, children after their parents.
  static std::vector<GameObject*> AllObjects(bool includeInactive = true);

  Scene* scene() const { return scene_; }

  // ---- internal ----
  explicit GameObject(std::string name);  // use Create()
  void SetSceneInternal(Scene* s) { scene_ = s; }
  void RemoveComponentInternal(Component* c);
  void PropagateActive(bool wasActiveInHierarchy);
  bool liveInWorld_ = false;  // lifecycle calls are delivered only once in a world
  // Puts a built tree into the world: registers its components with the frame loop
  // and delivers Awake/OnEnable to those of active objects.
  void GoLiveInternal();

 protected:
  void OnDestroyNow() override;

 private:
  // Out of line so that these templates do not need Transform's definition
  // (transform.h and this header include each other).
  int ChildCountInternal() const;
  GameObject* ChildInternal(int index) const;
  template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;
  Transform* transform_ = nullptr;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;  // cached: read every frame for every component
  Scene* scene_ = nullptr;
  std::vector<std::shared_ptr<Component>> components_;
};

}  // namespace engine

#include "engine/core/transform.h"

namespace engine {

template <class T> T* GameObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T*>(AddComponent(std::allocate_shared<T>(ComponentAllocator<T>{})));
}

template <class T> T* GameObject::GetComponent() const {
  for (auto& c : components_) {
    if (c->IsDestroyed()) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->IsDestroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T> void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (auto& c : components_) {
    if (c->IsDestroyed()) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (int i = 0, n = ChildCountInternal(); i < n; ++i) {
    ChildInternal(i)->CollectInChildren(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, false);
  return out;
}

// Finds the first live component of type T in the loaded scenes.
template <class T> T* FindObjectOfType(bool includeInactive = false) {
  for (GameObject* go : GameObject::AllObjects(includeInactive)) {
    if (!includeInactive && !go->activeInHierarchy()) continue;
    if (T* t = go->GetComponent<T>()) {
      if (includeInactive || t->enabled()) return t;
    }
  }
  return nullptr;
}

template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  for (GameObject* go : GameObject::AllObjects(includeInactive)) {
    if (!includeInactive && !go->activeInHierarchy()) continue;
    for (T* t : go->GetComponents<T>()) out.push_back(t);
  }
  return out;
}

}  // namespace engine
