// Position, rotation and scale of a game object, and its place in the hierarchy.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Transform : public Component {
 public:
  Transform();
  VDX_OBJECT_TYPE(Transform, Component)
  unsigned FrameHooks() const override { return 0; }

  Transform* parent() const { return parent_; }
  // worldPositionStays: keep world position, rotation and scale (true), or keep
  // the local values so the object moves with its new parent (false).
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  void set_parent(Transform* p) { SetParent(p, true); }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  Transform* root() const;
  // Finds a descendant by name or "a/b/c" path relative to this transform.
  Transform* Find(const std::string& path) const;
  bool IsChildOf(const Transform* other) const;
  void DetachChildren();

  Vector3 localPosition() const { return localPosition_; }
  void set_localPosition(Vector3 v) { localPosition_ = v; Changed(); }
  Quaternion localRotation() const { return localRotation_; }
  void set_localRotation(Quaternion q) { localRotation_ = q; Changed(); }
  Vector3 localScale() const { return localScale_; }
  void set_localScale(Vector3 v) { localScale_ = v; Changed(); }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void set_localEulerAngles(Vector3 e) { set_localRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  void set_position(Vector3 v);
  Quaternion rotation() const;
  void set_rotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void set_eulerAngles(Vector3 e) { set_rotation(Quaternion::Euler(e)); }
  // Scale as seen in the world (product of the chain; no shear).
  Vector3 lossyScale() const;

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return rotation().Inverse() * d; }
  void Translate(Vector3 d) { set_localPosition(localPosition_ + localRotation_ * d); }
  void Rotate(Vector3 eulerDeg) { set_localRotation(localRotation_ * Quaternion::Euler(eulerDeg)); }

  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 forward() const { return rotation() * Vector3::forward(); }

  // Bumped on every change of this transform or an ancestor's; lets observers
  // (layout, renderers) notice moves cheaply.
  bool hasChanged = false;
  // Changes of any transform so far (a change counts once, whatever it moves
  // below): caches of values taken from many transforms (the screen boxes of
  // UI raycasts) compare it to know they are stale.
  static std::uint64_t changeCount() { return changeCount_.load(std::memory_order_relaxed); }

  // ---- internal ----
  void RemoveChildInternal(Transform* child);
  void AddChildInternal(Transform* child, int index = -1);
  // Takes `old`'s place: its parent (at the same sibling index), its children
  // and its local values. Used when a derived transform (a UI rectangle)
  // replaces an object's plain one.
  void ReplaceInternal(Transform& old);

 protected:
  // This transform got a new parent. The base tells the transforms below
  // (OnAncestorParentChanged), whose place in the hierarchy moved with it.
  virtual void OnParentChanged();
  // An ancestor got a new parent. The base passes it on to the children;
  // UI rectangles tell their components (their canvas may have changed).
  virtual void OnAncestorParentChanged();
  void OnDestroyNow() override;
  void Changed();

 private:
  void MarkChanged();
  void OnAncestorParentChangedBelow();
  static inline std::atomic<std::uint64_t> changeCount_{0};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
};

}  // namespace engine
