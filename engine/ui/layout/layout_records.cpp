#include "engine/ui/layout/layout_records.h"

#include <limits>

#include "engine/core/game_object.h"

namespace engine::ui {

void LayoutRecords::Refresh(RectTransform* root) {
  if (current(root)) return;
  root_ = root;
  taken_ = StructureChanges();
  ok_ = true;
  // Cleared, not freed: a root's records are taken again after each change
  // of structure and keep their size.
  records_.clear();
  elements_.clear();
  controllers_.clear();
  Add(root);
  if (records_.size() > std::numeric_limits<std::uint32_t>::max() / 2) ok_ = false;
}

void LayoutRecords::Add(RectTransform* rect) {
  const std::size_t index = records_.size();
  records_.push_back({});
  LayoutRecord r;
  r.rect = rect;
  r.elements = static_cast<std::uint32_t>(elements_.size());
  r.controllers = static_cast<std::uint32_t>(controllers_.size());
  GameObject* go = rect->gameObject();
  r.active = go && go->activeInHierarchy();
  if (r.active) {
    std::size_t elements = 0, controllers = 0;
    for (auto& c : go->components()) {
      if (auto* e = LayoutCast<ILayoutElement>(c.get())) {
        elements_.push_back({e, c.get(), LayoutActive(c.get())});
        ++elements;
      }
      if (!LayoutActive(c.get())) continue;
      if (LayoutCast<ILayoutGroup>(c.get())) r.group = true;
      // Controllers that size their own rectangle go first.
      if (auto* self = LayoutCast<ILayoutSelfController>(c.get())) {
        controllers_.push_back(self);
        ++controllers;
      }
    }
    for (auto& c : go->components()) {
      if (!LayoutActive(c.get()) || LayoutCast<ILayoutSelfController>(c.get())) continue;
      if (auto* other = LayoutCast<ILayoutController>(c.get())) {
        controllers_.push_back(other);
        ++controllers;
      }
    }
    if (elements > std::numeric_limits<std::uint8_t>::max() || controllers > std::numeric_limits<std::uint8_t>::max())
      ok_ = false;
    r.elementCount = static_cast<std::uint8_t>(elements);
    r.controllerCount = static_cast<std::uint8_t>(controllers);
    // The sizes pass goes below layout groups, the rectangles pass below any
    // controller; a destroyed child reads as absent in both.
    if (r.group || controllers > 0)
      for (Transform* t : rect->children())
        if (RectTransform* child = AsRect(t); child && !child->IsDestroyed()) Add(child);
  }
  r.end = static_cast<std::uint32_t>(records_.size());
  records_[index] = r;
}

}  // namespace engine::ui
