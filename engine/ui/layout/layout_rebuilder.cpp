#include "engine/ui/layout/layout_rebuilder.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <absl/container/inlined_vector.h>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/world.h"
#include "engine/ui/layout/layout_records.h"

namespace engine::ui {

namespace {

struct LayoutState {
  // One rebuilder per root, kept for the life of the process: the scheduler
  // holds them by pointer while a frame runs.
  std::unordered_map<int, std::unique_ptr<LayoutRebuilder>> rebuilders;
  // Roots marked while a layout ran, and the objects that marked them.
  std::unordered_map<RectTransform*, std::vector<Ref<RectTransform>>> remarked;
  std::vector<Ref<RectTransform>> deferred;  // marked while the stage ran, for the next one
  std::vector<std::string> lastUnsettled;
  std::unordered_map<const RectTransform*, std::unique_ptr<LayoutRecords>> records;
  int depth = 0;  // rebuilds running now
};

LayoutState& S() {
  static LayoutState s;
  return s;
}

bool IsValidController(RectTransform* rect) {
  if (!rect || !rect->gameObject() || !rect->gameObject()->activeInHierarchy()) return false;
  for (auto& c : rect->gameObject()->components())
    if (LayoutCast<ILayoutController>(c.get()) && LayoutActive(c.get())) return true;
  return false;
}

bool IsLayoutGroup(RectTransform* rect) {
  if (!rect || !rect->gameObject() || !rect->gameObject()->activeInHierarchy()) return false;
  for (auto& c : rect->gameObject()->components())
    if (LayoutCast<ILayoutGroup>(c.get()) && LayoutActive(c.get())) return true;
  return false;
}

RectTransform* FindRoot(RectTransform* rect) {
  RectTransform* root = rect;
  for (RectTransform* p = AsRect(rect->parent()); p && IsLayoutGroup(p); p = AsRect(p->parent())) root = p;
  if (root == rect && !IsValidController(rect)) return nullptr;
  return root;
}

// The components of `rect`'s object that are an Iface, held while the
// callbacks run (a controller may add or remove components); whether each is
// active is asked just before its turn, as an earlier one may change it.
template <class Iface>
using Matches = absl::InlinedVector<std::pair<std::shared_ptr<Component>, Iface*>, 2>;

template <class Iface>
Matches<Iface> MatchesOf(RectTransform* rect) {
  Matches<Iface> out;
  for (auto& c : rect->gameObject()->components())
    if (auto* e = LayoutCast<Iface>(c.get())) out.emplace_back(c, e);
  return out;
}

template <class Iface, class Fn>
void ForEach(RectTransform* rect, Fn&& fn) {
  for (auto& [c, e] : MatchesOf<Iface>(rect))
    if (LayoutActive(c.get())) fn(*e);
}

template <class Iface>
bool HasActive(RectTransform* rect) {
  for (auto& c : rect->gameObject()->components())
    if (LayoutCast<Iface>(c.get()) && LayoutActive(c.get())) return true;
  return false;
}

// Sizes: children before their parent.
template <class Fn>
void PerformLayoutCalculation(RectTransform* rect, Fn&& fn) {
  if (!rect || !rect->gameObject()->activeInHierarchy()) return;
  // Only inside layout groups do children's sizes matter.
  if (HasActive<ILayoutGroup>(rect)) {
    std::vector<Ref<RectTransform>> kids;
    for (Transform* t : rect->children())
      if (RectTransform* r = AsRect(t)) kids.emplace_back(r);
    for (auto& k : kids) PerformLayoutCalculation(k.Get(), fn);
  }
  ForEach<ILayoutElement>(rect, fn);
}

// Rectangles: parents before their children, and on one object the
// controllers that size themselves before those that size children.
template <class Fn>
void PerformLayoutControl(RectTransform* rect, Fn&& fn) {
  if (!rect || !rect->gameObject()->activeInHierarchy()) return;
  absl::InlinedVector<ILayoutController*, 2> controllers, others;
  // Held while the controllers run: one may add or remove components.
  absl::InlinedVector<std::shared_ptr<Component>, 2> held;
  for (auto& comp : rect->gameObject()->components()) {
    if (!LayoutActive(comp.get())) continue;
    if (auto* self = LayoutCast<ILayoutSelfController>(comp.get())) controllers.push_back(self);
    else if (auto* c = LayoutCast<ILayoutController>(comp.get())) others.push_back(c);
    else continue;
    held.push_back(comp);
  }
  if (controllers.empty() && others.empty()) return;
  controllers.insert(controllers.end(), others.begin(), others.end());
  Ref<RectTransform> keep(rect);
  for (ILayoutController* c : controllers) {
    if (!keep) return;
    fn(*c);
  }
  std::vector<Ref<RectTransform>> kids;
  for (Transform* t : rect->children())
    if (RectTransform* r = AsRect(t)) kids.emplace_back(r);
  for (auto& k : kids) PerformLayoutControl(k.Get(), fn);
}

// The same two walks over a root's records. Each step reads its record while
// the structure is as the records show it, and the live objects (through the
// walks above) from the first change on.
template <class Fn>
void CalculationOver(const LayoutRecords& recs, std::uint32_t i, Fn& fn) {
  const LayoutRecord& r = recs.records()[i];
  if (recs.stale()) {
    if (!r.rect->IsDestroyed()) PerformLayoutCalculation(r.rect, fn);
    return;
  }
  if (!r.active) return;
  if (r.group)
    for (std::uint32_t k = i + 1; k < r.end; k = recs.records()[k].end) CalculationOver(recs, k, fn);
  if (recs.stale()) {
    ForEach<ILayoutElement>(r.rect, fn);
    return;
  }
  const LayoutRecords::Element* e = recs.elementsOf(r);
  for (std::uint8_t n = 0; n < r.elementCount; ++n, ++e)
    if (recs.stale() ? LayoutActive(e->component) : e->active) fn(*e->element);
}

template <class Fn>
void ControlOver(const LayoutRecords& recs, std::uint32_t i, Fn& fn) {
  const LayoutRecord& r = recs.records()[i];
  if (recs.stale()) {
    if (!r.rect->IsDestroyed()) PerformLayoutControl(r.rect, fn);
    return;
  }
  if (!r.active || r.controllerCount == 0) return;
  ILayoutController* const* c = recs.controllersOf(r);
  for (std::uint8_t n = 0; n < r.controllerCount; ++n) {
    if (recs.stale() && r.rect->IsDestroyed()) return;
    fn(*c[n]);
  }
  if (recs.stale()) {
    std::vector<Ref<RectTransform>> kids;
    for (Transform* t : r.rect->children())
      if (RectTransform* k = AsRect(t)) kids.emplace_back(k);
    for (auto& k : kids) PerformLayoutControl(k.Get(), fn);
    return;
  }
  for (std::uint32_t k = i + 1; k < r.end; k = recs.records()[k].end) ControlOver(recs, k, fn);
}

// The records of each root rebuilt lately, by root.
LayoutRecords* RecordsFor(RectTransform* root) {
  auto& all = S().records;
  auto& slot = all[root];
  if (!slot) {
    // Records of roots that changed since go first, so that roots destroyed
    // long ago do not pile up.
    if (all.size() > 64)
      for (auto it = all.begin(); it != all.end();)
        if (it->second && it->first != root && it->second->users == 0 && it->second->stale())
          it = all.erase(it);
        else
          ++it;
    auto& fresh = all[root];
    fresh = std::make_unique<LayoutRecords>();
    return fresh.get();
  }
  return slot.get();
}

void RunOnce(RectTransform* root) {
  Ref<RectTransform> keep(root);
  LayoutRecords* recs = CurrentWorld() ? RecordsFor(root) : nullptr;
  // A rebuild of this root from inside its own pass walks the live objects:
  // the records are in use.
  if (recs && recs->users == 0) recs->Refresh(root);
  if (!recs || !recs->current(root)) {
    PerformLayoutCalculation(root, [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); });
    if (!keep) return;
    PerformLayoutControl(root, [](ILayoutController& c) { c.SetLayoutHorizontal(); });
    if (!keep) return;
    PerformLayoutCalculation(root, [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); });
    if (!keep) return;
    PerformLayoutControl(root, [](ILayoutController& c) { c.SetLayoutVertical(); });
    return;
  }
  ++recs->users;
  auto calcH = [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); };
  auto setH = [](ILayoutController& c) { c.SetLayoutHorizontal(); };
  auto calcV = [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); };
  auto setV = [](ILayoutController& c) { c.SetLayoutVertical(); };
  CalculationOver(*recs, 0, calcH);
  if (keep) ControlOver(*recs, 0, setH);
  if (keep) CalculationOver(*recs, 0, calcV);
  if (keep) ControlOver(*recs, 0, setV);
  --recs->users;
}

