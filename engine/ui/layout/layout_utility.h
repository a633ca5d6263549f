// Reading an object's layout sizes: every enabled layout element on the object
// answers; the highest layout priority with a value (>= 0) wins, and among
// equal priorities the largest value.
#pragma once
#include <cstddef>
#include <typeinfo>

#include <absl/container/flat_hash_map.h>

#include "engine/core/component.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_generator.h"  // TextAnchor: children align as text does

namespace engine::ui {

// Padding of a layout group, in the group's units.
struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  constexpr int horizontal() const { return left + right; }
  constexpr int vertical() const { return top + bottom; }
  constexpr bool operator==(const RectOffset&) const = default;
};

// A layout element that a layout group leaves out when it says so.
class ILayoutIgnorer {
 public:
  virtual ~ILayoutIgnorer() = default;
  virtual bool ignoreLayout() const = 0;
};

// Layout controllers that size their own rectangle (fitters) run before the
// others on the same object.
class ILayoutSelfController : public ILayoutController {};
class ILayoutGroup : public ILayoutController {};

namespace LayoutUtility {
float GetMinSize(RectTransform* rect, int axis);
float GetPreferredSize(RectTransform* rect, int axis);
float GetFlexibleSize(RectTransform* rect, int axis);
float GetMinWidth(RectTransform* rect);
float GetPreferredWidth(RectTransform* rect);
float GetFlexibleWidth(RectTransform* rect);
float GetMinHeight(RectTransform* rect);
float GetPreferredHeight(RectTransform* rect);
float GetFlexibleHeight(RectTransform* rect);
// The three sizes along one axis (0 = x) in one look at the object's
// components: what GetMinSize, GetPreferredSize and GetFlexibleSize give.
struct Sizes {
  float min = 0, preferred = 0, flexible = 0;
};
Sizes GetSizes(RectTransform* rect, int axis);
}  // namespace LayoutUtility

// A base-class member as a member of T, for T's serialized fields.
template <class T, class V, class B>
constexpr V T::*MemberOf(V B::*m) {
  return static_cast<V T::*>(m);
}

// The layout interface I of a component, or null. The layout pass asks every
// component of every object in a layout several such questions per rebuild,
// and a dynamic_cast each was most of its cost; the answer depends only on
// the component's class, so it is kept per class, as the offset of the
// interface within the object (fixed for a complete object's class).
template <class I>
I* LayoutCast(Component* c) {
  static constexpr std::ptrdiff_t kNone = PTRDIFF_MIN;
  static absl::flat_hash_map<const std::type_info*, std::ptrdiff_t> offsets;
  const std::type_info* type = &typeid(*c);
  auto it = offsets.find(type);
  if (it == offsets.end()) {
    I* p = dynamic_cast<I*>(c);
    std::ptrdiff_t d = p ? reinterpret_cast<char*>(p) - reinterpret_cast<char*>(c) : kNone;
    it = offsets.emplace(type, d).first;
  }
  return it->second == kNone ? nullptr : reinterpret_cast<I*>(reinterpret_cast<char*>(c) + it->second);
}

// The object's view for layout (its active layout elements and ignorers), taken
// again when the object tree's structure changed. `rect` must be live.
const LayoutView& ViewOf(RectTransform* rect);

// Small helpers on one axis (0 = x, 1 = y).
inline float AxisOf(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
inline void SetAxis(Vector2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }
inline float RectSize(const Rect& r, int axis) { return axis == 0 ? r.width : r.height; }
// The rectangle transform of a child, or null.
RectTransform* AsRect(Transform* t);
// Whether a component counts for layout now (enabled, object active).
bool LayoutActive(const Component* c);

}  // namespace engine::ui
