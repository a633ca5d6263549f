/*
 * Queues elements for layout and graphic rebuilds and runs both queues in PerformUpdate. The
 * queues and the two "performing" flags live in the current UISystem, and without one registration
 * is refused and the update does nothing. Each queue pairs an ordered item list with an index set:
 * the index decides whether an element is still queued, and the list gives the order. Passes walk
 * a copy of the list and consult the index before each call, so elements may unregister or be
 * destroyed midway.
 */
#include "engine/ui/canvas_update_registry.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/clipping.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

// The weak handle is tested before the raw element pointer is touched, because the element may
// already be freed along with its object. hasObject tells an element that never had an object from
// one whose object is gone. The element pointer must not be null.
bool Alive(const UISystem::QueuedElement& q) {
  if (q.hasObject) {
    auto o = q.object.lock();
    if (!o || o->IsDestroyed()) return false;
  }
  return !q.element->IsDestroyed();
}

// Returns true for an element that is already queued and false only for null, so true means "is in
// the queue", not "was added".
bool Add(UISystem::Queue& q, ICanvasElement* e) {
  if (!e || q.index.count(e)) return !!e;
  UISystem::QueuedElement item{e, {}, false};
  if (Object* o = e->elementObject()) {
    item.object = o->weak_from_this();
    item.hasObject = true;
  }
  q.items.push_back(std::move(item));
  q.index.insert(e);
  return true;
}

void Remove(UISystem::Queue& q, ICanvasElement* e) {
  // The index lookup skips the scan of the list for elements that are not queued.
  if (!q.index.erase(e)) return;
  // Cleared, not erased: a pass may be walking the list.
  for (auto& it : q.items)
    if (it.element == e) it.element = nullptr;
}

// Runs `fn` on an element, logging what it throws instead of stopping the pass.
template <class Fn>
void Guard(ICanvasElement* e, const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& ex) {
    Debug::LogException(std::string("UI ") + what + ": " + ex.what());
  }
  (void)e;
}

// Counts the transform itself and its ancestors: 1 for a root, 0 for null, which therefore sorts
// first.
int Depth(const Transform* t) {
  int d = 0;
  for (; t; t = t->parent()) ++d;
  return d;
}

// The copy stays fixed while rebuilds change the queue. Its entries can still die or be
// unregistered later, so callers check each one again before use.
std::vector<UISystem::QueuedElement> TakeLive(UISystem::Queue& q) {
  std::vector<UISystem::QueuedElement> live;
  live.reserve(q.items.size());
  for (auto& it : q.items)
    if (it.element && Alive(it)) live.push_back(it);
  return live;
}

// Only the pass that is running refuses its own kind. A layout rebuild may queue graphic work,
// which the same update then handles; layout work queued during the graphics pass waits for the
// next update.
bool InternalRegister(ICanvasElement* e, bool layout, bool quiet) {
  UISystem* ui = UISystem::Current();
  if (!ui || !e) return false;
  if (layout && ui->performingLayout) {
    if (!quiet) Debug::LogError("Trying to add a UI element for layout rebuild while a layout rebuild runs; refused");
    return false;
  }
  if (!layout && ui->performingGraphics) {
    if (!quiet)
      Debug::LogError("Trying to add a UI element for graphic rebuild while a graphic rebuild runs; refused");
    return false;
  }
  return Add(layout ? ui->layoutQueue : ui->graphicQueue, e);
}

}  // namespace

// An element without an engine object never counts as destroyed here.
bool ICanvasElement::IsDestroyed() const {
  Object* o = elementObject();
  return o != nullptr && o->IsDestroyed();
}

bool CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement* e) {
  return InternalRegister(e, true, false);
}
bool CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(ICanvasElement* e) {
  return InternalRegister(e, true, true);
}
bool CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(ICanvasElement* e) {
  return InternalRegister(e, false, false);
}
bool CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(ICanvasElement* e) {
  return InternalRegister(e, false, true);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement* e) {
  UISystem* ui = UISystem::Current();
  if (!ui || !e) return;
  Remove(ui->layoutQueue, e);
  Remove(ui->graphicQueue, e);
}