std::string PathOf(Transform* t) {
  std::string path;
  for (; t; t = t->parent()) path = t->name() + (path.empty() ? "" : "/" + path);
  return path;
}

void HandleMark(RectTransform* rect) { LayoutRebuilder::MarkLayoutForRebuild(rect); }

void FlushDeferred() {
  LayoutState& s = S();
  if (s.deferred.empty() || s.depth > 0 || CanvasUpdateRegistry::IsRebuildingLayout()) return;
  auto pending = std::move(s.deferred);
  s.deferred.clear();
  for (auto& r : pending) LayoutRebuilder::MarkLayoutForRebuild(r.Get());
}

// Queues, at the start of the next frame, the roots that were marked while a
// layout stage ran.
class DeferredLayoutMarks : public EngineSystem {
 public:
  void EarlyUpdate() override { FlushDeferred(); }
};

void Defer(RectTransform* rect) {
  if (IsNull(rect)) return;
  S().deferred.emplace_back(rect);
  if (Player* p = Player::Current()) p->GetSystem<DeferredLayoutMarks>();
}

// Layout marks from the UI core (graphics whose size changed) come here once
// any layout code is linked in.
[[maybe_unused]] const bool kInstalled = (InstallLayoutSystem(), true);

}  // namespace

LayoutRebuilder::LayoutRebuilder(RectTransform* root) : root_(root) {}

