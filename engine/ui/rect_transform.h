// The rectangle of a UI object: a position and size relative to its parent's
// rectangle. Anchors (min, max; 0..1 of the parent's rectangle) fix the
// reference points; the anchored position places the pivot relative to the
// anchor reference point; the size delta is the size beyond the anchors'
// span. All values are in the parent's local units (canvas pixels for a
// screen canvas).
//
//   size             = (anchorMax - anchorMin) * parentSize + sizeDelta
//   localPosition.xy = parentMin + lerp(anchorMin, anchorMax, pivot) * parentSize + anchoredPosition
//   rect             = (-pivot * size, size)              (in the object's own space)
//   offsetMin        = anchoredPosition - sizeDelta * pivot
//   offsetMax        = anchoredPosition + sizeDelta * (1 - pivot)
//
// The transform's local position stays the stored truth, so moving the object
// as a transform (tweens, scripts) and reading its anchored position agree. A
// parent's rectangle change moves and resizes the children as their anchors
// say, and tells the UI components of every object whose size changed.
#pragma once
#include <array>
#include <cstdint>

#include "engine/core/enum_names.h"
#include "engine/core/transform.h"

namespace engine::ui {

// Which properties of a rectangle a component drives (layout groups, fitters);
// flags, combined with |.
enum class DrivenTransformProperties : int {
  None = 0,
  All = -1,
  AnchoredPositionX = 2,
  AnchoredPositionY = 4,
  AnchoredPositionZ = 8,
  Rotation = 16,
  ScaleX = 32,
  ScaleY = 64,
  ScaleZ = 128,
  AnchorMinX = 256,
  AnchorMinY = 512,
  AnchorMaxX = 1024,
  AnchorMaxY = 2048,
  SizeDeltaX = 4096,
  SizeDeltaY = 8192,
  PivotX = 16384,
  PivotY = 32768,
  AnchoredPosition = 6,
  AnchoredPosition3D = 14,
  Scale = 224,
  AnchorMin = 768,
  AnchorMax = 3072,
  Anchors = 3840,
  SizeDelta = 12288,
  Pivot = 49152,
};
constexpr DrivenTransformProperties operator|(DrivenTransformProperties a, DrivenTransformProperties b) {
  return static_cast<DrivenTransformProperties>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr DrivenTransformProperties operator&(DrivenTransformProperties a, DrivenTransformProperties b) {
  return static_cast<DrivenTransformProperties>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr auto EnumNames(DrivenTransformProperties) {
  using enum DrivenTransformProperties;
  return MakeEnumNames<DrivenTransformProperties>(
      {{"None", None}, {"All", All}, {"AnchoredPositionX", AnchoredPositionX},
       {"AnchoredPositionY", AnchoredPositionY}, {"AnchoredPositionZ", AnchoredPositionZ}, {"Rotation", Rotation},
       {"ScaleX", ScaleX}, {"ScaleY", ScaleY}, {"ScaleZ", ScaleZ}, {"AnchorMinX", AnchorMinX},
       {"AnchorMinY", AnchorMinY}, {"AnchorMaxX", AnchorMaxX}, {"AnchorMaxY", AnchorMaxY},
       {"SizeDeltaX", SizeDeltaX}, {"SizeDeltaY", SizeDeltaY}, {"PivotX", PivotX}, {"PivotY", PivotY},
       {"AnchoredPosition", AnchoredPosition}, {"AnchoredPosition3D", AnchoredPosition3D}, {"Scale", Scale},
       {"AnchorMin", AnchorMin}, {"AnchorMax", AnchorMax}, {"Anchors", Anchors}, {"SizeDelta", SizeDelta},
       {"Pivot", Pivot}});
}

class ILayoutElement;
class ILayoutIgnorer;
class UIBehaviour;

// The layout pass's view of an object: whether it is live, its active layout
// elements and ignorers, and its UI components, taken when StructureChanges()
// was `taken`. Layout asks an object for these several times per rebuild (and
// a resize tells its UI components); with the view it reads this, beside the
// values layout writes, instead of the object and its component list.
struct LayoutView {
  static constexpr int kMax = 3;
  std::uint64_t taken = UINT64_MAX;
  bool live = false;      // not destroyed, on an object
  bool overflow = false;  // more than kMax of a kind: read the components
  std::uint8_t elementCount = 0, ignorerCount = 0, behaviourCount = 0;
  ILayoutElement* elements[kMax] = {};
  ILayoutIgnorer* ignorers[kMax] = {};
  UIBehaviour* behaviours[kMax] = {};  // not destroyed, enabled or not
};

class RectTransform : public Transform {
 public:
  enum class Edge : int { Left = 0, Right = 1, Top = 2, Bottom = 3 };
  friend constexpr auto EnumNames(Edge) {
    using enum Edge;
    return MakeEnumNames<Edge>({{"Left", Left}, {"Right", Right}, {"Top", Top}, {"Bottom", Bottom}});
  }
  enum class Axis : int { Horizontal = 0, Vertical = 1 };
  friend constexpr auto EnumNames(Axis) {
    using enum Axis;
    return MakeEnumNames<Axis>({{"Horizontal", Horizontal}, {"Vertical", Vertical}});
  }

  RectTransform();
  VDX_OBJECT_TYPE(RectTransform, Transform)

  // The object's rectangle, made one (replacing a plain transform) if needed.
  static RectTransform* Ensure(GameObject* go);

  Vector2 anchorMin() const { return anchorMin_; }
  void set_anchorMin(Vector2 v);
  Vector2 anchorMax() const { return anchorMax_; }
  void set_anchorMax(Vector2 v);
  Vector2 pivot() const { return pivot_; }
  void set_pivot(Vector2 v);
  Vector2 anchoredPosition() const;
  void set_anchoredPosition(Vector2 v);
  Vector3 anchoredPosition3D() const;
  void set_anchoredPosition3D(Vector3 v);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void set_sizeDelta(Vector2 v);
  Vector2 offsetMin() const;
  void set_offsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void set_offsetMax(Vector2 v);

  // In the object's own space: x, y at the bottom-left corner.
  Rect rect() const;
  // Corners bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetLocalCorners() const;
  std::array<Vector3, 4> GetWorldCorners() const;

  // Keeps the anchors and sets the size along one axis.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors the rectangle to one edge of its parent, `inset` from it, `size` long.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // Sets all five values at once (one notification instead of five).
  void SetLayout(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition, Vector2 sizeDelta);

  // The parent's rectangle in the parent's space (empty at the origin when the
  // parent is no rectangle or there is none).
  Rect parentRect() const;

  // Driven properties: which component drives which values. The tracker
  // (DrivenRectTransformTracker) records and clears them.
  DrivenTransformProperties drivenProperties() const { return driven_; }
  Object* drivenByObject() const { return drivenByOn_ ? drivenBy_.Get() : nullptr; }
  void SetDrivenInternal(Object* by, DrivenTransformProperties props);

  // Scene files: an entry without an anchored position sits at its anchors
  // (anchored position 0), as a new rectangle would.
  void AfterDeserialize() override;

  // ---- internal ----
  // Kept here, beside the values layout writes, for the layout code.
  LayoutView& layoutViewInternal() const { return layoutView_; }
  // The parent's rectangle changed (or this one moved to a new parent).
  void ParentRectChangedInternal();
  // Canvases drive the rectangle of a root canvas to the screen.
  void SetDrivenRectInternal(Vector3 localPos, Vector2 size);

 protected:
  void OnParentChanged() override;
  void OnAncestorParentChanged() override;

 private:
  Vector2 AnchorReference(const Rect& parent) const;
  Vector2 ComputeSize(const Rect& parent) const;
  // Sets the values, keeping the anchored position; notifies when the
  // rectangle changed.
  void Apply(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition, Vector2 sizeDelta);
  void Notify(bool sizeChanged);

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  // The parent rectangle the local position was last placed in, so that the
  // anchored position reads right after the parent changed size.
  // Read through Placed(): a rectangle made by a scene file takes its
  // parent's rectangle on first use.
  mutable Rect placedIn_{};
  mutable bool placed_ = false;
  bool anchoredSet_ = false;  // set_anchoredPosition ran (scene files)
  const Rect& Placed() const;
  // The driver. A tracker clears and sets it again on every pass: the
  // reference stays across a clear (drivenByOn_ false) and is made anew only
  // for another object.
  Ref<Object> drivenBy_;
  const Object* drivenByRaw_ = nullptr;  // drivenBy_'s object
  bool drivenByOn_ = false;
  DrivenTransformProperties driven_ = DrivenTransformProperties::None;
  mutable LayoutView layoutView_;
};

// Changes of where graphics take pointer hits that no transform change shows:
// rectangle sizes and pivots, raycast paddings, the graphic sets of canvases.
// Raycast caches compare it, with Transform::changeCount(), to know they are stale.
std::uint64_t RaycastAreaChanges();
void NoteRaycastAreaChanged();

// Records the properties that a component drives on rectangles, and clears
// them when the component lets go (disabled, destroyed, or driving others).
class DrivenRectTransformTracker {
 public:
  void Add(Object* driver, RectTransform* rect, DrivenTransformProperties props);
  void Clear();

 private:
  // A group adds the same rectangles in the same order on every pass: the
  // entries after a Clear stay, and an Add that matches the next one reuses
  // its reference instead of making one. `used_` entries are tracked now.
  struct Entry {
    RectTransform* rect;
    Ref<RectTransform> ref;
  };
  std::vector<Entry> rects_;
  std::size_t used_ = 0;
  // StructureChanges() when every entry was last known live (their plain
  // pointers good); anything else: ask the references.
  std::uint64_t verified_ = UINT64_MAX;
};

}  // namespace engine::ui
