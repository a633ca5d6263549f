/*
 * Builds, activates, searches and tears down the objects of the scene tree. An object becomes live
 * through GoLiveInternal, which registers its components and then lets the active ones enter;
 * components added later take the same two steps in AddComponent. The cached activeInHierarchy_
 * flag is kept in step by PropagateActive, which walks down from the changed object. Callbacks can
 * change the tree at nearly every step, so loops run over copies and recheck what they hold.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {

// The transform takes the first slot of components_, which owns it; transform_ only points into
// that list, so the two must change together.
GameObject::GameObject(std::string name) {
  Object::set_name(std::move(name));
  auto t = std::make_shared<Transform>();
  t->AttachTo(this);
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(const std::string& name) {
  World& w = RequireWorld();
  auto go = std::make_shared<GameObject>(name);
  w.AddObject(go, w.activeScene());
  go->GoLiveInternal();
  return go.get();
}

int GameObject::ChildCountInternal() const { return transform_->childCount(); }
GameObject* GameObject::ChildInternal(int index) const { return transform_->GetChild(index)->gameObject(); }

bool GameObject::activeInHierarchy() const { return activeInHierarchy_; }

// Under an inactive parent this changes only activeSelf_: the effective state stays false, so
// PropagateActive returns before any callback.
void GameObject::SetActive(bool value) {
  if (activeSelf_ == value || IsDestroyed()) return;
  bool was = activeInHierarchy_;
  activeSelf_ = value;
  PropagateActive(was);
}

// The walk stops where the effective state is unchanged. If a parent turns off above a child whose
// activeSelf_ is already false, the child computes false against false and its subtree is left
// alone.
void GameObject::PropagateActive(bool wasActiveInHierarchy) {
  Transform* p = transform_->parent();
  bool now = activeSelf_ && (p == nullptr || p->gameObject()->activeInHierarchy_);
  activeInHierarchy_ = now;
  if (now == wasActiveInHierarchy) return;
  NoteStructureChanged();
  // Before the object is live only the flags move; GoLiveInternal reads them later.
  if (liveInWorld_ && !IsDestroying()) {
    auto comps = components_;  // callbacks may add or remove components
    for (auto& c : comps) {
      if (c->IsDestroyed() || c->gameObject() != this) continue;
      if (now) {
        c->EnterActiveInternal();
      } else {
        c->LeaveActiveInternal();
        // Deactivating an object ends the tasks of its components.
        if (World* w = CurrentWorld()) w->StopTasksOf(c.get());
      }
    }
  }
  // Each child's cached flag still holds its old state here, so it serves as the "was" value.
  auto kids = transform_->children();
  for (Transform* k : kids) {
    GameObject* child = k->gameObject();
    child->PropagateActive(child->activeInHierarchy_);
  }
}

// The flag is set before any callback, so a nested call returns at once and components do not
// enter twice.
void GameObject::GoLiveInternal() {
  if (liveInWorld_ || IsDestroyed()) return;
  liveInWorld_ = true;
  World* w = CurrentWorld();
  auto comps = components_;
  // All components are registered before the first callback runs.
  if (w)
    for (auto& c : comps) w->Register(c.get());
  for (auto& c : comps) {
    // Tested on each pass, since a callback may deactivate or destroy this object.
    if (!activeInHierarchy_ || IsDestroyed()) break;
    if (!c->IsDestroyed() && c->gameObject() == this) c->EnterActiveInternal();
  }
  // Inactive children go live too: they are registered now and enter when activated.
  auto kids = transform_->children();
  for (Transform* k : kids)
    if (!IsNull(k)) k->gameObject()->GoLiveInternal();
}

Component* GameObject::AddComponent(std::shared_ptr<Component> component) {
  if (!component || IsDestroyed() || IsDestroying()) return nullptr;
  if (auto* t = dynamic_cast<Transform*>(component.get())) {
    // An object has one transform: a derived one (a UI rectangle) replaces the
    // plain one in place; asking again for the kind it has answers that one.
    if (transform_->GetType()->IsAssignableFrom(t->GetType()) && transform_->GetType() != t->GetType()) {
      t->AttachTo(this);
      t->ReplaceInternal(*transform_);
      // The slot must be found while transform_ still points to the old transform, because the
      // search compares against it.
      auto it = std::find_if(components_.begin(), components_.end(),
                             [this](const std::shared_ptr<Component>& p) { return p.get() == transform_; });
      std::shared_ptr<Component> old = *it;
      *it = component;
      transform_ = t;
      NoteStructureChanged();
      if (World* w = CurrentWorld()) w->Bury(std::move(old));  // callers up the stack may still hold it
      return t;
    }
    // Asking for the same or a base kind returns the existing transform, and the new instance is
    // not attached.
    if (t->GetType()->IsAssignableFrom(transform_->GetType())) return transform_;
    Debug::LogError(std::string("Cannot add a ") + t->TypeName() + " to '" + name() + "', which has a " +
                    transform_->TypeName());
    return nullptr;
  }
  component->AttachTo(this);
  components_.push_back(component);
  NoteStructureChanged();
  if (liveInWorld_) {
    if (World* w = CurrentWorld()) w->Register(component.get());
    if (activeInHierarchy_) component->EnterActiveInternal();
  }
  return component.get();
}

// A component matches by its own TypeName or by the name its exact dynamic type was registered
// under.
Component* GameObject::GetComponentByTypeName(const std::string& typeName) const {
  for (auto& c : components_) {
    if (c->IsDestroyed()) continue;
    if (typeName == c->TypeName()) return c.get();
    const ComponentType* t = ComponentRegistry::Find(std::type_index(typeid(*c)));
    if (t && t->name == typeName) return c.get();
  }
  return nullptr;
}

bool GameObject::SendMessage(const std::string& method, const std::string& arg) {
  if (IsNull(this)) return false;
  bool taken = false;
  auto comps = components_;
  // There is no early exit: later components get the message even after one has taken it.
  for (auto& c : comps) {
    if (c->IsDestroyed()) continue;
    bool took = false;
    World::Invoke(c.get(), method.c_str(), [&] { took = c->HandleMessage(method, arg); });
    taken = taken || took;
  }
  return taken;
}

namespace {
// An inactive object hides its whole subtree unless includeInactive is set.
void Collect(GameObject* go, bool includeInactive, std::vector<GameObject*>& out) {
  if (IsNull(go) || go->IsDestroying()) return;
  if (!includeInactive && !go->activeInHierarchy()) return;
  out.push_back(go);
  for (Transform* t : go->transform()->children()) Collect(t->gameObject(), includeInactive, out);
}

// Empty parts are dropped, so "/a//b/" gives "a" and "b".
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}
}  // namespace

std::vector<GameObject*> GameObject::AllObjects(bool includeInactive) {
  std::vector<GameObject*> out;
  World* w = CurrentWorld();
  if (!w) return out;
  for (Scene* s : w->LoadedScenes())
    for (GameObject* root : s->GetRootGameObjects()) Collect(root, includeInactive, out);
  return out;
}

GameObject* GameObject::Find(const std::string& nameOrPath) {
  if (nameOrPath.find('/') == std::string::npos) {
    for (GameObject* go : AllObjects(false))
      if (go->name() == nameOrPath) return go;
    return nullptr;
  }
  bool fromRoot = nameOrPath.front() == '/';
  std::vector<std::string> parts = SplitPath(nameOrPath);
  if (parts.empty()) return nullptr;
  std::string rest;
  // For "a/b/c" the search starts at objects named "a" and rest becomes "b/c".
  for (size_t i = 1; i < parts.size(); ++i) rest += (i > 1 ? "/" : "") + parts[i];
  for (GameObject* go : AllObjects(false)) {
    if (go->name() != parts[0]) continue;
    if (fromRoot && go->transform()->parent() != nullptr) continue;
    Transform* t = rest.empty() ? go->transform() : go->transform()->Find(rest);
    // The start is active but the object found below it may not be; if so, the next candidate is
    // tried.
    if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
  }
  return nullptr;
}

void GameObject::RemoveComponentInternal(Component* c) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [c](const std::shared_ptr<Component>& p) { return p.get() == c; });
  if (it != components_.end()) components_.erase(it);
  NoteStructureChanged();
}

// Children are destroyed before this object's own components, and the copies keep the loops valid
// while the lists shrink.
void GameObject::OnDestroyNow() {
  auto kids = transform_->children();
  for (Transform* k : kids)
    if (!IsNull(k)) k->gameObject()->DestroyNow();
  auto comps = components_;
  for (auto& c : comps)
    if (c.get() != transform_) c->DestroyNow();
  // The transform goes last so that OnDestroy callbacks still see the hierarchy.
  transform_->DestroyNow();
  if (World* w = CurrentWorld()) w->RemoveObject(this);
  liveInWorld_ = false;
  // The (destroyed) transform stays, so transform() remains valid on a destroyed
  // object for as long as someone still holds it.
  components_.erase(std::remove_if(components_.begin(), components_.end(),
                                   [this](const std::shared_ptr<Component>& p) { return p.get() != transform_; }),
                    components_.end());
  NoteStructureChanged();
}

}  // namespace engine