const std::vector<std::string>& LayoutRebuilder::lastUnsettled() { return S().lastUnsettled; }

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
  if (IsNull(rect) || !rect->gameObject() || rect->IsDestroying()) return;
  RectTransform* root = FindRoot(rect);
  if (!root) return;
  LayoutState& s = S();
  if (s.depth > 0) {
    // Inside a rebuild: the running root (or another) goes again.
    s.remarked[root].emplace_back(rect);
    return;
  }
  if (CanvasUpdateRegistry::IsRebuildingLayout()) {
    Defer(root);
    return;
  }
  FlushDeferred();
  auto& slot = s.rebuilders[root->GetInstanceID()];
  if (!slot || slot->elementObject() != root) slot = std::make_unique<LayoutRebuilder>(root);
  CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(slot.get());
}

void LayoutRebuilder::RebuildRoot(RectTransform* root) {
  if (IsNull(root)) return;
  LayoutState& s = S();
  if (s.depth > 0) {
    // Asked for from inside a layout (a scroll frame lays out its content):
    // part of the running pass, whose bound covers it.
    ++s.depth;
    RunOnce(root);
    --s.depth;
    return;
  }
  Ref<RectTransform> keep(root);
  std::vector<Ref<RectTransform>> markers;
  int pass = 0;
  for (; pass < kMaxLayoutPasses && keep; ++pass) {
    s.remarked.erase(root);
    ++s.depth;
    RunOnce(root);
    --s.depth;
    auto it = s.remarked.find(root);
    if (it == s.remarked.end()) break;
    markers = std::move(it->second);
    s.remarked.erase(it);
  }
  // Roots other than this one that were marked meanwhile go to the next stage.
  for (auto& [other, who] : s.remarked)
    if (!who.empty()) Defer(who.front().Get());
  s.remarked.clear();
  if (pass == kMaxLayoutPasses && keep) {
    s.lastUnsettled.clear();
    std::string names;
    for (auto& m : markers)
      if (RectTransform* r = m.Get()) {
        std::string p = PathOf(r);
        if (std::find(s.lastUnsettled.begin(), s.lastUnsettled.end(), p) != s.lastUnsettled.end()) continue;
        s.lastUnsettled.push_back(p);
        names += (names.empty() ? "" : ", ") + p;
      }
    Debug::LogWarning("Layout of '" + PathOf(root) + "' did not settle after " + std::to_string(kMaxLayoutPasses) +
                      " passes; it stays as it is. Controllers that keep changing it: " + names);
  }
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot) { RebuildRoot(layoutRoot); }

void LayoutRebuilder::Rebuild(CanvasUpdate executing) {
  if (executing == CanvasUpdate::Layout) RebuildRoot(root_.Get());
}

void LayoutRebuilder::LayoutComplete() {
  // Roots marked while the stage ran are queued now that it is over; while it
  // still runs they wait for the next mark or frame.
  FlushDeferred();
}

void InstallLayoutSystem() { SetLayoutDirtyHandler(&HandleMark); }

}  // namespace engine::ui
