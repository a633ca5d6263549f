#include "engine/core/object.h"

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace engine {

std::atomic<int> Object::nextId_{0};

Object::Object() : instanceId_(++nextId_) {}
Object::~Object() = default;

namespace {
// A transform lives and dies with its object; destroying it alone would leave
// an object without a place in the hierarchy.
bool RefuseTransform(Object* obj) {
  auto* t = dynamic_cast<Transform*>(obj);
  if (!t || !t->gameObject() || t->gameObject()->IsDestroying()) return false;
  Debug::LogError("Destroying the transform component is not permitted. Destroy the game object instead.");
  return true;
}
}  // namespace

void Object::Destroy(Object* obj, float delay) {
  if (IsNull(obj) || obj->destroying_ || RefuseTransform(obj)) return;
  World* w = CurrentWorld();
  if (!w) {
    obj->DestroyNow();
    return;
  }
  w->ScheduleDestroy(obj, delay);
}

void Object::DestroyImmediate(Object* obj) {
  if (IsNull(obj) || RefuseTransform(obj)) return;
  obj->DestroyNow();
}

void Object::DontDestroyOnLoad(Object* obj) {
  if (IsNull(obj)) return;
  GameObject* go = dynamic_cast<GameObject*>(obj);
  if (!go) {
    if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
  }
  if (!go) return;
  World* w = CurrentWorld();
  if (!w) return;
  GameObject* root = go->transform()->root()->gameObject();
  if (root->scene() != w->dontDestroyScene()) w->MoveTree(root, w->dontDestroyScene());
}

void Object::DestroyNow() {
  if (destroyed_ || destroying_) return;
  // Keeps this object alive until the callbacks are done, even when its owner
  // drops it on the way.
  auto self = weak_from_this().lock();
  destroying_ = true;
  OnDestroyNow();
  destroying_ = false;
  destroyed_ = true;
  pendingDestroy_ = false;
  NoteStructureChanged();
  if (self)
    if (World* w = CurrentWorld()) w->Bury(std::move(self));
}

}  // namespace engine
