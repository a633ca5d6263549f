#include "engine/core/world.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace engine {

World* CurrentWorld() {
  Player* p = Player::Current();
  return p ? p->worldIfAny() : nullptr;
}

World& RequireWorld() {
  World* w = CurrentWorld();
  if (!w) throw std::logic_error("no engine::Player is running");
  return *w;
}

World::World(Player* p)
    : player(p), active_(std::make_unique<Scene>("Untitled")), dontDestroy_(std::make_unique<Scene>("DontDestroyOnLoad")) {}

World::~World() { DestroyEverything(); }

void World::Invoke(Component* c, const char* hook, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    std::string where = c && c->gameObject() ? c->gameObject()->name() : std::string("?");
    Debug::LogException(std::string(e.what()) + " (in " + (c ? c->TypeName() : "?") + "." + hook + " of '" + where + "')");
  } catch (...) {
    Debug::LogException(std::string("unknown exception in ") + hook);
  }
}

// ---------------------------------------------------------------- scenes

std::vector<Scene*> World::LoadedScenes() const { return {active_.get(), dontDestroy_.get()}; }

void World::AddObject(const std::shared_ptr<GameObject>& go, Scene* scene) {
  scene->objects.push_back(go);
  go->SetSceneInternal(scene);
}

void World::RemoveObject(GameObject* go) {
  // The scene drops destroyed objects all at once at the end of the frame:
  // erasing one by one is quadratic when many go together.
  go->SetSceneInternal(nullptr);
  scenesDirty_ = true;
}

void World::CompactScenes() {
  if (!scenesDirty_) return;
  scenesDirty_ = false;
  for (Scene* s : LoadedScenes())
    std::erase_if(s->objects, [](const std::shared_ptr<GameObject>& o) { return o->IsDestroyed(); });
}

void World::MoveTree(GameObject* go, Scene* scene) {
  Scene* from = go->scene();
  if (from == scene) return;
  std::shared_ptr<GameObject> keep;
  if (from) {
    auto& v = from->objects;
    auto it = std::find_if(v.begin(), v.end(), [go](const std::shared_ptr<GameObject>& p) { return p.get() == go; });
    if (it != v.end()) {
      keep = *it;
      v.erase(it);
    }
  }
  if (!keep) keep = std::static_pointer_cast<GameObject>(go->shared_from_this());
  AddObject(keep, scene);
  for (Transform* c : go->transform()->children()) MoveTree(c->gameObject(), scene);
}

void World::ReplaceActiveScene(std::unique_ptr<Scene> next) {
  std::unique_ptr<Scene> old = std::move(active_);
  active_ = std::move(next);
  // Objects created by OnDestroy callbacks of the old scene land in the new one.
  auto roots = old->GetRootGameObjects();
  old->isLoaded = false;
  for (GameObject* root : roots) root->DestroyNow();
  for (auto& o : old->objects) o->DestroyNow();
  old->objects.clear();
}

// ---------------------------------------------------------------- frame loop

void World::Register(Component* c) {
  if (c->loopIndex_ >= 0) return;
  unsigned hooks = c->FrameHooks();
  if (hooks == 0 && !c->wantsGUI) return;
  c->loopIndex_ = static_cast<int>(loop_.size());
  loop_.push_back(Entry{c, hooks, c->wantsGUI});
}

void World::Unregister(Component* c) {
  if (c->loopIndex_ < 0) return;
  loop_[static_cast<size_t>(c->loopIndex_)].c = nullptr;
  c->loopIndex_ = -1;
  loopDirty_ = true;
}

void World::Compact() {
  if (!loopDirty_) return;
  size_t out = 0;
  for (size_t i = 0; i < loop_.size(); ++i) {
    if (!loop_[i].c) continue;
    loop_[out] = loop_[i];
    loop_[out].c->loopIndex_ = static_cast<int>(out);
    ++out;
  }
  loop_.resize(out);
  loopDirty_ = false;
}

void World::QueueStart(Component* c) {
  auto self = c->weak_from_this();
  pendingStart_.push_back(self);
}

void World::RunStarts() {
  // Start may add components, whose Start then runs in the same pass: they are
  // new before this frame's first update too.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    auto obj = pendingStart_[i].lock();
    auto* c = static_cast<Component*>(obj.get());
    if (!c || c->IsDestroyed() || c->started_ || !c->enabledCalled_) continue;
    c->started_ = true;
    Invoke(c, "Start", [c] { c->Start(); });
  }
  pendingStart_.clear();
}