void CanvasUpdateRegistry::DisableCanvasElementForRebuild(ICanvasElement* e) { UnRegisterCanvasElementForRebuild(e); }

bool CanvasUpdateRegistry::IsRebuildingLayout() {
  UISystem* ui = UISystem::Current();
  return ui && ui->performingLayout;
}

bool CanvasUpdateRegistry::IsRebuildingGraphics() {
  UISystem* ui = UISystem::Current();
  return ui && ui->performingGraphics;
}

int CanvasUpdateRegistry::layoutQueueCount() {
  UISystem* ui = UISystem::Current();
  // The index is counted because the item list can hold cleared slots.
  return ui ? static_cast<int>(ui->layoutQueue.index.size()) : 0;
}

int CanvasUpdateRegistry::graphicQueueCount() {
  UISystem* ui = UISystem::Current();
  return ui ? static_cast<int>(ui->graphicQueue.index.size()) : 0;
}

void CanvasUpdateRegistry::PerformUpdate() {
  UISystem* ui = UISystem::Current();
  // A rebuild callback that asks for another update returns here instead of nesting one pass
  // inside another.
  if (!ui || ui->performingLayout || ui->performingGraphics) return;

  // Layout: shallow objects first, so that a parent is laid out before the
  // children it sizes.
  ui->performingLayout = true;
  std::vector<UISystem::QueuedElement> layout = TakeLive(ui->layoutQueue);
  // Depths are read once, so hierarchy changes during the pass do not alter the order. Depths 3,
  // 1, 2 give the order 1, 2, 0, and the stable sort keeps equal depths in registration order.
  std::vector<int> depth(layout.size());
  for (size_t i = 0; i < layout.size(); ++i) depth[i] = Depth(layout[i].element->elementTransform());
  std::vector<size_t> order(layout.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return depth[a] < depth[b]; });
  // The stage is the outer loop, so all elements finish one stage before any starts the next.
  for (int stage = 0; stage <= static_cast<int>(CanvasUpdate::PostLayout); ++stage) {
    for (size_t i : order) {
      auto& it = layout[i];
      // The local copy still names an element that an earlier callback unregistered; the index
      // check is what skips it.
      if (!Alive(it) || !ui->layoutQueue.index.count(it.element)) continue;
      Guard(it.element, "layout rebuild", [&] { it.element->Rebuild(static_cast<CanvasUpdate>(stage)); });
    }
  }
  for (size_t i : order) {
    auto& it = layout[i];
    if (Alive(it) && ui->layoutQueue.index.count(it.element))
      Guard(it.element, "layout complete", [&] { it.element->LayoutComplete(); });
  }
  // Clearing while the flag is still set loses no request, since layout registrations are refused
  // until the flag drops.
  ui->layoutQueue.items.clear();
  ui->layoutQueue.index.clear();
  ui->performingLayout = false;

  // Clipping between layout and graphics: masks cut the graphics at their new
  // places, and a graphic whose clipping changed rebuilds below.
  ClipperRegistry::Cull();

  ui->performingGraphics = true;
  // Taken only now, so graphics queued by the layout pass or by clipping are rebuilt in this same
  // update.
  std::vector<UISystem::QueuedElement> graphics = TakeLive(ui->graphicQueue);
  for (int stage = static_cast<int>(CanvasUpdate::PreRender); stage < static_cast<int>(CanvasUpdate::MaxUpdateValue);
       ++stage) {
    for (auto& it : graphics) {
      if (!Alive(it) || !ui->graphicQueue.index.count(it.element)) continue;
      Guard(it.element, "graphic rebuild", [&] { it.element->Rebuild(static_cast<CanvasUpdate>(stage)); });
    }
  }
  for (auto& it : graphics)
    if (Alive(it) && ui->graphicQueue.index.count(it.element))
      Guard(it.element, "graphic update complete", [&] { it.element->GraphicUpdateComplete(); });
  ui->graphicQueue.items.clear();
  ui->graphicQueue.index.clear();
  ui->performingGraphics = false;
}

}  // namespace engine::ui
