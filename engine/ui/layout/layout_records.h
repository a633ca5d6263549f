// The objects under one layout root, flattened for the layout pass: one record
// per rectangle in depth-first order, with what the pass asks of it (is its
// object active, does it hold an active layout group, which of its components
// are layout elements and active controllers). A rebuild walks this array
// instead of asking every object for its components and children, which kept
// most of its time in cache misses once a layout grew past a few thousand
// objects.
//
// The records stay valid while StructureChanges() has not moved since they
// were taken: nothing under the root was added, removed, reordered, enabled,
// disabled, activated, deactivated or destroyed. The walk checks that after
// every callback; from the first change on it reads the live objects, exactly
// as a walk without records would, for the rest of that pass. Raw pointers are
// safe there: an object destroyed during a frame stays allocated (in the
// world's graveyard) until the frame ends, and reads as destroyed.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/ui/layout/layout_utility.h"

namespace engine::ui {

struct LayoutRecord {
  RectTransform* rect = nullptr;
  std::uint32_t end = 0;          // one past the last record of this subtree
  std::uint32_t elements = 0;     // first index into LayoutRecords::elements
  std::uint32_t controllers = 0;  // first index into LayoutRecords::controllers
  std::uint8_t elementCount = 0;
  std::uint8_t controllerCount = 0;
  bool active = false;  // the object is active in the hierarchy
  bool group = false;   // it holds an active layout group
};

class LayoutRecords {
 public:
  struct Element {
    ILayoutElement* element;
    Component* component;
    bool active;  // counted for layout when the records were taken
  };

  // Takes the records of `root` now, unless they are current.
  void Refresh(RectTransform* root);
  bool current(const RectTransform* root) const { return root_ == root && taken_ == StructureChanges() && ok_; }
  // True once the structure moved since the records were taken.
  bool stale() const { return taken_ != StructureChanges(); }

  const std::vector<LayoutRecord>& records() const { return records_; }
  const Element* elementsOf(const LayoutRecord& r) const { return elements_.data() + r.elements; }
  ILayoutController* const* controllersOf(const LayoutRecord& r) const { return controllers_.data() + r.controllers; }

  // Walks in use by a pass (a nested rebuild of the same root leaves them be).
  int users = 0;

 private:
  void Add(RectTransform* rect);

  const RectTransform* root_ = nullptr;
  std::uint64_t taken_ = 0;
  bool ok_ = false;  // false when an object had more components than a record counts
  std::vector<LayoutRecord> records_;
  std::vector<Element> elements_;
  std::vector<ILayoutController*> controllers_;
};

}  // namespace engine::ui
