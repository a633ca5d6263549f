// Reading an object's layout sizes: every enabled layout element on the object
// answers; the highest layout priority with a value (>= 0) wins, and among
// equal priorities the largest value.
#pragma once
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// Padding of a layout group, in the group's units.
struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  constexpr int horizontal() const { return left + right; }
  constexpr int vertical() const { return top + bottom; }
  constexpr bool operator==(const RectOffset&) const = default;
};

// Where children sit in the room a group has left over, and a text's alignment.
enum class TextAnchor : int {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2, MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};
constexpr auto EnumNames(TextAnchor) {
  using enum TextAnchor;
  return MakeEnumNames<TextAnchor>({{"UpperLeft", UpperLeft}, {"UpperCenter", UpperCenter}, {"UpperRight", UpperRight},
                                    {"MiddleLeft", MiddleLeft}, {"MiddleCenter", MiddleCenter},
                                    {"MiddleRight", MiddleRight}, {"LowerLeft", LowerLeft},
                                    {"LowerCenter", LowerCenter}, {"LowerRight", LowerRight}});
}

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
}  // namespace LayoutUtility

// A base-class member as a member of T, for T's serialized fields.
template <class T, class V, class B>
constexpr V T::*MemberOf(V B::*m) {
  return static_cast<V T::*>(m);
}

// Small helpers on one axis (0 = x, 1 = y).
inline float AxisOf(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
inline void SetAxis(Vector2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }
inline float RectSize(const Rect& r, int axis) { return axis == 0 ? r.width : r.height; }
// The rectangle transform of a child, or null.
RectTransform* AsRect(Transform* t);
// Whether a component counts for layout now (enabled, object active).
bool LayoutActive(const Component* c);

}  // namespace engine::ui