// Components made by AddComponent lie in slabs in the order they were added
// (component_pool.h), which the walk streams through; one made elsewhere lives
// wherever it was allocated, and past a few thousand the loop would wait on
// memory for each. Asking for the component a few entries ahead keeps the
// per-component cost flat as the world grows either way.
constexpr size_t kPrefetchAhead = 48;

// The lines a hook call reads: a component is a few lines long (its table of
// calls first, the loop's flags, a subclass's own fields after the base's).
inline void PrefetchForCall(const Component* c) {
  const char* p = reinterpret_cast<const char*>(c);
  for (int line = 0; line < 4; ++line) __builtin_prefetch(p + 64 * line);
}

void World::RunUpdate() {
  size_t n = loop_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kPrefetchAhead < n) {
      const Entry& ahead = loop_[i + kPrefetchAhead];
      if (ahead.c && (ahead.hooks & Component::kUpdate)) PrefetchForCall(ahead.c);
    }
    const Entry& e = loop_[i];
    if (!e.c || !(e.hooks & Component::kUpdate)) continue;
    Component* c = e.c;
    if (!c->started_ || !c->enabledCalled_) continue;
    try {
      c->Update();
    } catch (...) {
      Invoke(c, "Update", [] { throw; });
    }
  }
}

void World::RunFixedUpdate() {
  size_t n = loop_.size();
  for (size_t i = 0; i < n; ++i) {
    const Entry& e = loop_[i];
    if (!e.c || !(e.hooks & Component::kFixedUpdate)) continue;
    Component* c = e.c;
    if (!c->started_ || !c->enabledCalled_) continue;
    Invoke(c, "FixedUpdate", [c] { c->FixedUpdate(); });
  }
}

void World::RunLateUpdate() {
  size_t n = loop_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kPrefetchAhead < n) {
      const Entry& ahead = loop_[i + kPrefetchAhead];
      if (ahead.c && (ahead.hooks & Component::kLateUpdate)) PrefetchForCall(ahead.c);
    }
    const Entry& e = loop_[i];
    if (!e.c || !(e.hooks & Component::kLateUpdate)) continue;
    Component* c = e.c;
    if (!c->started_ || !c->enabledCalled_) continue;
    try {
      c->LateUpdate();
    } catch (...) {
      Invoke(c, "LateUpdate", [] { throw; });
    }
  }
}

void World::RunGUI() {
  size_t n = loop_.size();
  for (size_t i = 0; i < n; ++i) {
    const Entry& e = loop_[i];
    if (!e.c || !e.gui) continue;
    Component* c = e.c;
    if (!c->enabledCalled_) continue;
    Invoke(c, "OnGUI", [c] { c->OnGUI(); });
  }
}

void World::ForEachLiveComponent(const std::function<void(Component&)>& fn) {
  for (GameObject* go : GameObject::AllObjects(true)) {
    auto comps = go->components();
    for (auto& c : comps)
      if (!c->IsDestroyed() && c->awoken_) fn(*c);
  }
}

// ---------------------------------------------------------------- destruction

void World::ScheduleDestroy(Object* obj, float delay) {
  auto keep = obj->weak_from_this().lock();
  if (!keep) {
    obj->DestroyNow();
    return;
  }
  if (delay <= 0) obj->MarkPendingDestroy();
  doomed_.push_back(Doomed{keep, delay > 0 ? time.time + delay : -1.0});
}

void World::RunDeferredDestroy() {
  // Destruction callbacks may destroy more; what they destroy goes now as well.
  for (int round = 0; round < 16 && !doomed_.empty(); ++round) {
    std::vector<Doomed> now;
    std::vector<Doomed> later;
    for (auto& d : doomed_) (d.due <= time.time + 1e-9 ? now : later).push_back(std::move(d));
    doomed_ = std::move(later);
    if (now.empty()) break;
    for (auto& d : now) d.obj->DestroyNow();
  }
}

void World::DestroyEverything() {
  shuttingDown = true;
  // OnDestroy callbacks may create objects; a few rounds catch those.
  for (int round = 0; round < 4; ++round) {
    bool any = false;
    for (Scene* s : LoadedScenes()) {
      auto objs = s->objects;
      for (auto& o : objs) {
        if (!o->IsDestroyed()) {
          any = true;
          o->DestroyNow();
        }
      }
    }
    if (!any) break;
  }
  doomed_.clear();
  pendingStart_.clear();
  for (auto& t : tasks_) {
    if (!t->finished && !t->running) {
      t->finished = true;
      if (t->handle) {
        t->handle.destroy();
        t->handle = nullptr;
      }
    }
  }
  tasks_.clear();
  active_->objects.clear();
  dontDestroy_->objects.clear();
  graveyard_.clear();
}

}  // namespace engine
