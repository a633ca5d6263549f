/*
 * Finds or builds the scene objects that singleton components live on, and destroys them again. A
 * path is split at its slashes and walked from a root object down through direct children, each
 * step starting from the object the last one found or made. The static unit-test flag decides
 * whether new roots outlive scene loads and whether DestroyObject acts at once.
 */
#include "foundation/mono_singleton.h"

#include <vector>

#include "engine/core/transform.h"

namespace VDX {

namespace {

// Empty parts are kept: "a//b" gives "a", "" and "b", and a leading slash makes the first part
// empty.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '/') {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(current);
  return parts;
}

engine::GameObject* FindRoot(const std::string& name) {
  for (engine::GameObject* go : engine::GameObject::AllObjects(true)) {
    if (go->transform()->parent() == nullptr && go->name() == name) return go;
  }
  return nullptr;
}

engine::GameObject* FindChild(engine::GameObject* parent, const std::string& name) {
  engine::Transform* t = parent->transform();
  for (int i = 0; i < t->childCount(); ++i) {
    engine::GameObject* child = t->GetChild(i)->gameObject();
    if (!engine::IsNull(child) && child->name() == name) return child;
  }
  return nullptr;
}

}  // namespace

engine::GameObject* MonoSingletonCreator::FindGameObject(const NullableString& path, bool build, bool dontDestroy) {
  if (!path || path->empty()) return nullptr;
  engine::GameObject* current = nullptr;
  bool first = true;
  for (const std::string& part : SplitPath(*path)) {
    engine::GameObject* next = first ? FindRoot(part) : FindChild(current, part);
    if (!next && build) {
      next = engine::GameObject::Create(part);
      if (current) next->transform()->SetParent(current->transform(), false);
      // Only a root made here is marked. For "Managers/Res" with Managers already present, the
      // root is left as found and just Res is created, under it.
      if (first && dontDestroy && !IsUnitTestMode) engine::Object::DontDestroyOnLoad(next);
    }
    if (!next) return nullptr;
    current = next;
    first = false;
  }
  return current;
}

void MonoSingletonCreator::DestroyWithAncestors(engine::GameObject* go) {
  if (engine::IsNull(go)) return;
  // Collect the chain first: destroying an object may free its transform.
  std::vector<engine::Ref<engine::GameObject>> chain;
  for (engine::Transform* t = go->transform(); t != nullptr; t = t->parent()) chain.emplace_back(t->gameObject());
  for (auto& ref : chain) {
    // The chain runs from the object up to its root. The reference is checked again each time
    // because destroying one object may already have taken another.
    if (engine::GameObject* obj = ref.Get()) engine::Object::DestroyImmediate(obj);
  }
}

void MonoSingletonCreator::DestroyObject(engine::GameObject* go) {
  if (engine::IsNull(go)) return;
  if (IsUnitTestMode) {
    engine::Object::DestroyImmediate(go);
  } else {
    engine::Object::Destroy(go);
  }
}

}  // namespace VDX
